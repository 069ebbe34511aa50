// The command-line front end: what it understands, and the exit statuses of `tessaline join`.
#include "app/console/CommandLine.h"
#include "app/console/ConsoleHost.h"
#include "report/LineBreaks.h"
#include "Planted.h"
#include "TestSupport.h"
#include "plan/Messages.h"

#include "platform/WorkFolder.h"
#include "platform/WorkFolderLock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/types.h>
#include <unistd.h>

using namespace TestSupport;

// Tests the command-line front end in two ways. Some slots call ParseCommandLine directly, with
// "/cwd" as the current folder, and check the CommandLineRequest field by field; ParseCommandLine
// reads no files, so none of the named files need exist. Other slots start the built tessaline
// program through run() inside a Sandbox and check its exit code, stdout, stderr and the entries
// left in the output folder. Each data-driven slot has a matching _data slot that QtTest runs
// first to build the rows, which the slot reads back with QFETCH. Locks, deep folders, odd names
// and child processes are released by scope guards, so each is cleaned up even when a QVERIFY
// returns early.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void jobs_data();
    void jobs();
    void layoutOptions_data();
    void layoutOptions();
    void badLayoutValues_data();
    void badLayoutValues();
    void usageErrors_data();
    void usageErrors();
    void messageLineEnds_data();
    void messageLineEnds();
    void controlCharactersShown_data();
    void controlCharactersShown();
    void exitStatus_data();
    void exitStatus();
    void leftOutLines_data();
    void leftOutLines();
    void leftOutSharingANameShowTheirFolders();
    void outputFolderKinds_data();
    void outputFolderKinds();
    void currentFolderLongerThanPathMax();
    void relativePathsFromTheCurrentFolder();
    void progressOneLinePerInput();
    void helpGoesToStdout_data();
    void helpGoesToStdout();
    void versionGoesToStdout_data();
    void versionGoesToStdout();
    void stoppedBySignal_data();
    void stoppedBySignal();
    void secondSignalEndsTheTools();
    void windowFiles_data();
    void windowFiles();
    void namesNotUtf8_data();
    void namesNotUtf8();
    void nameNotUtf8OnTheCommandLine_data();
    void nameNotUtf8OnTheCommandLine();
    void earlierResultsOnTheCommandLine();
    void splitNamedWhereItWouldFit_data();
    void splitNamedWhereItWouldFit();
    void stripsAnnouncedByName();
    void dryRunAgreesWithTheJob_data();
    void dryRunAgreesWithTheJob();
    void closedOutputDoesNotEndTheJob_data();
    void closedOutputDoesNotEndTheJob();
};

void TestCommandLine::parses_data()
{
    QTest::addColumn<QStringList>("args");
    // Expected files are absolute: a relative name is joined to "/cwd", and an absolute one such
    // as /p/b.webp passes through unchanged.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("percent");  // 0: full size
    QTest::addColumn<QString>("output");

    // With no --output, the output folder is the current folder itself, "/cwd".
    QTest::newRow("files only") << QStringList{"join", "a.webp", "/p/b.webp"}
                                << QStringList{"/cwd/a.webp", "/p/b.webp"} << false << 0 << "/cwd";
    // Options may come after the file names, and a relative --output is resolved against "/cwd",
    // so "out" becomes "/cwd/out".
    QTest::newRow("options after files") << QStringList{"join", "a.webp", "--vertical", "--output", "out"}
                                         << QStringList{"/cwd/a.webp"} << true << 0 << "/cwd/out";
    QTest::newRow("reduce, separate") << QStringList{"join", "--reduce", "50", "a.webp"}
                                      << QStringList{"/cwd/a.webp"} << false << 50 << "/cwd";
    // In the "--output=/o/" form, the trailing slash is kept in outputFolder as given.
    QTest::newRow("reduce, joined") << QStringList{"join", "--reduce=1", "a.webp", "--output=/o/"}
                                    << QStringList{"/cwd/a.webp"} << false << 1 << "/o/";
    // 100 is the largest --reduce accepted; 0 and 101 are refused in usageErrors_data.
    QTest::newRow("reduce 100") << QStringList{"join", "--reduce", "100", "a.webp"}
                                << QStringList{"/cwd/a.webp"} << false << 100 << "/cwd";
    // After "--", even "--vertical" is a file name, so vertical stays false and the name becomes
    // "/cwd/--vertical".
    QTest::newRow("-- ends the options") << QStringList{"join", "--", "-x.webp", "--vertical"}
                                         << QStringList{"/cwd/-x.webp", "/cwd/--vertical"} << false << 0 << "/cwd";
    QTest::newRow("lone dash is a file") << QStringList{"join", "-"} << QStringList{"/cwd/-"} << false << 0
                                         << "/cwd";
    // With no files, the parse is still a Join request; the program's own "No files added." and
    // exit 2 are checked in exitStatus.
    QTest::newRow("no files") << QStringList{"join", "--vertical"} << QStringList{} << true << 0 << "/cwd";
    // Names with a single leading dash would look like options to Qt's application object; after
    // "--" they must come out as files.
    QTest::newRow("names like Qt's options") << QStringList{"join", "--", "-reverse", "-style", "-platform"}
                                              << QStringList{"/cwd/-reverse", "/cwd/-style", "/cwd/-platform"}
                                              << false << 0 << "/cwd";
}

void TestCommandLine::parses()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, files);
    QFETCH(bool, vertical);
    QFETCH(int, percent);
    QFETCH(QString, output);

    // The same parse serves every row, and only the fields the table names are compared.
    const CommandLineRequest r = ParseCommandLine(args, "/cwd");
    QCOMPARE(r.kind, CommandLineRequest::Kind::Join);
    QCOMPARE(r.files, files);
    QCOMPARE(r.vertical, vertical);
    // reducePercent is optional; value_or(0) turns "not given" into the 0 the table uses for full
    // size.
    QCOMPARE(r.reducePercent.value_or(0), percent);
    QCOMPARE(r.outputFolder, output);
}

void TestCommandLine::jobs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("jobs");  // 0: not given, the engine's default
    QTest::newRow("not given") << QStringList{"join", "a.webp"} << 0;
    QTest::newRow("one after another") << QStringList{"join", "--jobs", "1", "a.webp"} << 1;
    QTest::newRow("joined value") << QStringList{"join", "a.webp", "--jobs=8"} << 8;
    // 64 is the largest --jobs accepted; 65 is refused in usageErrors_data.
    QTest::newRow("largest") << QStringList{"join", "--jobs", "64", "a.webp"} << 64;
}

void TestCommandLine::jobs()
{
    QFETCH(QStringList, args);
    QFETCH(int, jobs);
    const CommandLineRequest r = ParseCommandLine(args, "/cwd");
    QCOMPARE(r.kind, CommandLineRequest::Kind::Join);
    QCOMPARE(r.files, QStringList{"/cwd/a.webp"});
    // jobs is optional, like reducePercent, so an absent value compares as 0.
    QCOMPARE(r.jobs.value_or(0), jobs);
}

void TestCommandLine::layoutOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("parsed");  // what the request holds, as describe() below writes it
    // The fields are, in order: align, gap, across, fit, background, quality, lossless, split and
    // dryRun. With no options, quality is -1 and across is 0.
    QTest::newRow("defaults") << QStringList{"join", "a.webp"} << "start 0 0 none default -1 0 0 0";
    QTest::newRow("align center, gap, across")
        << QStringList{"join", "--align", "center", "--gap=8", "--across", "4", "a.webp"}
        << "center 8 4 none default -1 0 0 0";
    QTest::newRow("align end, largest gap") << QStringList{"join", "--align=end", "--gap", "10000", "a.webp"}
                                            << "end 10000 0 none default -1 0 0 0";
    // "#12aB34" in #RRGGBB form comes back from QColor's HexArgb name as "#ff12ab34": an opaque ff
    // alpha goes in front, and the hex digits are lowercased.
    QTest::newRow("fit, colour") << QStringList{"join", "--fit", "smallest", "--background", "#12aB34", "a.webp"}
                                 << "start 0 0 smallest #ff12ab34 -1 0 0 0";
    // "#12ab3400" is read as #RRGGBBAA, so its 00 alpha moves to the front and the name becomes
    // "#0012ab34".
    QTest::newRow("fit largest, colour with alpha, none")
        << QStringList{"join", "--fit=largest", "--background", "#12ab3400", "a.webp"}
        << "start 0 0 largest #0012ab34 -1 0 0 0";
    QTest::newRow("background none") << QStringList{"join", "--background", "none", "a.webp"}
                                     << "start 0 0 none transparent -1 0 0 0";
    QTest::newRow("quality, split, dry run") << QStringList{"join", "--quality", "0", "--split", "--dry-run", "a.webp"}
                                             << "start 0 0 none default 0 0 1 1";
    // An empty expected string marks a row that must be refused, not parsed; the branch below
    // handles it.
    QTest::newRow("lossless, with --reduce and --vertical")
        << QStringList{"join", "--lossless", "--reduce", "50", "--vertical", "--quality=100", "a.webp"} << "";
    QTest::newRow("lossless") << QStringList{"join", "--lossless", "a.webp"} << "start 0 0 none default -1 1 0 0";
}

void TestCommandLine::layoutOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, parsed);
    const CommandLineRequest r = ParseCommandLine(args, "/cwd");
    // An empty parsed column chooses the refusal check instead of the field-by-field comparison.
    if (parsed.isEmpty()) {
        // --quality with --lossless: the encoder's -q would mean effort, not quality.
        QCOMPARE(r.kind, CommandLineRequest::Kind::UsageError);
        QVERIFY2(r.error.contains("--quality") && r.error.contains("--lossless"), qPrintable(r.error));
        return;
    }
    QCOMPARE(r.kind, CommandLineRequest::Kind::Join);
    QCOMPARE(r.files, QStringList{"/cwd/a.webp"});
    // Both arrays are indexed by the enum's integer value, so their order must match the
    // declaration order of the align and fit enums.
    const char *aligns[] = {"start", "center", "end"};
    const char *fits[] = {"none", "smallest", "largest"};
    using Kind = JoinPlan::Background::Kind;
    // The Default and None kinds carry no colour worth showing, so they are written as words; any
    // other kind is written as #AARRGGBB.
    const QString background = r.background.kind == Kind::Default ? QStringLiteral("default")
        : r.background.kind == Kind::None                          ? QStringLiteral("transparent")
                                                                   : r.background.colour.name(QColor::HexArgb);
    // Chained arg() calls fill %1 to %9 in order. Comparing one string shows every field at once
    // when a row fails.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                 .arg(aligns[int(r.align)]).arg(r.gap).arg(r.across).arg(fits[int(r.fit)]).arg(background)
                 .arg(r.encoder.quality).arg(int(r.encoder.lossless)).arg(int(r.split)).arg(int(r.dryRun)),
             parsed);
}

// Refused before anything runs: exit 2, the option named with the values it takes.
void TestCommandLine::badLayoutValues_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("align middle") << QStringList{"join", "--align", "middle", "a.webp"}
                                  << "--align takes start, center or end, not 'middle'";
    QTest::newRow("align missing") << QStringList{"join", "a.webp", "--align"}
                                   << "--align needs a value: start, center or end";
    // "-3" is taken as the value of --gap, not as an option, so the refusal quotes it.
    QTest::newRow("gap negative") << QStringList{"join", "--gap", "-3", "a.webp"}
                                  << "--gap takes a whole number of pixels from 0 to 10000, not '-3'";
    QTest::newRow("gap too large") << QStringList{"join", "--gap=10001", "a.webp"}
                                   << "--gap takes a whole number of pixels from 0 to 10000, not '10001'";
    QTest::newRow("background short") << QStringList{"join", "--background", "#12345", "a.webp"}
                                      << "--background takes none, #RRGGBB or #RRGGBBAA, not '#12345'";
    QTest::newRow("background name") << QStringList{"join", "--background", "red", "a.webp"}
                                     << "--background takes none, #RRGGBB or #RRGGBBAA, not 'red'";
    QTest::newRow("background not hex") << QStringList{"join", "--background=#12345g", "a.webp"}
                                        << "--background takes none, #RRGGBB or #RRGGBBAA, not '#12345g'";
    QTest::newRow("across 0") << QStringList{"join", "--across", "0", "a.webp"}
                              << "--across takes a whole number of pictures from 1 to 1000000, not '0'";
    QTest::newRow("across word") << QStringList{"join", "--across", "four", "a.webp"}
                                 << "--across takes a whole number of pictures from 1 to 1000000, not 'four'";
    QTest::newRow("quality 101") << QStringList{"join", "--quality", "101", "a.webp"}
                                 << "--quality takes a whole number from 0 to 100, not '101'";
    QTest::newRow("quality fraction") << QStringList{"join", "--quality", "7.5", "a.webp"}
                                      << "--quality takes a whole number from 0 to 100, not '7.5'";
    QTest::newRow("fit tallest") << QStringList{"join", "--fit", "tallest", "a.webp"}
                                 << "--fit takes smallest or largest, not 'tallest'";
    // The same conflict as in layoutOptions, with the options the other way round; here the whole
    // message text is checked.
    QTest::newRow("quality and lossless") << QStringList{"join", "--lossless", "--quality", "90", "a.webp"}
                                          << "--quality and --lossless cannot be used together";
    // --split takes no value, so "--split=yes" is reported as an unknown option, not as a bad
    // value.
    QTest::newRow("flag with a value") << QStringList{"join", "--split=yes", "a.webp"} << "unknown option '--split=yes'";
}

void TestCommandLine::badLayoutValues()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    Sandbox box;
    // An empty out folder and a real a.webp let the test show that a refused command writes
    // nothing.
    const QString out = box.mkdir("out");
    writeWebp(makePicture(4, 4), box.path("a.webp"));
    // args.mid(1) drops the row's own "join", so --output comes right after the command. The
    // program runs in the sandbox, so "a.webp" names the file written there.
    const RunResult result = run(tessalinePath(), QStringList{"join", "--output", out} + args.mid(1), box.path(""));
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    // Only the start of stderr is fixed: the program's name prefix and the exact message.
    QVERIFY2(result.err.startsWith("tessaline: " + error.toUtf8()), result.err.constData());
    // Not even a partial output file may appear.
    QVERIFY(entriesOf(out).isEmpty());
}

void TestCommandLine::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    // "joins" is not a known command, so it is refused.
    QTest::newRow("unknown command") << QStringList{"joins", "a.webp"};
    QTest::newRow("unknown option") << QStringList{"join", "--horizontal", "a.webp"};
    QTest::newRow("reduce 0") << QStringList{"join", "--reduce", "0", "a.webp"};
    QTest::newRow("reduce 101") << QStringList{"join", "--reduce", "101", "a.webp"};
    QTest::newRow("reduce fraction") << QStringList{"join", "--reduce", "1.5", "a.webp"};
    // A leading "+" is refused even though 50 is in range.
    QTest::newRow("reduce signed") << QStringList{"join", "--reduce=+50", "a.webp"};
    QTest::newRow("reduce word") << QStringList{"join", "--reduce", "half", "a.webp"};
    QTest::newRow("reduce missing") << QStringList{"join", "a.webp", "--reduce"};
    QTest::newRow("output missing") << QStringList{"join", "a.webp", "--output"};
    QTest::newRow("flag with a value") << QStringList{"join", "--vertical=yes", "a.webp"};
    QTest::newRow("version with a value") << QStringList{"join", "--version=2", "a.webp"};
    QTest::newRow("jobs 0") << QStringList{"join", "--jobs", "0", "a.webp"};
    QTest::newRow("jobs 65") << QStringList{"join", "--jobs=65", "a.webp"};
    QTest::newRow("jobs signed") << QStringList{"join", "--jobs", "+2", "a.webp"};
    QTest::newRow("jobs word") << QStringList{"join", "--jobs", "all", "a.webp"};
    QTest::newRow("jobs missing") << QStringList{"join", "a.webp", "--jobs"};
    // Empty names are refused anywhere in join, even after "--". Window mode drops them instead
    // (see windowFiles_data).
    QTest::newRow("an empty file name first") << QStringList{"join", "", "a.webp"};
    QTest::newRow("an empty file name last") << QStringList{"join", "a.webp", ""};
    QTest::newRow("an empty file name after --") << QStringList{"join", "--", "a.webp", ""};
}

void TestCommandLine::usageErrors()
{
    QFETCH(QStringList, args);
    // Each row is checked twice: the parser must give UsageError with a message, and the real
    // program must exit 2.
    const CommandLineRequest r = ParseCommandLine(args, "/cwd");
    QCOMPARE(r.kind, CommandLineRequest::Kind::UsageError);
    QVERIFY(!r.error.isEmpty());

    // No working folder is given; the files need not exist, because the command is refused before
    // any of them is used.
    const RunResult result = run(tessalinePath(), args);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    // A usage error writes nothing to stdout, so a pipeline reading the program's output gets
    // nothing.
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.startsWith("tessaline: "), result.err.constData());
    // An empty argument is named as what is wrong, not taken for the current folder.
    if (args.contains(QString()))
        QVERIFY2(result.err.startsWith("tessaline: an empty argument is not a file name"), result.err.constData());
}

void TestCommandLine::messageLineEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lines");
    // A CR LF pair becomes a single line feed, not two.
    QTest::newRow("CR LF") << "a\r\nb" << "a\nb";
    QTest::newRow("lone CR") << "a\rb" << "a\nb";
    // Two CRs in a row become two line feeds, so the blank line between the parts survives.
    QTest::newRow("report's CR CR") << "x\r\nin y at line 5\r\rPlease" << "x\nin y at line 5\n\nPlease";
    QTest::newRow("LF stays") << "a\nb" << "a\nb";
}

void TestCommandLine::messageLineEnds()
{
    QFETCH(QString, text);
    QFETCH(QString, lines);
    // WithLineFeeds is a plain text function; no program is run here.
    QCOMPARE(WithLineFeeds(text), lines);
}

void TestCommandLine::controlCharactersShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Only the ESC character is replaced by "?"; the rest of the sequence stays as plain text.
    QTest::newRow("escape sequence") << "a\033[2Jb" << "a?[2Jb";
    QTest::newRow("bell and backspace") << "a\a\bb" << "a??b";
    // DEL and the C1 range are replaced as well, not only C0 controls.
    QTest::newRow("DEL and C1 CSI") << QStringLiteral("a\u007f\u009bb") << "a??b";
    // Line feed and tab are the control characters that are kept.
    QTest::newRow("line feed and tab kept") << "a\n\tb" << "a\n\tb";
    // Accented letters, the dash and CJK text pass unchanged, so printable does not cut text down
    // to ASCII.
    QTest::newRow("other text kept") << QStringLiteral("Grüße – 写真") << QStringLiteral("Grüße – 写真");
}

void TestCommandLine::controlCharactersShown()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ConsoleHost::printable(text), shown);
}

void TestCommandLine::exitStatus_data()
{
    QTest::addColumn<PlantedFiles>("files");  // in the sandbox, joined in this order
    QTest::addColumn<QString>("output");      // relative to the sandbox
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");     // a line of stderr
    QTest::addColumn<bool>("made");

    // missing is planted as nothing, so its path names a file that does not exist.
    const PlantedFile good0{"good0.webp", Plant::webp(6, 4, 0)}, good1{"good1.webp", Plant::webp(6, 4, 1)};
    const PlantedFile bad{"bad0.webp", Plant::bytes("not a picture")}, missing{"missing.webp", Plant::nothing};
    QTest::newRow("made") << PlantedFiles{good0, good1} << "out" << 0 << "Done." << true;
    // One input that cannot be found does not fail the join: exit 0, and the missing file is named
    // on a line of stderr.
    QTest::newRow("made, one left out") << PlantedFiles{good0, missing} << "out" << 0
                                        << "missing.webp: the file cannot be found" << true;
    // When no input can be read, the exit status is 1 and no joined.webp is made.
    QTest::newRow("nothing decodable") << PlantedFiles{bad, missing} << "out" << 1
                                       << "No joined.webp was made: none of the files could be read as a WebP picture."
                                       << false;
    // With no files, the status is 2, as for a usage error.
    QTest::newRow("no files") << PlantedFiles{} << "out" << 2 << "No files added." << false;
    // %1 is filled in with the full --output path, because the message quotes the folder as it was
    // given.
    QTest::newRow("no such output folder") << PlantedFiles{good0} << "nowhere" << 2
                                           << QStringLiteral("tessaline: the output folder \"%1\" does not exist") << false;
}

void TestCommandLine::exitStatus()
{
    QFETCH(PlantedFiles, files);
    QFETCH(QString, output);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, made);

    Sandbox box;
    box.mkdir("out");
    QStringList args{"join", "--output", box.path(output)};
    // Nothing is run when the files cannot all be planted.
    if (!PlantAll(files, box.root()))
        return;
    for (const PlantedFile &file : files)
        args << box.path(file.name);
    // Every argument is absolute, so no working folder is needed.
    const RunResult result = run(tessalinePath(), args);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, status);
    // Splitting on line feeds means each expected message must be a whole line of stderr, not just
    // a part of one.
    const QStringList lines = QString::fromUtf8(result.err).split('\n');
    QVERIFY2(lines.contains(message.contains("%1") ? message.arg(box.path(output)) : message), result.err.constData());
    // out/joined.webp is checked even in the "nowhere" row, where --output points elsewhere and
    // the file must not exist.
    QCOMPARE(QFile::exists(box.path("out/joined.webp")), made);
}

// Left-out files that share a name are told apart by their folders; others by name alone.
void TestCommandLine::leftOutLines_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("lines");
    const QString reason = QStringLiteral("it could not be decoded");
    // Distinct names show only the file name.
    QTest::newRow("names of their own") << QStringList{"/p/a.webp", "/q/b.webp"}
                                        << QStringList{"a.webp: " + reason, "b.webp: " + reason};
    // x.webp appears in two folders, so both show full paths, while b.webp keeps its short name.
    // Lines keep the order of the inputs.
    QTest::newRow("one name in two folders")
        << QStringList{"/p/x.webp", "/q/b.webp", "/q/x.webp"}
        << QStringList{"/p/x.webp: " + reason, "b.webp: " + reason, "/q/x.webp: " + reason};
    // The same path given twice is one file, not two files sharing a name, so both lines stay
    // short.
    QTest::newRow("one file listed twice") << QStringList{"/p/x.webp", "/p/x.webp"}
                                           << QStringList{"x.webp: " + reason, "x.webp: " + reason};
    // The line feed in the folder's name is shown as "?", so each left-out file stays on one line.
    QTest::newRow("a new line in a folder's name")
        << QStringList{"/p\nq/x.webp", "/r/x.webp"} << QStringList{"/p?q/x.webp: " + reason, "/r/x.webp: " + reason};
}

void TestCommandLine::leftOutLines()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, lines);
    QList<Messages::LeftOut> leftOut;
    // Every input gets the NotDecoded reason, whose text is the reason string above.
    for (const QString &input : inputs)
        leftOut.append({input, Messages::NotDecoded});
    QCOMPARE(Messages::LeftOutLines(leftOut), lines);
}

void TestCommandLine::leftOutSharingANameShowTheirFolders()
{
    Sandbox box;
    box.mkdir("out");
    box.mkdir("one");
    box.mkdir("two");
    writeWebp(makePicture(6, 4, 1), box.path("good.webp"));
    QVERIFY(writeFile(box.path("one/x.webp"), "not a picture"));
    QVERIFY(writeFile(box.path("two/x.webp"), "not a picture either"));
    // good.webp sits between the two unreadable files, so the job still makes a picture and exits
    // 0 while leaving the other two out.
    const RunResult result = run(tessalinePath(), {"join", "--output", box.path("out"), box.path("one/x.webp"),
                                                   box.path("good.webp"), box.path("two/x.webp")});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = QString::fromUtf8(result.err).split('\n');
    // heading > 0 also requires some line before the heading.
    const qsizetype heading = lines.indexOf(QStringLiteral("These files were left out:"));
    QVERIFY2(heading > 0, result.err.constData());
    // QStringList::value returns an empty string past the end, so too few lines make this check
    // fail instead of indexing out of range.
    QVERIFY2(lines.value(heading + 1).startsWith(box.path("one/x.webp") + ": "), result.err.constData());
    QVERIFY2(lines.value(heading + 2).startsWith(box.path("two/x.webp") + ": "), result.err.constData());
}

// What the command line says of each kind of --output: the path as typed and what is wrong with
// it, exit status 2, nothing made; never the window's advice to select another folder.
void TestCommandLine::outputFolderKinds_data()
{
    QTest::addColumn<QStringList>("output");  // the --output arguments, run in the sandbox
    QTest::addColumn<QString>("error");       // the first line of stderr; empty: the join is made
    QTest::addColumn<QString>("madeIn");      // where joined.webp is made, relative to the sandbox

    // A trailing slash and a link to a folder both lead to the same out folder.
    QTest::newRow("a folder") << QStringList{"--output", "out"} << "" << "out";
    QTest::newRow("a folder, ending in /") << QStringList{"--output=out/"} << "" << "out";
    QTest::newRow("a link to a folder") << QStringList{"--output", "to-out"} << "" << "out";
    // With no --output, the picture is made in the current folder, which is the sandbox root here.
    QTest::newRow("the default") << QStringList{} << "" << ".";
    // The error quotes the path as typed, relative, not resolved to a full path.
    QTest::newRow("a file") << QStringList{"--output", "a.webp"}
                            << "tessaline: the output folder \"a.webp\" is not a folder" << "";
    QTest::newRow("a link to a file") << QStringList{"--output", "to-a"}
                                      << "tessaline: the output folder \"to-a\" is not a folder" << "";
    QTest::newRow("missing") << QStringList{"--output", "nowhere"}
                             << "tessaline: the output folder \"nowhere\" does not exist" << "";
    QTest::newRow("missing, two levels") << QStringList{"--output", "no/where"}
                                         << "tessaline: the output folder \"no/where\" does not exist" << "";
    // A path under a regular file is reported as missing, not as "not a folder".
    QTest::newRow("below a file") << QStringList{"--output", "a.webp/x"}
                                  << "tessaline: the output folder \"a.webp/x\" does not exist" << "";
    QTest::newRow("a dangling link") << QStringList{"--output", "to-nothing"}
                                     << "tessaline: the output folder \"to-nothing\" does not exist" << "";
    // With "=", the shell leaves "~" alone, so the program gets it literally and the message says
    // how to write the path instead.
    QTest::newRow("a literal ~ after =")
        << QStringList{"--output=~/x"}
        << "tessaline: the output folder \"~/x\" does not exist (the shell did not expand \"~\" here: write "
           "\"$HOME/x\", or --output ~/x without \"=\" or quotes)"
        << "";
    QTest::newRow("a literal ~ alone") << QStringList{"--output", "~"}
                                       << "tessaline: the output folder \"~\" does not exist (the shell did not "
                                          "expand \"~\" here: write \"$HOME\", or --output ~ without \"=\" or quotes)"
                                       << "";
}

void TestCommandLine::outputFolderKinds()
{
    QFETCH(QStringList, output);
    QFETCH(QString, error);
    QFETCH(QString, madeIn);
    Sandbox box;
    box.mkdir("out");
    writeWebp(makePicture(6, 4, 1), box.path("a.webp"));
    // The link targets are relative, so they resolve inside the sandbox where the links live.
    QVERIFY(QFile::link("out", box.path("to-out")));
    QVERIFY(QFile::link("a.webp", box.path("to-a")));
    // "nothing" is never created, so to-nothing stays dangling.
    QVERIFY(QFile::link("nothing", box.path("to-nothing")));
    // A listing taken before the run shows that a refusal adds no file, link or partial output to
    // the sandbox.
    const QStringList before = entriesOf(box.root());

    // The program runs in the sandbox root, so "a.webp" and every relative --output resolve there.
    const RunResult result = run(tessalinePath(), QStringList{"join"} + output + QStringList{"a.webp"}, box.root());
    QVERIFY(result.finished);
    if (error.isEmpty()) {
        QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
        // A single 6×4 input gives a joined picture of exactly 6×4.
        QCOMPARE(decodeWebp(box.path(madeIn + "/joined.webp")).size(), QSize(6, 4));
        return;
    }
    QCOMPARE(result.exitCode, 2);
    // All of stderr must be the one error line followed by a line feed: no progress line may come
    // before it.
    QCOMPARE(QString::fromUtf8(result.err), error + "\n");
    QCOMPARE(entriesOf(box.root()), before);
    QCOMPARE(entriesOf(box.path("out")), QStringList());
}

// A current folder whose full name is longer than a path may be: the default output folder and
// the relative input are used without that full name.
void TestCommandLine::currentFolderLongerThanPathMax()
{
    Sandbox box;
    const QString top = box.mkdir("deep");
    // The tree is removed by running rm in another process, at any exit from the slot.
    const auto removeTree = qScopeGuard([&] { run("rm", {"-rf", top}); });
    // Each level's name is 200 'd' bytes.
    const QByteArray level(200, 'd');
    const QByteArray input = [] {
        Sandbox scratch;
        writeWebp(makePicture(7, 5, 3), scratch.path("a.webp"));
        return readFile(scratch.path("a.webp"));
    }();
    // Made level by level, each relative to the last: no full name of it is ever used.
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    int depth = 0;
    // The path length is counted as the top folder's length plus 201 for each level (name and
    // slash), and levels are added while it is at most PATH_MAX. With PATH_MAX 4096 and a
    // 40-character top folder, lengths go 40, 241, … 4060, so 21 levels are made and the full name
    // reaches 4261.
    for (qsizetype length = top.size(); length <= PATH_MAX; length += level.size() + 1, ++depth) {
        QCOMPARE(::mkdirat(fd, level.constData(), 0700), 0);
        // The new level is opened relative to the previous one, and the old descriptor is then
        // closed, so fd always holds the deepest folder.
        const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
    }
    // The deepest folder stays open until the slot ends; it is used afterwards to read the result
    // back.
    const auto closeFolder = qScopeGuard([&] { ::close(fd); });
    {
        // O_EXCL creates a.webp anew in the deepest folder, by a name relative to fd.
        const int file = ::openat(fd, "a.webp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(file >= 0);
        QCOMPARE(::write(file, input.constData(), size_t(input.size())), ssize_t(input.size()));
        ::close(file);
    }
    const QByteArray topName = QFile::encodeName(top);
    // The function passed last changes into the deep folder one level at a time, each time with a
    // short relative name. Exit codes 120 and 121 tell the two failing steps apart, and _exit
    // leaves at once without running exit handlers.
    const RunResult result = run(tessalinePath(), {"join", "a.webp"}, {}, 120000, [topName, level, depth] {
        if (::chdir(topName.constData()) != 0)
            ::_exit(120);
        for (int i = 0; i < depth; ++i)
            if (::chdir(level.constData()) != 0)
                ::_exit(121);
    });
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    // The result is found relative to the deepest folder, because its full path would be too long
    // to open.
    const int made = ::openat(fd, "joined.webp", O_RDONLY | O_CLOEXEC);
    QVERIFY2(made >= 0, "no joined.webp in the current folder");
    // A 1 MiB buffer is filled by a single read; a 7×5 picture is expected to fit well within it.
    QByteArray joined(1 << 20, '\0');
    const ssize_t got = ::read(made, joined.data(), size_t(joined.size()));
    ::close(made);
    QVERIFY(got > 0);
    joined.truncate(got);
    // The result is copied under a short path so decodeWebp can open it by name.
    QVERIFY(writeFile(box.path("joined.webp"), joined));
    // A single 7×5 input gives a 7×5 join.
    QCOMPARE(decodeWebp(box.path("joined.webp")).size(), QSize(7, 5));
}

void TestCommandLine::relativePathsFromTheCurrentFolder()
{
    Sandbox box;
    const QString pictures = box.mkdir("pictures");
    // "-a.webp" starts with a dash, so the command passes it after "--".
    writeWebp(makePicture(5, 3, 1), pictures + "/-a.webp");
    writeWebp(makePicture(4, 3, 2), pictures + "/b.webp");
    box.mkdir("pictures/out");

    // The tools run in the work folder, so relative names must be taken from where the user is.
    const RunResult result = run(tessalinePath(), {"join", "--output", "out", "--", "-a.webp", "b.webp"}, pictures);
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    const QImage joined = decodeWebp(pictures + "/out/joined.webp");
    // A 5×3 and a 4×3 picture side by side give 9×3.
    QCOMPARE(joined.size(), QSize(9, 3));
    // Nothing is written straight into pictures: "out" is taken relative to the current folder,
    // giving pictures/out.
    QVERIFY(!QFile::exists(pictures + "/joined.webp"));
}

void TestCommandLine::progressOneLinePerInput()
{
    Sandbox box;
    QStringList args{"join", "--output", box.root()};
    // Two inputs of one name, and a name that would clear a terminal's screen.
    const QStringList inputs{"a/p.webp", "b/p.webp", "c/\033[2Jcls.webp", "d/q.webp"};
    for (int i = 0; i < inputs.size(); ++i) {
        // Each input sits in its own folder (a, b, c, d), so two of them share the name p.webp.
        args << box.path(inputs[i]);
        QVERIFY(QDir().mkpath(QFileInfo(args.last()).path()));
        writeWebp(makePicture(3, 3, i), args.last());
    }
    const RunResult result = run(tessalinePath(), args);
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    // Not a terminal: plain lines, no cursor movement.
    QVERIFY(!result.err.contains('\r'));
    QVERIFY(!result.err.contains('\033'));
    // SkipEmptyParts drops the empty string after the final line feed.
    const QStringList lines = QString::fromUtf8(result.err).split('\n', Qt::SkipEmptyParts);
    // Progress is a share of the four inputs: 25, 50, 75 and 100. Names are shown without folders
    // even when two are the same, and the ESC character is shown as "?".
    QCOMPARE(lines, (QStringList{"[ 25%] Processing: p.webp", "[ 50%] Processing: p.webp",
                                 "[ 75%] Processing: ?[2Jcls.webp", "[100%] Processing: q.webp",
                                 "Joining...", "Encoding joined.webp...", "Done."}));
}

void TestCommandLine::helpGoesToStdout_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{"--help"};
    // --help wins even after a file in join mode, with exit 0 and nothing on stderr.
    QTest::newRow("--help after a file") << QStringList{"join", "a.webp", "--help"};
}

void TestCommandLine::helpGoesToStdout()
{
    QFETCH(QStringList, args);
    const RunResult result = run(tessalinePath(), args);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 0);
    // The usage line must appear on stdout, not on stderr.
    QVERIFY(result.out.contains("tessaline join [--vertical] [--reduce PERCENT] [--output FOLDER]"));
    // A reduced join's lost transparency is no surprise.
    QVERIFY2(result.out.contains("result is opaque (transparent parts come out white) unless"), result.out.constData());
    QVERIFY(result.err.isEmpty());
}

void TestCommandLine::versionGoesToStdout_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--version") << QStringList{"--version"};
    QTest::newRow("join --version") << QStringList{"join", "--version"};
    QTest::newRow("join, --version after a file") << QStringList{"join", "--vertical", "a.webp", "--version"};
    // Window mode honours --version after a file too.
    QTest::newRow("window, --version after a file") << QStringList{"a.webp", "--version"};
}

// The version is the project's, and nothing else runs: no job, no window.
void TestCommandLine::versionGoesToStdout()
{
    QFETCH(QStringList, args);
    const RunResult result = run(tessalinePath(), args);
    QVERIFY2(result.finished, qPrintable(describe(result)));
    QCOMPARE(result.exitCode, 0);
    // stdout must be exactly the name, TESSALINE_VERSION and a line feed; the next check also
    // requires the version to be three numbers separated by dots.
    QCOMPARE(result.out, QByteArray("tessaline " TESSALINE_VERSION "\n"));
    QVERIFY(QRegularExpression(QStringLiteral("^tessaline \\d+\\.\\d+\\.\\d+\n$")).match(QString::fromUtf8(result.out)).hasMatch());
    QVERIFY(result.err.isEmpty());
}

// A job stopped by Ctrl+C, a kill or a hang-up ends as a stopped job: said, nothing left behind,
// and the shell sees a program stopped by that signal (128 + its number), whether the job was
// waiting for another one or decoding.
void TestCommandLine::stoppedBySignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("decoding");  // stopped at "Processing:", else waiting for the work folder
    QTest::addColumn<int>("shellStatus");
    // The shell's status is 128 plus the signal's number: SIGINT is 2, giving 130; SIGTERM is 15,
    // giving 143; SIGHUP is 1, giving 129.
    QTest::newRow("SIGINT, waiting") << int(SIGINT) << false << 130;
    QTest::newRow("SIGINT, decoding") << int(SIGINT) << true << 130;
    QTest::newRow("SIGTERM, waiting") << int(SIGTERM) << false << 143;
    QTest::newRow("SIGTERM, decoding") << int(SIGTERM) << true << 143;
    QTest::newRow("SIGHUP, waiting") << int(SIGHUP) << false << 129;
    QTest::newRow("SIGHUP, decoding") << int(SIGHUP) << true << 129;
}

void TestCommandLine::stoppedBySignal()
{
    QFETCH(int, signal);
    QFETCH(bool, decoding);
    QFETCH(int, shellStatus);
    Sandbox box;
    const QString out = box.mkdir("out");
    QStringList inputs;
    // Large enough that the decodes are still running when the signal comes.
    for (int i = 0; i < (decoding ? 4 : 1); ++i) {
        inputs << box.path(QStringLiteral("p%1.webp").arg(i));
        // Decoding rows use four 3000×3000 pictures. Waiting rows use one small picture, because
        // that job never gets as far as decoding.
        writeWebp(decoding ? makePicture(3000, 3000, i) : makePicture(5, 4, i), inputs.last());
    }
    // The work folder is prepared under the sandbox's temp base, and its lock file is named by
    // WorkFolderLock::FileName.
    const WorkFolder::Prepared work = WorkFolder::PrepareIn(box.tempBase());
    QVERIFY2(work.ok(), qPrintable(work.error));
    // Another job holds the work folder, so this one waits where the signal finds it.
    QProcess holder;  // flock(1) holds the lock for as long as cat reads its input
    if (!decoding) {
        // flock takes the lock file and runs cat; cat's input stays open, so the lock is held
        // until closeWriteChannel.
        holder.start("flock", {work.path + "/" + WorkFolderLock::FileName, "cat"});
        QVERIFY(holder.waitForStarted(10000));
    }
    // At any exit, closing cat's input lets flock finish and release the lock.
    const auto release = qScopeGuard([&] {
        holder.closeWriteChannel();
        holder.waitForFinished(10000);
    });

    // The shell reports the status as a script would see it.
    QProcess shell;
    PidCleanup cleanup;
    // sh -c runs the program through "$@" and then writes "status $?" to stderr. "sh" is $0, and
    // the words after it become "$@".
    shell.start("sh", QStringList{"-c", "\"$@\"; echo \"status $?\" >&2", "sh", tessalinePath(), "join", "--jobs",
                                  "1", "--output", out}
                          + inputs);
    QVERIFY(shell.waitForStarted(10000));
    // The shell is registered with cleanup now, and the program once it is found.
    cleanup.add(shell.processId());
    qint64 pid = 0;
    // The program is the shell's child; its pid is the first space-separated field of the first
    // child line.
    QVERIFY(waitUntil([&] {
        const QStringList children = childrenOf(shell.processId());
        if (!children.isEmpty())
            pid = children.first().section(' ', 0, 0).toLongLong();
        return pid > 0;
    }));
    cleanup.add(pid);
    // The signal is sent only after stderr shows that the job reached the state this row needs.
    const QByteArray awaited = decoding ? QByteArray("Processing: p0.webp") : WorkFolderLock::WaitingText.toUtf8();
    QByteArray err;
    QElapsedTimer limit;
    limit.start();
    // stderr is gathered in waits of up to one second each, for at most 30 seconds in all.
    while (!err.contains(awaited) && limit.elapsed() < 30000) {
        shell.waitForReadyRead(1000);
        err += shell.readAllStandardError();
    }
    QVERIFY2(err.contains(awaited), err.constData());
    // The signal goes to the program, not to the shell, so the shell's "$?" shows how the program
    // ended.
    QCOMPARE(::kill(pid_t(pid), signal), 0);
    QVERIFY(shell.waitForFinished(30000));
    err += shell.readAllStandardError();
    QVERIFY2(err.contains("No joined.webp was made: the job was stopped."), err.constData());
    // The status line must be the last line on stderr.
    QVERIFY2(err.endsWith(QStringLiteral("status %1\n").arg(shellStatus).toUtf8()), err.constData());
    QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // Of the work folder, only its lock file is left.
    QCOMPARE(entriesOf(work.path), QStringList{WorkFolderLock::FileName});
    // No tool of the job goes on running.
    QVERIFY2(waitUntil([&] {
        // Any process other than holder whose command line contains the work folder's path counts
        // as a tool still running. holder is left out because its flock names the lock file inside
        // that folder.
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (entry.toLongLong() != holder.processId()
                && readFile(QStringLiteral("/proc/%1/cmdline").arg(entry)).contains(QFile::encodeName(work.path)))
                return false;
        return true;
    }), "a tool of the stopped job still runs");
}

namespace {

// A process's parent and process group, from /proc; nothing when it has gone.
struct ProcessIds
{
    // name is the command name found between the parentheses.
    QByteArray name;
    qint64 parent = 0;
    qint64 group = 0;
};

// Parses /proc/<pid>/stat into the name, parent and group; returns nothing when the file is empty
// or has no parentheses.
std::optional<ProcessIds> processIds(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The last ')' is used because the name itself may contain spaces or parentheses.
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    // close + 2 skips ") ", so the fields are state, parent and group. For "123 (dwebp.exe) S 100
    // 99 …", fields[1] is 100 and fields[2] is 99.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 3)
        return std::nullopt;
    return ProcessIds{stat.mid(open + 1, close - open - 1), fields[1].toLongLong(), fields[2].toLongLong()};
}

// The decoder a job's script started: a dwebp.exe whose parent's parent is the job.
qint64 decoderOf(qint64 job)
{
    // Walks /proc, skips entries whose names are not numbers, and looks for a decoder whose
    // parent's parent is the job.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const auto ids = processIds(pid);
        if (!ids || ids->name != "dwebp.exe")
            continue;
        // The chain must be decoder → script → job; a dwebp.exe started some other way does not
        // match.
        const auto script = processIds(ids->parent);
        if (script && script->parent == job)
            return pid;
    }
    // 0 means no such decoder is running yet.
    return 0;
}

}  // namespace

// Two stop signals in a row end the program at once, and the decoder its script started with it:
// nothing else would end a tool in a group of its own.
void TestCommandLine::secondSignalEndsTheTools()
{
    // The decoder, orphaned, becomes our child: a group whose parent is gone would get a SIGHUP
    // and a SIGCONT from the kernel, which would end the held decoder whatever the program did.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // decoder stays 0 until it is found, and the guard kills only a decoder that was found.
    qint64 decoder = 0;
    // At any exit the guard turns the subreaper off, then kills and reaps the held decoder; as a
    // subreaper, this test process may be the one that has to reap it.
    const auto reap = qScopeGuard([&] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        if (decoder > 0) {
            ::kill(pid_t(decoder), SIGKILL);
            ::waitpid(pid_t(decoder), nullptr, 0);
        }
    });
    Sandbox box;
    const QString out = box.mkdir("out");
    // One at a time: the decoder under its decode script (the default job decodes in the joiner).
    QStringList args{"join", "--jobs", "1", "--output", out};
    for (int i = 0; i < 4; ++i) {
        args << box.path(QStringLiteral("p%1.webp").arg(i));
        // 3000×3000 pictures keep the decode running long enough to be caught.
        writeWebp(makePicture(3000, 3000, i), args.last());
    }
    QProcess job;
    PidCleanup cleanup;
    job.start(tessalinePath(), args);
    QVERIFY(job.waitForStarted(10000));
    const qint64 pid = job.processId();
    cleanup.add(pid);
    // Held where it is found: stopped, the decoder cannot finish before the signals come.
    QVERIFY(waitUntil([&] {
        const qint64 found = decoderOf(pid);
        // The first decoder found is stopped with SIGSTOP. A decoder not yet started, or a failed
        // kill, makes waitUntil try again.
        if (found == 0 || ::kill(pid_t(found), SIGSTOP) != 0)
            return false;
        decoder = found;
        return true;
    }, 60000));
    // The script's pid is read while the stopped decoder still exists.
    const qint64 script = processIds(decoder)->parent;
    // The first stop ends the script, the group's leader; the stopped decoder outlasts the
    // grace it is given, and the second stop comes during it.
    QCOMPARE(::kill(pid_t(pid), SIGINT), 0);
    // The second signal waits until the script has gone, so it arrives while the program is still
    // waiting for the decoder.
    QVERIFY(waitUntil([&] { return !processRuns(script); }, 30000));
    QCOMPARE(::kill(pid_t(pid), SIGINT), 0);
    QVERIFY(job.waitForFinished(30000));
    // CrashExit means the program was ended by a signal, not by exiting with a status.
    QCOMPARE(job.exitStatus(), QProcess::CrashExit);
    // A stopped decoder cannot finish by itself, so its end shows that the program killed it.
    QVERIFY2(waitUntil([&] { return !processRuns(decoder); }, 10000), "the decoder outlived the program");
}

// `tessaline FILE...`: the window opens with these files; a bare word is a mistyped command.
void TestCommandLine::windowFiles_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("files");
    // Kinds are stored in the table as ints.
    const int window = int(CommandLineRequest::Kind::Window), error = int(CommandLineRequest::Kind::UsageError);
    QTest::newRow("nothing") << QStringList{} << window << QStringList{};
    QTest::newRow("files") << QStringList{"a.webp", "/p/b.webp", "sub/c"}
                           << window << QStringList{"/cwd/a.webp", "/p/b.webp", "/cwd/sub/c"};
    QTest::newRow("a name like Qt's option after --") << QStringList{"--", "-reverse", "-style"}
                                                      << window << QStringList{"/cwd/-reverse", "/cwd/-style"};
    // "./photo" is a path, not a bare word, so it is taken as a file.
    QTest::newRow("a bare word written as ./word") << QStringList{"./photo"} << window << QStringList{"/cwd/./photo"};
    QTest::newRow("help after files") << QStringList{"a.webp", "--help"} << int(CommandLineRequest::Kind::Help)
                                      << QStringList{};
    QTest::newRow("version after files") << QStringList{"a.webp", "--version"}
                                         << int(CommandLineRequest::Kind::Version) << QStringList{};
    // After "--", even "--version" is a file name.
    QTest::newRow("--version after --") << QStringList{"--", "--version"} << window << QStringList{"/cwd/--version"};
    // A bare first word is taken for a mistyped command and refused, with no files.
    QTest::newRow("a bare word") << QStringList{"photo", "a.webp"} << error << QStringList{};
    QTest::newRow("an option the window does not take") << QStringList{"a.webp", "--vertical"} << error
                                                         << QStringList{};
    QTest::newRow("Qt's option before --") << QStringList{"a.webp", "-reverse"} << error << QStringList{};
    // Launchers pass an empty argument for a file they do not have: it is left out anywhere.
    QTest::newRow("an empty argument first") << QStringList{"", "a.webp"} << window << QStringList{"/cwd/a.webp"};
    QTest::newRow("an empty argument last") << QStringList{"a.webp", ""} << window << QStringList{"/cwd/a.webp"};
    QTest::newRow("empty arguments only") << QStringList{"", ""} << window << QStringList{};
    QTest::newRow("an empty argument after --") << QStringList{"--", "", "-x.webp", ""} << window
                                                << QStringList{"/cwd/-x.webp"};
    // After an empty first argument, a word is a file, not a command.
    QTest::newRow("a word after an empty first argument is a file") << QStringList{"", "photo"} << window
                                                                     << QStringList{"/cwd/photo"};
}

void TestCommandLine::windowFiles()
{
    QFETCH(QStringList, args);
    QFETCH(int, kind);
    QFETCH(QStringList, files);
    const CommandLineRequest r = ParseCommandLine(args, "/cwd");
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.files, files);
    // error is empty exactly when the kind is not UsageError.
    QCOMPARE(r.error.isEmpty(), kind != int(CommandLineRequest::Kind::UsageError));
}

// A name that is not UTF-8 is said to be one, not taken for a missing file or folder.
void TestCommandLine::namesNotUtf8_data()
{
    // Arguments are raw bytes here, so names that are not valid UTF-8 reach the parser unchanged.
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<int>("kind");
    const int unusable = int(CommandLineRequest::Kind::UnusableName);
    QTest::newRow("a file") << QList<QByteArray>{"join", "a\xff.webp"} << unusable;
    QTest::newRow("a file after --") << QList<QByteArray>{"join", "--", "-\xc3(.webp"} << unusable;
    QTest::newRow("the output folder") << QList<QByteArray>{"join", "--output", "o\xfe", "a.webp"} << unusable;
    QTest::newRow("the output folder, joined") << QList<QByteArray>{"join", "--output=o\x80", "a.webp"} << unusable;
    // The literal is split into two parts because a hex escape would otherwise take the following
    // "e" as another hex digit.
    QTest::newRow("UTF-8 names") << QList<QByteArray>{"join", "--output", "Gr\xc3\xbc\xc3\x9f" "e", "\xe5\x86\x99.webp"}
                                 << int(CommandLineRequest::Kind::Join);
    // In window mode the same name is not refused; it is kept aside as unusable.
    QTest::newRow("for the window") << QList<QByteArray>{"a\xff.webp"} << int(CommandLineRequest::Kind::Window);
}

void TestCommandLine::namesNotUtf8()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(int, kind);
    const CommandLineRequest r = ParseCommandLine(args, "/cwd");
    QCOMPARE(int(r.kind), kind);
    if (r.kind == CommandLineRequest::Kind::UnusableName) {
        QVERIFY2(r.error.contains("not valid UTF-8") && r.error.contains("Rename it"), qPrintable(r.error));
        QVERIFY(r.files.isEmpty());
    }
    if (r.kind == CommandLineRequest::Kind::Window) {
        // Not a row for a file that does not exist: the window says it cannot list it.
        QVERIFY(r.files.isEmpty());
        // unusableFiles holds the raw bytes, joined to "/cwd".
        QCOMPARE(r.unusableFiles, QList<QByteArray>{"/cwd/a\xff.webp"});
    }
}

// The real program, given a file or folder that exists under a name that is not UTF-8.
void TestCommandLine::nameNotUtf8OnTheCommandLine_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("file") << false;
    QTest::newRow("output folder") << true;
}

void TestCommandLine::nameNotUtf8OnTheCommandLine()
{
    QFETCH(bool, folder);
    Sandbox box;
    // The name is built as bytes, so its invalid byte stays as it is.
    const QByteArray odd = QFile::encodeName(box.root()) + "/odd\xff";
    const QString good = box.path("good.webp");
    writeWebp(makePicture(4, 4, 1), good);
    // Made and removed by their bytes: Qt would turn the name into another one.
    if (folder) {
        QCOMPARE(::mkdir(odd.constData(), 0700), 0);
    } else {
        const QByteArray bytes = readFile(good);
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    // The guard removes the odd entry by its bytes at any exit, using rmdir or unlink to match
    // what was made.
    const auto removeOdd = qScopeGuard([&] { folder ? ::rmdir(odd.constData()) : ::unlink(odd.constData()); });
    // QProcess passes arguments as text; the shell's printf makes the raw byte.
    const QString script = folder ? QStringLiteral("exec \"$0\" join --output \"$(printf \"$1\")\" \"$2\"")
                                  : QStringLiteral("exec \"$0\" join --output \"$2\" \"$(printf \"$1\")\"");
    // $0 is the program, $1 the escaped name that printf turns into the raw byte, and $2 the other
    // argument: good.webp when the folder is odd, or the sandbox root as --output when the file is
    // odd.
    const RunResult result = run(QStringLiteral("/bin/sh"),
                                 {"-c", script, tessalinePath(), box.root() + "/odd\\377",
                                  folder ? good : box.root()});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    const QList<QByteArray> lines = result.err.trimmed().split('\n');
    // The program must say exactly one line, and nothing else.
    QCOMPARE(lines.size(), 1);
    // The invalid byte is shown as "?".
    QVERIFY2(lines[0].startsWith("tessaline: ") && lines[0].contains("odd?") && lines[0].contains("not valid UTF-8")
                 && lines[0].contains("Rename it"), result.err.constData());
    // No joined.webp appears in the sandbox root, which is the output folder in the file case.
    QVERIFY(!QFileInfo::exists(box.path("joined.webp")));
}

// A reader that goes away (`tessaline join ... 2>&1 | head -1`) does not end the job.
void TestCommandLine::closedOutputDoesNotEndTheJob_data()
{
    QTest::addColumn<bool>("timings");
    QTest::newRow("progress and message") << false;
    QTest::newRow("with timings") << true;
}

void TestCommandLine::closedOutputDoesNotEndTheJob()
{
    QFETCH(bool, timings);
    Sandbox box;
    const QString out = box.mkdir("out");
    QStringList args{"join", "--output", out};
    if (timings)
        args << "--timings";
    for (int i = 0; i < 2; ++i) {
        args << box.path(QStringLiteral("p%1.webp").arg(i));
        writeWebp(makePicture(5, 4, i), args.last());
    }
    int pipeEnds[2];
    // The read end is closed at once, so any write to the pipe meets a reader that has gone.
    QCOMPARE(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);  // no one will ever read
    const int writeEnd = pipeEnds[1];
    const auto closeWriteEnd = qScopeGuard([&] { ::close(writeEnd); });
    // Both stdout and stderr of the program go to the pipe's write end. dup2 does not carry
    // O_CLOEXEC over, so the program keeps them after exec.
    const RunResult result = run(tessalinePath(), args, {}, 120000, [writeEnd] {
        // As a shell would start it: SIGPIPE at its default, whatever this test process does.
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(writeEnd, STDOUT_FILENO);
        ::dup2(writeEnd, STDERR_FILENO);
    });
    QVERIFY2(result.finished, qPrintable(describe(result)));
    QCOMPARE(result.exitCode, 0);
    // Two 5×4 pictures side by side give 10×4.
    QCOMPARE(decodeWebp(out + "/joined.webp").size(), QSize(10, 4));
}

// The issue's own steps: strips joined again stay, a strip joined with a new picture stays while
// the other goes, a file that only has a strip's name is refused where the job would write it,
// and the dry run tells each of these before.
void TestCommandLine::earlierResultsOnTheCommandLine()
{
    Sandbox box;
    const QString out = box.mkdir("out");
    // Two 9000×2 pictures, each made with its name's first letter as the last argument.
    for (const char *name : {"a.webp", "b.webp"})
        writeWebp(makePicture(9000, 2, name[0]), box.path(name));
    writeWebp(makePicture(6, 2, 3), box.path("c.webp"));
    const auto join = [&](const QStringList &args) {
        return run(tessalinePath(), QStringList{"join"} + args, out);
    };
    const auto lines = [](const QByteArray &text) { return QString::fromUtf8(text).split('\n'); };

    RunResult r = join({"--split", box.path("a.webp"), box.path("b.webp")});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    // --split writes two strips and no joined.webp.
    QCOMPARE(entriesOf(out), (QStringList{"joined-1.webp", "joined-2.webp"}));
    const QByteArray first = readFile(out + "/joined-1.webp"), second = readFile(out + "/joined-2.webp");

    // The join runs in out, so the strips are named relative to it.
    r = join({"--dry-run", "--reduce", "10", "joined-1.webp", "joined-2.webp"});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    // The dry run writes its plan to stdout.
    QVERIFY2(lines(r.out).contains("Stays: joined-1.webp (an earlier result, one of the pictures joined)"), r.out.constData());
    QVERIFY2(!r.out.contains("Removes:"), r.out.constData());
    r = join({"--reduce", "10", "joined-1.webp", "joined-2.webp"});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    QVERIFY2(lines(r.err).contains("joined-1.webp and joined-2.webp, earlier results, stay: they were among the pictures joined."),
             r.err.constData());
    // The two strips stay byte for byte, and joined.webp is added next to them.
    QCOMPARE(entriesOf(out), (QStringList{"joined-1.webp", "joined-2.webp", "joined.webp"}));
    QCOMPARE(readFile(out + "/joined-1.webp"), first);
    QCOMPARE(readFile(out + "/joined-2.webp"), second);

    // joined-2.webp is joined with c.webp: joined.webp is replaced, joined-1.webp is not an input
    // and is removed, and joined-2.webp stays.
    r = join({"--dry-run", "joined-2.webp", box.path("c.webp")});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    for (const QString line : {"Replaces: joined.webp", "Removes: joined-1.webp (an earlier result)",
                               "Stays: joined-2.webp (an earlier result, one of the pictures joined)"})
        QVERIFY2(lines(r.out).contains(line), r.out.constData());
    r = join({"joined-2.webp", box.path("c.webp")});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    QVERIFY2(lines(r.err).contains("joined-2.webp, an earlier result, stays: it was one of the pictures joined."),
             r.err.constData());
    QCOMPARE(entriesOf(out), (QStringList{"joined-2.webp", "joined.webp"}));
    QCOMPARE(readFile(out + "/joined-2.webp"), second);
    // A 9000×2 picture and a 6×2 picture side by side give 9006×2.
    QCOMPARE(decodeWebp(out + "/joined.webp").size(), QSize(9006, 2));

    // Not pictures: joined-1.webp would be written, joined-4.png would not.
    QVERIFY(writeFile(out + "/joined-1.webp", "my notes"));
    QVERIFY(writeFile(out + "/joined-4.png", "more notes"));
    const QString refusal = QStringLiteral("No joined.webp was made: \"%1/joined-1.webp\" is not a picture made by a "
                                           "join; move it away and join again.").arg(out);
    // The refusal is the same in the dry run, but in the conditional ("would be made"), and the
    // status is still 1.
    r = join({"--dry-run", "--split", box.path("a.webp"), box.path("b.webp")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(lines(r.out).contains(QString(refusal).replace("was made", "would be made")), r.out.constData());
    r = join({"--split", box.path("a.webp"), box.path("b.webp")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(lines(r.err).contains(refusal), r.err.constData());
    // The refused job leaves the notes and the earlier files as they were.
    QCOMPARE(readFile(out + "/joined-1.webp"), QByteArray("my notes"));
    QCOMPARE(entriesOf(out), (QStringList{"joined-1.webp", "joined-2.webp", "joined-4.png", "joined.webp"}));
    // A plain single-picture join removes the earlier strip joined-2.webp, but leaves the
    // non-picture joined-1.webp and joined-4.png alone.
    r = join({box.path("c.webp")});
    QVERIFY2(r.exitCode == 0 && r.err.endsWith("Done.\n"), qPrintable(describe(r)));
    QCOMPARE(entriesOf(out), (QStringList{"joined-1.webp", "joined-4.png", "joined.webp"}));
    QCOMPARE(readFile(out + "/joined-4.png"), QByteArray("more notes"));
}

// A canvas past the pixel limit: on the command line the refusal names --split where WebP strips
// would have been joined, and only there.
void TestCommandLine::splitNamedWhereItWouldFit_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("named");
    // Two 16383×10000 pictures side by side make a 32766×10000 canvas, which is past the limit,
    // yet each picture would fit in a strip of its own.
    QTest::newRow("left and right, strips would fit") << QList<QSize>{{16383, 10000}, {16383, 10000}} << QStringList{}
                                                      << true;
    QTest::newRow("up and down, strips would fit") << QList<QSize>{{10000, 16383}, {10000, 16383}}
                                                   << QStringList{"--vertical"} << true;
    QTest::newRow("reduced size, strips would fit") << QList<QSize>{{16383, 10000}, {16383, 10000}}
                                                    << QStringList{"--reduce", "100", "--vertical"} << true;
    // Across 2, a row of two 16383×16383 pictures is 32766 wide, and no strip can hold it, so
    // --split is not suggested.
    QTest::newRow("a grid row no strip holds") << QList<QSize>{{16383, 16383}, {16383, 16383}}
                                               << QStringList{"--across", "2"} << false;
}

void TestCommandLine::splitNamedWhereItWouldFit()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QStringList, options);
    QFETCH(bool, named);
    Sandbox box;
    QStringList args = QStringList{"join", "--output", box.mkdir("out")} + options;
    for (int i = 0; i < sizes.size(); ++i) {
        args << box.path(QStringLiteral("p%1.webp").arg(i));
        QVERIFY(writeFile(args.last(), solidWebp(sizes[i].width(), sizes[i].height())));
    }
    // Each setup runs twice, as a real job and as a dry run; both exit 1, the dry run reporting on
    // stdout and the job on stderr.
    for (const bool dry : {false, true}) {
        const RunResult r = run(tessalinePath(), dry ? args + QStringList{"--dry-run"} : args);
        QCOMPARE(r.exitCode, 1);
        const QString said = QString::fromUtf8(dry ? r.out : r.err);
        QVERIFY2(said.contains("this program can join. Join fewer or smaller pictures"), qPrintable(said));
        // The --split advice appears exactly when the table says it should.
        QCOMPARE(said.contains("Join fewer or smaller pictures, or add --split to save it as WebP strips."), named);
    }
    if (named) {
        // Where --split is suggested, adding it makes the same dry run succeed.
        const RunResult split = run(tessalinePath(), args + QStringList{"--split", "--dry-run"});
        QVERIFY2(split.exitCode == 0, qPrintable(describe(split) + split.out));
    }
}

// Each strip is announced by its own name as it is encoded.
void TestCommandLine::stripsAnnouncedByName()
{
    Sandbox box;
    QStringList args{"join", "--split", "--output", box.mkdir("out")};
    for (int i = 0; i < 2; ++i) {
        args << box.path(QStringLiteral("p%1.webp").arg(i));
        // Two 9000-wide pictures with --split give two WebP strips.
        writeWebp(makePicture(9000, 2, i), args.last());
    }
    const RunResult r = run(tessalinePath(), args);
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    const QStringList lines = QString::fromUtf8(r.err).split('\n');
    QVERIFY2(lines.contains("Encoding joined-1.webp...") && lines.contains("Encoding joined-2.webp..."), r.err.constData());
    // The single name joined.webp is never announced when strips are written.
    QVERIFY2(!lines.contains("Encoding joined.webp..."), r.err.constData());
}

// One table run both ways: --dry-run and the real join give the same exit status for the same
// reasons, the dry run in the conditional. %S stands for the sandbox, %O for the output folder.
void TestCommandLine::dryRunAgreesWithTheJob_data()
{
    QTest::addColumn<PlantedFiles>("files");  // relative to the sandbox
    QTest::addColumn<QStringList>("args");     // options and inputs, relative to the sandbox
    QTest::addColumn<bool>("readOnly");        // the output folder is a read-only mount
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("job");      // text the real join writes to stderr
    QTest::addColumn<QStringList>("dry");      // text the dry run writes to stdout

    // The two 10000×2 pictures are shared by several rows.
    const PlantedFiles wide{{"a.webp", Plant::solid(10000, 2)}, {"b.webp", Plant::solid(10000, 2)}};
    // The width 16383 + 50 = 16433 and the taller height 16383 give the size quoted in the
    // refusal.
    QTest::newRow("a canvas past the pixel limit")
        << PlantedFiles{{"big.webp", Plant::solid(16383, 16383)}, {"small.webp", Plant::webp(50, 30)}}
        << QStringList{"big.webp", "small.webp"}
        << false << 1
        << QStringList{"No joined.webp was made: the joined picture would be 16433 × 16383 pixels, more than",
                       "This file makes it too large: big.webp (16383 × 16383 pixels)."}
        << QStringList{"No joined.webp would be made: the joined picture would be 16433 × 16383 pixels, more than",
                       "This file makes it too large: big.webp (16383 × 16383 pixels)."};
    // With wide and --reduce 100 the job writes PNG strips, so an input named out/joined-1.png
    // would be overwritten.
    QTest::newRow("an input that is a strip the job writes")
        << wide + PlantedFiles{{"out/joined-1.png", Plant::png(5, 3, 2)}}
        << QStringList{"--reduce", "100", "a.webp", "b.webp", "out/joined-1.png"}
        << false << 1
        << QStringList{"No joined.webp was made: the file \"%S/out/joined-1.png\" would be lost: the job writes a strip"}
        << QStringList{"No joined.webp would be made: the file \"%S/out/joined-1.png\" would be lost: the job writes a strip"};
    // At full size no PNG strips are written, so joined-1.png is left out only as not WebP and
    // stays as an earlier result.
    QTest::newRow("an input named joined-1.png at full size")
        << PlantedFiles{{"a.webp", Plant::webp(6, 4)}, {"out/joined-1.png", Plant::png(5, 3, 2)}}
        << QStringList{"a.webp", "out/joined-1.png"}
        << false << 0
        << QStringList{"joined-1.png: not a WebP picture",
                       "joined-1.png, an earlier result, stays: it was one of the pictures joined."}
        << QStringList{"Left out: joined-1.png: not a WebP picture",
                       "Stays: joined-1.png (an earlier result, one of the pictures joined)"};
    // /dev/null is named by its file name alone, "null".
    QTest::newRow("a FIFO, a folder and /dev/null")
        << PlantedFiles{{"a.webp", Plant::webp(6, 4)}, {"fifo", Planter(Plant::fifo)}, {"folder", Planter(Plant::folder)}}
        << QStringList{"a.webp", "fifo", "folder", "/dev/null"}
        << false << 0
        << QStringList{"fifo: not a regular file", "folder: not a regular file", "null: not a regular file"}
        << QStringList{"Left out: fifo: not a regular file", "Left out: folder: not a regular file",
                       "Left out: null: not a regular file"};
    QTest::newRow("a read-only output folder")
        << PlantedFiles{{"a.webp", Plant::webp(6, 4)}} << QStringList{"a.webp"} << true << 1
        << QStringList{"No joined.webp was made: the output folder \"%O/\" cannot be written to (Read-only file system)."}
        << QStringList{"No joined.webp would be made: the output folder \"%O/\" cannot be written to (Read-only file system)."};
    // At a reduced size the wide pair is saved as two PNG strips.
    QTest::newRow("PNG strips at a reduced size")
        << wide << QStringList{"--reduce", "100", "a.webp", "b.webp"} << false << 0
        << QStringList{"so it was saved as 2 PNG strips in %O/: joined-1.png, joined-2.png."}
        << QStringList{"it will be saved as 2 strips, joined-1.png to joined-2.png."};
    QTest::newRow("a strip's name taken by a text")
        << wide + PlantedFiles{{"out/joined-2.png", Plant::bytes("notes")}}
        << QStringList{"--reduce", "100", "a.webp", "b.webp"} << false << 1
        << QStringList{"No joined.webp was made: \"%O/joined-2.png\" is not a picture made by a join; move it away and join again."}
        << QStringList{"No joined.webp would be made: \"%O/joined-2.png\" is not a picture made by a join; move it away and join again."};
    // 8192 + 8192 = 16384 is one pixel wider than WebP allows, so the job exits 1 but keeps a PNG.
    QTest::newRow("too wide for WebP: kept as PNG")
        << PlantedFiles{{"a.webp", Plant::solid(8192, 1)}, {"b.webp", Plant::solid(8192, 1)}}
        << QStringList{"a.webp", "b.webp"} << false << 1
        << QStringList{"The joined picture was kept as %O/joined.png."}
        << QStringList{"it will be kept as joined.png instead of joined.webp."};
    QTest::newRow("nothing readable")
        << PlantedFiles{{"t.webp", Plant::bytes("notes")}} << QStringList{"t.webp"} << false << 1
        << QStringList{"No joined.webp was made: none of the files could be read as a WebP picture."}
        << QStringList{"Result: No joined.webp would be made: none of the files could be read as a WebP picture."};
    QTest::newRow("made") << PlantedFiles{{"a.webp", Plant::webp(6, 4)}} << QStringList{"a.webp"} << false << 0
                          << QStringList{"Done."}
                          << QStringList{"Result: joined.webp",
                                         "Memory needed: about 24 MiB in the largest process (the program); the work "
                                         "folder needs about 5 MiB"};
}

void TestCommandLine::dryRunAgreesWithTheJob()
{
    QFETCH(PlantedFiles, files);
    QFETCH(QStringList, args);
    QFETCH(bool, readOnly);
    QFETCH(int, status);
    QFETCH(QStringList, job);
    QFETCH(QStringList, dry);
    Sandbox box;
    // out may be replaced below by a read-only mount.
    QString out = box.mkdir("out");
    std::optional<SmallDisk> readOnlyDisk;
    if (readOnly) {
        out = box.mkdir("readonly");
        // A tmpfs is mounted read-only over the folder, with 64k as its size option.
        readOnlyDisk.emplace(out, "ro,size=64k");
        if (!readOnlyDisk->mounted())
            QSKIP("cannot mount a tmpfs here (not permitted): no read-only folder to try");
    }
    if (!PlantAll(files, box.root()))
        return;
    QStringList arguments{"join", "--output", out};
    for (const QString &arg : args)
        arguments << (arg.startsWith('-') || arg.startsWith('/') || arg.at(0).isDigit() ? arg : box.path(arg));
    // %S and %O are filled in before each expected text is searched for.
    const auto filled = [&](QString text) { return text.replace("%S", box.root()).replace("%O", out); };

    // "--dry-run" is inserted right after "join", ahead of every other argument.
    const RunResult planned = run(tessalinePath(), QStringList{arguments.first(), "--dry-run"} + arguments.mid(1));
    QVERIFY2(planned.finished, qPrintable(describe(planned)));
    const QString said = QString::fromUtf8(planned.out);
    QVERIFY2(planned.exitCode == status, qPrintable(describe(planned) + said));
    for (const QString &text : dry)
        QVERIFY2(said.contains(filled(text)), qPrintable(said));
    // In the conditional, and honest about what it read.
    QVERIFY2(!said.contains(" was made") && !said.contains("was kept"), qPrintable(said));
    // The note about reading only headers must appear exactly once.
    QCOMPARE(said.count("Only the pictures' headers were read"), 1);

    const RunResult real = run(tessalinePath(), arguments);
    QVERIFY2(real.finished, qPrintable(describe(real)));
    QVERIFY2(real.exitCode == status, qPrintable(describe(real)));
    for (const QString &text : job)
        QVERIFY2(QString::fromUtf8(real.err).contains(filled(text)), qPrintable(describe(real)));
}

// Builds main with a QCoreApplication and no GUI, and runs every private slot in declaration
// order.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
