// The command lines a job runs, as argument lists, without running anything.
#include "join/JoinerDecode.h"
#include "join/ToolCommands.h"

#include <QTest>

using namespace JoinPlan;

class TestToolCommands : public QObject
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
        QTest::newRow("encoder, quality")
            << EncoderCommand("/w/cwebp32.exe", "/o/joined.png", "/o/t.webp", false, EncoderOptions{75, false})
            << QStringList{"/w/cwebp32.exe", "/o/joined.png", "-q", "75", "-o", "/o/t.webp"};
        QTest::newRow("encoder, lossless keeps hidden colours, threaded")
            << EncoderCommand("/w/cwebp32.exe", "/o/joined.png", "/o/t.webp", true, EncoderOptions{-1, true})
            << QStringList{"/w/cwebp32.exe", "/o/joined.png", "-mt", "-lossless", "-exact", "-o", "/o/t.webp"};
        QTest::newRow("joiner, placed")
            << PlacedJoinerCommand("/tmp/w", "/tmp/w/filelist.txt", "/o/joined-2.png")
            << QStringList{"/tmp/w/pngjoin.exe", "placed", "/tmp/w/filelist.txt", "/o/joined-2.png"};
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

    // The joiner's own decode: its list holds the arrangement and the job's links, never a
    // user's path; the links are named by position.
    void joinerList()
    {
        using namespace JoinerDecode;
        QCOMPARE(LinkName(1), QString("000001.webp"));
        QCOMPARE(LinkName(10000), QString("010000.webp"));
        Background colour{Background::Kind::Colour, QColor(0x12, 0xab, 0x0f, 0x80)};
        QCOMPARE(ListText({true, Align::Center, 8, 4, Fit::None}, colour, {"/w/pictures/000001.webp", "/w/pictures/000002.webp"}),
                 QString("grid vertical 4 8 center #12ab0f80\r\n/w/pictures/000001.webp\r\n/w/pictures/000002.webp\r\n"));
        // Full size keeps transparency unless a colour that shows is asked for.
        for (const Background &none : {Background{}, Background{Background::Kind::None, QColor()},
                                       Background{Background::Kind::Colour, QColor(0x12, 0xab, 0x0f, 0)}})
            QCOMPARE(ListText({false, Align::Start, 0, 0, Fit::None}, none, {"/w/p/000001.webp"}),
                     QString("grid horizontal 0 0 start none\r\n/w/p/000001.webp\r\n"));
        QCOMPARE(ListText({false, Align::End, 0, 0, Fit::None}, Background{}, {}), QString("grid horizontal 0 0 end none\r\n"));
        QCOMPARE(Command("/w/pngjoin.exe", "/w/filelist.txt", "/w/joined.pam"),
                 QStringList({"/w/pngjoin.exe", "webp", "/w/filelist.txt", "/w/joined.pam"}));
    }

    // The report arrives in pieces that need not end at a line's end.
    void joinerReport()
    {
        using namespace JoinerDecode;
        ReportReader reader;
        reader.feed("ok 1\nle");
        QList<Outcome> got = reader.take();
        QCOMPARE(got.size(), 1);
        QVERIFY(got.at(0).ok && got.at(0).position == 1);
        reader.feed("ft 2 the decoder could not decode it\nok 3");
        got = reader.take();
        QCOMPARE(got.size(), 1);
        QVERIFY(!got.at(0).ok);
        QCOMPARE(got.at(0).position, 2);
        QCOMPARE(got.at(0).reason, QString("the decoder could not decode it"));
        QVERIFY(reader.take().isEmpty());
        // Lines that tell of no picture are passed over.
        reader.feed("\nnoise\nok x\nok 0\nleft 5\nleft 4 not a regular file\n");
        got = reader.take();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).position, 3);
        QCOMPARE(got.at(1).position, 4);
        QCOMPARE(got.at(1).reason, QString("not a regular file"));
    }
};

QTEST_GUILESS_MAIN(TestToolCommands)
#include "test_toolcommands.moc"
