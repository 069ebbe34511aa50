// The joiner's "webp" mode: WebP pictures decoded in the joiner itself, checked against dwebp's
// pixels, the job's own planner and the road through dwebp's files that --jobs 1 keeps.
#include "CraftedWebp.h"
#include "Join.h"
#include "Layout.h"
#include "TestSupport.h"
#include "plan/JoinPlan.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

// Encodes with the real cwebp and these options.
void encode(const QImage &image, const QString &path, const QStringList &options)
{
    // cwebp is given a PNG file, so the QImage is saved beside the target first. That temporary
    // PNG is removed once cwebp has run, whatever cwebp's result.
    const QString png = path + QStringLiteral(".fixture.png");
    QVERIFY(image.save(png, "PNG"));
    // The order matters: "-quiet", then the caller's options, then the input PNG and "-o" with the
    // WebP path. A failed QVERIFY here returns only from encode; the failure is recorded, and the
    // calling test then fails at its later checks.
    const RunResult r = run(cwebpPath(), QStringList{QStringLiteral("-quiet")} + options + QStringList{png, QStringLiteral("-o"), path});
    QFile::remove(png);
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
}

// The samples of a PAM, after its header.
QByteArray pamSamples(const QByteArray &pam)
{
    // "ENDHDR\n" is seven bytes, so mid(end + 7) starts at the first sample. Without that marker
    // the result is empty, and the caller's size comparison then fails.
    const qsizetype end = pam.indexOf("ENDHDR\n");
    return end < 0 ? QByteArray() : pam.mid(end + 7);
}

// The samples of an RGB PAM as RGBA, every alpha 255.
QByteArray withAlpha(const QByteArray &rgb)
{
    QByteArray rgba;
    // The condition i + 2 < size keeps only whole triples. Seven bytes give i = 0 and 3, so two
    // pixels and eight RGBA bytes; the odd last byte is dropped.
    for (qsizetype i = 0; i + 2 < rgb.size(); i += 3)
        rgba += rgb.mid(i, 3) + char(255);
    return rgba;
}

// Whether an RGBA sample row holds a pixel that is not opaque.
bool anyTransparent(const QByteArray &rgba)
{
    // Alpha is byte 3 of each four-byte pixel. An empty row has no alpha byte to check, so it
    // counts as opaque.
    for (qsizetype i = 3; i < rgba.size(); i += 4)
        if (quint8(rgba.at(i)) != 255)
            return true;
    return false;
}

// Builds the list's first line, for example gridLine(false, 3, 2, "center", "#336699ff") gives
// "grid horizontal 3 2 center #336699ff". The two-argument arg fills %4 and %5 together.
QString gridLine(bool vertical, int across, int gap, const QString &align, const QString &background)
{
    return QStringLiteral("grid %1 %2 %3 %4 %5")
        .arg(vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"))
        .arg(across)
        .arg(gap)
        .arg(align, background);
}

// Runs pngjoin in its webp mode on a list, setting PNGJOIN_THREADS from the argument (8 unless
// given). The last argument, 60000, is the limit handed to runWithVariables. The tests compare
// exit codes, the lines on out and err, and the output file.
RunResult joinWebp(const QString &list, const QString &output, const QByteArray &threads = "8")
{
    return runWithVariables(pngjoinPath(), {QStringLiteral("webp"), list, output},
                            {{"PNGJOIN_THREADS", threads}}, 60000);
}

bool writeList(const QString &path, const QString &first, const QStringList &pictures)
{
    // Writes the grid line first, then one picture path a line. Every line ends in CRLF, including
    // the last, so each webp run also reads a CRLF list.
    return writeFile(path, (QStringList{first} + pictures).join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

QString lines(const QByteArray &out)
{
    // trimmed drops the last newline (and any leading whitespace), so the output can be compared
    // with a join of lines that has no trailing newline.
    return QString::fromUtf8(out).trimmed();
}

JoinPlan::Align alignOf(const QString &word)
{
    // Any word other than "center" or "end", "start" included, maps to Start. The same word goes
    // to gridLine, so the joiner's planner and JoinPlan get the same alignment.
    return word == QLatin1String("center") ? JoinPlan::Align::Center
        : word == QLatin1String("end")     ? JoinPlan::Align::End
                                           : JoinPlan::Align::Start;
}

}  // namespace

// Each slot builds its files in a fresh Sandbox and runs the joiner as a separate process. QtTest
// runs each slot once for every row that its _data slot of the same name adds.
class TestPngJoinWebp : public QObject
{
    Q_OBJECT

private slots:
    void samePixelsAsDwebp_data();
    void samePixelsAsDwebp();
    void planMatchesTheJobs_data();
    void planMatchesTheJobs();
    void sameAsTheRoadThroughDwebp_data();
    void sameAsTheRoadThroughDwebp();
    void leftOutTakeNoPlace();
    void toldInListOrder();
    void nothingReadable();
    void wrongGridLine_data();
    void wrongGridLine();
};

void TestPngJoinWebp::samePixelsAsDwebp_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QStringList>("options");
    // Odd sizes: the fancy upsampler's last row and column; alpha: its own plane and filter.
    QTest::newRow("lossy opaque") << QSize(33, 17) << false << QStringList{QStringLiteral("-q"), QStringLiteral("80")};
    QTest::newRow("lossy tile") << QSize(32, 32) << false << QStringList{QStringLiteral("-q"), QStringLiteral("80")};
    QTest::newRow("lossy alpha") << QSize(31, 29) << true << QStringList{QStringLiteral("-q"), QStringLiteral("60")};
    QTest::newRow("lossy alpha filtered")
        << QSize(40, 9) << true << QStringList{QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-alpha_filter"), QStringLiteral("best")};
    QTest::newRow("lossless exact") << QSize(24, 40) << true << QStringList{QStringLiteral("-lossless"), QStringLiteral("-exact")};
    // A 1×1 picture: the joined output must still agree with dwebp, sample for sample, at the
    // smallest size.
    QTest::newRow("one pixel") << QSize(1, 1) << true << QStringList{QStringLiteral("-q"), QStringLiteral("75")};
}

void TestPngJoinWebp::samePixelsAsDwebp()
{
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(QStringList, options);
    Sandbox box;
    const QString webp = box.path(QStringLiteral("in.webp"));
    // The noise picture uses seed 7 and an alpha plane when the row asks for one. The WebP that
    // cwebp writes from it is the only input to both decoders.
    encode(noisePicture(size.width(), size.height(), 7, alpha), webp, options);
    const RunResult dwebp = run(dwebpPath(), {QStringLiteral("-quiet"), webp, QStringLiteral("-pam"), QStringLiteral("-o"),
                                              box.path(QStringLiteral("dwebp.pam"))});
    QVERIFY2(dwebp.exitCode == 0, qPrintable(describe(dwebp)));

    // A horizontal grid with across 0, gap 0 and no background, holding one picture. The joined
    // canvas is then expected to be that picture alone, with no added border.
    QVERIFY(writeList(box.path(QStringLiteral("list.txt")), gridLine(false, 0, 0, QStringLiteral("start"), QStringLiteral("none")),
                      {webp}));
    const RunResult joined = joinWebp(box.path(QStringLiteral("list.txt")), box.path(QStringLiteral("joined.pam")));
    QVERIFY2(joined.exitCode == 0, qPrintable(describe(joined)));
    QCOMPARE(lines(joined.out), QStringLiteral("ok 1"));
    const QByteArray expected = pamSamples(readFile(box.path(QStringLiteral("dwebp.pam"))));
    // dwebp's PAM must carry four samples a pixel. For 33×17 that is 561 pixels, so 2244 bytes.
    QCOMPARE(expected.size(), qsizetype(size.width()) * size.height() * 4);
    // An opaque picture comes as RGB, without its alpha samples, all 255.
    const QByteArray pam = readFile(box.path(QStringLiteral("joined.pam")));
    // Transparency is judged from dwebp's samples rather than from the alpha column. A picture
    // encoded with alpha whose pixels all decode to 255 is therefore expected with DEPTH 3.
    const bool transparent = anyTransparent(expected);
    QVERIFY(pam.contains(transparent ? "\nDEPTH 4\n" : "\nDEPTH 3\n"));
    // For an opaque picture, the joiner's RGB samples are widened with alpha 255 before the
    // byte-for-byte comparison with dwebp's RGBA.
    QVERIFY((transparent ? pamSamples(pam) : withAlpha(pamSamples(pam))) == expected);
}

void TestPngJoinWebp::planMatchesTheJobs_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("align");
    QTest::newRow("one row") << false << 0 << 0 << QStringLiteral("start");
    QTest::newRow("one column") << true << 0 << 0 << QStringLiteral("start");
    QTest::newRow("rows of three, centred, gaps") << false << 3 << 8 << QStringLiteral("center");
    QTest::newRow("columns of four, at the end") << true << 4 << 5 << QStringLiteral("end");
    QTest::newRow("one a line") << false << 1 << 2 << QStringLiteral("center");
    QTest::newRow("more across than pictures") << true << 50 << 1 << QStringLiteral("end");
}

void TestPngJoinWebp::planMatchesTheJobs()
{
    QFETCH(bool, vertical);
    QFETCH(int, across);
    QFETCH(int, gap);
    QFETCH(QString, align);
    // Sizes of every parity, so a centred picture's rounding shows.
    QList<QSize> sizes;
    std::vector<pngio::Size> ours;
    // A linear congruential step with the fixed seed 11; quint32 wraps it modulo 2^32, so the 23
    // sizes are the same on every run.
    quint32 seed = 11;
    for (int i = 0; i < 23; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Width comes from the bits above bit 8 and runs 1 to 37; height comes from the bits above
        // bit 20 and runs 1 to 29. Both shifted values fit in an int without going negative, so %
        // never yields a negative size.
        const QSize size(int(seed >> 8) % 37 + 1, int(seed >> 20) % 29 + 1);
        sizes << size;
        ours.push_back({uint32_t(size.width()), uint32_t(size.height())});
    }
    pngjoin::GridOptions options;
    // parseGridLine returns an empty string on success and its error text otherwise. An empty
    // result is therefore the check that the line parsed.
    QCOMPARE(pngjoin::parseGridLine(gridLine(vertical, across, gap, align, QStringLiteral("none")).toStdString(), options),
             std::string());
    const pngjoin::Layout layout = pngjoin::planGrid(ours, options);
    // JoinPlan's planner gets the same direction, alignment, gap and count across, with Fit::None,
    // so its positions can be compared with planGrid's exactly.
    const JoinPlan::StripPlan plan = JoinPlan::PlanLayout(sizes, {vertical, alignOf(align), gap, across, JoinPlan::Fit::None});
    QCOMPARE(qint64(layout.width), plan.size.width);
    QCOMPARE(qint64(layout.height), plan.size.height);
    QCOMPARE(qsizetype(layout.places.size()), plan.places.size());
    for (qsizetype i = 0; i < plan.places.size(); ++i) {
        const pngjoin::Placement &place = layout.places[size_t(i)];
        // Each placement is compared as a whole rectangle, so a one-pixel rounding difference in a
        // centred picture's position or size fails the row.
        QCOMPARE(QRect(int(place.x), int(place.y), int(place.width), int(place.height)), plan.places.at(i));
    }
}

void TestPngJoinWebp::sameAsTheRoadThroughDwebp_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("align");
    QTest::addColumn<QString>("background");
    QTest::newRow("left and right") << false << 0 << 0 << QStringLiteral("start") << QStringLiteral("none");
    QTest::newRow("up and down") << true << 0 << 0 << QStringLiteral("start") << QStringLiteral("none");
    // Backgrounds are written "#RRGGBBAA". This row's colour is half transparent; the next row's
    // is opaque.
    QTest::newRow("grid over a colour") << false << 2 << 3 << QStringLiteral("center") << QStringLiteral("#10203080");
    QTest::newRow("columns, opaque colour") << true << 3 << 0 << QStringLiteral("end") << QStringLiteral("#ffeeddff");
}

// The pictures decoded by dwebp to PNG, one process each, then placed by the joiner's placed
// mode where the job's planner puts them: the road --jobs 1 keeps, pixel for pixel.
void TestPngJoinWebp::sameAsTheRoadThroughDwebp()
{
    QFETCH(bool, vertical);
    QFETCH(int, across);
    QFETCH(int, gap);
    QFETCH(QString, align);
    QFETCH(QString, background);
    Sandbox box;
    const QList<QSize> sizes{{17, 9}, {8, 21}, {30, 30}, {5, 5}, {12, 40}, {31, 7}, {9, 9}};
    QStringList webps;
    QStringList pngs;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString webp = box.path(QStringLiteral("in%1.webp").arg(i));
        // Every third picture (i = 0, 3, 6) is lossless and exact. The others are lossy with
        // quality 50 + 7i, for example 57 for i = 1 and 85 for i = 5.
        const QStringList options = i % 3 == 0 ? QStringList{QStringLiteral("-lossless"), QStringLiteral("-exact")}
                                               : QStringList{QStringLiteral("-q"), QString::number(50 + 7 * i)};
        // Even-numbered pictures carry alpha, and each uses seed i + 3, so no two pictures share
        // their noise.
        encode(noisePicture(sizes.at(i).width(), sizes.at(i).height(), quint32(i + 3), i % 2 == 0), webp, options);
        const QString png = box.path(QStringLiteral("dec%1.png").arg(i));
        // Without a format option dwebp writes PNG. These files are the only pictures the
        // placed-mode reference reads.
        const RunResult d = run(dwebpPath(), {QStringLiteral("-quiet"), webp, QStringLiteral("-o"), png});
        QVERIFY2(d.exitCode == 0, qPrintable(describe(d)));
        webps << webp;
        pngs << png;
    }
    JoinPlan::Background fill;
    // Parses "#RRGGBBAA" by dropping the '#' and reading hex pairs as red, green, blue and alpha.
    // "#10203080" gives (16, 32, 48, 128). "none" leaves fill as default-constructed.
    if (background != QLatin1String("none")) {
        fill.kind = JoinPlan::Background::Kind::Colour;
        const QString hex = background.mid(1);
        fill.colour = QColor(hex.mid(0, 2).toInt(nullptr, 16), hex.mid(2, 2).toInt(nullptr, 16),
                             hex.mid(4, 2).toInt(nullptr, 16), hex.mid(6, 2).toInt(nullptr, 16));
    }
    const JoinPlan::StripPlan plan = JoinPlan::PlanLayout(sizes, {vertical, alignOf(align), gap, across, JoinPlan::Fit::None});
    // The placed list carries the planner's positions, the dwebp PNGs and the fill. The reference
    // is therefore built without the joiner's own grid planning.
    QVERIFY(writeFile(box.path(QStringLiteral("placed.txt")), JoinPlan::PlacedList(plan, pngs, fill).toUtf8()));
    const RunResult reference = run(pngjoinPath(), {QStringLiteral("placed"), box.path(QStringLiteral("placed.txt")),
                                                    box.path(QStringLiteral("reference.pam"))});
    QVERIFY2(reference.exitCode == 0, qPrintable(describe(reference)));

    QVERIFY(writeList(box.path(QStringLiteral("list.txt")), gridLine(vertical, across, gap, align, background), webps));
    // The same list is joined with one thread and with eight, overwriting joined.pam each time.
    // The whole file is compared, header included, and a mismatch names the thread count.
    for (const QByteArray &threads : {QByteArray("1"), QByteArray("8")}) {
        const RunResult joined = joinWebp(box.path(QStringLiteral("list.txt")), box.path(QStringLiteral("joined.pam")), threads);
        QVERIFY2(joined.exitCode == 0, qPrintable(describe(joined)));
        QVERIFY2(readFile(box.path(QStringLiteral("joined.pam"))) == readFile(box.path(QStringLiteral("reference.pam"))),
                 threads.constData());
    }
}

// Pictures the joiner cannot read take no place, whether refused at their header or only when
// their data is decoded: the result is the join of the others, and each is told with its reason.
void TestPngJoinWebp::leftOutTakeNoPlace()
{
    Sandbox box;
    const QString a = box.path(QStringLiteral("a.webp"));
    const QString b = box.path(QStringLiteral("b.webp"));
    const QString c = box.path(QStringLiteral("c.webp"));
    encode(noisePicture(20, 12, 1, true), a, {QStringLiteral("-lossless"), QStringLiteral("-exact")});
    encode(noisePicture(9, 30, 2, false), b, {QStringLiteral("-q"), QStringLiteral("80")});
    encode(noisePicture(14, 14, 3, true), c, {QStringLiteral("-q"), QStringLiteral("70")});
    // Its header is whole, its picture data cut short: found only by the decode itself.
    const QString broken = box.path(QStringLiteral("broken.webp"));
    encode(noisePicture(40, 40, 4, false), broken, {QStringLiteral("-lossless")});
    QByteArray cut = readFile(broken);
    // Keeping half the bytes leaves the RIFF and VP8L headers readable; only decoding finds the
    // missing data.
    cut.truncate(cut.size() / 2);
    QVERIFY(writeFile(broken, cut));
    const QString fifo = box.path(QStringLiteral("fifo.webp"));
    // A named pipe exists but is not a regular file. The joiner is expected to refuse it by that
    // reason rather than try to decode it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString text = box.path(QStringLiteral("notes.webp"));
    QVERIFY(writeFile(text, "not a picture at all\n"));
    const QString animated = box.path(QStringLiteral("animated.webp"));
    // A RIFF holding an extended header and an ANIM chunk, which is reported as animated WebP
    // rather than as undecodable.
    QVERIFY(writeFile(animated, CraftedWebp::riff(CraftedWebp::extended(0x02, 8, 8)
                                                  + CraftedWebp::chunk("ANIM", QByteArray(6, '\0')))));
    // The job lists links it made; one whose picture has gone names nothing.
    const QString gone = box.path(QStringLiteral("gone.webp"));
    QVERIFY(QFile::link(box.path(QStringLiteral("missing.webp")), gone));

    const QString grid = gridLine(false, 3, 2, QStringLiteral("center"), QStringLiteral("#336699ff"));
    // Entries are numbered from 1 in list order, so the three good pictures appear as 1, 4 and 8
    // in the reply.
    QVERIFY(writeList(box.path(QStringLiteral("all.txt")), grid, {a, gone, broken, b, fifo, text, animated, c}));
    QVERIFY(writeList(box.path(QStringLiteral("good.txt")), grid, {a, b, c}));
    const RunResult all = joinWebp(box.path(QStringLiteral("all.txt")), box.path(QStringLiteral("all.pam")));
    QVERIFY2(all.exitCode == 0, qPrintable(describe(all)));
    QCOMPARE(lines(all.out), QStringLiteral("ok 1\n"
                                            "left 2 the file cannot be found\n"
                                            "left 3 the decoder could not decode it\n"
                                            "ok 4\n"
                                            "left 5 not a regular file\n"
                                            "left 6 the decoder could not decode it\n"
                                            "left 7 animated WebP is not supported\n"
                                            "ok 8"));
    const RunResult good = joinWebp(box.path(QStringLiteral("good.txt")), box.path(QStringLiteral("good.pam")));
    QVERIFY2(good.exitCode == 0, qPrintable(describe(good)));
    QCOMPARE(lines(good.out), QStringLiteral("ok 1\nok 2\nok 3"));
    // The grid holds three across. Equal outputs show that failed entries leave no empty cell and
    // that the canvas is planned over the readable pictures only.
    QVERIFY(readFile(box.path(QStringLiteral("all.pam"))) == readFile(box.path(QStringLiteral("good.pam"))));
}

// One line a picture, in list order, however many threads decode them.
void TestPngJoinWebp::toldInListOrder()
{
    Sandbox box;
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << box.path(QStringLiteral("t%1.webp").arg(i));
        encode(noisePicture(6 + i, 5, quint32(i), i % 2 == 1), files.last(), {QStringLiteral("-q"), QStringLiteral("80")});
    }
    const QString missing = box.path(QStringLiteral("missing.webp"));
    QStringList listed;
    QStringList expected;
    // Six of the 600 entries, at 97, 194, 291, 388, 485 and 582, name the missing file. The rest
    // cycle through the four pictures by i % 4.
    for (int i = 1; i <= 600; ++i) {
        const bool gone = i % 97 == 0;
        listed << (gone ? missing : files.at(i % files.size()));
        expected << (gone ? QStringLiteral("left %1 the file cannot be found").arg(i) : QStringLiteral("ok %1").arg(i));
    }
    QVERIFY(writeList(box.path(QStringLiteral("list.txt")), gridLine(false, 25, 1, QStringLiteral("start"), QStringLiteral("none")),
                      listed));
    const RunResult joined = joinWebp(box.path(QStringLiteral("list.txt")), box.path(QStringLiteral("joined.pam")));
    QVERIFY2(joined.exitCode == 0, qPrintable(describe(joined)));
    // With eight threads decoding, the whole reply must still match list order line for line, so
    // no report may come out ahead of an earlier one.
    QCOMPARE(lines(joined.out), expected.join(QLatin1Char('\n')));
}

void TestPngJoinWebp::nothingReadable()
{
    Sandbox box;
    QVERIFY(writeFile(box.path(QStringLiteral("notes.webp")), "text"));
    QVERIFY(writeList(box.path(QStringLiteral("list.txt")), gridLine(true, 0, 0, QStringLiteral("start"), QStringLiteral("none")),
                      {box.path(QStringLiteral("notes.webp")), box.path(QStringLiteral("missing.webp"))}));
    const RunResult joined = joinWebp(box.path(QStringLiteral("list.txt")), box.path(QStringLiteral("joined.pam")));
    // When every entry fails, each is still reported with its reason, and the run then ends with
    // exit code 1.
    QCOMPARE(joined.exitCode, 1);
    QCOMPARE(lines(joined.out), QStringLiteral("left 1 the decoder could not decode it\nleft 2 the file cannot be found"));
    QVERIFY2(joined.err.contains("none of the listed pictures"), joined.err.constData());
    // No output file may remain after the failure, not even an empty or partial one.
    QVERIFY(!QFile::exists(box.path(QStringLiteral("joined.pam"))));
}

void TestPngJoinWebp::wrongGridLine_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::newRow("empty") << QByteArray();
    // A placed-mode list begins with "canvas", which webp mode refuses because it needs a grid
    // line.
    QTest::newRow("placed list") << QByteArray("canvas 10 10 none\r\n0\t0\t/x.webp\r\n");
    // Mode words are matched exactly, so "Horizontal" with a capital letter is an error.
    QTest::newRow("capital mode") << QByteArray("grid Horizontal 0 0 start none\r\n");
    QTest::newRow("negative gap") << QByteArray("grid vertical 0 -1 start none\r\n");
    QTest::newRow("unknown align") << QByteArray("grid vertical 0 0 middle none\r\n");
    // Three hex digits are refused, because a colour must give all four channels as pairs.
    QTest::newRow("short colour") << QByteArray("grid vertical 0 0 start #fff\r\n");
    QTest::newRow("a word more") << QByteArray("grid vertical 0 0 start none more\r\n");
}

void TestPngJoinWebp::wrongGridLine()
{
    QFETCH(QByteArray, list);
    Sandbox box;
    QVERIFY(writeFile(box.path(QStringLiteral("list.txt")), list));
    const RunResult joined = joinWebp(box.path(QStringLiteral("list.txt")), box.path(QStringLiteral("joined.pam")));
    QCOMPARE(joined.exitCode, 1);
    // Every refusal starts with the same prefix on err, and nothing is written to out.
    QVERIFY2(joined.err.startsWith("pngjoin: the list file "), joined.err.constData());
    QVERIFY(joined.out.isEmpty());
    // The sandbox may hold only list.txt and its temp entry afterwards, so a refused list leaves
    // no output file behind.
    QCOMPARE(entriesOf(box.root()), QStringList({QStringLiteral("list.txt"), QStringLiteral("temp")}));
}

QTEST_GUILESS_MAIN(TestPngJoinWebp)
#include "test_pngjoin_webp.moc"
