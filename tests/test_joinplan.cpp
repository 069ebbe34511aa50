// The pure parts of a join's plan: names, sizes and the layouts, as arithmetic, without running
// anything.
#include "plan/JobSettings.h"
#include "plan/JoinPlan.h"

#include <QTest>

using namespace JoinPlan;

namespace {

// "x,y wxh" for each rectangle, so a table row reads like the layout it describes.
QStringList describe(const QList<QRect> &places)
{
    QStringList out;
    for (const QRect &r : places)
        out << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return out;
}

}  // namespace

class TestJoinPlan : public QObject
{
    Q_OBJECT
private slots:
    void outputFolderPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        // The first row shows that a missing trailing slash is added.
        QTest::newRow("no slash") << "/home/u/out" << "/home/u/out/";
        // A path that already ends in a slash comes back unchanged, as do the root and a doubled
        // slash below, so OutputFolderPath is expected to add at most one slash and never tidy the
        // rest of the path.
        QTest::newRow("one slash") << "/home/u/out/" << "/home/u/out/";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("two slashes stay") << "/o//" << "/o//";
    }
    void outputFolderPath()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        // The comparison is exact, character for character, so any cleaning of the path by
        // OutputFolderPath would fail the last two rows.
        QCOMPARE(OutputFolderPath(text), path);
    }

    // Names taken one after another within one job.
    void uniqueNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all different") << QStringList{"a.png", "b.png"} << QStringList{"a.png", "b.png"};
        // The first "a.png" is free, and each later copy takes the next free number starting at 2.
        QTest::newRow("three alike") << QStringList{"a.png", "a.png", "a.png"}
                                     << QStringList{"a.png", "a (2).png", "a (3).png"};
        // "a (2).png" is taken first, so the second "a.png" skips 2 and becomes "a (3).png":
        // numbering checks the names used so far, not a count per base name.
        QTest::newRow("a later name taken already") << QStringList{"a (2).png", "a.png", "a.png"}
                                                    << QStringList{"a (2).png", "a.png", "a (3).png"};
        // Without a dot, the number goes after the whole name.
        QTest::newRow("no extension") << QStringList{"a", "a"} << QStringList{"a", "a (2)"};
        // A name that is only a leading dot and an extension gets its number after the whole name,
        // as if it had no extension.
        QTest::newRow("dotted name") << QStringList{".png", ".png"} << QStringList{".png", ".png (2)"};
        // Names differing only in case count as different, so the used set compares
        // case-sensitively.
        QTest::newRow("case differs: kept apart by the file system") << QStringList{"A.png", "a.png"}
                                                                     << QStringList{"A.png", "a.png"};
    }
    void uniqueNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        // The set is shared across every call in the row, and UniqueName must both read it and add
        // each name it gives back. Otherwise the third "a.png" could not reach "(3)". It starts
        // empty for each row.
        QSet<QString> used;
        QStringList given;
        for (const QString &name : names)
            given << UniqueName(name, used);
        QCOMPARE(given, expected);
    }

    void scaledSide_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("expected");
        // 333 × 40 % is 133.2, which rounds to 133.
        QTest::newRow("40 % of 333") << 333 << 40 << 133;
        QTest::newRow("40 % of 250") << 250 << 40 << 100;
        // 5 × 50 % is exactly 2.5, and the expected 2 shows that halves round to the even
        // neighbour.
        QTest::newRow("50 % of 5: 2.5 to even") << 5 << 50 << 2;
        // 3 × 50 % is 1.5, which rounds to even and gives 2, the same result as rounding up.
        QTest::newRow("50 % of 3: 1.5 to even") << 3 << 50 << 2;
        // A factor of exactly 0.1 would make 0.5 here, and that rounds to even 0. The expected 1
        // relies on the factor being a float, where 0.1 is stored just above one tenth, so 5 ×
        // 0.1f lands just above one half and rounds up.
        QTest::newRow("10 % of 5: single-precision factor") << 5 << 10 << 1;
        // 10 × 1 % is 0.1, which rounds to 0, so the expected 1 shows a floor of one pixel.
        QTest::newRow("1 % of 10: never below 1") << 10 << 1 << 1;
        QTest::newRow("100 % of 16383") << 16383 << 100 << 16383;
    }
    void scaledSide()
    {
        QFETCH(int, side);
        QFETCH(int, percent);
        QFETCH(int, expected);
        QCOMPARE(JoinPlan::ScaledSide(side, percent), expected);
    }

    void bitmapBytes_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<qint64>("bytes");
        // The expected sizes are a fixed 54 bytes plus rows of 3 bytes per pixel padded up to a
        // multiple of 4. Here 1 pixel makes 3 bytes, padded to 4, so the total is 58.
        QTest::newRow("1 × 1: a row padded to 4") << qint64(1) << qint64(1) << qint64(54 + 4);
        QTest::newRow("4 × 2: rows of 12") << qint64(4) << qint64(2) << qint64(54 + 24);
        // 5 pixels make 15 bytes per row, padded to 16; 3 rows make 48.
        QTest::newRow("5 × 3: rows of 15 padded to 16") << qint64(5) << qint64(3) << qint64(54 + 48);
        // 16383 × 3 = 49149 bytes per row, padded to 49152. The product is built in 64 bits, as
        // the qint64 columns expect.
        QTest::newRow("16383 × 16383: past 32 bits") << qint64(16383) << qint64(16383) << qint64(54) + 49152LL * 16383;
    }
    void bitmapBytes()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(qint64, bytes);
        QCOMPARE(JoinPlan::BitmapBytes(width, height), bytes);
    }

    void joinedSize_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        // An empty list gives a 0 × 0 canvas rather than an error.
        QTest::newRow("none") << QList<QSize>{} << false << qint64(0) << qint64(0);
        // Side by side, the widths add and the tallest picture sets the height: 10 + 7 = 17, and
        // the larger of 5 and 9 is 9.
        QTest::newRow("left and right") << QList<QSize>{{10, 5}, {7, 9}} << false << qint64(17) << qint64(9);
        // Stacked, the heights add and the widest picture sets the width: 5 + 9 = 14, and the
        // larger of 10 and 7 is 10.
        QTest::newRow("up and down") << QList<QSize>{{10, 5}, {7, 9}} << true << qint64(10) << qint64(14);
        QTest::newRow("past 32 bits") << QList<QSize>{{16383, 16383}, {16383, 16383}, {16383, 16383}} << true
                                      << qint64(16383) << qint64(3 * 16383);
    }
    void joinedSize()
    {
        QFETCH(QList<QSize>, pictures);
        QFETCH(bool, vertical);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        const CanvasSize size = JoinedSize(pictures, vertical);
        QCOMPARE(size.width, width);
        QCOMPARE(size.height, height);
        // pixels() must agree with width × height computed here in qint64.
        QCOMPARE(size.pixels(), width * height);
    }

    // Every canvas of a reduced-size join: its first picture, where each picture goes, its size.
    void reducedLayout_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QList<int>>("firsts");
        QTest::addColumn<QList<QStringList>>("places");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("nothing") << QList<QSize>{} << false << QList<int>{} << QList<QStringList>{} << QList<QSize>{};
        QTest::newRow("left and right, tops aligned")
            << QList<QSize>{{10, 5}, {7, 9}, {3, 2}} << false << QList<int>{0}
            << QList<QStringList>{{"0,0 10x5", "10,0 7x9", "17,0 3x2"}} << QList<QSize>{{20, 9}};
        QTest::newRow("up and down, left edges aligned")
            << QList<QSize>{{10, 5}, {7, 9}} << true << QList<int>{0}
            << QList<QStringList>{{"0,0 10x5", "0,5 7x9"}} << QList<QSize>{{10, 14}};
        QTest::newRow("exactly 16383 wide: one canvas")
            << QList<QSize>{{10000, 2}, {6383, 3}} << false << QList<int>{0}
            << QList<QStringList>{{"0,0 10000x2", "10000,0 6383x3"}} << QList<QSize>{{16383, 3}};
        // 10000 + 6384 = 16384, one past the limit, so the second picture starts a new canvas at x
        // = 0. Each canvas is only as large as its own pictures.
        QTest::newRow("16384 wide: cut before the second")
            << QList<QSize>{{10000, 2}, {6384, 3}} << false << QList<int>{0, 1}
            << QList<QStringList>{{"0,0 10000x2"}, {"0,0 6384x3"}} << QList<QSize>{{10000, 2}, {6384, 3}};
        // 8000 + 8000 = 16000 fits, but a third picture would make 24000, so each canvas holds
        // two. Each canvas takes the height of its own tallest picture.
        QTest::newRow("two to a canvas")
            << QList<QSize>{{8000, 1}, {8000, 2}, {8000, 3}, {8000, 4}} << false << QList<int>{0, 2}
            << QList<QStringList>{{"0,0 8000x1", "8000,0 8000x2"}, {"0,0 8000x3", "8000,0 8000x4"}}
            << QList<QSize>{{16000, 2}, {16000, 4}};
        // Stacked pictures stay on one canvas here.
        QTest::newRow("up and down is never cut")
            << QList<QSize>{{16383, 10}, {16383, 10}} << true << QList<int>{0}
            << QList<QStringList>{{"0,0 16383x10", "0,10 16383x10"}} << QList<QSize>{{16383, 20}};
        // A picture exactly at the limit cannot share a canvas even with a 1-pixel neighbour,
        // since 1 + 16383 exceeds it. This leaves three canvases, one picture each.
        QTest::newRow("a picture at the limit alone")
            << QList<QSize>{{1, 1}, {16383, 1}, {1, 1}} << false << QList<int>{0, 1, 2}
            << QList<QStringList>{{"0,0 1x1"}, {"0,0 16383x1"}, {"0,0 1x1"}}
            << QList<QSize>{{1, 1}, {16383, 1}, {1, 1}};
    }
    void reducedLayout()
    {
        QFETCH(QList<QSize>, pictures);
        QFETCH(bool, vertical);
        QFETCH(QList<int>, firsts);
        QFETCH(QList<QStringList>, places);
        QFETCH(QList<QSize>, sizes);
        // Each StripPlan gives the index of its first picture, the places of its pictures relative
        // to its own canvas, and the canvas size. So places restart at 0,0 on every canvas.
        const QList<StripPlan> plan = PlanReducedSize(pictures, vertical);
        QCOMPARE(plan.size(), firsts.size());
        for (qsizetype i = 0; i < plan.size(); ++i) {
            QCOMPARE(plan[i].first, firsts[i]);
            QCOMPARE(describe(plan[i].places), places[i]);
            QCOMPARE(QSize(int(plan[i].size.width), int(plan[i].size.height)), sizes[i]);
            // This checks the width limit on every canvas, apart from the table.
            QVERIFY(plan[i].size.width <= WebpMaxSide);
        }
    }

    // Every picture's place and the canvas, from sizes and options.
    void layout_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("across");
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QSize>("canvas");
        // The enums travel through int columns and are cast back in layout().
        const int start = int(Align::Start), center = int(Align::Center), end = int(Align::End);
        const QList<QSize> two{{10, 5}, {7, 8}};
        const QList<QSize> five{{4, 3}, {5, 6}, {3, 2}, {6, 4}, {2, 2}};
        QTest::newRow("nothing") << QList<QSize>{} << false << start << 0 << 0 << QStringList{} << QSize(0, 0);
        QTest::newRow("plain left and right, as the joiner's own")
            << two << false << start << 0 << 0 << QStringList{"0,0 10x5", "10,0 7x8"} << QSize(17, 8);
        // Heights 8 and 5 differ by 3; half of that, 1.5, becomes 1, so centring rounds down
        // rather than to even.
        QTest::newRow("center, odd difference rounds down")
            << two << false << center << 0 << 0 << QStringList{"0,1 10x5", "10,0 7x8"} << QSize(17, 8);
        // End alignment puts the 5-tall picture at y = 8 − 5 = 3.
        QTest::newRow("end: bottoms aligned")
            << two << false << end << 0 << 0 << QStringList{"0,3 10x5", "10,0 7x8"} << QSize(17, 8);
        // The gap goes only between neighbours, never at the edges: 10 + 4 = 14 for the second x,
        // and 21 for the width.
        QTest::newRow("gap between neighbours")
            << two << false << start << 4 << 0 << QStringList{"0,0 10x5", "14,0 7x8"} << QSize(21, 8);
        QTest::newRow("up and down, centred in the column")
            << two << true << center << 0 << 0 << QStringList{"0,0 10x5", "1,5 7x8"} << QSize(10, 13);
        // Stacked with end alignment, x = 10 − 7 = 3; the gap moves the second picture to y = 5 +
        // 3 = 8, making the height 5 + 3 + 8 = 16.
        QTest::newRow("up and down, end, gap")
            << two << true << end << 3 << 0 << QStringList{"0,0 10x5", "3,8 7x8"} << QSize(10, 16);
        // Rows are 6, 4 and 2 tall, so row y values are 0, 6 + 2 = 8 and 8 + 4 + 2 = 14, giving a
        // height of 16. The widest row, 4 + 2 + 5, gives a width of 11.
        QTest::newRow("rows of two, five pictures, gaps between rows too")
            << five << false << start << 2 << 2
            << QStringList{"0,0 4x3", "6,0 5x6", "0,8 3x2", "5,8 6x4", "0,14 2x2"} << QSize(11, 16);
        // Each row centres on its own height. In the 6-tall first row, the 3-tall picture gets y =
        // 1. In the 4-tall second row, which starts at y = 6, the 2-tall picture gets y = 7. The
        // width is 9 and the height 6 + 4 + 2 = 12.
        QTest::newRow("rows of two, centred in each row")
            << five << false << center << 0 << 2
            << QStringList{"0,1 4x3", "4,0 5x6", "0,7 3x2", "3,6 6x4", "0,10 2x2"} << QSize(9, 12);
        // Columns run left to right. The first column is 5 wide and 9 tall, so the second starts
        // at x = 5, giving a canvas of 8 × 9.
        QTest::newRow("columns of two, left to right")
            << five.mid(0, 3) << true << start << 0 << 2 << QStringList{"0,0 4x3", "0,3 5x6", "5,0 3x2"}
            << QSize(8, 9);
        // An across value larger than the picture count acts as a single row.
        QTest::newRow("more across than pictures: one row")
            << two << false << start << 1 << 5 << QStringList{"0,0 10x5", "11,0 7x8"} << QSize(18, 8);
        // With one picture, neither the gap nor end alignment moves anything.
        QTest::newRow("one picture: no gap, nothing to align")
            << QList<QSize>{{7, 3}} << false << end << 10 << 1 << QStringList{"0,0 7x3"} << QSize(7, 3);
    }
    void layout()
    {
        QFETCH(QList<QSize>, pictures);
        QFETCH(bool, vertical);
        QFETCH(int, align);
        QFETCH(int, gap);
        QFETCH(int, across);
        QFETCH(QStringList, places);
        QFETCH(QSize, canvas);
        // The braces fill LayoutOptions in order: vertical, align, gap, across, fit. Here across 0
        // means a single line, and Fit::None keeps the sizes.
        const StripPlan plan = PlanLayout(pictures, {vertical, Align(align), gap, across, Fit::None});
        QCOMPARE(describe(plan.places), places);
        QCOMPARE(QSize(int(plan.size.width), int(plan.size.height)), canvas);
        // With the joiner's own options, the layout's canvas must match JoinedSize, which keeps
        // the two ways of sizing a join in step.
        if (align == int(Align::Start) && gap == 0 && across == 0) {
            const CanvasSize joined = JoinedSize(pictures, vertical);
            QCOMPARE(plan.size.width, joined.width);
            QCOMPARE(plan.size.height, joined.height);
        }
    }

    void fit_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QList<QSize>>("fitted");
        const QList<QSize> mixed{{100, 50}, {80, 120}, {33, 11}};
        QTest::newRow("none") << mixed << false << int(Fit::None) << mixed;
        // Side by side, every height becomes the smallest, 11, and widths keep their proportions:
        // 100 × 11 / 50 = 22, and 80 × 11 / 120 ≈ 7.3, which gives 7.
        QTest::newRow("smallest height") << mixed << false << int(Fit::Smallest)
                                         << QList<QSize>{{22, 11}, {7, 11}, {33, 11}};
        // Scaling to the tallest, 120: 100 × 120 / 50 = 240 and 33 × 120 / 11 = 360.
        QTest::newRow("largest height") << mixed << false << int(Fit::Largest)
                                        << QList<QSize>{{240, 120}, {80, 120}, {360, 120}};
        // Stacked, widths become 33. Heights come out as 50 × 33 / 100 = 16.5, giving 16, and 120
        // × 33 / 80 = 49.5, giving 50: both halves go to the even neighbour.
        QTest::newRow("up and down: the widths") << mixed << true << int(Fit::Smallest)
                                                 << QList<QSize>{{33, 16}, {33, 50}, {33, 11}};
        QTest::newRow("halves go to the even neighbour")
            << QList<QSize>{{3, 2}, {5, 4}, {7, 4}} << false << int(Fit::Smallest)
            << QList<QSize>{{3, 2}, {2, 2}, {4, 2}};
        // 1 × 1 / 100 rounds to 0, and the expected 1 shows the floor of one pixel.
        QTest::newRow("never below one") << QList<QSize>{{1, 100}, {5, 1}} << false << int(Fit::Smallest)
                                         << QList<QSize>{{1, 1}, {5, 1}};
        QTest::newRow("one picture stays") << QList<QSize>{{9, 4}} << false << int(Fit::Largest)
                                           << QList<QSize>{{9, 4}};
    }
    void fit()
    {
        QFETCH(QList<QSize>, pictures);
        QFETCH(bool, vertical);
        QFETCH(int, fit);
        QFETCH(QList<QSize>, fitted);
        QCOMPARE(FittedSizes(pictures, vertical, Fit(fit)), fitted);
    }

    // The canvases a join is cut into: the first picture of each and their sizes.
    void strips_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QList<int>>("firsts");
        QTest::addColumn<QList<QSize>>("sizes");
        const int webp = int(Cut::WebpStrips), png = int(Cut::PngStrips), none = int(Cut::None);
        // 10000 + 6383 is exactly 16383, so no cut is made.
        QTest::newRow("within the limit: one canvas")
            << QList<QSize>{{10000, 5}, {6383, 9}} << false << 0 << 0 << webp << QList<int>{0}
            << QList<QSize>{{16383, 9}};
        // 16000 fits, but adding 400 gives 16400, so the cut falls before picture 2. The first
        // strip is as tall as its tallest picture, 7.
        QTest::newRow("one row cut between pictures, each strip as tall as its own")
            << QList<QSize>{{10000, 5}, {6000, 7}, {400, 9}} << false << 0 << 0 << webp << QList<int>{0, 2}
            << QList<QSize>{{16000, 7}, {400, 9}};
        // The gap is counted in the width: 10000 + 383 + 6000 = 16383.
        QTest::newRow("the gap counts: 383 fits")
            << QList<QSize>{{10000, 5}, {6000, 5}} << false << 383 << 0 << webp << QList<int>{0}
            << QList<QSize>{{16383, 5}};
        // One more pixel of gap makes 16384, so the two pictures part.
        QTest::newRow("the gap counts: 384 cuts")
            << QList<QSize>{{10000, 5}, {6000, 5}} << false << 384 << 0 << webp << QList<int>{0, 1}
            << QList<QSize>{{10000, 5}, {6000, 5}};
        // Stacked pictures are cut too, on height: 9000 + 9000 is already past the limit.
        QTest::newRow("up and down cut between pictures")
            << QList<QSize>{{5, 9000}, {5, 9000}, {5, 9000}} << true << 0 << 0 << webp << QList<int>{0, 1, 2}
            << QList<QSize>{{5, 9000}, {5, 9000}, {5, 9000}};
        // The rows are 16000, 383 and 2 tall. The first two make exactly 16383, so the third row,
        // picture 4, opens a new canvas. The first canvas width is the wider row, 100 + 60 = 160.
        QTest::newRow("a grid is cut between rows, never through one")
            << QList<QSize>{{100, 16000}, {50, 8000}, {100, 383}, {60, 1}, {100, 2}} << false << 0 << 2 << webp
            << QList<int>{0, 4} << QList<QSize>{{160, 16383}, {100, 2}};
        // Three one-picture columns, 9000 wide with a gap of 10, cannot share a canvas.
        QTest::newRow("columns of a grid up and down")
            << QList<QSize>{{9000, 5}, {9000, 5}, {9000, 5}} << true << 10 << 1 << webp << QList<int>{0, 1, 2}
            << QList<QSize>{{9000, 5}, {9000, 5}, {9000, 5}};
        // With Cut::None, the canvas may exceed the limit.
        QTest::newRow("no cut asked") << QList<QSize>{{10000, 5}, {6384, 5}} << false << 0 << 0 << none
                                      << QList<int>{0} << QList<QSize>{{16384, 5}};
        // PNG strips leave grids and stacked joins whole, even past the limit.
        QTest::newRow("PNG strips: a grid is not cut")
            << QList<QSize>{{10000, 5}, {6384, 5}} << false << 0 << 2 << png << QList<int>{0}
            << QList<QSize>{{16384, 5}};
        QTest::newRow("PNG strips: up and down is not cut")
            << QList<QSize>{{5, 10000}, {5, 6384}} << true << 0 << 0 << png << QList<int>{0}
            << QList<QSize>{{5, 16384}};
        // For a single row in PNG strips, a picture past the limit gets a canvas of its own and
        // splits its neighbours off.
        QTest::newRow("PNG strips: a picture past the limit alone")
            << QList<QSize>{{1, 1}, {20000, 1}, {1, 1}} << false << 0 << 0 << png << QList<int>{0, 1, 2}
            << QList<QSize>{{1, 1}, {20000, 1}, {1, 1}};
    }
    void strips()
    {
        QFETCH(QList<QSize>, pictures);
        QFETCH(bool, vertical);
        QFETCH(int, gap);
        QFETCH(int, across);
        QFETCH(int, cut);
        QFETCH(QList<int>, firsts);
        QFETCH(QList<QSize>, sizes);
        const LayoutOptions options{vertical, Align::Start, gap, across, Fit::None};
        const QList<StripPlan> plan = PlanStrips(pictures, options, Cut(cut));
        QList<int> gotFirsts;
        QList<QSize> gotSizes;
        int count = 0;
        for (const StripPlan &strip : plan) {
            gotFirsts << strip.first;
            gotSizes << QSize(int(strip.size.width), int(strip.size.height));
            // Strips are contiguous, so counting their places checks that every picture lands on
            // exactly one canvas.
            count += int(strip.places.size());
            // Each canvas is planned as a layout of its own pictures.
            QCOMPARE(strip.size.width, PlanLayout(pictures.mid(strip.first, strip.places.size()), options).size.width);
        }
        QCOMPARE(gotFirsts, firsts);
        QCOMPARE(gotSizes, sizes);
        // A total short of the picture count would mean some picture was dropped between strips.
        QCOMPARE(count, int(pictures.size()));
    }

    void unsplittable_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("size");
        const int nothing = int(Unsplittable::Kind::Nothing), picture = int(Unsplittable::Kind::Picture),
                  line = int(Unsplittable::Kind::Line);
        // Two 9000-wide pictures can be parted, so nothing blocks a cut.
        QTest::newRow("a long row of small pictures") << QList<QSize>{{9000, 5}, {9000, 5}} << false << 0 << nothing
                                                      << 0 << QSize(0, 0);
        // The report names the first picture that no cut can bring within the limit, along with
        // its size.
        QTest::newRow("a picture one pixel too wide") << QList<QSize>{{5, 5}, {16384, 5}} << false << 0 << picture
                                                      << 1 << QSize(16384, 5);
        // Height counts as well: a single row cannot cut across a picture.
        QTest::newRow("a picture too tall for a row") << QList<QSize>{{5, 16384}} << false << 0 << picture << 0
                                                      << QSize(5, 16384);
        // With two across, row 1 is 9000 + 9000 = 18000 wide and as tall as its tallest picture,
        // 6. Because a grid is cut only between rows, the whole row is reported.
        QTest::newRow("a grid row too wide") << QList<QSize>{{5, 5}, {5, 5}, {9000, 5}, {9000, 6}} << false << 2
                                             << line << 1 << QSize(18000, 6);
        // Stacked with two across, the one column is 6 wide and 18000 tall.
        QTest::newRow("a grid column too tall") << QList<QSize>{{5, 9000}, {6, 9000}} << true << 2 << line << 0
                                                << QSize(6, 18000);
        // A row of exactly 16383 is still within the limit.
        QTest::newRow("a grid at the limit") << QList<QSize>{{8000, 5}, {8383, 5}} << false << 2 << nothing << 0
                                             << QSize(0, 0);
    }
    void unsplittable()
    {
        QFETCH(QList<QSize>, pictures);
        QFETCH(bool, vertical);
        QFETCH(int, across);
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(QSize, size);
        const Unsplittable found = FindUnsplittable(pictures, {vertical, Align::Start, 0, across, Fit::None});
        QCOMPARE(int(found.kind), kind);
        // Index and size are only compared when something was found.
        if (found.kind == Unsplittable::Kind::Nothing)
            return;
        QCOMPARE(found.index, index);
        QCOMPARE(QSize(int(found.width), int(found.height)), size);
    }

    void placedList()
    {
        // End alignment with a gap of 2 places the 3-tall picture at y = 6 − 3 = 3 and the second
        // at x = 4 + 2 = 6, giving a canvas of 11 × 6.
        StripPlan strip = PlanLayout({{4, 3}, {5, 6}}, {false, Align::End, 2, 0, Fit::None});
        Background colour{Background::Kind::Colour, QColor(0x12, 0xab, 0x0f, 0x80)};
        // The list is a header line "canvas W H" with the colour as #rrggbbaa, then one line per
        // picture, each giving x, y and the path separated by tabs. Lines end in CRLF, and the
        // space in a path is left unquoted.
        QCOMPARE(PlacedList(strip, {"/w/a.png", "/w/ b.png"}, colour),
                 QString("canvas 11 6 #12ab0f80\r\n0\t3\t/w/a.png\r\n6\t0\t/w/ b.png\r\n"));
        // A default Background is written as "none".
        QCOMPARE(PlacedList(strip, {"/w/a.png", "/w/b.png"}, Background{}).section("\r\n", 0, 0),
                 QString("canvas 11 6 none"));
        // A colour that does not show draws nothing: the joiner copies the pictures, hidden colours kept.
        const Background clear{Background::Kind::Colour, QColor(0xff, 0, 0, 0)};
        QVERIFY(!clear.drawn());
        QCOMPARE(PlacedList(strip, {"/w/a.png", "/w/b.png"}, clear).section("\r\n", 0, 0), QString("canvas 11 6 none"));
    }

    // The joiner's mode word knows no background: a background that shows takes the placed list.
    void plainLayout()
    {
        JobSettings settings;
        // A default JobSettings counts as a plain layout.
        QVERIFY(settings.plainLayout());
        settings.background = {Background::Kind::None, {}};
        QVERIFY(settings.plainLayout());
        settings.background = {Background::Kind::Colour, QColor(0xff, 0, 0, 0)};
        // A colour with zero alpha is still plain, matching drawn() being false.
        QVERIFY(settings.plainLayout());
        settings.background = {Background::Kind::Colour, QColor(0xff, 0, 0, 0x80)};
        // Any colour that shows, here half transparent, makes the layout not plain.
        QVERIFY(!settings.plainLayout());
        settings.vertical = true;
        settings.background = {Background::Kind::Colour, QColor(0xff, 0, 0)};
        // A stacked join with an opaque colour is not plain either.
        QVERIFY(!settings.plainLayout());
    }
};

// The tests need no GUI, so the runner makes no graphical application.
QTEST_GUILESS_MAIN(TestJoinPlan)
#include "test_joinplan.moc"
