// Layouts of `tessaline join`: the built program end to end, results decoded with dwebp and
// compared pixel by pixel (lossless), the plan told before the work, strips and dry runs.
#include "TestSupport.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// Source-over of a non-premultiplied pixel onto a colour, rounded as the joiner does.
QRgb over(QRgb src, QRgb bg)
{
    // Worked example: green 0, 255, 0 at alpha 128 over opaque red: under is 255 × 127 = 32385,
    // total 128 × 255 + 32385 = 65025, giving red (255 × 32385 + 32512) / 65025 = 127, green (255
    // × 128 × 255 + 32512) / 65025 = 128 and alpha 255.
    const uint a = qAlpha(src);
    // An opaque source replaces the background outright and a fully transparent one leaves it as
    // it is, colour included; after these returns a is at least 1, so total is never zero below.
    if (a == 255)
        return src;
    if (a == 0)
        return bg;
    // The background's share, scaled by 255 like a × 255: its alpha times what the source lets
    // through.
    const uint under = uint(qAlpha(bg)) * (255 - a);
    const uint total = a * 255 + under;
    // Each channel is the two colours weighted by their shares, rounded to nearest by adding half
    // of total before dividing.
    auto channel = [&](uint s, uint b) { return (s * a * 255 + b * under + total / 2) / total; };
    // The result alpha is total / 255 rounded; alpha 128 over alpha 128 gives (32640 + 16256 +
    // 127) / 255 = 192.
    return qRgba(int(channel(qRed(src), qRed(bg))), int(channel(qGreen(src), qGreen(bg))),
                 int(channel(qBlue(src), qBlue(bg))), int((total + 127) / 255));
}

// A finished run of the program and its standard error split into lines.
struct Joined
{
    RunResult result;
    QStringList lines;  // stderr
};

// Runs the built program as join --output, then the options, then the files, in that order.
Joined joinWith(const QStringList &options, const QStringList &files, const QString &output)
{
    Joined j;
    j.result = run(tessalinePath(), QStringList{"join", "--output", output} + options + files);
    // Splitting on newline leaves an empty last element when the output ends in one.
    j.lines = QString::fromUtf8(j.result.err).split('\n');
    return j;
}

// Returns the index of the first line containing start anywhere, not only at its beginning, or -1
// when no line does.
qsizetype lineStarting(const QStringList &lines, const QString &start)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(start))
            return i;
    return -1;
}

}  // namespace

// Runs the built program through each layout option and checks decoded pixels, the order of
// messages on standard error and the files written.
class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    // Pictures with an alpha ramp, placed by the options, the background under and between them.
    void pixelByPixel_data()
    {
        // Each row: options, the top-left corner where each picture must land, the canvas size,
        // the background text and the per-channel tolerance.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QPoint>>("corners");
        // First row traced: a row is as high as its tallest picture, max(5, 8) = 8, so the centred
        // 7 × 5 sits at y (8 − 5) / 2 = 1; the first column is max(7, 6) = 7 wide, plus the gap 3
        // gives x 10; the second row starts at 8 + 3 = 11, and the canvas is 7 + 3 + 4 = 14 by 8 +
        // 3 + 3 = 14.
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QString>("background");  // empty: none
        QTest::addColumn<int>("tolerance");
        // Pictures: 0 is 7 x 5, 1 is 4 x 8, 2 is 6 x 3.
        QTest::newRow("grid, gap, centred, half-transparent colour")
            << QStringList{"--across", "2", "--gap", "3", "--align", "center", "--background", "#ff000080"}
            << QList<QPoint>{{0, 1}, {10, 0}, {0, 11}} << QSize(14, 14) << "#ff000080" << 0;
        // One column as wide as the widest, 7; aligned to the end, the 4-wide picture sits at x 7
        // − 4 = 3 and the 6-wide at 1; y runs 0, 5 + 2 = 7, 7 + 8 + 2 = 17, and the canvas ends at
        // 17 + 3 = 20.
        QTest::newRow("up and down, end, transparent")
            << QStringList{"--vertical", "--align", "end", "--gap", "2", "--background", "none"}
            << QList<QPoint>{{0, 0}, {3, 7}, {1, 17}} << QSize(7, 20) << "" << 0;
        // Two to a column: the first column holds pictures 0 and 1, 5 + 8 = 13 high and 7 wide;
        // picture 2 starts the second column at x 7, making 7 + 6 = 13.
        QTest::newRow("columns of two, opaque colour")
            << QStringList{"--vertical", "--across", "2", "--background", "#102030"}
            << QList<QPoint>{{0, 0}, {0, 5}, {7, 0}} << QSize(13, 13) << "#102030" << 0;
        // The reduced-size join paints the canvas itself, over premultiplied colour.
        QTest::newRow("reduced at 100 per cent, grid, colour kept with its alpha")
            << QStringList{"--reduce", "100", "--across", "2", "--gap", "3", "--align", "center", "--background",
                           "#00ff0080"}
            << QList<QPoint>{{0, 1}, {10, 0}, {0, 11}} << QSize(14, 14) << "#00ff0080" << 2;
        // One row with gaps of 1: x 0, 7 + 1 = 8, 8 + 4 + 1 = 13, and 13 + 6 = 19 wide, 8 high.
        QTest::newRow("reduced at 100 per cent, transparency kept")
            << QStringList{"--reduce", "100", "--gap", "1", "--background", "none"}
            << QList<QPoint>{{0, 0}, {8, 0}, {13, 0}} << QSize(19, 8) << "" << 4;  // premultiplied at alpha 37
    }
    // Builds the expected canvas pixel by pixel from the source pictures and the corners, then
    // compares it to the decoded lossless join.
    void pixelByPixel()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QPoint>, corners);
        QFETCH(QSize, canvas);
        QFETCH(QString, background);
        QFETCH(int, tolerance);
        Sandbox box;
        box.mkdir("out");
        const QList<QImage> pictures{makePicture(7, 5, 1, true), makePicture(4, 8, 2, true),
                                     makePicture(6, 3, 3, true)};
        QStringList files;
        for (int i = 0; i < pictures.size(); ++i) {
            files << box.path(QStringLiteral("p%1.webp").arg(i));
            writeWebp(pictures[i], files.last());
        }
        const Joined j = joinWith(options + QStringList{"--lossless"}, files, box.path("out"));
        QVERIFY2(j.result.finished && j.result.exitCode == 0, qPrintable(describe(j.result)));

        // The first seven characters are the #rrggbb colour; a nine-character text carries two
        // more hex digits of alpha, so #ff000080 becomes red at alpha 128, and a seven-character
        // one is opaque.
        const QRgb bg = background.isEmpty() ? qRgba(0, 0, 0, 0) : QColor(background.left(7)).rgb();
        const QRgb bgWithAlpha = background.isEmpty()
            ? bg
            : qRgba(qRed(bg), qGreen(bg), qBlue(bg), background.size() == 9 ? background.mid(7).toInt(nullptr, 16) : 255);
        QImage expected(canvas, QImage::Format_ARGB32);
        // Every pixel no picture covers keeps the background, gaps included.
        expected.fill(bgWithAlpha);
        for (int i = 0; i < pictures.size(); ++i)
            for (int y = 0; y < pictures[i].height(); ++y)
                for (int x = 0; x < pictures[i].width(); ++x) {
                    const QRgb src = pictures[i].pixel(x, y);
                    // With no background the source pixel is copied as it is, keeping the colour
                    // under transparent pixels; with one, it is composited by over().
                    expected.setPixel(corners[i] + QPoint(x, y), background.isEmpty() ? src : over(src, bgWithAlpha));
                }
        const QImage joined = decodeWebp(box.path("out/joined.webp"));
        // An empty string from firstDifference means every pixel is within tolerance.
        const QString difference = firstDifference(joined, expected, tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The plain join keeps its bytes: the joiner's placed mode and an explicit quality that
    // is the encoder's default make the very same file.
    void plainBytesKept()
    {
        // Three small pictures, 9 × 12, 12 × 10 and 15 × 8.
        Sandbox box;
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << box.path(QStringLiteral("p%1.webp").arg(i));
            writeWebp(makePicture(9 + 3 * i, 12 - 2 * i, i, i == 1), files.last());
        }
        // Each variant asks for what the plain join does anyway, so all must give the bytes of the
        // first, option-less join.
        const QList<QStringList> variants{
            {},
            {"--align", "start", "--gap", "0"},
            {"--across", "3", "--background", "none"},  // the same layout through the placed list
            {"--quality", "75"},                        // cwebp's own default
        };
        QByteArray first;
        for (int v = 0; v < variants.size(); ++v) {
            const QString out = box.mkdir(QStringLiteral("out%1").arg(v));
            const Joined j = joinWith(variants[v], files, out);
            QVERIFY2(j.result.exitCode == 0, qPrintable(describe(j.result)));
            const QByteArray bytes = readFile(out + "/joined.webp");
            QVERIFY(!bytes.isEmpty());
            // The first join is the reference for the rest.
            if (v == 0)
                first = bytes;
            else
                QVERIFY2(bytes == first, qPrintable(variants[v].join(' ')));
        }
        // A quality of its own, and lossless, are not the default.
        const QString lossy = box.mkdir("q10");
        // Quality 10 must change the file, so the equality above is not met merely because options
        // have no effect on the bytes.
        QCOMPARE(joinWith({"--quality", "10"}, files, lossy).result.exitCode, 0);
        QVERIFY(readFile(lossy + "/joined.webp") != first);
    }

    // A background asked for is drawn on the plain layouts too, full size and reduced, whatever
    // --jobs: under the uncovered part and under a half-transparent picture.
    void backgroundOnPlainLayouts_data()
    {
        // Each row: layout options, the background text, a pixel no picture covers and a pixel
        // under the half-transparent green.
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QPoint>("uncovered");
        QTest::addColumn<QPoint>("drawnOver");
        // Pictures: a 4 x 4 opaque blue, then a 2 x 2 half-transparent green.
        const struct
        {
            const char *name;
            QStringList layout;
            QPoint uncovered;
            QPoint drawnOver;
        } layouts[] = {
            {"left and right", {}, {4, 3}, {4, 0}},
            {"up and down", {"--vertical"}, {3, 5}, {0, 4}},
            {"left and right, reduced", {"--reduce", "100"}, {5, 2}, {5, 1}},
            {"up and down, reduced", {"--vertical", "--reduce", "100"}, {2, 5}, {1, 5}},
        };
        // Left and right make a 6 × 4 canvas with the green at x 4 to 5, y 0 to 1, so 4, 3 is
        // uncovered and 4, 0 is under green; up and down puts the green at x 0 to 1, y 4 to 5.
        // Four layouts with three backgrounds give 12 rows.
        for (const auto &l : layouts)
            for (const char *background : {"none", "#ff0000", "#ff000080"})
                QTest::addRow("%s, %s", l.name, background) << l.layout << QString::fromLatin1(background)
                                                            << l.uncovered << l.drawnOver;
    }
    void backgroundOnPlainLayouts()
    {
        QFETCH(QStringList, layout);
        QFETCH(QString, background);
        QFETCH(QPoint, uncovered);
        QFETCH(QPoint, drawnOver);
        Sandbox box;
        QImage blue(4, 4, QImage::Format_ARGB32);
        blue.fill(qRgba(0, 0, 255, 255));
        QImage green(2, 2, QImage::Format_ARGB32);
        green.fill(qRgba(0, 255, 0, 128));
        const QStringList files{box.path("tall.webp"), box.path("short.webp")};
        writeWebp(blue, files[0]);
        writeWebp(green, files[1]);
        const QStringList options = layout + QStringList{"--lossless", "--background", background};
        const QString one = box.mkdir("jobs1"), eight = box.mkdir("jobs8");
        // The same options with one and eight jobs must give the same bytes, so the number of jobs
        // cannot change the result.
        const Joined j1 = joinWith(options + QStringList{"--jobs", "1"}, files, one);
        QVERIFY2(j1.result.finished && j1.result.exitCode == 0, qPrintable(describe(j1.result)));
        const Joined j8 = joinWith(options + QStringList{"--jobs", "8"}, files, eight);
        QVERIFY2(j8.result.finished && j8.result.exitCode == 0, qPrintable(describe(j8.result)));
        QCOMPARE(readFile(eight + "/joined.webp"), readFile(one + "/joined.webp"));

        const QImage joined = decodeWebp(one + "/joined.webp");
        // 4 + 2 = 6 along the direction, the blue's 4 across it.
        QCOMPARE(joined.size(), layout.contains("--vertical") ? QSize(4, 6) : QSize(6, 4));
        const QColor colour = background == "none" ? QColor(Qt::transparent) : QColor(background.left(7));
        // Alpha is 0 for none, 128 for the nine-character colour and 255 for #ff0000.
        const QRgb bg = qRgba(colour.red(), colour.green(), colour.blue(),
                              background == "none" ? 0 : background.size() == 9 ? 128 : 255);
        // The reduced-size join paints over premultiplied colour.
        const int tolerance = layout.contains("--reduce") ? 2 : 0;
        // One-pixel images let firstDifference compare a single chosen point with the tolerance.
        QImage expected(1, 1, QImage::Format_ARGB32);
        QImage got(1, 1, QImage::Format_ARGB32);
        expected.setPixel(0, 0, bg);
        got.setPixel(0, 0, joined.pixel(uncovered));
        QString difference = firstDifference(got, expected, tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable("uncovered: " + difference));
        // Over opaque red the green becomes 127, 128, 0 at alpha 255, as traced at over(); with no
        // background the green is expected unchanged.
        expected.setPixel(0, 0, background == "none" ? green.pixel(0, 0) : over(green.pixel(0, 0), bg));
        got.setPixel(0, 0, joined.pixel(drawnOver));
        difference = firstDifference(got, expected, tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable("drawn over: " + difference));
    }

    // --lossless at full size keeps the colours under transparency wherever no picture is
    // scaled and nothing is drawn under the pictures (a fully transparent colour draws nothing).
    void hiddenColoursKept_data()
    {
        // Each row: options and the position of one pixel of the fully transparent picture in the
        // result.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QPoint>("hidden");  // a pixel of the transparent picture
        // Pictures: a 4 x 4 opaque blue, then a 4 x 2 fully transparent picture with colours.
        QTest::newRow("plain") << QStringList{} << QPoint(4, 0);
        QTest::newRow("plain, transparent colour") << QStringList{"--background", "#ff000000"} << QPoint(5, 1);
        // A gap of 1 moves it to x 5.
        QTest::newRow("gap") << QStringList{"--gap", "1", "--background", "none"} << QPoint(5, 0);
        QTest::newRow("gap, transparent colour") << QStringList{"--gap", "1", "--background", "#ff000000"} << QPoint(5, 0);
        // One picture per column, so the columns stand side by side with a gap of 2 at x 4 + 2 =
        // 6; centred in the blue's height 4, the 2-high picture starts at y 1.
        QTest::newRow("grid, centred, up and down")
            << QStringList{"--vertical", "--across", "1", "--align", "center", "--gap", "2"} << QPoint(6, 1);
        // The smallest height is 2, so the blue shrinks to 2 × 2 and the unscaled transparent
        // picture starts at x 2.
        QTest::newRow("fit, this picture not scaled") << QStringList{"--fit", "smallest"} << QPoint(2, 0);
    }
    // Fails unless the colour stored under alpha 0, 10, 200, 30, comes through exactly, with one
    // job and with eight.
    void hiddenColoursKept()
    {
        QFETCH(QStringList, options);
        QFETCH(QPoint, hidden);
        Sandbox box;
        QImage blue(4, 4, QImage::Format_ARGB32);
        blue.fill(qRgba(0, 0, 255, 255));
        QImage clear(4, 2, QImage::Format_ARGB32);
        clear.fill(qRgba(10, 200, 30, 0));
        const QStringList files{box.path("blue.webp"), box.path("clear.webp")};
        writeWebp(blue, files[0]);
        writeWebp(clear, files[1]);
        for (const char *jobs : {"1", "8"}) {
            const QString out = box.mkdir(QStringLiteral("jobs") + jobs);
            const Joined j = joinWith(options + QStringList{"--lossless", "--jobs", jobs}, files, out);
            QVERIFY2(j.result.finished && j.result.exitCode == 0, qPrintable(describe(j.result)));
            const QImage joined = decodeWebp(out + "/joined.webp");
            QVERIFY(!joined.isNull());
            const QRgb got = joined.pixel(hidden);
            QVERIFY2(got == qRgba(10, 200, 30, 0),
                     qPrintable(QStringLiteral("--jobs %1: rgba(%2, %3, %4, %5)")
                                    .arg(jobs).arg(qRed(got)).arg(qGreen(got)).arg(qBlue(got)).arg(qAlpha(got))));
        }
    }

    // --fit: one common height, proportions kept, transparency kept; with --reduce, one resample.
    void fit_data()
    {
        // Each row: options, the canvas size and the rectangle each scaled picture must fill.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("canvas");
        // smallest traced: the common height is the smaller 10, so 9 × 30 becomes 9 × 10 / 30 = 3
        // wide, and the canvas is 20 + 3 = 23 by 10.
        QTest::addColumn<QList<QRect>>("places");
        // Pictures: 20 x 10 and 9 x 30.
        QTest::newRow("smallest") << QStringList{"--fit", "smallest"} << QSize(23, 10)
                                  << QList<QRect>{{0, 0, 20, 10}, {20, 0, 3, 10}};
        // Up and down the common size is a width, the larger 20: 20 × 10 stays, 9 × 30 becomes 30
        // × 20 / 9 ≈ 66.7, so 67 high, and the canvas is 10 + 67 = 77 high.
        QTest::newRow("largest, up and down") << QStringList{"--fit", "largest", "--vertical"} << QSize(20, 77)
                                              << QList<QRect>{{0, 0, 20, 10}, {0, 10, 20, 67}};
        // Common height 30: the 20 × 10 becomes 60 × 30, halved to 30 × 15; the 9 × 30 halves to
        // 4.5, placed as 4, so 30 + 4 = 34 wide.
        QTest::newRow("largest, reduced to half") << QStringList{"--fit", "largest", "--reduce", "50"}
                                                  << QSize(34, 15) << QList<QRect>{{0, 0, 30, 15}, {30, 0, 4, 15}};
    }
    void fit()
    {
        QFETCH(QStringList, options);
        QFETCH(QSize, canvas);
        QFETCH(QList<QRect>, places);
        Sandbox box;
        box.mkdir("out");
        QImage wide(20, 10, QImage::Format_ARGB32);
        wide.fill(qRgba(200, 10, 10, 255));
        QImage tall(9, 30, QImage::Format_ARGB32);
        // The tall picture is half transparent, alpha 128, so the scaling must carry alpha
        // through.
        tall.fill(qRgba(10, 10, 200, 128));
        const QStringList files{box.path("wide.webp"), box.path("tall.webp")};
        writeWebp(wide, files[0]);
        writeWebp(tall, files[1]);
        const bool reduced = options.contains("--reduce");
        const Joined j = joinWith(options + QStringList{"--lossless", "--background", "none"}, files, box.path("out"));
        QVERIFY2(j.result.exitCode == 0, qPrintable(describe(j.result)));
        const QImage joined = decodeWebp(box.path("out/joined.webp"));
        QCOMPARE(joined.size(), canvas);
        // Each place holds its picture's flat colour, scaled; nothing else is covered.
        const QList<QRgb> colours{wide.pixel(0, 0), tall.pixel(0, 0)};
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                // at ends as the index of the place holding the pixel, or -1 when none does.
                int at = -1;
                for (int i = 0; i < places.size(); ++i)
                    if (places[i].contains(x, y))
                        at = i;
                const QRgb got = joined.pixel(x, y);
                if (at < 0) {
                    // Pixels outside every place must be fully transparent, as --background none
                    // leaves them.
                    QVERIFY2(qAlpha(got) == 0, qPrintable(QStringLiteral("%1,%2 is covered").arg(x).arg(y)));
                    continue;
                }
                const QRgb want = colours[at];
                const int tolerance = reduced ? 2 : 1;
                // Alpha, red and blue are checked against the flat colour, within 1 at full size
                // and 2 when reduced.
                QVERIFY2(qAbs(qAlpha(got) - qAlpha(want)) <= tolerance && qAbs(qRed(got) - qRed(want)) <= tolerance
                             && qAbs(qBlue(got) - qBlue(want)) <= tolerance,
                         qPrintable(QStringLiteral("%1,%2: %3 for %4").arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16)));
            }
    }

    // A result wider than WebP allows: told before any picture is processed; without --split the
    // joined PNG is kept, with it WebP strips are made, cut between pictures.
    void tooLargeForWebp_data()
    {
        // Each row: options, the expected exit status, the notice text, the exact list of files in
        // the output folder, and whether the user's own joined.png is put there first.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<bool>("usersPng");  // a joined.png of the user's is in the output folder
        // 9000 + 8000 = 17000 wide is past WebP's 16383, so without --split the run keeps
        // joined.png and still exits with 1.
        QTest::newRow("kept as PNG") << QStringList{} << 1 << "it will be kept as joined.png"
                                     << QStringList{"joined.png"} << false;
        // The user's joined.png is not overwritten; the kept picture takes the name joined (2).png
        // instead.
        QTest::newRow("kept as PNG beside the user's") << QStringList{} << 1 << "it will be kept as joined (2).png"
                                                       << QStringList{"joined (2).png", "joined.png"} << true;
        // With --split the cut falls between the two pictures, one strip each, and the run
        // succeeds.
        QTest::newRow("WebP strips") << QStringList{"--split", "--lossless"} << 0
                                     << "it will be saved as 2 strips, joined-1.webp to joined-2.webp"
                                     << QStringList{"joined-1.webp", "joined-2.webp"} << false;
        QTest::newRow("WebP strips, reduced") << QStringList{"--split", "--reduce", "100", "--lossless"} << 0
                                              << "it will be saved as 2 strips, joined-1.webp to joined-2.webp"
                                              << QStringList{"joined-1.webp", "joined-2.webp"} << false;
        // Reduced at 100 per cent without --split the result is still cut into strips, as PNG
        // files.
        QTest::newRow("PNG strips, reduced") << QStringList{"--reduce", "100"} << 0
                                                      << "it will be saved as 2 strips, joined-1.png to joined-2.png"
                                                      << QStringList{"joined-1.png", "joined-2.png"} << false;
    }
    void tooLargeForWebp()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(QStringList, made);
        QFETCH(bool, usersPng);
        Sandbox box;
        const QString out = box.mkdir("out");
        if (usersPng)
            QVERIFY(writeFile(out + "/joined.png", "the user's own"));
        const QList<QImage> pictures{makePicture(9000, 3, 1), makePicture(8000, 4, 2)};
        QStringList files;
        for (int i = 0; i < pictures.size(); ++i) {
            files << box.path(QStringLiteral("p%1.webp").arg(i));
            writeWebp(pictures[i], files.last());
        }
        const Joined j = joinWith(options, files, out);
        QVERIFY2(j.result.finished && j.result.exitCode == status, qPrintable(describe(j.result)));
        // The notice must be found, name the 17000 × 4 size, and come before the first Processing:
        // line; a run with no Processing: line gives -1 and fails.
        const qsizetype told = lineStarting(j.lines, notice);
        QVERIFY2(told >= 0, j.result.err.constData());
        QVERIFY2(j.lines.at(told).contains("17000 × 4 pixels"), j.result.err.constData());
        const qsizetype firstProcessing = lineStarting(j.lines, "Processing:");
        QVERIFY2(firstProcessing > told, j.result.err.constData());
        // The listing must match exactly, so no stray or partial file may be left.
        QCOMPARE(entriesOf(out), made);
        if (usersPng)
            QCOMPARE(readFile(out + "/joined.png"), QByteArray("the user's own"));
        // Lossless WebP strips are decoded and compared with the picture each holds, strip 1 with
        // the 9000 × 3 and strip 2 with the 8000 × 4.
        if (made.first().endsWith(".webp") && options.contains("--lossless")) {
            for (int i = 0; i < pictures.size(); ++i) {
                const QString difference = firstDifference(decodeWebp(out + "/" + made[i]), pictures[i]);
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
            }
        }
    }

    // What no strip can hold is refused before any decode, naming it; nothing is written.
    void unsplittableRefused_data()
    {
        // Each row: options, and the text that must name what no strip can hold.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("named");
        // --fit largest brings the 9000 × 1 to the common height 4, 9000 × 4 = 36000 wide, and a
        // single picture is never cut.
        QTest::newRow("a picture too wide by itself, after --fit")
            << QStringList{"--split", "--fit", "largest"} << "wide.webp is 36000 × 4 pixels";
        // The wide picture is rewritten below as 16383 × 1, so a row of it and the 1 × 4 is 16383
        // + 1 = 16384 wide and 4 high, one past WebP's limit.
        QTest::newRow("a grid row too wide") << QStringList{"--split", "--across", "2"}
                                             << "row 1 of the grid (wide.webp to tall.webp) is 16384 × 4 pixels";
    }
    void unsplittableRefused()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, named);
        Sandbox box;
        const QString out = box.mkdir("out");
        // Real pictures in a few bytes each: the refusal comes before any of them is decoded.
        QVERIFY(writeFile(box.path("wide.webp"), solidWebp(9000, 1)));
        QVERIFY(writeFile(box.path("tall.webp"), solidWebp(1, 4)));
        if (options.contains("--across"))
            QVERIFY(writeFile(box.path("wide.webp"), solidWebp(16383, 1)));
        const Joined j = joinWith(options, {box.path("wide.webp"), box.path("tall.webp")}, out);
        // A refusal exits with 1, prints no Processing: line, and leaves the output folder empty.
        QVERIFY2(j.result.finished && j.result.exitCode == 1, qPrintable(describe(j.result)));
        QVERIFY2(j.result.err.contains(named.toUtf8()), j.result.err.constData());
        QVERIFY2(!j.result.err.contains("Processing:"), j.result.err.constData());
        QVERIFY(entriesOf(out).isEmpty());
    }

    // The memory check sees the canvas the options make: gaps and grids cannot slip past it.
    void memoryCheckSeesTheLayout_data()
    {
        // Each row: options, and the size the refusal must name; an empty text means the join
        // should pass.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("size");  // empty: within the limit
        // Three 16383 × 1 pictures stacked are 16383 × 3, run as a dry run, which prints its size
        // on standard output.
        QTest::newRow("plain: 16383 × 3 fits") << QStringList{"--vertical", "--dry-run"} << "";
        // Two gaps of 10000 between three 1-high pictures: 3 + 20000 = 20003.
        QTest::newRow("gaps make it 16383 × 20003")
            << QStringList{"--vertical", "--gap", "10000"} << "the joined picture would be 16383 × 20003 pixels";
        // One picture per row stacks the rows, giving the same 20003 through the grid path.
        QTest::newRow("a grid of one a row, centred, with gaps")
            << QStringList{"--across", "1", "--gap", "10000", "--align", "center"}
            << "the joined picture would be 16383 × 20003 pixels";
    }
    void memoryCheckSeesTheLayout()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, size);
        Sandbox box;
        const QString out = box.mkdir("out");
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << box.path(QStringLiteral("p%1.webp").arg(i));
            QVERIFY(writeFile(files.last(), solidWebp(16383, 1)));
        }
        const Joined j = joinWith(options, files, out);
        QVERIFY(j.result.finished);
        if (size.isEmpty()) {
            QVERIFY2(j.result.exitCode == 0 && j.result.out.contains("Size: 16383 × 3"), qPrintable(describe(j.result)));
            return;
        }
        QCOMPARE(j.result.exitCode, 1);
        QVERIFY2(j.result.err.contains(size.toUtf8()), j.result.err.constData());
        QVERIFY2(!j.result.err.contains("Processing:"), j.result.err.constData());
        QVERIFY(entriesOf(out).isEmpty());
    }

    // --dry-run reads headers only and writes, decodes and locks nothing.
    void dryRun_data()
    {
        // Each row: options, the sizes the files claim, the exit status and lines that must appear
        // in standard output.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QSize>>("claimed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");
        // Gap 2: 10 + 2 + 5 = 17 wide, 6 high; aligned to the end, the 4-high picture sits at y 6
        // − 4 = 2 and the second at x 10 + 2 = 12.
        QTest::newRow("a WebP") << QStringList{"--gap", "2", "--align", "end"} << QList<QSize>{{10, 4}, {5, 6}} << 0
                                << QStringList{"Size: 17 × 6", "  10 × 4 at x 0, y 2: p0.webp",
                                               "  5 × 6 at x 12, y 0: p1.webp", "Result: joined.webp"};
        // The encoder's 12 bytes a pixel of a raw joined picture and its own 8 MiB; in the work
        // folder the tools and the joined picture, raw: the joiner decodes the picture itself.
        QTest::newRow("memory: the largest process and the work folder")
            << QStringList{"--jobs", "2"} << QList<QSize>{{2048, 2048}} << 0
            << QStringList{"Memory needed: about 57 MiB in the largest process (the encoder); the work folder needs "
                           "about 20 MiB"};
        // Stacked 9000 + 9000 = 18000 is past WebP's limit, so --split makes one strip per
        // picture, each picture starting again at 0, 0 in its strip.
        QTest::newRow("strips") << QStringList{"--split", "--vertical"} << QList<QSize>{{3, 9000}, {4, 9000}} << 0
                                << QStringList{"Size: 4 × 18000", "Strips: 2", "  joined-1.webp: 3 × 9000",
                                               "  4 × 9000 at x 0, y 0: p1.webp on joined-2.webp"};
        // Without --split the dry run still prints the size but exits with 1.
        QTest::newRow("too large: only the kept PNG") << QStringList{"--vertical"} << QList<QSize>{{3, 9000}, {4, 9000}}
                                                      << 1 << QStringList{"Size: 4 × 18000"};
        // A row of two 9000-wide pictures cannot be cut; the dry run still lists p1.webp with its
        // size and exits with 1.
        QTest::newRow("refused") << QStringList{"--split", "--across", "2"} << QList<QSize>{{9000, 1}, {9000, 1}} << 1
                                 << QStringList{"  9000 × 1: p1.webp"};
    }
    void dryRun()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QSize>, claimed);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        Sandbox box;
        const QString out = box.mkdir("out");
        QStringList files;
        for (int i = 0; i < claimed.size(); ++i) {
            files << box.path(QStringLiteral("p%1.webp").arg(i));
            QVERIFY(writeFile(files.last(), solidWebp(claimed[i].width(), claimed[i].height())));
        }
        // A listing of the work folder before the run, which must equal the listing after it.
        const QString work = preparedWorkFolder();
        const QStringList workBefore = entriesOf(work);
        const RunResult r = run(tessalinePath(), QStringList{"join", "--dry-run", "--output", out} + options + files);
        QVERIFY2(r.finished && r.exitCode == status, qPrintable(describe(r)));
        // QStringList::contains compares whole elements, so each expected line must match a
        // printed line exactly, leading spaces included.
        const QStringList printed = QString::fromUtf8(r.out).split('\n');
        for (const QString &line : lines)
            QVERIFY2(printed.contains(line), qPrintable(line + "\n--- in ---\n" + r.out));
        QVERIFY(entriesOf(out).isEmpty());
        QCOMPARE(entriesOf(work), workBefore);
    }
};

// QTEST_GUILESS_MAIN builds a non-GUI application, which is enough here since only the built
// program's output and files are examined.
QTEST_GUILESS_MAIN(TestLayouts)
#include "test_layouts.moc"
