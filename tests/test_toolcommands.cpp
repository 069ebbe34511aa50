// The command lines a job runs, as argument lists, without running anything.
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
};

QTEST_GUILESS_MAIN(TestToolCommands)
#include "test_toolcommands.moc"
