// The image joiner: the built program end to end, and its list reader and layout as a library.
#include "BandedWriter.h"
#include "Join.h"
#include "Layout.h"
#include "ListFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <QtTest>

#include <png.h>
#include <zlib.h>

#include <csignal>
#include <sys/stat.h>
#include <cstdio>
#include <utility>

using namespace TestSupport;

namespace {

// White with zero alpha, as ARGB32 compares it: the expected images are filled with this, so any
// canvas room that no picture covers must read back as exactly this value.
const QRgb transparentFill = qRgba(255, 255, 255, 0);

// Converting to ARGB32 makes pixel() return values that compare directly with qRgba(...), whatever
// format the decoder chose, such as RGB32 for an opaque PNG or a 64-bit format for a 16-bit one. A
// null image is returned unconverted, so a missing or unreadable output fails the caller's size
// check.
QImage loadArgb(const QString &path)
{
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

void savePng(const QImage &image, const QString &path)
{
    // Fails the running test with the path as its message when Qt cannot write the file.
    QVERIFY2(image.save(path, "PNG"), qPrintable(path));
}

// Files in the folder, hidden ones included: a leftover temporary file must show.
// Writes a PNG exactly as described, so every colour type the decoders meet can be fed in.
bool writeRawPng(const QString &path, int width, int height, int colourType, int bitDepth,
                 const QByteArray &rows, bool interlaced = false, const QList<png_color> &palette = {},
                 const QByteArray &trnsBytes = {}, const png_color_16 *trnsColour = nullptr)
{
    // Opened in binary mode; a file that cannot be created is reported as false before any libpng
    // state exists.
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    // No error callbacks are given, so libpng reports errors by jumping back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Every row is taken to be the same length, so rows must hold height equal, tightly packed
    // rows. For example, 2 x 2 RGBA at 16 bits gives 32 bytes / 2 = 16 bytes a row, and 2 x 2 at 2
    // bits per palette index gives 2 bytes / 2 = 1 byte a row.
    const size_t rowBytes = size_t(rows.size()) / height;
    // Any libpng error raised by the calls below lands here. Both structures are freed and the
    // file is closed, so a failed write reports false instead of ending the test program.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Interlacing is the only layout option the caller controls; compression and filtering stay at
    // libpng's defaults.
    png_set_IHDR(png, info, width, height, bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette is written only when one is given, so grey and RGB pictures carry no PLTE chunk.
    if (!palette.isEmpty())
        png_set_PLTE(png, info, palette.data(), palette.size());
    // One call covers both kinds of tRNS. Palette pictures pass per-index alpha bytes and a null
    // key colour; grey and RGB pictures pass no bytes and a key colour.
    if (!trnsBytes.isEmpty() || trnsColour)
        png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(trnsBytes.constData()), trnsBytes.size(),
                     trnsColour);
    png_write_info(png, info);
    // libpng returns 7 for Adam7 and 1 otherwise. With interlacing it picks each pass's pixels out
    // of full rows, so the whole picture is fed once per pass, seven times in all.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(rows.constData() + y * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // fclose flushes the buffered bytes, so a failure at that last step still counts as a failed
    // write.
    return std::fclose(file) == 0;
}

// Builds one chunk: a 4-byte big-endian length, the 4-byte type, the data, then a big-endian
// CRC-32 over type and data only, without the length, as PNG requires. crc32 starting from 0 is
// zlib's fresh checksum. An empty IEND becomes 12 bytes: length 0, "IEND" and its CRC.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    const quint32 length = data.size();
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    const QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    const quint32 crc = crc32(0, reinterpret_cast<const Bytef *>(body.constData()), body.size());
    out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return out;
}

// A PNG made chunk by chunk, so its header may say what no encoder would write. Colour type 6
// is RGBA; idat is the already compressed image data.
QByteArray pngOf(quint32 width, quint32 height, const QByteArray &idat, int bitDepth = 8, int colourType = 6,
                 bool interlaced = false)
{
    // IHDR holds 13 bytes: width and height as big-endian 32-bit values, then bit depth, colour
    // type, compression method 0, filter method 0 and the interlace flag (0 or 1).
    QByteArray ihdr;
    for (quint32 v : {width, height})
        ihdr.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    ihdr.append(char(bitDepth)).append(char(colourType)).append(char(0)).append(char(0)).append(char(interlaced));
    // The 8-byte PNG signature, then IHDR, a single IDAT and an empty IEND. Every chunk's CRC is
    // correct, so only the header values themselves can be wrong.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat)
           + pngChunk("IEND", {});
}

// A PNG whose header claims a size but whose pixels are never reached: enough to exercise the
// size checks without building a huge file.
QByteArray headerOnlyPng(quint32 width, quint32 height)
{
    // With 16 bytes of IDAT the file stays tiny whatever size it claims: 8 + 25 + 28 + 12 = 73
    // bytes, even for the 20000 x 20000 header, which claims 400 million pixels.
    return pngOf(width, height, QByteArray(16, '\0'));
}

// Where the first chunk of that type starts (its length field) and how long its data is.
std::pair<qsizetype, quint32> findChunk(const QByteArray &png, const char *type)
{
    // Chunks start right after the 8-byte signature.
    qsizetype at = 8;
    // Each chunk takes at least 12 bytes (length, type, CRC), so the walk stops once fewer remain,
    // and a truncated file ends it quietly.
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == type)
            return {at, length};
        // Skips length, type, data and CRC. The length is widened first, so a huge length moves
        // past the end of the buffer instead of wrapping.
        at += 12 + qsizetype(length);
    }
    // No chunk of that type: a negative position, which callers test before use.
    return {-1, 0};
}

// Takes the bytes by value, so the caller's good picture stays intact for the other rows.
QByteArray withBadChecksum(QByteArray png, const char *type)
{
    const auto [at, length] = findChunk(png, type);
    // The CRC starts at at + 8 + length: 4 bytes of length, 4 of type, then the data. Its last
    // byte is 3 further on. For IHDR (length 13) that byte is at at + 24, and flipping its lowest
    // bit breaks the checksum but nothing else. Without that chunk the bytes come back unchanged.
    if (at >= 0)
        png[at + 8 + length + 3] = char(png[at + 8 + length + 3] ^ 0x01);
    return png;
}

// The file cut off halfway through the image data of its first IDAT chunk.
QByteArray cutInsideIdat(const QByteArray &png)
{
    const auto [at, length] = findChunk(png, "IDAT");
    // Keeps the IDAT's length and type and the first half of its data, with no CRC after it. A
    // 100-byte IDAT keeps 50 bytes. Without an IDAT the result is empty, which badPictures refuses
    // up front.
    return at < 0 ? QByteArray() : png.left(at + 8 + length / 2);
}

RunResult join(const QString &mode, const QString &list, const QString &output, const QString &folder = {})
{
    // Passes mode, list and output in the order the program takes them. The folder lets a test
    // give relative paths that resolve inside its sandbox.
    return run(pngjoinPath(), {mode, list, output}, folder, 60000);
}

// The image data of every IDAT chunk, in file order, as one byte string.
QByteArray idatStream(const QByteArray &png)
{
    // Walks the chunks the same way findChunk does, but collects every IDAT. The zlib stream may
    // be split across several IDAT chunks and inflates only once they are put back together.
    QByteArray data;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
        at += 12 + qsizetype(length);
    }
    return data;
}

// Sets an environment variable of this process (and so of the programs it starts) for a scope.
class ScopedVariable
{
public:
    // Remembers both the old value and whether the variable was set at all. qgetenv returns an
    // empty array both for an unset variable and for one set to nothing, so m_had is what lets the
    // destructor tell them apart.
    ScopedVariable(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        // Puts back the exact earlier state: the old value if there was one, otherwise no variable
        // at all.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};


// Joins the sandbox's in.png after an opaque 3 x 2 picture, so that its 2 x 2 pixels land at an
// offset; what went wrong or differs from expected, empty when nothing.
QString joinedAfterOpaque(Sandbox &box, const QList<QRgb> &expected)
{
    // The first picture is 3 pixels wide, so in.png's 2 x 2 pixels start at x = 3, and the
    // horizontal canvas is 3 + 2 = 5 wide and max(2, 2) = 2 high.
    savePng(makePicture(3, 2, 4), box.path("first.png"));
    if (!writeFile(box.path("filelist.txt"),
                   QFile::encodeName(box.path("first.png")) + "\n" + QFile::encodeName(box.path("in.png"))))
        return QStringLiteral("the list could not be written");
    const RunResult result = join("horizontal", box.path("filelist.txt"), box.path("joined.png"));
    if (result.exitCode != 0)
        return describe(result);
    const QImage joined = loadArgb(box.path("joined.png"));
    if (joined.size() != QSize(5, 2))
        return QStringLiteral("joined %1 x %2").arg(joined.width()).arg(joined.height());
    // expected lists in.png's pixels row by row. i = 0..3 maps to (3,0), (4,0), (3,1), (4,1) on
    // the canvas, so expected must hold exactly four values in that order.
    for (int i = 0; i < 4; ++i) {
        const QRgb got = joined.pixel(3 + i % 2, i / 2);
        // Both values are printed as 8 zero-padded hex digits (AARRGGBB), so a mismatch shows
        // channel by channel.
        if (got != expected[i])
            return QStringLiteral("pixel %1: got %2, expected %3")
                .arg(i)
                .arg(got, 8, 16, QChar('0'))
                .arg(expected[i], 8, 16, QChar('0'));
    }
    // An empty string means everything matched.
    return {};
}

}  // namespace

// Each slot with a _data twin is run once per row that the twin adds with QTest::newRow.
class TestPngJoin : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void geometryArithmetic();
    void canvasLimits_data();
    void canvasLimits();
    void listEntries_data();
    void listEntries();
    void invalidUtf8NamesNoFile();
    void leadingBlankIsPartOfPath();
    void crLfAndLfListsJoinAlike();
    void usage_data();
    void usage();
    void extraArgumentsIgnored();
    void unknownModeMakesNoFile_data();
    void unknownModeMakesNoFile();
    void inputFormats_data();
    void inputFormats();
    void pamInput_data();
    void pamInput();
    void pamOutput_data();
    void pamOutput();
    void failures_data();
    void failures();
    void oversizedCanvasRefusedBeforeDecoding();
    void badPictures_data();
    void badPictures();
    void largeCanvases_data();
    void largeCanvases();
    void stoppedWhileWriting_data();
    void stoppedWhileWriting();
    void longerThanAMillion();
    void outputModeFollowsTheUmask_data();
    void outputModeFollowsTheUmask();
    void bandedPngReadsBack_data();
    void bandedPngReadsBack();
    void bandedWriteFailure_data();
    void bandedWriteFailure();
    void threadedJoin_data();
    void threadedJoin();
    void firstFailureInListOrder_data();
    void firstFailureInListOrder();
    void placedMode_data();
    void placedMode();
};

// Pictures used by the layout table: 0 is 100 x 50 opaque, 1 is 80 x 120 with an alpha ramp,
// 2 is 30 x 20 recorded at 300 dpi.
static QImage layoutPicture(int index)
{
    switch (index) {
    case 0: return makePicture(100, 50, 1);
    case 1: return makePicture(80, 120, 2, true);
    default: {
        QImage image = makePicture(30, 20, 3);
        // 11811 dots per metre is 300 dpi (300 / 0.0254 = 11811.02). The "300 dpi" layout row
        // expects the picture to be placed by its pixel size, its resolution ignored.
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        return image;
    }
    }
}

void TestPngJoin::layout_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<int>>("pictures");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QList<QPoint>>("corners");

    // Horizontal: widths 100 + 80 = 180 wide, max(50, 120) = 120 high, the second picture starting
    // at x = 100.
    QTest::newRow("horizontal") << "horizontal" << QList<int>{0, 1} << QSize(180, 120)
                                << QList<QPoint>{{0, 0}, {100, 0}};
    // Vertical: max(100, 80) = 100 wide, 50 + 120 = 170 high. The narrower picture is placed at x
    // = 0 too, leaving transparent room to its right.
    QTest::newRow("vertical") << "vertical" << QList<int>{0, 1} << QSize(100, 170)
                              << QList<QPoint>{{0, 0}, {0, 50}};
    QTest::newRow("vertical, narrow first") << "vertical" << QList<int>{1, 0} << QSize(100, 170)
                                            << QList<QPoint>{{0, 0}, {0, 120}};
    QTest::newRow("single picture") << "horizontal" << QList<int>{1} << QSize(80, 120) << QList<QPoint>{{0, 0}};
    // The same file listed three times is placed three times: 100 + 80 + 100 = 280, with corners
    // at 0, 100 and 180.
    QTest::newRow("listed twice") << "horizontal" << QList<int>{0, 1, 0} << QSize(280, 120)
                                  << QList<QPoint>{{0, 0}, {100, 0}, {180, 0}};
    // 30 x 20 above 100 x 50 gives 100 x 70, with the second picture at y = 20.
    QTest::newRow("300 dpi at pixel size") << "vertical" << QList<int>{2, 0} << QSize(100, 70)
                                           << QList<QPoint>{{0, 0}, {0, 20}};
}

void TestPngJoin::layout()
{
    QFETCH(QString, mode);
    QFETCH(QList<int>, pictures);
    QFETCH(QSize, canvas);
    QFETCH(QList<QPoint>, corners);

    Sandbox box;
    QByteArray list;
    QImage expected(canvas, QImage::Format_ARGB32);
    // Room that no picture covers is expected to stay fully transparent.
    expected.fill(transparentFill);
    for (int i = 0; i < pictures.size(); ++i) {
        const QImage picture = layoutPicture(pictures[i]);
        // The name comes from the picture index, so a picture listed twice writes the same file
        // twice and the list names one file twice.
        const QString path = box.path(QStringLiteral("picture%1.png").arg(pictures[i]));
        savePng(picture, path);
        // Lines end with CR LF, which the reader must strip along with the path's end.
        list += QFile::encodeName(path) + "\r\n";
        // Copy, never blend: the joiner keeps every source pixel's alpha.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                expected.setPixel(corners[i] + QPoint(x, y), picture.pixel(x, y));
    }
    QVERIFY(writeFile(box.path("filelist.txt"), list));

    const RunResult result = join(mode, box.path("filelist.txt"), box.path("joined.png"));
    // A successful join is also expected to print nothing to either stream.
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    QVERIFY(result.out.isEmpty());
    QVERIFY(result.err.isEmpty());
    const QImage joined = loadArgb(box.path("joined.png"));
    QCOMPARE(joined.size(), canvas);
    const QString difference = firstDifference(joined, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPngJoin::geometryArithmetic()
{
    using pngjoin::Direction;
    // The third size, 7 x 3, is smaller than both others in both directions, so it shows that the
    // maximum ignores it and only the sum counts it.
    const std::vector<pngio::Size> sizes{{100, 50}, {80, 120}, {7, 3}};
    const pngjoin::Layout across = pngjoin::computeLayout(sizes, Direction::Horizontal);
    // Across: 100 + 80 + 7 = 187 wide, max(50, 120, 3) = 120 high, and the third picture at x =
    // 100 + 80 = 180.
    QCOMPARE(across.width, 187u);
    QCOMPARE(across.height, 120u);
    QCOMPARE(across.places[2].x, 180u);
    QCOMPARE(across.places[2].y, 0u);
    const pngjoin::Layout down = pngjoin::computeLayout(sizes, Direction::Vertical);
    // Down: max(100, 80, 7) = 100 wide, 50 + 120 + 3 = 173 high, and the third picture at y = 170.
    QCOMPARE(down.width, 100u);
    QCOMPARE(down.height, 173u);
    QCOMPARE(down.places[2].x, 0u);
    QCOMPARE(down.places[2].y, 170u);
    // Sums beyond 32 bits stay exact.
    const pngjoin::Layout wide =
        pngjoin::computeLayout({{0xffffffffu, 1}, {0xffffffffu, 1}, {2, 1}}, Direction::Horizontal);
    // 0xffffffff twice is 0x1fffffffe; adding 2 gives 0x200000000, which only a sum wider than 32
    // bits can hold.
    QCOMPARE(wide.width, 0x200000000ull);
    // Modes match exactly: case matters and no blank is trimmed.
    QCOMPARE(pngjoin::parseMode("horizontal"), std::optional(Direction::Horizontal));
    QCOMPARE(pngjoin::parseMode("vertical"), std::optional(Direction::Vertical));
    QVERIFY(!pngjoin::parseMode("Vertical"));
    QVERIFY(!pngjoin::parseMode("horizontal "));
}

void TestPngJoin::canvasLimits_data()
{
    QTest::addColumn<quint64>("width");
    QTest::addColumn<quint64>("height");
    QTest::addColumn<bool>("allowed");
    // 16384 x 16384 = 2^28 pixels, 1 GiB at 4 bytes a pixel, and still allowed; one more row of
    // 16384 pixels is refused.
    QTest::newRow("1 GiB exactly") << quint64(16384) << quint64(16384) << true;
    QTest::newRow("one row over 1 GiB") << quint64(16384) << quint64(16385) << false;
    // 0x7fffffff is the largest width a PNG may have, yet one such row at 4 bytes a pixel is about
    // 8 GiB, so it is refused too.
    QTest::newRow("widest PNG, one row") << quint64(0x7fffffff) << quint64(1) << false;
    QTest::newRow("wider than a PNG") << quint64(0x80000000) << quint64(1) << false;
    QTest::newRow("2^32 x 2^32 does not wrap") << quint64(1) << quint64(1) << true;
    // A canvas with no pixels is refused as well.
    QTest::newRow("empty") << quint64(0) << quint64(0) << false;
}

void TestPngJoin::canvasLimits()
{
    QFETCH(quint64, width);
    QFETCH(quint64, height);
    QFETCH(bool, allowed);
    pngjoin::Layout layout;
    layout.width = width;
    layout.height = height;
    // An empty problem text means the canvas is allowed; {} uses the default limits.
    QCOMPARE(pngjoin::canvasProblem(layout, {}).empty(), allowed);
    // A product that wraps 64 bits must not sneak under the budget.
    layout.width = layout.height = 0x100000000ull;
    pngjoin::CanvasLimits unbounded;
    unbounded.maxSide = ~0ull;
    QVERIFY(!pngjoin::canvasProblem(layout, unbounded).empty());
}

// Builds the list file's bytes in the encoding named, with its byte order mark except for plain
// "utf8"; any name not matched below gives big-endian UTF-32.
static QByteArray encodeList(const QString &text, const QByteArray &encoding)
{
    // Iterating a QString yields UTF-16 code units, so a character beyond the first 65536 is
    // written as its two surrogates.
    auto units16 = [&](bool big) {
        QByteArray out = big ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (QChar c : text) {
            const ushort u = c.unicode();
            out.append(char(big ? u >> 8 : u & 0xff)).append(char(big ? u & 0xff : u >> 8));
        }
        return out;
    };
    // toUcs4 gives one value per code point, each written as 4 bytes.
    auto units32 = [&](bool big) {
        QByteArray out = big ? QByteArray("\0\0\xFE\xFF", 4) : QByteArray("\xFF\xFE\0\0", 4);
        for (char32_t c : text.toUcs4()) {
            for (int k = 0; k < 4; ++k)
                out.append(char(c >> (8 * (big ? 3 - k : k))));
        }
        return out;
    };
    if (encoding == "utf8")
        return text.toUtf8();
    if (encoding == "utf8 bom")
        return "\xEF\xBB\xBF" + text.toUtf8();
    if (encoding == "utf16le")
        return units16(false);
    if (encoding == "utf16be")
        return units16(true);
    if (encoding == "utf32le")
        return units32(false);
    return units32(true);
}

void TestPngJoin::listEntries_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");  // "D" stands for the sandbox folder
    QTest::addColumn<QStringList>("expected");

    const QStringList ab{"a.png", "b.png"};
    // All rows but the last few expect a.png then b.png, the names found relative to the sandbox
    // folder.
    QTest::newRow("LF") << QByteArray("utf8") << "D/a.png\nD/b.png\n" << ab;
    QTest::newRow("CR LF") << QByteArray("utf8") << "D/a.png\r\nD/b.png\r\n" << ab;
    QTest::newRow("no final line end") << QByteArray("utf8") << "D/a.png\r\nD/b.png" << ab;
    // Empty lines and lines of only blanks name no file and are dropped.
    QTest::newRow("blank lines") << QByteArray("utf8") << "\n\r\n  \t\nD/a.png\n\n\nD/b.png\n\n" << ab;
    // Trailing space, tab, vertical tab, form feed and CR are all stripped from an entry.
    QTest::newRow("trailing blanks") << QByteArray("utf8") << "D/a.png \t\v\f\r\nD/b.png   \n" << ab;
    // An entry naming no file is dropped without failing the list.
    QTest::newRow("missing file") << QByteArray("utf8") << "D/a.png\nD/missing.png\nD/b.png\n" << ab;
    // Folders are dropped, both one named like a picture and the sandbox folder itself.
    QTest::newRow("folder") << QByteArray("utf8") << "D/folder.png\nD/a.png\nD\n" << QStringList{"a.png"};
    // Duplicates are kept, in list order.
    QTest::newRow("duplicates") << QByteArray("utf8") << "D/a.png\nD/b.png\nD/a.png\n"
                                << QStringList{"a.png", "b.png", "a.png"};
    // A CR without LF does not end a line, so the whole text is one entry naming no file.
    QTest::newRow("CR alone does not split") << QByteArray("utf8") << "D/a.png\rD/b.png\n" << QStringList{};
    // An entry holding a NUL byte names no file and is dropped; the next line is still read.
    QTest::newRow("embedded NUL") << QByteArray("utf8") << QString("D/a.png") + QChar(0) + "x\nD/b.png"
                                  << QStringList{"b.png"};
    const QString accented = QString::fromUtf8("D/\xC3\xBC\x62\x65r \xF0\x9F\x96\xBC.png\r\nD/a.png\r\n");
    const QStringList accentedFirst{QString::fromUtf8("\xC3\xBC\x62\x65r \xF0\x9F\x96\xBC.png"), "a.png"};
    QTest::newRow("UTF-8, no mark") << QByteArray("utf8") << accented << accentedFirst;
    // The same text in each encoding with its mark: the reader must pick the encoding from the
    // mark and find the same two files.
    for (const char *encoding : {"utf8 bom", "utf16le", "utf16be", "utf32le", "utf32be"})
        QTest::newRow(encoding) << QByteArray(encoding) << accented << accentedFirst;
}

void TestPngJoin::listEntries()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    Sandbox box;
    const QString folder = box.mkdir("list");
    for (const QString &name : QStringList{"a.png", "b.png", QString::fromUtf8("\xC3\xBC\x62\x65r \xF0\x9F\x96\xBC.png")})
        QVERIFY(writeFile(folder + "/" + name, "x"));
    // A folder whose name looks like a picture, for the "folder" row.
    QVERIFY(QDir().mkpath(folder + "/folder.png"));

    // Every capital D becomes the folder path, so the texts contain no other D.
    const QByteArray bytes = encodeList(QString(text).replace("D", folder), encoding);
    QStringList found;
    // listEntries splits the bytes into paths and existingFiles keeps those naming files. mid()
    // cuts off the folder and its slash, leaving names relative to the folder.
    for (const std::string &path : pngjoin::existingFiles(pngjoin::listEntries(bytes.toStdString())))
        found << QString::fromStdString(path).mid(folder.size() + 1);
    QCOMPARE(found, expected);
}

void TestPngJoin::invalidUtf8NamesNoFile()
{
    Sandbox box;
    // The file exists under the very bytes listed, but those bytes are not UTF-8.
    const QByteArray folder = QFile::encodeName(box.mkdir("raw"));
    // The name is built from raw bytes and opened with fopen, so the file exists under exactly
    // these bytes.
    const QByteArray badName = folder + "/bad\xFF.png";
    FILE *file = std::fopen(badName.constData(), "wb");
    QVERIFY(file);
    std::fclose(file);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const auto removeBadName = qScopeGuard([&] { std::remove(badName.constData()); });
    QVERIFY(writeFile(box.path("raw/a.png"), "x"));

    // The list is given as raw bytes: the bad name first, then a good one.
    const std::string list = (badName + "\n" + folder + "/a.png\n").toStdString();
    const auto entries = pngjoin::listEntries(list);
    // The undecodable line still counts as an entry.
    QCOMPARE(entries.size(), size_t(2));
    // The entry holds the three-byte sequence searched for in place of the bad byte, so it no
    // longer spells the name on disk.
    QVERIFY(entries[0].find("\xEF\xBF\xBD") != std::string::npos);
    // Only a.png survives, under the very bytes that were listed.
    const auto files = pngjoin::existingFiles(entries);
    QCOMPARE(files.size(), size_t(1));
    QCOMPARE(QByteArray::fromStdString(files[0]), folder + "/a.png");
}

void TestPngJoin::leadingBlankIsPartOfPath()
{
    Sandbox box;
    const QString folder = box.mkdir("work");
    savePng(makePicture(10, 10, 1), folder + "/a.png");
    // Two files whose names differ only by a leading blank, with different widths, so the output's
    // width shows which one was read.
    savePng(makePicture(20, 10, 2), folder + "/ a.png");
    // Leading blank kept and trailing blanks stripped, the entry names " a.png", and the 20 x 10
    // result proves it.
    QVERIFY(writeFile(folder + "/filelist.txt", " a.png  \r\n"));

    // The list and output are relative paths, resolved against the folder the joiner runs in.
    const RunResult result = join("horizontal", "filelist.txt", "joined.png", folder);
    QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
    QCOMPARE(loadArgb(folder + "/joined.png").size(), QSize(20, 10));
}

void TestPngJoin::crLfAndLfListsJoinAlike()
{
    Sandbox box;
    const QString a = box.path("a.png"), b = box.path("b.png");
    savePng(makePicture(30, 20, 1), a);
    savePng(makePicture(20, 30, 2, true), b);
    const QByteArray paths[] = {QFile::encodeName(a), QFile::encodeName(b)};
    // The same two paths, one list with LF and one with CR LF line ends.
    QVERIFY(writeFile(box.path("lf.txt"), paths[0] + "\n" + paths[1] + "\n"));
    QVERIFY(writeFile(box.path("crlf.txt"), paths[0] + "\r\n" + paths[1] + "\r\n"));

    QCOMPARE(join("vertical", box.path("lf.txt"), box.path("lf.png")).exitCode, 0);
    QCOMPARE(join("vertical", box.path("crlf.txt"), box.path("crlf.png")).exitCode, 0);
    const QImage fromLf = loadArgb(box.path("lf.png"));
    // Vertical: max(30, 20) = 30 wide, 20 + 30 = 50 high.
    QCOMPARE(fromLf.size(), QSize(30, 50));
    QVERIFY(firstDifference(loadArgb(box.path("crlf.png")), fromLf).isEmpty());
}

void TestPngJoin::usage_data()
{
    QTest::addColumn<QStringList>("args");
    // Any count below three arguments prints the usage text.
    QTest::newRow("none") << QStringList{};
    QTest::newRow("one") << QStringList{"horizontal"};
    QTest::newRow("two") << QStringList{"horizontal", "filelist.txt"};
}

void TestPngJoin::usage()
{
    QFETCH(QStringList, args);
    Sandbox box;
    const QString folder = box.mkdir("cwd");
    savePng(makePicture(4, 4), folder + "/a.png");
    QVERIFY(writeFile(folder + "/filelist.txt", "a.png\n"));
    // Listing the folder before and after shows the usage run created nothing, even though a valid
    // list sits in it.
    const QStringList before = entriesOf(folder);

    const RunResult result = run(pngjoinPath(), args, folder);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // The exact bytes of the usage text, line ends included, written to standard output with exit
    // code 0.
    QCOMPARE(result.out, QByteArray("Usage: PNGJoin <mode> <file_list> <output_png>\n\r"
                                    "where mode equals horizontal or vertical\r\n"));
    QVERIFY(result.err.isEmpty());
    QCOMPARE(entriesOf(folder), before);
}

void TestPngJoin::extraArgumentsIgnored()
{
    Sandbox box;
    savePng(makePicture(6, 5), box.path("a.png"));
    QVERIFY(writeFile(box.path("filelist.txt"), QFile::encodeName(box.path("a.png"))));
    // Only the first three arguments count: a fourth and fifth are ignored, and no other.png
    // appears.
    const RunResult result = run(pngjoinPath(), {"vertical", box.path("filelist.txt"), box.path("joined.png"),
                                                 "extra", box.path("other.png")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(loadArgb(box.path("joined.png")).size(), QSize(6, 5));
    QVERIFY(!QFile::exists(box.path("other.png")));
}

void TestPngJoin::unknownModeMakesNoFile_data()
{
    QTest::addColumn<QString>("mode");
    // Mode words match exactly, so each of these is unknown.
    QTest::newRow("capital first letter") << "Horizontal";
    QTest::newRow("upper case") << "VERTICAL";
    QTest::newRow("trailing blank") << "vertical ";
    QTest::newRow("other word") << "diagonal";
}

void TestPngJoin::unknownModeMakesNoFile()
{
    QFETCH(QString, mode);
    Sandbox box;
    const QString folder = box.mkdir("out");
    savePng(makePicture(8, 8), box.path("a.png"));
    QVERIFY(writeFile(box.path("filelist.txt"), QFile::encodeName(box.path("a.png")) + "\r\n"));

    const RunResult result = join(mode, box.path("filelist.txt"), folder + "/joined.png");
    QVERIFY(result.finished);
    // An unknown mode fails with exactly one error line prefixed "pngjoin: ", and the output
    // folder stays empty.
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.err.startsWith("pngjoin: ") && result.err.count('\n') == 1, result.err.constData());
    QVERIFY(entriesOf(folder).isEmpty());
}

void TestPngJoin::inputFormats_data()
{
    QTest::addColumn<int>("colourType");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<QByteArray>("rows");  // 2 x 2 pixels
    QTest::addColumn<QByteArray>("trns");  // palette alpha, or a 16-bit big-endian key colour (grey or RGB)
    QTest::addColumn<QList<QRgb>>("expected");

    // Each 16-bit sample has equal high and low bytes (v * 257), so reducing it to 8 bits gives v
    // exactly, for example 0x8080 gives 128 and 0x1010 gives 16, whatever the rounding.
    QTest::newRow("RGBA 16-bit") << int(PNG_COLOR_TYPE_RGB_ALPHA) << 16 << false
                                 << QByteArray::fromHex("ffff0000ffff8080 0000ffff00000000"
                                                        "1010202030304040 ffffffffffffffff")
                                 << QByteArray()
                                 << QList<QRgb>{qRgba(255, 0, 255, 128), qRgba(0, 255, 0, 0),
                                                qRgba(16, 32, 48, 64), qRgba(255, 255, 255, 255)};
    QTest::newRow("RGB 16-bit, interlaced") << int(PNG_COLOR_TYPE_RGB) << 16 << true
                                            << QByteArray::fromHex("ffff00000000 00008080ffff"
                                                                   "101020203030 000000000000")
                                            << QByteArray()
                                            << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 128, 255),
                                                           qRgb(16, 32, 48), qRgb(0, 0, 0)};
    // The pixels use palette indices 0 to 3. tRNS gives alpha to the first three entries only
    // (255, 128, 0), so index 3 stays opaque.
    QTest::newRow("palette with tRNS") << int(PNG_COLOR_TYPE_PALETTE) << 8 << false
                                       << QByteArray::fromHex("00010203") << QByteArray::fromHex("ff8000")
                                       << QList<QRgb>{qRgba(10, 20, 30, 255), qRgba(40, 50, 60, 128),
                                                      qRgba(70, 80, 90, 0), qRgba(100, 110, 120, 255)};
    // Four 2-bit indices packed from the high bits: 0x10 is 00 01 then padding, giving indices 0
    // and 1; 0xb0 is 10 11 then padding, giving 2 and 3.
    QTest::newRow("palette, 2-bit, interlaced") << int(PNG_COLOR_TYPE_PALETTE) << 2 << true
                                                << QByteArray::fromHex("10b0") << QByteArray()
                                                << QList<QRgb>{qRgb(10, 20, 30), qRgb(40, 50, 60),
                                                               qRgb(70, 80, 90), qRgb(100, 110, 120)};
    // Grey and alpha byte pairs: 20 ff gives grey 32 fully opaque, down to 9f 01, which gives grey
    // 159 with alpha 1.
    QTest::newRow("grey + alpha") << int(PNG_COLOR_TYPE_GRAY_ALPHA) << 8 << false
                                  << QByteArray::fromHex("20ff4080 60009f01") << QByteArray()
                                  << QList<QRgb>{qRgba(32, 32, 32, 255), qRgba(64, 64, 64, 128),
                                                 qRgba(96, 96, 96, 0), qRgba(159, 159, 159, 1)};
    // The key 0x1234 is matched at all 16 bits: both 1234 pixels become transparent, reduced to
    // grey 0x12, while ffff and 0000 stay opaque.
    QTest::newRow("grey 16-bit with tRNS key") << int(PNG_COLOR_TYPE_GRAY) << 16 << false
                                               << QByteArray::fromHex("1234ffff 00001234") << QByteArray::fromHex("1234")
                                               << QList<QRgb>{qRgba(0x12, 0x12, 0x12, 0), qRgb(255, 255, 255),
                                                              qRgb(0, 0, 0), qRgba(0x12, 0x12, 0x12, 0)};
    // One bit a pixel from the high bit: 0x80 gives white then black, 0x40 gives black then white.
    QTest::newRow("grey 1-bit") << int(PNG_COLOR_TYPE_GRAY) << 1 << false << QByteArray::fromHex("8040")
                                << QByteArray()
                                << QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0),
                                               qRgb(255, 255, 255)};
    // The key is given as three 16-bit words (1, 2, 3), so both 01 02 03 pixels become transparent
    // and the other two stay opaque.
    QTest::newRow("RGB with tRNS key") << int(PNG_COLOR_TYPE_RGB) << 8 << false
                                       << QByteArray::fromHex("010203040506 010203fffefd")
                                       << QByteArray::fromHex("000100020003")
                                       << QList<QRgb>{qRgba(1, 2, 3, 0), qRgb(4, 5, 6), qRgba(1, 2, 3, 0),
                                                      qRgb(255, 254, 253)};
}

void TestPngJoin::inputFormats()
{
    QFETCH(int, colourType);
    QFETCH(int, bitDepth);
    QFETCH(bool, interlaced);
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, trns);
    QFETCH(QList<QRgb>, expected);

    Sandbox box;
    // Four palette entries, enough for every index the palette rows use.
    const QList<png_color> palette{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    png_color_16 key{};
    const png_color_16 *keyColour = nullptr;
    // For grey and RGB pictures the trns column holds 16-bit big-endian words: word(i) joins bytes
    // 2i and 2i+1. Grey uses one word as its key; RGB uses three.
    if (!indexed && !trns.isEmpty()) {
        auto word = [&](int i) { return png_uint_16((quint8(trns[2 * i]) << 8) | quint8(trns[2 * i + 1])); };
        if (colourType == PNG_COLOR_TYPE_GRAY)
            key.gray = word(0);
        else
            key.red = word(0), key.green = word(1), key.blue = word(2);
        keyColour = &key;
    }
    // Palette rows get the palette and their trns bytes as per-index alpha. Other rows get neither
    // and may get a key colour. The file is named in.png, as joinedAfterOpaque expects.
    QVERIFY(writeRawPng(box.path("in.png"), 2, 2, colourType, bitDepth, rows, interlaced,
                        indexed ? palette : QList<png_color>{}, indexed ? trns : QByteArray(), keyColour));
    const QString difference = joinedAfterOpaque(box, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// PAM pictures, as dwebp -pam writes them and as other tools may: told by their first bytes, not
// their names, and placed as their PNG twins would be.
void TestPngJoin::pamInput_data()
{
    QTest::addColumn<QByteArray>("header");   // the lines after "P7", ENDHDR included
    QTest::addColumn<QByteArray>("samples");  // 2 x 2 pixels
    QTest::addColumn<QList<QRgb>>("expected");

    // 8-bit RGBA samples, row by row, the same four pixels as the 16-bit PNG row of inputFormats.
    const QByteArray rgba = QByteArray::fromHex("ff00ff80 00ff0000 10203040 ffffffff");
    const QList<QRgb> rgbaPixels{qRgba(255, 0, 255, 128), qRgba(0, 255, 0, 0), qRgba(16, 32, 48, 64),
                                 qRgba(255, 255, 255, 255)};
    QTest::newRow("RGB_ALPHA, as dwebp writes it")
        << QByteArray("WIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n") << rgba << rgbaPixels;
    // Fields may come in any order, with comments, empty lines, CR LF line ends and extra blanks.
    // With no TUPLTYPE, depth 4 is still read as RGB and alpha.
    QTest::newRow("comments, blanks, CR LF, no TUPLTYPE")
        << QByteArray("# made by hand\r\n\r\n  HEIGHT   2 \r\nWIDTH\t2\nMAXVAL 255\nDEPTH 4\n#\nENDHDR\r\n")
        << rgba << rgbaPixels;
    // Depth 3 has no alpha: every pixel is opaque.
    QTest::newRow("RGB") << QByteArray("WIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n")
                         << QByteArray::fromHex("010203 040506 070809 fffefd")
                         << QList<QRgb>{qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(255, 254, 253)};
    // Depth 2 is grey and alpha, depth 1 grey alone; each grey sample fills all three colour
    // channels.
    QTest::newRow("grey and alpha")
        << QByteArray("WIDTH 2\nHEIGHT 2\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n")
        << QByteArray::fromHex("20ff 4080 6000 9f01")
        << QList<QRgb>{qRgba(32, 32, 32, 255), qRgba(64, 64, 64, 128), qRgba(96, 96, 96, 0), qRgba(159, 159, 159, 1)};
    QTest::newRow("grey") << QByteArray("WIDTH 2\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n")
                          << QByteArray::fromHex("00 40 80 ff")
                          << QList<QRgb>{qRgb(0, 0, 0), qRgb(64, 64, 64), qRgb(128, 128, 128), qRgb(255, 255, 255)};
}

void TestPngJoin::pamInput()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, samples);
    QFETCH(QList<QRgb>, expected);

    Sandbox box;
    // The content is PAM although the name ends in .png, so the joiner must go by the leading
    // "P7".
    QVERIFY(writeFile(box.path("in.png"), "P7\n" + header + samples));
    const QString difference = joinedAfterOpaque(box, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPngJoin::pamOutput_data()
{
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("secondHeight");
    QTest::addColumn<QByteArray>("header");

    // Transparent pixels of its own and transparent room under the shorter picture.
    QTest::newRow("with alpha") << true << 4 << QByteArray("P7\nWIDTH 7\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    // Every pixel opaque: the alpha samples, all 255, are not written.
    QTest::newRow("opaque") << false << 3 << QByteArray("P7\nWIDTH 7\nHEIGHT 3\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n");
}

// An output named *.pam gets the canvas's samples as they are (RGB when all are opaque); joined
// again alone, to PNG, it gives the very picture the PNG output holds, so a kept picture is the
// one that was encoded.
void TestPngJoin::pamOutput()
{
    QFETCH(bool, alpha);
    QFETCH(int, secondHeight);
    QFETCH(QByteArray, header);
    Sandbox box;
    // In the "with alpha" row the 5 x 3 picture has alpha and the 2 x 4 one makes the canvas 7 x
    // 4, leaving a transparent row under the first. In the "opaque" row both are 3 high, so the 7
    // x 3 canvas is fully opaque.
    const QImage a = makePicture(5, 3, 1, alpha);
    const QImage b = makePicture(2, secondHeight, 2);
    savePng(a, box.path("a.png"));
    savePng(b, box.path("b.png"));
    QVERIFY(writeFile(box.path("filelist.txt"),
                      QFile::encodeName(box.path("a.png")) + "\n" + QFile::encodeName(box.path("b.png"))));
    // The same list joined twice; only the output name's extension differs.
    QVERIFY2(join("horizontal", box.path("filelist.txt"), box.path("joined.pam")).exitCode == 0, "pam");
    QVERIFY2(join("horizontal", box.path("filelist.txt"), box.path("joined.png")).exitCode == 0, "png");

    const QByteArray pam = readFile(box.path("joined.pam"));
    QVERIFY(pam.startsWith(header));
    const int height = alpha ? 4 : 3;
    const int depth = alpha ? 4 : 3;
    // The header, then 7 x height x depth sample bytes: 7 x 4 x 4 = 112 with alpha, 7 x 3 x 3 = 63
    // opaque.
    QCOMPARE(pam.size(), header.size() + 7 * height * depth);
    const QImage png = loadArgb(box.path("joined.png"));
    QCOMPARE(png.size(), QSize(7, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Samples run row by row, depth bytes per pixel.
            const char *p = pam.constData() + header.size() + (y * 7 + x) * depth;
            // An RGB PAM carries no alpha, so its pixels count as opaque.
            const QRgb fromPam = qRgba(quint8(p[0]), quint8(p[1]), quint8(p[2]), depth == 4 ? quint8(p[3]) : 255);
            QVERIFY2(fromPam == png.pixel(x, y), qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }

    // The PAM output, fed back as the only input and written as PNG, must equal the direct PNG
    // output pixel for pixel.
    QVERIFY(writeFile(box.path("again.txt"), QFile::encodeName(box.path("joined.pam")) + "\r\n"));
    QVERIFY2(join("vertical", box.path("again.txt"), box.path("kept.png")).exitCode == 0, "kept");
    QCOMPARE(loadArgb(box.path("kept.png")), png);
}

void TestPngJoin::failures_data()
{
    QTest::addColumn<QString>("listed");  // the list's one line, with "D" for the sandbox
    QTest::addColumn<QString>("listPath");
    QTest::addColumn<QString>("output");

    const QString list = "D/filelist.txt";
    // Each row breaks one thing. A listed file that is text, a picture cut in half, a list naming
    // only a missing file, a missing list, a list path that is a folder, an output in a missing
    // folder, and an output path that is itself a folder.
    QTest::newRow("listed file is no picture") << "D/in/good.png\nD/in/text.png" << list << "D/out/joined.png";
    QTest::newRow("truncated picture") << "D/in/good.png\nD/in/cut.png" << list << "D/out/joined.png";
    QTest::newRow("nothing listed exists") << "D/in/none.png\n\n" << list << "D/out/joined.png";
    QTest::newRow("list file missing") << "" << "D/no-list.txt" << "D/out/joined.png";
    QTest::newRow("list file is a folder") << "" << "D/in" << "D/out/joined.png";
    QTest::newRow("output folder missing") << "D/in/good.png" << list << "D/out/missing/joined.png";
    QTest::newRow("output is a folder") << "D/in/good.png" << list << "D/out/taken";
}

void TestPngJoin::failures()
{
    QFETCH(QString, listed);
    QFETCH(QString, listPath);
    QFETCH(QString, output);

    Sandbox box;
    const QString d = box.root();
    box.mkdir("in");
    // Makes both out and the folder out/taken, the target the "output is a folder" row aims at.
    box.mkdir("out/taken");
    const QImage good = makePicture(40, 30, 1, true);
    savePng(good, box.path("in/good.png"));
    QVERIFY(writeFile(box.path("in/text.png"), "this is not a picture\n"));
    const QByteArray png = readFile(box.path("in/good.png"));
    // Half of a good PNG, for the "truncated picture" row.
    QVERIFY(writeFile(box.path("in/cut.png"), png.left(png.size() / 2)));
    // Every D becomes the sandbox root, as in the column descriptions.
    QVERIFY(writeFile(box.path("filelist.txt"), QString(listed).replace("D", d).toUtf8()));
    // An earlier result survives a failed join untouched.
    QVERIFY(writeFile(box.path("out/joined.png"), "earlier result"));
    const QStringList before = entriesOf(box.path("out"));

    const RunResult result = join("horizontal", QString(listPath).replace("D", d), QString(output).replace("D", d));
    QVERIFY(result.finished);
    QVERIFY(result.exitCode != 0);
    // Exactly one error line, prefixed and ending in a newline.
    QVERIFY2(result.err.startsWith("pngjoin: ") && result.err.endsWith('\n') && result.err.count('\n') == 1,
             result.err.constData());
    QVERIFY(result.out.isEmpty());
    // The output folder holds the same entries as before, so no temporary file is left behind
    // either.
    QCOMPARE(entriesOf(box.path("out")), before);
    QVERIFY(entriesOf(box.path("out/taken")).isEmpty());
    QCOMPARE(readFile(box.path("out/joined.png")), QByteArray("earlier result"));
}

void TestPngJoin::oversizedCanvasRefusedBeforeDecoding()
{
    Sandbox box;
    // Each picture alone is within the pixel budget; side by side they are not.
    QVERIFY(writeFile(box.path("big.png"), headerOnlyPng(16384, 10000)));
    const QByteArray big = QFile::encodeName(box.path("big.png"));
    QVERIFY(writeFile(box.path("filelist.txt"), big + "\n" + big + "\n"));

    const RunResult result = join("horizontal", box.path("filelist.txt"), box.path("joined.png"));
    QVERIFY(result.finished);
    QVERIFY(result.exitCode != 0);
    // The refusal names the canvas, not a picture, and comes before any pixels are read.
    QVERIFY2(result.err.startsWith("pngjoin: ") && result.err.contains("canvas"), result.err.constData());
    QVERIFY(!QFile::exists(box.path("joined.png")));

    // One picture over the budget is refused by its header alone.
    QVERIFY(writeFile(box.path("huge.png"), headerOnlyPng(20000, 20000)));
    QVERIFY(writeFile(box.path("filelist.txt"), QFile::encodeName(box.path("huge.png"))));
    const RunResult single = join("vertical", box.path("filelist.txt"), box.path("joined.png"));
    QVERIFY(single.exitCode != 0);
    QVERIFY2(single.err.contains("huge.png"), single.err.constData());
    QVERIFY(!QFile::exists(box.path("joined.png")));
}

// Bytes of a picture written by writeRawPng: 9 x 9 RGBA at 16 bits, Adam7-interlaced when asked.
static QByteArray rawPng16(bool interlaced)
{
    // The temporary folder is removed when the function returns, after the bytes have been read.
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.png");
    QByteArray rows;
    // 9 x 9 pixels at 8 bytes each (four 16-bit channels) is 648 bytes of varied values.
    for (int i = 0; i < 9 * 9 * 8; ++i)
        rows.append(char(i * 37));
    // An empty array means writing failed, which badPictures rejects with its non-empty check.
    return writeRawPng(path, 9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 16, rows, interlaced) ? readFile(path) : QByteArray();
}

void TestPngJoin::badPictures_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QByteArray>("reason");  // a word the one error line must hold besides the name

    QByteArray good;
    {
        // The good picture is written in a temporary folder that is gone at the end of the block;
        // only its bytes are kept.
        QTemporaryDir dir;
        savePng(makePicture(12, 10, 5, true), dir.filePath("good.png"));
        good = readFile(dir.filePath("good.png"));
    }
    // Each row is a filter byte of 0 (None) followed by 8 RGBA pixels of 4 bytes: 33 bytes a row,
    // 264 bytes for 8 rows.
    const QByteArray rows8x8 = (QByteArray(1, '\0') + QByteArray(8 * 4, '\x40')).repeated(8);  // filter byte + RGBA
    // qCompress puts a 4-byte big-endian size in front of the zlib stream; mid(4) drops it,
    // leaving the stream an IDAT holds. Only 2 rows, 66 bytes, are compressed, so the stream ends
    // 6 rows early for an 8-row header.
    const QByteArray twoRows = qCompress(rows8x8.left(2 * (1 + 8 * 4))).mid(4);  // zlib data, no size prefix

    QTest::newRow("IHDR checksum wrong") << withBadChecksum(good, "IHDR") << QByteArray("CRC");
    QTest::newRow("IDAT checksum wrong") << withBadChecksum(good, "IDAT") << QByteArray("CRC");
    QTest::newRow("16-bit, IDAT checksum wrong") << withBadChecksum(rawPng16(false), "IDAT") << QByteArray("CRC");
    QTest::newRow("cut inside IDAT") << cutInsideIdat(good) << QByteArray("ends too early");
    QTest::newRow("interlaced 16-bit, cut inside IDAT") << cutInsideIdat(rawPng16(true)) << QByteArray("ends too early");
    QTest::newRow("IDAT holds 2 of 8 rows") << pngOf(8, 8, twoRows) << QByteArray("image data");
    // A zero width or height is refused as an IHDR problem before the image data matters.
    QTest::newRow("width 0") << pngOf(0, 8, qCompress(rows8x8).mid(4)) << QByteArray("IHDR");
    QTest::newRow("height 0") << pngOf(8, 0, qCompress(rows8x8).mid(4)) << QByteArray("IHDR");
    // 0x7fffffff is still a legal PNG width, so this is refused by the pixel budget, quoting the
    // size as 2147483647 x 1.
    QTest::newRow("width 2^31-1") << headerOnlyPng(0x7fffffffu, 1) << QByteArray("2147483647 x 1");
    // 2^31 is beyond the largest PNG width, 2^31 - 1, so it is refused as out of range.
    QTest::newRow("width 2^31") << headerOnlyPng(0x80000000u, 1) << QByteArray("out of range");
    // Within the pixel budget, but one 16-bit row would take 2 GiB, held twice while reading.
    QTest::newRow("16-bit, 2^28 x 1") << pngOf(0x10000000u, 1, QByteArray(16, '\0'), 16) << QByteArray("a row of");
    // Colour type 3 (palette) allows depths 1, 2, 4 and 8 only, so 16 is an IHDR error.
    QTest::newRow("bit depth 16 on a palette") << pngOf(8, 8, qCompress(rows8x8).mid(4), 16, 3) << QByteArray("IHDR");

    // 2 x 2 pixels of 4 bytes: 16 bytes of samples.
    const QByteArray pamRows = QByteArray(2 * 2 * 4, '\x40');
    const auto pam = [](const QByteArray &header, const QByteArray &samples) { return "P7\n" + header + samples; };
    const QByteArray rgba2x2 = "WIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // 13 of the 16 sample bytes: the file ends three bytes early.
    QTest::newRow("PAM, samples cut short") << pam(rgba2x2, pamRows.left(13)) << QByteArray("ends too early");
    QTest::newRow("PAM, no ENDHDR") << pam("WIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\n", {})
                                    << QByteArray("ends inside its header");
    // 2000 comment lines of 4 bytes: an 8000-byte header that never reaches ENDHDR. It is reported
    // as "does not end", unlike the row above, where the file ends inside the header.
    QTest::newRow("PAM, header without end") << pam(QByteArray("# x\n").repeated(2000), {})
                                             << QByteArray("does not end");
    // MAXVAL 65535 means 16-bit samples, which are refused.
    QTest::newRow("PAM, 16-bit samples") << pam("WIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 65535\nENDHDR\n", pamRows)
                                         << QByteArray("MAXVAL 65535");
    QTest::newRow("PAM, depth 5") << pam("WIDTH 2\nHEIGHT 2\nDEPTH 5\nMAXVAL 255\nENDHDR\n", pamRows)
                                  << QByteArray("depth 5");
    QTest::newRow("PAM, width 0") << pam("WIDTH 0\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nENDHDR\n", pamRows)
                                  << QByteArray("no pixels");
    // A header with no DEPTH line lacks a field it needs.
    QTest::newRow("PAM, no depth") << pam("WIDTH 2\nHEIGHT 2\nMAXVAL 255\nENDHDR\n", pamRows)
                                   << QByteArray("lacks");
    // "-2" is not taken as a number, so the error names WIDTH.
    QTest::newRow("PAM, width not a number") << pam("WIDTH -2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nENDHDR\n", pamRows)
                                             << QByteArray("WIDTH is not a number");
    // A keyword outside the known ones is refused as an unknown line.
    QTest::newRow("PAM, unknown line") << pam("WIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nCOLOURS 3\nENDHDR\n", pamRows)
                                       << QByteArray("unknown line");
    // A tiny file that claims a huge picture is refused from its header alone.
    QTest::newRow("PAM, 999999999 x 999999999") << pam("WIDTH 999999999\nHEIGHT 999999999\nDEPTH 4\nMAXVAL 255\nENDHDR\n", pamRows)
                                                << QByteArray("larger than the limit");
}

// A listed file that is a broken picture fails the whole join with one line naming it; no output
// file appears, not even a half-written one.
void TestPngJoin::badPictures()
{
    QFETCH(QByteArray, picture);
    QFETCH(QByteArray, reason);
    QVERIFY(!picture.isEmpty());

    Sandbox box;
    const QString out = box.mkdir("out");
    // The good picture comes first, so the failure comes from the second entry, after a picture
    // has already been read.
    savePng(makePicture(7, 9, 1), box.path("good.png"));
    QVERIFY(writeFile(box.path("bad.png"), picture));
    QVERIFY(writeFile(box.path("filelist.txt"),
                      QFile::encodeName(box.path("good.png")) + "\r\n" + QFile::encodeName(box.path("bad.png")) + "\r\n"));

    // The same broken list fails in both directions.
    for (const QString mode : {"horizontal", "vertical"}) {
        const RunResult result = join(mode, box.path("filelist.txt"), out + "/joined.png");
        QVERIFY(result.finished);
        QVERIFY(result.exitCode != 0);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.startsWith("pngjoin: ") && result.err.endsWith('\n') && result.err.count('\n') == 1,
                 result.err.constData());
        // The error line names the broken file and holds the row's reason word.
        QVERIFY2(result.err.contains("bad.png") && result.err.contains(reason), result.err.constData());
        QVERIFY(entriesOf(out).isEmpty());
    }
}

// Runs the joiner with its memory held far below the size of the canvas its list asks for, so a
// refusal proves that nothing of that size was allocated first.
static RunResult joinWithLittleMemory(const QStringList &args)
{
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
    // AddressSanitizer reserves a huge address space, so it enforces the cap itself: any one
    // allocation above it is reported as an error.
    const QString cap = QStringLiteral(
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=512\" exec \"$0\" \"$@\"");
#else
    // ulimit -v counts KiB, so 1048576 caps the virtual memory at 1 GiB. exec replaces the shell
    // with the joiner, which keeps the cap; "$0" is the first argument after the script (the
    // joiner's path) and "$@" the rest.
    const QString cap = QStringLiteral("ulimit -v 1048576 && exec \"$0\" \"$@\"");
#endif
    // sh -c takes the script, then the value for $0, then the positional arguments.
    return run(QStringLiteral("/bin/sh"), QStringList{"-c", cap, pngjoinPath()} + args, {}, 60000);
}

void TestPngJoin::largeCanvases_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("canvas");  // empty when the join must be refused

    // Each picture alone is within the pixel budget; three together are not.
    QTest::newRow("three 16383 x 16383, horizontal") << "horizontal" << 16383 << 16383 << QSize();
    QTest::newRow("three 16383 x 16383, vertical") << "vertical" << 16383 << 16383 << QSize();
    // The widest result a WebP cannot hold, yet a legal PNG: the joiner makes it.
    QTest::newRow("three 16383 x 1, horizontal") << "horizontal" << 16383 << 1 << QSize(49149, 1);
    QTest::newRow("three 1 x 16383, vertical") << "vertical" << 1 << 16383 << QSize(1, 49149);
}

// A tool ended by a signal while it writes (its caller quitting, Ctrl+C) leaves no file behind.
void TestPngJoin::stoppedWhileWriting_data()
{
    QTest::addColumn<int>("signal");
    // 0 runs the writer to the end with no signal.
    QTest::newRow("not stopped") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestPngJoin::stoppedWhileWriting()
{
    QFETCH(int, signal);
    Sandbox box;
    const QString out = box.mkdir("out");
    const RunResult result = run(stoppedWriterPath(), {out + "/joined.png", QString::number(signal)});
    // Without a signal the one complete output file is all the folder holds.
    if (signal == 0) {
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
        QCOMPARE(entriesOf(out), QStringList{"joined.png"});
        return;
    }
    // Ended by the signal itself, as the caller must see, and nothing left.
    QVERIFY(!result.finished);
    QCOMPARE(result.exitCode, signal);
    QCOMPARE(entriesOf(out), QStringList());
}

// A result longer than the million pixels libpng allows by default is still written.
void TestPngJoin::longerThanAMillion()
{
    Sandbox box;
    const QString out = box.mkdir("out");
    // 1 x 16383 with alpha: every row is one pixel, 4 bytes.
    const QImage picture = makePicture(1, 16383, 3, true);
    savePng(picture, box.path("tall.png"));
    const QByteArray line = QFile::encodeName(box.path("tall.png")) + "\n";
    const int count = 62;  // 62 x 16383 = 1,015,746
    QVERIFY(writeFile(box.path("filelist.txt"), line.repeated(count)));

    const RunResult result = join("vertical", box.path("filelist.txt"), out + "/joined.png");
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    // Read with our own reader: Qt's keeps libpng's default limit.
    const pngio::Image joined = pngio::readFile(QFile::encodeName(out + "/joined.png").toStdString());
    QCOMPARE(joined.width, 1u);
    QCOMPARE(joined.height, quint32(count * 16383));
    // The last copy of the picture sits at the bottom.
    const QImage bottom = QImage(joined.rgba.data() + (count - 1) * 16383 * 4, 1, 16383, 4, QImage::Format_RGBA8888)
                              .convertToFormat(QImage::Format_ARGB32);
    const QString difference = firstDifference(bottom, picture.convertToFormat(QImage::Format_ARGB32));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPngJoin::largeCanvases()
{
    QFETCH(QString, mode);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, canvas);

    Sandbox box;
    const QString out = box.mkdir("out");
    QList<QImage> pictures;
    QByteArray list;
    for (int i = 0; i < 3; ++i) {
        const QString path = box.path(QStringLiteral("p%1.png").arg(i));
        // Refused rows need only headers claiming the size, so no real pixels are made; allowed
        // rows get real pictures to compare against.
        if (canvas.isEmpty()) {
            QVERIFY(writeFile(path, headerOnlyPng(width, height)));
        } else {
            pictures << makePicture(width, height, i + 1, true);
            savePng(pictures.last(), path);
        }
        list += QFile::encodeName(path) + "\n";
    }
    QVERIFY(writeFile(box.path("filelist.txt"), list));

    // The refusal must come from the budget check, under a memory cap too small for a canvas that
    // size.
    const RunResult result = joinWithLittleMemory({mode, box.path("filelist.txt"), out + "/joined.png"});
    QVERIFY(result.finished);
    if (canvas.isEmpty()) {
        QVERIFY(result.exitCode != 0);
        // Refused by the budget, not by a failed allocation ("not enough memory for the canvas").
        QVERIFY2(result.err.startsWith("pngjoin: the canvas of ") && result.err.count('\n') == 1
                     && result.err.contains("larger than the limit"),
                 result.err.constData());
        // A refused join leaves the output folder empty.
        QVERIFY(entriesOf(out).isEmpty());
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
    // Three pictures of the same size cover the whole canvas, so no fill is needed.
    QImage expected(canvas, QImage::Format_ARGB32);
    QPainter painter(&expected);
    // Source mode copies each pixel, alpha included, instead of blending it over what is below.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < 3; ++i)
        painter.drawImage(mode == "horizontal" ? QPoint(i * width, 0) : QPoint(0, i * height), pictures[i]);
    // Ending the painter finishes the drawing before expected is read.
    painter.end();
    const QString difference = firstDifference(loadArgb(out + "/joined.png"), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The joined PNG gets the mode any new file of the user gets, under the umask the joiner was
// started with.
void TestPngJoin::outputModeFollowsTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // New files are made with 0666 and the umask clears bits: 0666 & ~022 = 0644, & ~077 = 0600, &
    // ~002 = 0664, and a zero mask leaves 0666.
    QTest::newRow("022") << 0022 << 0644;
    QTest::newRow("077") << 0077 << 0600;
    QTest::newRow("002") << 0002 << 0664;
    QTest::newRow("0") << 0 << 0666;
}

void TestPngJoin::outputModeFollowsTheUmask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    Sandbox box;
    const QString out = box.mkdir("out");
    savePng(makePicture(3, 2, 1), box.path("a.png"));
    QVERIFY(writeFile(box.path("filelist.txt"), QFile::encodeName(box.path("a.png")) + "\n"));
    // The last argument sets the umask to mask, so the joiner starts under it.
    const RunResult result = run(pngjoinPath(), {"horizontal", box.path("filelist.txt"), out + "/joined.png"}, {},
                                 120000, [mask] { ::umask(mode_t(mask)); });
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    QCOMPARE(entriesOf(out), QStringList{"joined.png"});
    QCOMPARE(modeOf(out + "/joined.png"), unsigned(mode));
}

void TestPngJoin::bandedPngReadsBack_data()
{
    using Filter = pngio::WriteOptions::Filter;
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<uint>("bands");  // asked for; 0 lets the writer choose
    QTest::addColumn<uint>("made");   // the bands the picture is actually cut into
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<int>("filter");

    const int up = int(Filter::Up);
    QTest::newRow("one band") << 53 << 101 << 1u << 1u << false << up;
    QTest::newRow("uneven bands") << 53 << 101 << 7u << 7u << false << up;
    QTest::newRow("a band a row") << 11 << 9 << 9u << 9u << false << up;
    // More bands than rows: 64 asked for 3 rows gives 3 bands, one row each.
    QTest::newRow("more bands than rows") << 19 << 3 << 64u << 3u << false << up;
    QTest::newRow("one row, 8 bands") << 37 << 1 << 8u << 1u << false << up;
    QTest::newRow("one pixel") << 1 << 1 << 8u << 1u << false << up;
    QTest::newRow("opaque, RGB rows") << 41 << 37 << 5u << 5u << true << up;
    QTest::newRow("opaque, one row") << 41 << 1 << 5u << 1u << true << up;
    // About 5.2 MiB of filtered rows: the writer picks several bands itself.
    QTest::newRow("chosen by size") << 1500 << 900 << 0u << 6u << false << up;
    QTest::newRow("chosen by size, opaque") << 1500 << 900 << 0u << 4u << true << up;
    QTest::newRow("no filter") << 29 << 31 << 4u << 4u << false << int(Filter::None);
    QTest::newRow("Sub") << 29 << 31 << 4u << 4u << false << int(Filter::Sub);
    QTest::newRow("Paeth") << 29 << 31 << 4u << 4u << false << int(Filter::Paeth);
    QTest::newRow("Paeth, opaque") << 29 << 31 << 4u << 4u << true << int(Filter::Paeth);
}

// A PNG compressed in bands is one valid zlib stream (its checksum included) whose rows all carry
// the asked filter, and it reads back pixel-exact with libpng and with Qt.
void TestPngJoin::bandedPngReadsBack()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(uint, bands);
    QFETCH(uint, made);
    QFETCH(bool, opaque);
    QFETCH(int, filter);

    // The seed depends on the size, for example 53 x 7 + 101 = 472, so each row gets its own
    // noise. Opaque rows get a picture without alpha.
    const QImage source = noisePicture(width, height, quint32(width * 7 + height), !opaque);
    // RGBA8888 gives the bytes in R, G, B, A order, the order the writer is given them in.
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    pngio::WriteOptions options;
    options.bands = bands;
    options.opaque = opaque;
    options.filter = pngio::WriteOptions::Filter(filter);
    // The plan gives the band count without writing, so it can be checked against the column.
    QCOMPARE(pngio::banded::plan(width, height, options).bands, made);
    const std::vector<uint8_t> written =
        pngio::writeMemory(rgba.constBits(), width, height, size_t(rgba.bytesPerLine()), options);
    const QByteArray png(reinterpret_cast<const char *>(written.data()), qsizetype(written.size()));

    // The stream: zlib's own header for level 1, every row inflated (uncompress checks the
    // Adler-32), every row with its filter type.
    const QByteArray stream = idatStream(png);
    // 0x78 0x01 is a zlib header for a 32 KiB deflate window at the fastest level; as a number,
    // 0x7801 = 30721 = 31 x 991, as a zlib header must be.
    QCOMPARE(stream.left(2), QByteArray("\x78\x01"));
    const int channels = opaque ? 3 : 4;
    // Each filtered row is one filter-type byte followed by the pixel bytes: 3 or 4 bytes a pixel.
    const uLongf rowBytes = 1 + uLongf(width) * channels;
    // One spare byte, so a stream inflating to more than the rows shows up in the size compare
    // below, not only as an error code.
    QByteArray rows(qsizetype(rowBytes * height + 1), '\0');
    uLongf rowsSize = uLongf(rows.size());
    QCOMPARE(uncompress(reinterpret_cast<Bytef *>(rows.data()), &rowsSize,
                        reinterpret_cast<const Bytef *>(stream.constData()), uLong(stream.size())),
             Z_OK);
    QCOMPARE(rowsSize, rowBytes * height);
    // Indexed by the Filter value, the table gives the PNG filter-type byte each row must start
    // with: None 0, Sub 1, Up 2, Paeth 4.
    static const char filterType[] = {0, 1, 2, 4};
    for (int y = 0; y < height; ++y)
        QCOMPARE(int(rows[qsizetype(y * rowBytes)]), int(filterType[filter]));
    // Each band but the last ends on a flush marker.
    QVERIFY(stream.count(QByteArray("\0\0\xff\xff", 4)) >= qsizetype(made) - 1);

    // libpng reads the bytes back as 8-bit RGBA rows of width x 4 bytes.
    const pngio::Image back = pngio::readMemory(written.data(), written.size());
    QCOMPARE(back.width, quint32(width));
    QCOMPARE(back.height, quint32(height));
    const QImage fromLibpng = QImage(back.rgba.data(), width, height, width * 4, QImage::Format_RGBA8888)
                                  .convertToFormat(QImage::Format_ARGB32);
    QString difference = firstDifference(fromLibpng, source);
    QVERIFY2(difference.isEmpty(), qPrintable("libpng: " + difference));
    const QImage fromQt = QImage::fromData(png, "PNG");
    // Opaque pictures are written as RGB, so Qt must see no alpha channel.
    QCOMPARE(fromQt.hasAlphaChannel(), !opaque);
    difference = firstDifference(fromQt.convertToFormat(QImage::Format_ARGB32), source);
    QVERIFY2(difference.isEmpty(), qPrintable("Qt: " + difference));
}

void TestPngJoin::bandedWriteFailure_data()
{
    QTest::addColumn<uint>("bands");
    QTest::newRow("one band") << 1u;
    QTest::newRow("many bands") << 64u;
}

// A write that fails (a full disk) is reported, however many bands are still being compressed.
void TestPngJoin::bandedWriteFailure()
{
    QFETCH(uint, bands);
    const QImage rgba = noisePicture(400, 400, 5, true).convertToFormat(QImage::Format_RGBA8888);
    // Opening /dev/full succeeds, but every write to it fails with ENOSPC on Linux.
    std::FILE *full = std::fopen("/dev/full", "wb");
    QVERIFY(full);
    const auto closeFull = qScopeGuard([&] { std::fclose(full); });
    pngio::WriteOptions options;
    options.bands = bands;
    // The failure must surface as a pngio::Error thrown from write.
    QVERIFY_THROWS_EXCEPTION(pngio::Error,
                             pngio::write(full, rgba.constBits(), 400, 400, size_t(rgba.bytesPerLine()), options));
}

void TestPngJoin::threadedJoin_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("threads");
    QTest::addColumn<QByteArray>("bands");

    // The two environment variables set the joiner's threads and bands for one run. An empty value
    // is the "defaults" case, and 100000 bands is far more than any picture has rows.
    QTest::newRow("one thread, one band") << "horizontal" << QByteArray("1") << QByteArray("1");
    QTest::newRow("one thread, many bands") << "vertical" << QByteArray("1") << QByteArray("13");
    QTest::newRow("threads, bands chosen") << "horizontal" << QByteArray("8") << QByteArray();
    QTest::newRow("threads, a band a row") << "vertical" << QByteArray("8") << QByteArray("100000");
    QTest::newRow("defaults") << "vertical" << QByteArray() << QByteArray();
}

// The program, decoding and compressing on several threads, makes the same picture, and cwebp
// takes its PNG and keeps every pixel.
void TestPngJoin::threadedJoin()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, threads);
    QFETCH(QByteArray, bands);

    Sandbox box;
    const QString out = box.mkdir("out");
    QByteArray list;
    QList<QImage> pictures;
    for (int i = 0; i < 9; ++i) {
        // Nine pictures, widths 20 to 76 in steps of 7 and heights 30 down to 14 in steps of 2;
        // every third one, from the second on, has alpha.
        pictures << noisePicture(20 + 7 * i, 30 - 2 * i, quint32(i + 1), i % 3 == 1);
        const QString path = box.path(QStringLiteral("p%1.png").arg(i));
        savePng(pictures.last(), path);
        list += QFile::encodeName(path) + "\r\n";
    }
    QVERIFY(writeFile(box.path("filelist.txt"), list));
    const bool horizontal = mode == "horizontal";
    // Horizontal: 9 x 20 + 7 x 36 = 432 wide, 30 high. Vertical: 76 wide, 9 x 30 - 2 x 36 = 198
    // high.
    QSize size(0, 0);
    for (const QImage &p : pictures)
        size = horizontal ? QSize(size.width() + p.width(), qMax(size.height(), p.height()))
                          : QSize(qMax(size.width(), p.width()), size.height() + p.height());
    QImage expected(size, QImage::Format_ARGB32);
    expected.fill(transparentFill);
    QPainter painter(&expected);
    // Source mode copies the pictures' alpha onto the transparent fill, as the joiner does.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QPoint at;
    for (const QImage &p : pictures) {
        painter.drawImage(at, p);
        at += horizontal ? QPoint(p.width(), 0) : QPoint(0, p.height());
    }
    painter.end();

    RunResult result;
    {
        // Both variables live only for this block, so cwebp below runs without them.
        const ScopedVariable threadCount("PNGJOIN_THREADS", threads);
        const ScopedVariable bandCount("PNGJOIN_BANDS", bands);
        result = join(mode, box.path("filelist.txt"), out + "/joined.png");
    }
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    QVERIFY(result.err.isEmpty());
    QCOMPARE(entriesOf(out), QStringList{"joined.png"});
    QString difference = firstDifference(loadArgb(out + "/joined.png"), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // -exact keeps the colour values under transparent pixels, which lossless cwebp may otherwise
    // change, so a pixel-exact comparison holds.
    const RunResult encoded = run(cwebpPath(), {"-lossless", "-exact", "-quiet", out + "/joined.png", "-o",
                                                out + "/joined.webp"});
    QVERIFY2(encoded.finished && encoded.exitCode == 0, qPrintable(describe(encoded)));
    difference = firstDifference(decodeWebp(out + "/joined.webp"), expected);
    QVERIFY2(difference.isEmpty(), qPrintable("through cwebp: " + difference));
}

void TestPngJoin::firstFailureInListOrder_data()
{
    QTest::addColumn<QByteArray>("threads");
    QTest::newRow("one thread") << QByteArray("1");
    QTest::newRow("eight threads") << QByteArray("8");
}

// With several broken pictures decoded side by side, the one named is the first in the list, as a
// join one picture at a time would name it, and no file is made.
void TestPngJoin::firstFailureInListOrder()
{
    QFETCH(QByteArray, threads);
    Sandbox box;
    const QString out = box.mkdir("out");
    savePng(noisePicture(300, 200, 3, true), box.path("good.png"));
    const QByteArray good = readFile(box.path("good.png"));
    // Half the good file, and a third below, still hold their headers, so both fail only while
    // their pixels are decoded.
    QVERIFY(writeFile(box.path("cut-first.png"), good.left(good.size() / 2)));
    // Both headers read well, so both fail only while their pixels are decoded.
    QVERIFY(writeFile(box.path("cut-second.png"), good.left(good.size() / 3)));
    QByteArray list;
    // The cut files are the 4th and 6th entries, among good ones, so with eight threads they can
    // be decoding at the same time.
    for (const char *name : {"good.png", "good.png", "good.png", "cut-first.png", "good.png", "cut-second.png",
                             "good.png", "good.png"})
        list += QFile::encodeName(box.path(name)) + "\n";
    QVERIFY(writeFile(box.path("filelist.txt"), list));

    // Set for the rest of the test only.
    const ScopedVariable threadCount("PNGJOIN_THREADS", threads);
    const RunResult result = join("horizontal", box.path("filelist.txt"), out + "/joined.png");
    QVERIFY(result.finished);
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.err.startsWith("pngjoin: ") && result.err.count('\n') == 1, result.err.constData());
    // Only the earlier entry is named, even if the later one fails first on another thread.
    QVERIFY2(result.err.contains("cut-first.png") && !result.err.contains("cut-second"), result.err.constData());
    QVERIFY(entriesOf(out).isEmpty());
}

// The placed mode: the caller's canvas, background and places; {a} and {b} stand for a 3 x 2
// opaque picture and a 2 x 2 one with an alpha ramp.
void TestPngJoin::placedMode_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QSize>("canvas");  // empty: no output, a one-line failure
    QTest::addColumn<QString>("failure");
    // The first line gives width, height and background; each other line gives x, y and a path,
    // tab-separated. The 3 x 2 picture at (0,1) covers rows 1 and 2; the 2 x 2 one at x = 5 leaves
    // columns 3 and 4 empty.
    QTest::newRow("transparent, gaps between")
        << "canvas 8 3 none\r\n0\t1\t{a}\r\n5\t0\t{b}\r\n" << QSize(8, 3) << "";
    // #RRGGBBAA: a background with alpha 0x80, which the pictures' own alpha is drawn over.
    QTest::newRow("a colour under and between")
        << "canvas 8 3 #10203080\n0\t0\t{a}\n6\t1\t{b}\n" << QSize(8, 3) << "";
    // A listed picture that does not exist leaves its place showing the background instead of
    // failing the join.
    QTest::newRow("a missing picture leaves its place empty")
        << "canvas 8 3 #102030ff\n0\t0\t{a}\n5\t0\t/nowhere/x.png\n" << QSize(8, 3) << "";
    // The first picture covers x 0 to 2, y 0 to 1; the second at (2,1) covers x 2 to 3, y 1 to 2,
    // so both claim pixel (2,1).
    QTest::newRow("places overlap") << "canvas 8 3 none\n0\t0\t{a}\n2\t1\t{b}\n" << QSize() << "overlap";
    // On a 4-wide canvas, a 2-wide picture at x = 3 would reach x = 4, past the last column.
    QTest::newRow("a place off the canvas") << "canvas 4 3 none\n0\t0\t{a}\n3\t0\t{b}\n" << QSize()
                                            << "does not fit its place";
    // Without a canvas line, or with a colour of three hex digits only, the first line is refused.
    QTest::newRow("no canvas line") << "0\t0\t{a}\n" << QSize() << "first line";
    QTest::newRow("a bad colour") << "canvas 4 3 #123\n0\t0\t{a}\n" << QSize() << "first line";
    // A path with no x and y is refused, naming its line number.
    QTest::newRow("a line without a place") << "canvas 4 3 none\n{a}\n" << QSize() << "line 2";
}

void TestPngJoin::placedMode()
{
    QFETCH(QString, list);
    QFETCH(QSize, canvas);
    QFETCH(QString, failure);
    Sandbox box;
    const QImage a = makePicture(3, 2, 1);
    const QImage b = makePicture(2, 2, 2, true);
    savePng(a, box.path("a.png"));
    savePng(b, box.path("b.png"));
    // The placeholders become the sandbox paths before the list is written.
    list.replace("{a}", box.path("a.png")).replace("{b}", box.path("b.png"));
    QVERIFY(writeFile(box.path("filelist.txt"), list.toUtf8()));
    const QString out = box.mkdir("out");
    const RunResult result = join("placed", box.path("filelist.txt"), out + "/joined.png");
    QVERIFY(result.finished);
    // An invalid size (QSize() is -1 x -1) marks a row that must fail with its message word and
    // leave the output folder empty.
    if (!canvas.isValid()) {
        QVERIFY(result.exitCode != 0);
        QVERIFY2(result.err.startsWith("pngjoin: ") && result.err.contains(failure.toUtf8()), result.err.constData());
        QVERIFY(entriesOf(out).isEmpty());
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
    // The expected canvas, painted by the rule: copied onto transparency, or drawn over a colour.
    const QStringList lines = list.split('\n');
    // The canvas line split at blanks: "canvas", width, height, background.
    const QStringList head = lines.first().trimmed().split(' ');
    const bool none = head[3] == "none";
    // "#10203080" gives red 0x10, green 0x20, blue 0x30 and alpha 0x80, read two hex digits at a
    // time.
    const QRgb bg = none ? transparentFill
                         : qRgba(head[3].mid(1, 2).toInt(nullptr, 16), head[3].mid(3, 2).toInt(nullptr, 16),
                                 head[3].mid(5, 2).toInt(nullptr, 16), head[3].mid(7, 2).toInt(nullptr, 16));
    QImage expected(canvas, QImage::Format_ARGB32);
    expected.fill(bg);
    for (const QString &line : lines.mid(1)) {
        const QStringList fields = line.trimmed().split('\t');
        // Skips the empty piece after the final line end and places whose picture does not exist,
        // which leave the background showing.
        if (fields.size() != 3 || !QFile::exists(fields[2]))
            continue;
        // The picture is told by its file name.
        const QImage picture = fields[2].endsWith("a.png") ? a : b;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb s = picture.pixel(x, y);
                QRgb p = s;
                // Over a colour, a pixel that is not opaque is blended source-over. Out alpha x
                // 255 is sa x 255 + bg alpha x (255 - sa), so total carries an extra factor of
                // 255. For sa 128 over alpha 128: under = 128 x 127 = 16256, total = 32640 + 16256
                // = 48896, out alpha = 49023 / 255 = 192. Opaque pixels, and every pixel over
                // "none", are copied as they are.
                if (!none && qAlpha(s) < 255) {
                    const uint sa = qAlpha(s), under = uint(qAlpha(bg)) * (255 - sa), total = sa * 255 + under;
                    // Each colour is its alpha-weighted mean, (source x sa x 255 + background x
                    // under) / total, rounded by adding half of total.
                    auto c = [&](uint sc, uint bc) { return int((sc * sa * 255 + bc * under + total / 2) / total); };
                    p = qRgba(c(qRed(s), qRed(bg)), c(qGreen(s), qGreen(bg)), c(qBlue(s), qBlue(bg)),
                              int((total + 127) / 255));
                }
                // Placed at the line's x and y plus the pixel's own offset.
                expected.setPixel(fields[0].toInt() + x, fields[1].toInt() + y, p);
            }
    }
    const QString difference = firstDifference(loadArgb(out + "/joined.png"), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// QTEST_MAIN makes the application object and runs every private slot, each _data slot first for
// its test. The moc include builds the meta-object for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestPngJoin)
#include "test_pngjoin.moc"
