// The files the build puts beside the program: the example pictures in Samples/ and the pointer
// files HAND-M.CUR and drag.ico, all painted by tessaline-paint.
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <numeric>

using namespace TestSupport;

namespace {

// Resolves to the folder holding the tessaline executable; Samples/, HAND-M.CUR and drag.ico are
// looked for there, and the painter's outputs one folder up under samples.
QString programFolder() { return QFileInfo(tessalinePath()).absolutePath(); }
QString painterPath() { return programFolder() + QStringLiteral("/../samples/tessaline-paint"); }
// TESSALINE_SOURCE_DIR comes from the build, so the SVG is read from the source tree rather than
// from beside the program.
QString iconSvg() { return QStringLiteral(TESSALINE_SOURCE_DIR "/data/tessaline.svg"); }

// Lists files only, sorted by name, so data rows come in a stable order; a missing or empty
// Samples folder gives an empty list, which the count check in samplesTogetherShowBothJoins then
// rejects.
QStringList sampleFiles()
{
    QDir samples(programFolder() + QStringLiteral("/Samples"));
    QStringList paths;
    for (const QString &name : samples.entryList(QDir::Files, QDir::Name))
        paths << samples.filePath(name);
    return paths;
}

// Stops at the first pixel whose alpha is below 255, so the whole picture is scanned only when it
// is fully opaque.
bool hasTransparency(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) < 255)
                return true;
    return false;
}

// No bounds check: each caller keeps x and y inside the picture, which every test here bounds to
// 32 by 32 or to the icon's size.
int alphaAt(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)); }

}  // namespace

class AssetsTest : public QObject
{
    Q_OBJECT
private slots:
    void samplesTogetherShowBothJoins();
    void eachSampleIsAPicture_data();
    void eachSampleIsAPicture();
    void painterIsDeterministic_data();
    void painterIsDeterministic();
    void painterRefusesWithoutLeavingAFile_data();
    void painterRefusesWithoutLeavingAFile();
    void pointerFilesReadByQt_data();
    void pointerFilesReadByQt();
    void handHotspotIsTheFingertip();
    void iconRenderedAtEachSize_data();
    void iconRenderedAtEachSize();
};

// A handful of pictures of different proportions, some see-through and some not, so that a
// left-and-right and an up-and-down join both show steps and transparency.
void AssetsTest::samplesTogetherShowBothJoins()
{
    // Every WebP beside the program counts; the set must hold four to six of them.
    const QStringList files = sampleFiles();
    QVERIFY2(files.size() >= 4 && files.size() <= 6,
             qPrintable(QStringLiteral("%1 example pictures").arg(files.size())));
    QSet<QString> shapes;
    QSet<int> widths, heights;
    int transparent = 0;
    for (const QString &file : files) {
        const QImage image = decodeWebp(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        // Proportions as a reduced fraction, so 480 x 320 and 600 x 400 count as one shape.
        const int d = std::gcd(image.width(), image.height());
        // The reduced fraction is the key, so two pictures land in one shape when their width and
        // height share a ratio, however large.
        shapes.insert(QStringLiteral("%1:%2").arg(image.width() / d).arg(image.height() / d));
        widths.insert(image.width());
        heights.insert(image.height());
        transparent += hasTransparency(image) ? 1 : 0;
    }
    // Four distinct proportions, and at least three distinct widths and heights, so both a
    // left-and-right and an up-and-down join meet pictures that do not line up.
    QVERIFY2(shapes.size() >= 4, qPrintable(QStringList(shapes.values()).join(QLatin1Char(' '))));
    QVERIFY(widths.size() >= 3);
    QVERIFY(heights.size() >= 3);
    // At least one picture has transparency and at least one has none, so both cases show up in
    // any join of them all.
    QVERIFY2(transparent >= 1, "no example picture has transparency");
    QVERIFY2(transparent < files.size(), "every example picture is transparent");
}

void AssetsTest::eachSampleIsAPicture_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &file : sampleFiles())
        QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
}

// Each is a real WebP picture with something on it, not a flat fill.
void AssetsTest::eachSampleIsAPicture()
{
    QFETCH(QString, file);
    // A WebP file opens with the RIFF container tag; a PNG or other file renamed to .webp fails
    // here before decoding.
    QVERIFY2(readFile(file).startsWith("RIFF"), qPrintable(file));
    const QImage image = decodeWebp(file);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= 200 && image.height() >= 200);
    QSet<QRgb> colours;
    // Sampling every third pixel in each direction covers about a ninth of the picture; more than
    // 50 distinct colours rules out flat fills and simple few-colour drawings.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 50, qPrintable(QStringLiteral("%1 colours").arg(colours.size())));
}

void AssetsTest::painterIsDeterministic_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("built");
    const QString program = programFolder();
    for (const QString &file : sampleFiles()) {
        // completeBaseName drops only the last suffix, so a sample "a.b.webp" gives the scene
        // "a.b", which is both the painter's argument and the built PNG's name.
        const QString scene = QFileInfo(file).completeBaseName();
        QTest::newRow(qPrintable(scene))
            << QStringList{QStringLiteral("scene"), scene}
            << programFolder() + QStringLiteral("/../samples/png/") + scene + QStringLiteral(".png");
    }
    // The pointer rows take no scene argument: the kind word alone names what to paint, and the
    // output path is appended in the test.
    QTest::newRow("hand") << QStringList{QStringLiteral("hand")} << program + QStringLiteral("/HAND-M.CUR");
    QTest::newRow("drag") << QStringList{QStringLiteral("drag")} << program + QStringLiteral("/drag.ico");
}

// A fresh run paints the very bytes the build made, so every build ships the same files.
void AssetsTest::painterIsDeterministic()
{
    QFETCH(QStringList, args);
    QFETCH(QString, built);
    Sandbox sandbox;
    const QString out = sandbox.path(QStringLiteral("painted"));
    // The output path is appended as the painter's last argument, into a sandbox, so the built
    // copy beside the program is never overwritten.
    const RunResult r = run(painterPath(), args << out);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(describe(r)));
    const QByteArray expected = readFile(built);
    // An empty or missing built file is caught here, since two empty reads would otherwise compare
    // equal.
    QVERIFY2(!expected.isEmpty(), qPrintable(built));
    QVERIFY(readFile(out) == expected);
}

void AssetsTest::painterRefusesWithoutLeavingAFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Usage errors (unknown scene or kind, icon size too small) expect exit code 2; failures to
    // write the output or read the icon expect 1. Each row also names text that must appear on
    // standard error.
    QTest::newRow("unknown scene") << QStringList{QStringLiteral("scene"), QStringLiteral("nowhere")}
                                   << QStringLiteral("out.png") << 2 << QStringLiteral("no scene named nowhere");
    QTest::newRow("unknown kind") << QStringList{QStringLiteral("arrow")} << QStringLiteral("out.cur") << 2
                                  << QStringLiteral("usage:");
    QTest::newRow("missing folder") << QStringList{QStringLiteral("hand")} << QStringLiteral("no/such/out.cur")
                                    << 1 << QStringLiteral("cannot write");
    QTest::newRow("icon size too small") << QStringList{QStringLiteral("icon"), QStringLiteral("8"), iconSvg()}
                                         << QStringLiteral("out.png") << 2 << QStringLiteral("usage:");
    // The tessaline executable stands in as the icon, so the painter is handed a file that exists
    // but is not SVG.
    QTest::newRow("icon not SVG") << QStringList{QStringLiteral("icon"), QStringLiteral("48"), tessalinePath()}
                                  << QStringLiteral("out.png") << 1 << QStringLiteral("cannot read the icon");
}

void AssetsTest::painterRefusesWithoutLeavingAFile()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    Sandbox sandbox;
    const RunResult r = run(painterPath(), args << sandbox.path(output));
    QVERIFY2(r.finished, qPrintable(describe(r)));
    QCOMPARE(r.exitCode, exitCode);
    // Matches a substring of standard error decoded from the local 8-bit encoding; on failure the
    // whole error text is printed.
    QVERIFY2(QString::fromLocal8Bit(r.err).contains(message), r.err.constData());
    // After a refusal the sandbox may hold only its "temp" entry: no output file and no partial
    // file of any name is left behind.
    QCOMPARE(entriesOf(sandbox.root()), QStringList{QStringLiteral("temp")});
}

void AssetsTest::pointerFilesReadByQt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fileType");  // 1 icon, 2 cursor
    QTest::newRow("hand cursor") << QStringLiteral("HAND-M.CUR") << 2;
    QTest::newRow("drag icon") << QStringLiteral("drag.ico") << 1;
}

// The window loads these with Qt's image readers; a file Qt cannot read would leave the arrow.
void AssetsTest::pointerFilesReadByQt()
{
    QFETCH(QString, name);
    QFETCH(int, fileType);
    const QString path = programFolder() + QLatin1Char('/') + name;
    const QByteArray bytes = readFile(path);
    // Bytes 2 and 3 of an ICO or CUR header hold the file type, little-endian; more than 6 bytes
    // ensures the header is complete.
    QVERIFY2(bytes.size() > 6, qPrintable(path));
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 2), quint16(fileType));

    QImageReader reader(path);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    // Both files must decode to 32 by 32 with an alpha channel, since the corner and colour checks
    // below index that exact grid.
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());
    // Clear corners, and a drawing between them with both dark and light pixels.
    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
        QCOMPARE(alphaAt(image, corner.x(), corner.y()), 0);
    int dark = 0, light = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb p = image.pixel(x, y);
            // Only fully opaque pixels count: grey below 60 is dark and above 200 is light, and at
            // least 20 of each are needed for an outlined drawing.
            if (qAlpha(p) == 255 && qGray(p) < 60) ++dark;
            if (qAlpha(p) == 255 && qGray(p) > 200) ++light;
        }
    QVERIFY2(dark >= 20 && light >= 20, qPrintable(QStringLiteral("%1 dark, %2 light").arg(dark).arg(light)));
}

// The hotspot the file names is on the hand's outline at its topmost point: nothing of the hand
// lies above it, and it sits within the fingertip's width.
void AssetsTest::handHotspotIsTheFingertip()
{
    const QString path = programFolder() + QStringLiteral("/HAND-M.CUR");
    const QByteArray bytes = readFile(path);
    // 22 bytes is the 6-byte header plus one 16-byte directory entry; within that entry, bytes 4
    // and 6 (file offsets 10 and 12) hold the hotspot x and y.
    QVERIFY(bytes.size() >= 22);
    const int hotX = qFromLittleEndian<quint16>(bytes.constData() + 10);
    const int hotY = qFromLittleEndian<quint16>(bytes.constData() + 12);
    const QImage image = QImageReader(path).read();
    QVERIFY(!image.isNull());
    QVERIFY(hotX < 32 && hotY < 32);

    // The hotspot pixel must be opaque and darker than grey 100, which places it on the outline
    // rather than in the fill.
    QVERIFY2(alphaAt(image, hotX, hotY) == 255 && qGray(image.pixel(hotX, hotY)) < 100,
             qPrintable(QStringLiteral("hotspot %1,%2 is not on the outline").arg(hotX).arg(hotY)));
    // Every row above the hotspot must be nearly clear (alpha below 64), so the hotspot lies on
    // the topmost row of the hand.
    for (int y = 0; y < hotY; ++y)
        for (int x = 0; x < 32; ++x)
            QVERIFY2(alphaAt(image, x, y) < 64, qPrintable(QStringLiteral("%1,%2 lies above the hotspot").arg(x).arg(y)));
    // Walks outward along the hotspot's row while pixels are not fully clear; for example, a span
    // from 12 to 18 is 6 wide and centres on 15, so a hotX from 14 to 16 passes.
    int left = hotX, right = hotX;
    while (left > 0 && alphaAt(image, left - 1, hotY) > 0) --left;
    while (right < 31 && alphaAt(image, right + 1, hotY) > 0) ++right;
    QVERIFY2(right - left <= 8, "the topmost row is wider than a fingertip");
    QVERIFY(qAbs((left + right) / 2 - hotX) <= 1);
    // The finger points up: the hand is much wider further down.
    int widest = 0;
    // Starts 16 rows below the hotspot; if hotY is 16 or more the loop never runs, widest stays 0
    // and the check fails.
    for (int y = hotY + 16; y < 32; ++y) {
        int count = 0;
        for (int x = 0; x < 32; ++x)
            count += alphaAt(image, x, y) > 0 ? 1 : 0;
        widest = qMax(widest, count);
    }
    QVERIFY(widest >= 14);
}

void AssetsTest::iconRenderedAtEachSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {48, 64, 128, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

// The theme's PNGs are the program's SVG icon: its left panel's blue at the same place, clear
// corners, at the size their folder names.
void AssetsTest::iconRenderedAtEachSize()
{
    QFETCH(int, size);
    // Each size has its own folder under samples/icons, and the PNG inside must be exactly that
    // size.
    const QString path = programFolder() + QStringLiteral("/../samples/icons/%1/tessaline.png").arg(size);
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    QCOMPARE(alphaAt(icon, 0, 0), 0);
    QCOMPARE(alphaAt(icon, size - 1, size - 1), 0);
    // Scales the point (16, 40) of a 128-pixel grid to the icon's size with integer division; at
    // 48 this gives (6, 15), and at 256 it gives (32, 80).
    const QRgb panel = icon.pixel(size * 16 / 128, size * 40 / 128);
    QCOMPARE(qAlpha(panel), 255);
    // Each channel may differ from 0x2f7fc1 by at most 2, so small rendering differences between
    // sizes still pass; on failure the pixel is printed in hex.
    QVERIFY2(qAbs(qRed(panel) - 0x2f) <= 2 && qAbs(qGreen(panel) - 0x7f) <= 2 && qAbs(qBlue(panel) - 0xc1) <= 2,
             qPrintable(QStringLiteral("%1").arg(panel, 8, 16)));
}

QTEST_MAIN(AssetsTest)
#include "test_assets.moc"
