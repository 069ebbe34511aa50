/*
 * Tests the step that turns one WebP input into a PNG in a work folder. It checks that ShellQuote
 * survives a round trip through sh, that BatchDecode writes the exact script text expected, and
 * how PngNameFor names outputs. Decodes go through DecodeToPng on real, awkwardly named, relative
 * and broken inputs. Each decode test prepares a work folder, provisions dwebp.exe into it, then
 * calls decode(), which runs one job to its result. The checks cover the returned DecodeResult,
 * the files left in the work folder (webp.bat, temp_file.tmp, earlier PNGs), and that no "pwned"
 * entry appeared.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include "StepRunner.h"
#include "Planted.h"
#include "TestSupport.h"
#include "join/JobTurns.h"
#include "join/BatchDecode.h"
#include "join/ShellQuote.h"
#include "join/ToolSet.h"
#include "platform/FileHelpers.h"
#include "platform/WorkFolder.h"

#include <sys/stat.h>

using namespace TestSupport;

namespace {

// One decode, as a job of its own would take it.
DecodeResult decode(const QString &inputPath, const QString &workFolder, const Yield &yield,
                    const QString &pngName = {})
{
    // A fresh JobTurns for each call keeps decodes independent; Finish gives back the
    // DecodeResult, and an empty pngName leaves the output name to DecodeToPng.
    JobTurns turns;
    return TestSupport::Finish(DecodeToPng(turns, inputPath, workFolder, yield, pngName));
}

}  // namespace

namespace {

// Every file named name below folder.
QStringList FilesNamed(const QString &folder, const QString &name)
{
    // Searches folder and all its subfolders, hidden and system entries included, for entries of
    // any kind matching name; an empty list means none was made.
    QStringList found;
    QDirIterator it(folder, {name}, QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

}  // namespace

class TestBatchDecode : public QObject
{
    Q_OBJECT
private slots:
    // sh reads each quoted text back as exactly the text, and runs nothing in it.
    void shellQuoteReadsBackUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "/tmp/pic.webp";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "/my pics/a  b.webp";
        QTest::newRow("single quotes") << "it's 'quoted''";
        QTest::newRow("double quotes") << "say \"cheese\"";
        // Rows like this would create a file called pwned in the working folder if sh ran any part
        // of the quoted text, and the entry check below would catch it.
        QTest::newRow("command substitution") << "$(touch pwned)";
        QTest::newRow("backticks") << "`touch pwned`";
        QTest::newRow("variables and globs") << "$HOME ${PATH} * ? [a]";
        QTest::newRow("new lines") << "one\ntwo\r\nthree\n";
        QTest::newRow("backslashes") << "a\\b\\";
        QTest::newRow("separators") << "a; touch pwned & | > out";
        QTest::newRow("non-ASCII") << "Grüße – 写真";
        QTest::newRow("lone quote") << "'";
        QTest::newRow("quote around a command") << "'$(touch pwned)'";
        QTest::newRow("escaped quote") << "\\'; touch pwned; echo '";
        QTest::newRow("glob alone") << "*";
        QTest::newRow("option-like") << "-n";
        QTest::newRow("commands on new lines") << "x\ntouch pwned\n`touch pwned`\n$(touch pwned);";
    }
    void shellQuoteReadsBackUnchanged()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        // A file for an unquoted glob to expand to, and the only entry the folder may hold after.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("planted")), "x"));
        // printf '%s' prints its one argument unchanged with no newline added, so standard output
        // must equal the text exactly; sh runs inside the temporary folder, with a 10-second
        // limit.
        const RunResult r = run(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + ShellQuote(text)},
                                dir.path(), 10000);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.out), text);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"planted"});
    }

    void scriptText()
    {
        // Traced: the decoder first writes the PNG with -o; if that fails, the partial PNG is
        // removed and the decoder rerun without -o, and s becomes 28 only if the rerun succeeds.
        // The script then removes temp_file.tmp and exits with s. Each single quote is written as
        // '\''.
        QCOMPARE(BatchDecode::ScriptText(QStringLiteral("/tmp/tessaline-0"),
                                         QStringLiteral("/my pics/it's.webp"),
                                         QStringLiteral("/tmp/tessaline-0/it's.png")),
                 QStringLiteral("s=0; '/tmp/tessaline-0/dwebp.exe' '/my pics/it'\\''s.webp' "
                                "-o '/tmp/tessaline-0/it'\\''s.png' || { rm -f '/tmp/tessaline-0/it'\\''s.png'; "
                                "'/tmp/tessaline-0/dwebp.exe' '/my pics/it'\\''s.webp' && s=28; }\n"
                                "rm -f temp_file.tmp; exit $s\n"));
        // A relative input must not be read as an option.
        QVERIFY(BatchDecode::ScriptText(QStringLiteral("/w"), QStringLiteral("-o.webp"), QStringLiteral("/w/x.png"))
                    .contains(QStringLiteral(" './-o.webp' ")));
    }

    void pngName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("png");
        // PngNameFor keeps only the file name and drops its last suffix, so dots in folder names
        // are ignored; each control character, DEL included, becomes one underscore, and non-ASCII
        // letters are kept.
        QTest::newRow("two full stops") << "/pics/holiday.final.webp" << "holiday.final.png";
        QTest::newRow("no full stop") << "/pics/picture" << "picture.png";
        QTest::newRow("dotted folder") << "/pics.d/picture" << "picture.png";
        QTest::newRow("new line") << "/pics/a\nb.webp" << "a_b.png";
        QTest::newRow("carriage return and tab") << "/pics/a\r\tb.webp" << "a__b.png";
        QTest::newRow("DEL") << QStringLiteral("/pics/a\x7f.webp") << "a_.png";
        QTest::newRow("unicode kept") << "/pics/Grüße.webp" << "Grüße.png";
    }
    void pngName()
    {
        QFETCH(QString, input);
        QFETCH(QString, png);
        QCOMPARE(BatchDecode::PngNameFor(input), png);
    }

    // Paths with characters that mean something to sh, in the work folder and in the input.
    void decodesARealWebp_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("png");
        QTest::newRow("plain") << "temp" << "pics" << "holiday.final.webp" << "holiday.final.png";
        QTest::newRow("blanks") << "my temp" << "my pics" << "a b.webp" << "a b.png";
        QTest::newRow("quotes") << "it's \"temp\"" << "'q' \"dq\"" << "it's.webp" << "it's.png";
        QTest::newRow("command substitution") << "$(touch pwned)" << "$(touch pwned)"
                                              << "$(touch pwned).webp" << "$(touch pwned).png";
        QTest::newRow("backticks") << "`touch pwned`" << "`touch pwned`" << "`touch pwned`.webp"
                                   << "`touch pwned`.png";
        QTest::newRow("new lines") << "t\nemp" << "pi\ncs" << "a\ntouch pwned\n.webp"
                                   << "a_touch pwned_.png";
        QTest::newRow("no full stop") << "temp" << "pics" << "picture" << "picture.png";
    }
    void decodesARealWebp()
    {
        QFETCH(QString, base);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, png);
        Sandbox sandbox;
        // TEMP points at a sandbox folder named base, so preparedWorkFolder makes the work folder
        // beneath it; the check below confirms the awkward name really is in the work folder path.
        qputenv("TEMP", QFile::encodeName(sandbox.mkdir(base)));
        const QString wf = preparedWorkFolder();
        QVERIFY(wf.startsWith(sandbox.path(base)));
        ProvisionDecoder(QStringLiteral("64"), wf, {});
        const QString input = sandbox.mkdir(folder) + QLatin1Char('/') + name;
        const QImage picture = makePicture(7, 5, 3);
        writeWebp(picture, input);

        int yields = 0;
        // Counts how often the decode hands control back; at least one turn must happen.
        const DecodeResult result = decode(input, wf, [&] { ++yields; });

        QCOMPARE(result.reason, QString());
        QCOMPARE(result.pngPath, wf + QLatin1Char('/') + png);
        QCOMPARE(result.width, 7);
        QCOMPARE(result.height, 5);
        QVERIFY(!result.abandoned);
        QVERIFY(yields >= 1);
        // An empty difference from firstDifference means the decoded PNG matches the source
        // picture.
        QCOMPARE(firstDifference(QImage(result.pngPath), picture), QString());
        QVERIFY(!FileIsPresent(wf + QStringLiteral("/temp_file.tmp")));
        // webp.bat is left behind holding exactly the script that ScriptText builds for this input
        // and output.
        QCOMPARE(readFile(wf + QStringLiteral("/webp.bat")),
                 BatchDecode::ScriptText(wf, input, result.pngPath).toUtf8());
        // Neither the sandbox nor the process's current folder may have gained a pwned entry from
        // any of the names.
        QCOMPARE(FilesNamed(sandbox.root(), QStringLiteral("pwned")), QStringList());
        QCOMPARE(FilesNamed(QDir::currentPath(), QStringLiteral("pwned")), QStringList());
    }

    // Two inputs of the same name kept apart by the caller's PNG names; the script is the last one's.
    void givenPngNamesAndTheLastScript()
    {
        Sandbox sandbox;
        const QString wf = preparedWorkFolder();
        ProvisionDecoder(QStringLiteral("64"), wf, {});
        const QString first = sandbox.mkdir(QStringLiteral("a")) + QStringLiteral("/pic.webp");
        const QString second = sandbox.mkdir(QStringLiteral("b")) + QStringLiteral("/pic.webp");
        writeWebp(makePicture(4, 6, 1), first);
        writeWebp(makePicture(9, 2, 2), second);

        // Both inputs are called pic.webp, so the caller's names keep the two PNGs apart; with the
        // default name the second would reuse the first's pic.png.
        const DecodeResult a = decode(first, wf, {}, QStringLiteral("1-pic.png"));
        const DecodeResult b = decode(second, wf, {}, QStringLiteral("2-pic.png"));

        QCOMPARE(a.pngPath, wf + QStringLiteral("/1-pic.png"));
        QCOMPARE(b.pngPath, wf + QStringLiteral("/2-pic.png"));
        QCOMPARE(firstDifference(QImage(a.pngPath), makePicture(4, 6, 1)), QString());
        QCOMPARE(firstDifference(QImage(b.pngPath), makePicture(9, 2, 2)), QString());
        // The script is rewritten by each decode, so only the second input's command remains.
        QCOMPARE(QString::fromUtf8(readFile(wf + QStringLiteral("/webp.bat"))),
                 QStringLiteral("s=0; ") + ShellQuote(wf + QStringLiteral("/dwebp.exe")) + QLatin1Char(' ')
                     + ShellQuote(second) + QStringLiteral(" -o ") + ShellQuote(b.pngPath) + QStringLiteral(" || { rm -f ")
                     + ShellQuote(b.pngPath) + QStringLiteral("; ") + ShellQuote(wf + QStringLiteral("/dwebp.exe"))
                     + QLatin1Char(' ') + ShellQuote(second) + QStringLiteral(" && s=28; }\nrm -f temp_file.tmp; exit $s\n"));
    }

    // The script runs in the work folder, so a relative input must still be found.
    void relativeInput()
    {
        Sandbox sandbox;
        const QString wf = preparedWorkFolder();
        ProvisionDecoder(QStringLiteral("64"), wf, {});
        writeWebp(makePicture(3, 3), sandbox.mkdir(QStringLiteral("pics")) + QStringLiteral("/r.webp"));
        const QString oldCurrent = QDir::currentPath();
        // The current folder is restored before any check, so a failing comparison cannot leave
        // later tests running in the sandbox.
        QDir::setCurrent(sandbox.root());
        const DecodeResult result = decode(QStringLiteral("pics/r.webp"), wf, {});
        QDir::setCurrent(oldCurrent);
        QCOMPARE(result.reason, QString());
        QCOMPARE(result.pngPath, wf + QStringLiteral("/r.png"));
    }

    // Inputs the decoder cannot turn into one picture: no PNG (an earlier job's is gone too),
    // no marker, and a reason. Only the one whose sizes were mended to hide the cut reaches the
    // decoder.
    void leftOut_data()
    {
        QTest::addColumn<Planter>("plant");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("decoderRan");
        QTest::newRow("not WebP") << Plant::bytes("This is not a picture.\n") << "not a WebP picture" << false;
        QTest::newRow("PNG named .webp") << Plant::png(4, 4) << "not a WebP picture" << false;
        QTest::newRow("animated") << Planter(Plant::animated) << "animated WebP is not supported" << false;
        QTest::newRow("FIFO") << Planter(Plant::fifo) << "not a regular file" << false;
        QTest::newRow("folder") << Planter(Plant::folder) << "not a regular file" << false;
        QTest::newRow("missing") << Planter(Plant::nothing) << "the file cannot be found" << false;
        QTest::newRow("truncated WebP") << Planter(Plant::truncated)
                                        << "the file is cut short: it ends before its picture data does" << false;
        // The only row where the decoder runs, and so the only one that leaves webp.bat behind.
        QTest::newRow("truncated WebP, sizes mended") << Planter(Plant::mended) << "the decoder could not decode it" << true;
    }
    void leftOut()
    {
        QFETCH(Planter, plant);
        QFETCH(QString, reason);
        QFETCH(bool, decoderRan);
        Sandbox sandbox;
        const QString wf = preparedWorkFolder();
        ProvisionDecoder(QStringLiteral("64"), wf, {});
        const QString input = sandbox.mkdir(QStringLiteral("pics")) + QStringLiteral("/in.webp");
        plant(input);
        // A planter that failed one of its own checks ends the row here, before the decode.
        if (QTest::currentTestFailed())
            return;
        // in.png is the name this input would decode to; it must be gone afterwards even though
        // the decode fails.
        const QString stale = wf + QStringLiteral("/in.png");
        QVERIFY(writeFile(stale, "an earlier job's picture"));

        const DecodeResult result = decode(input, wf, {});

        QCOMPARE(result.reason, reason);
        QCOMPARE(result.pngPath, QString());
        QVERIFY(!FileIsPresent(stale));
        QVERIFY(!FileIsPresent(wf + QStringLiteral("/temp_file.tmp")));
        QCOMPARE(FileIsPresent(wf + QStringLiteral("/webp.bat")), decoderRan);
    }

    // A dwebp.exe we did not write is replaced before the first decode and never runs.
    void plantedDecoderNeverRuns()
    {
        Sandbox sandbox;
        const QString wf = preparedWorkFolder();
        // The planted script touches this marker if it ever runs.
        const QString ran = sandbox.path(QStringLiteral("planted-ran"));
        const QString tool = wf + QStringLiteral("/dwebp.exe");
        QVERIFY(writeFile(tool, "#!/bin/sh\ntouch " + QFile::encodeName(ShellQuote(ran)) + "\n"));
        // Made executable, so that if it were ever left in place the decode would run it.
        QVERIFY(::chmod(QFile::encodeName(tool).constData(), 0700) == 0);

        // Provisioning comes after the planting, so it has to replace the planted file for the
        // decode to succeed without touching the marker.
        ProvisionDecoder(QStringLiteral("64"), wf, {});
        const QString input = sandbox.path(QStringLiteral("p.webp"));
        writeWebp(makePicture(5, 5), input);
        const DecodeResult result = decode(input, wf, {});

        QCOMPARE(result.reason, QString());
        QVERIFY(RegularFileExists(result.pngPath));
        QVERIFY(!FileIsPresent(ran));
    }
};

QTEST_MAIN(TestBatchDecode)
#include "test_batchdecode.moc"
