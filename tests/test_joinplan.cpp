// The pure parts of a join: command lines, names, sizes and the reduced-size layout, as argument
// lists and arithmetic, without running anything.
#include "join/JoinPlan.h"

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
    void commands_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("joiner, left and right")
            << JoinerCommand("/tmp/w", false, "/out/joined.png")
            << QStringList{"/tmp/w/pngjoin.exe", "horizontal", "/tmp/w/filelist.txt", "/out/joined.png"};
        QTest::newRow("joiner, up and down, blanks and quotes kept as they are")
            << JoinerCommand("/tmp/my \"w\"", true, "/o u t/joined.png")
            << QStringList{"/tmp/my \"w\"/pngjoin.exe", "vertical", "/tmp/my \"w\"/filelist.txt", "/o u t/joined.png"};
        QTest::newRow("encoder")
            << EncoderCommand("/tmp/w/cwebp32.exe", "/out/joined.png", "/out/.joined-Ab12Cd.webp")
            << QStringList{"/tmp/w/cwebp32.exe", "/out/joined.png", "-o", "/out/.joined-Ab12Cd.webp"};
        QTest::newRow("encoder, threaded")
            << EncoderCommand("/tmp/w/cwebp32.exe", "/out/joined.png", "/out/.joined-Ab12Cd.webp", true)
            << QStringList{"/tmp/w/cwebp32.exe", "/out/joined.png", "-mt", "-o", "/out/.joined-Ab12Cd.webp"};
        QTest::newRow("encoder, a name starting with -")
            << EncoderCommand("/w/cwebp64.exe", "/o/-x/joined.png", "/o/-x/t.webp")
            << QStringList{"/w/cwebp64.exe", "/o/-x/joined.png", "-o", "/o/-x/t.webp"};
        QTest::newRow("converter to bitmap")
            << ConverterCommand("/w/nconvert.exe", "bmp", "/w/a.png")
            << QStringList{"/w/nconvert.exe", "-out", "bmp", "/w/a.png"};
        QTest::newRow("converter to PNG, $ and ; are plain")
            << ConverterCommand("/w/nconvert.exe", "png", "/o/$(x); y.bmp")
            << QStringList{"/w/nconvert.exe", "-out", "png", "/o/$(x); y.bmp"};
    }
    void commands()
    {
        QFETCH(QStringList, command);
        QFETCH(QStringList, expected);
        QCOMPARE(command, expected);
    }

    void outputFolderPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("no slash") << "/home/u/out" << "/home/u/out/";
        QTest::newRow("one slash") << "/home/u/out/" << "/home/u/out/";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("two slashes stay") << "/o//" << "/o//";
    }
    void outputFolderPath()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QCOMPARE(OutputFolderPath(text), path);
    }

    // Names taken one after another within one job.
    void uniqueNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all different") << QStringList{"a.png", "b.png"} << QStringList{"a.png", "b.png"};
        QTest::newRow("three alike") << QStringList{"a.png", "a.png", "a.png"}
                                     << QStringList{"a.png", "a (2).png", "a (3).png"};
        QTest::newRow("a later name taken already") << QStringList{"a (2).png", "a.png", "a.png"}
                                                    << QStringList{"a (2).png", "a.png", "a (3).png"};
        QTest::newRow("no extension") << QStringList{"a", "a"} << QStringList{"a", "a (2)"};
        QTest::newRow("dotted name") << QStringList{".png", ".png"} << QStringList{".png", ".png (2)"};
        QTest::newRow("case differs: kept apart by the file system") << QStringList{"A.png", "a.png"}
                                                                     << QStringList{"A.png", "a.png"};
    }
    void uniqueNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QSet<QString> used;
        QStringList given;
        for (const QString &name : names)
            given << UniqueName(name, used);
        QCOMPARE(given, expected);
    }

    void joinedSize_data()
    {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::newRow("none") << QList<QSize>{} << false << qint64(0) << qint64(0);
        QTest::newRow("left and right") << QList<QSize>{{10, 5}, {7, 9}} << false << qint64(17) << qint64(9);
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
        QTest::newRow("16384 wide: cut before the second")
            << QList<QSize>{{10000, 2}, {6384, 3}} << false << QList<int>{0, 1}
            << QList<QStringList>{{"0,0 10000x2"}, {"0,0 6384x3"}} << QList<QSize>{{10000, 2}, {6384, 3}};
        QTest::newRow("two to a canvas")
            << QList<QSize>{{8000, 1}, {8000, 2}, {8000, 3}, {8000, 4}} << false << QList<int>{0, 2}
            << QList<QStringList>{{"0,0 8000x1", "8000,0 8000x2"}, {"0,0 8000x3", "8000,0 8000x4"}}
            << QList<QSize>{{16000, 2}, {16000, 4}};
        QTest::newRow("up and down is never cut")
            << QList<QSize>{{16383, 10}, {16383, 10}} << true << QList<int>{0}
            << QList<QStringList>{{"0,0 16383x10", "0,10 16383x10"}} << QList<QSize>{{16383, 20}};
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
        const QList<StripPlan> plan = PlanReducedSize(pictures, vertical);
        QCOMPARE(plan.size(), firsts.size());
        for (qsizetype i = 0; i < plan.size(); ++i) {
            QCOMPARE(plan[i].first, firsts[i]);
            QCOMPARE(describe(plan[i].places), places[i]);
            QCOMPARE(QSize(int(plan[i].size.width), int(plan[i].size.height)), sizes[i]);
            QVERIFY(plan[i].size.width <= WebpMaxSide);
        }
    }
};

QTEST_GUILESS_MAIN(TestJoinPlan)
#include "test_joinplan.moc"
