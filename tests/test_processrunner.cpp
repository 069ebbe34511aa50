/*
 * Tests the process-running layer of the join jobs under Qt Test. Most cases build a fresh
 * JobTurns, pass it to a ProcessRunner call (RunAndWait, OpenAndWait, RunAndRead or WaitForAnEnd)
 * and read the plain result through TestSupport::Finish. A job is ended from outside by calling
 * turns.stop() from a timer or callback, which must give WaitAbandoned. Small /bin/sh scripts
 * write their pid to a file, so each test can check that no process or grandchild outlives the
 * wait. When CHILD_MODE is "tool parent", main runs the test binary as a helper instead, so one
 * test can kill that helper outright.
 */
#include <QTest>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include "StepRunner.h"
#include "TestSupport.h"
#include "join/JobTurns.h"
#include "join/ProcessRunner.h"
#include "platform/ToolProcess.h"

#include <memory>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using ProcessRunner::ErrorTailBytes;
using ProcessRunner::LaunchError;
using ProcessRunner::LaunchErrorFor;
using ProcessRunner::NormaliseWindowState;
using ProcessRunner::ObjectErrorBase;
using ProcessRunner::ShellLaunch;
using ProcessRunner::ShellLaunchResult;
using ProcessRunner::WaitAbandoned;
using TestSupport::Sandbox;

namespace {

// Launch failures reported by RunAndWait and OpenAndWait are expected as the LaunchError number
// plus this base, e.g. a missing program is 53 + Base.
constexpr qint32 Base = ObjectErrorBase;

// Creates missing parent folders first, because sandbox names such as "a.exe.d/webp.bat" point
// into folders that are not there yet. Gives owner read and write, and adds execute only when
// asked. That is how plain.txt becomes the "no right to run" case. A failed QVERIFY here returns
// from this helper only, but the test is still marked failed.
void writeFile(const QString &path, const QByteArray &text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(TestSupport::writeFile(path, text));
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(path, permissions));
}

// sh that waits for a file to appear, giving up (exit 9) after about ten seconds.
QStringList waitForFile(const QString &path)
{
    // The script first writes its own pid to "<path>.pid" for the test to check later. It then
    // polls every 0.05 s, and after 200 tries (about ten seconds) it exits 9. "sh" fills $0, so
    // the path reaches the script as $1 and is never spliced into the script text; spaces or
    // quotes in sandbox paths do no harm.
    return {"/bin/sh", "-c",
            "echo $$ > \"$1.pid\"; i=0; while [ ! -e \"$1\" ]; do i=$((i+1)); "
            "[ $i -gt 200 ] && exit 9; sleep 0.05; done; exit 0",
            "sh", path};
}

// Stops the job as soon as the file holds something, the way a closing window ends the wait in
// progress.
class QuitWhenWritten
{
public:
    // Polls every 10 ms and needs non-blank content, not just the file, so a file created but not
    // yet written does not stop the job. The lambda holds turns by reference, so this object must
    // be destroyed before turns. In the tests it is declared after turns in the same block, so
    // that holds.
    QuitWhenWritten(const QString &path, JobTurns &turns)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, path, &turns] {
            if (!TestSupport::readFile(path).trimmed().isEmpty()) {
                // The timer stops first, so turns.stop() is called once only.
                m_poll.stop();
                turns.stop();
            }
        });
        m_poll.start(10);
    }

private:
    QTimer m_poll;
};

// The steps, each as a job of its own would take it.
qint32 RunAndWait(const QStringList &command, std::optional<int> windowState = std::nullopt,
                  QByteArray *errorTail = nullptr)
{
    // A fresh JobTurns per call, so a stop from an earlier case cannot reach this one.
    JobTurns turns;
    return TestSupport::Finish(ProcessRunner::RunAndWait(turns, command, windowState, errorTail));
}

qint32 OpenAndWait(const QString &file, std::optional<int> windowState, const QString &workingFolder)
{
    JobTurns turns;
    return TestSupport::Finish(ProcessRunner::OpenAndWait(turns, file, windowState, workingFolder));
}

}  // namespace

class TestProcessRunner : public QObject
{
    Q_OBJECT
private slots:
    // The rows pin the mapping: no state, -1 and 7 all become 6, while 0, 1 and 6 pass through
    // unchanged.
    void windowStateIsNormalised_data()
    {
        QTest::addColumn<std::optional<int>>("state");
        QTest::addColumn<int>("normalised");
        QTest::newRow("none") << std::optional<int>() << 6;
        QTest::newRow("-1") << std::optional<int>(-1) << 6;
        QTest::newRow("7") << std::optional<int>(7) << 6;
        QTest::newRow("0") << std::optional<int>(0) << 0;
        QTest::newRow("1") << std::optional<int>(1) << 1;
        QTest::newRow("6") << std::optional<int>(6) << 6;
    }
    void windowStateIsNormalised()
    {
        QFETCH(std::optional<int>, state);
        QFETCH(int, normalised);
        QCOMPARE(NormaliseWindowState(state), normalised);
    }

    // Each shell launch code maps to an error number and text. Codes 0 and 8 share 7, "Out of
    // memory". Codes 5 and 26 share 75 with different texts, and so do 29 and 30 with 285. Codes
    // without their own message (1, 4, 25) share the general text, but each keeps its own number.
    void launchErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<qint32>("number");
        QTest::addColumn<QString>("description");
        // The text is compared exactly, so it must match what LaunchErrorFor returns character for
        // character.
        const QString other = "An error occurred occurred whilst trying to open or print the selected file.";
        QTest::newRow("0") << 0 << 7 << "Out of memory";
        QTest::newRow("2") << 2 << 53 << "File not found";
        QTest::newRow("3") << 3 << 76 << "Path not found";
        QTest::newRow("5") << 5 << 75 << "Path/file access error";
        QTest::newRow("8") << 8 << 7 << "Out of memory";
        QTest::newRow("11") << 11 << -2147220445 << "The executable file is invalid or corrupt";
        QTest::newRow("26") << 26 << 75 << "A sharing violation occurred.";
        QTest::newRow("27") << 27 << -2147220429
                            << "This file type does not have a valid file association.";
        QTest::newRow("28") << 28 << 286
            << "The file could not be opened due to time out. Please try again in a moment.";
        QTest::newRow("29") << 29 << 285
            << "The file could not be opened because the DDE transaction failed. Please try again in a moment.";
        QTest::newRow("30") << 30 << 285
            << "The file could not be opened because the target application is busy. Please try again in a moment.";
        QTest::newRow("31") << 31 << -2147220425 << "No application is associated with this file type.";
        QTest::newRow("32") << 32 << 48 << "The specified dynamic-link library was not found.";
        QTest::newRow("1") << 1 << -2147220455 << other;
        QTest::newRow("4") << 4 << -2147220452 << other;
        QTest::newRow("25") << 25 << -2147220431 << other;
    }
    void launchErrors()
    {
        QFETCH(int, code);
        QFETCH(qint32, number);
        QFETCH(QString, description);
        const LaunchError error = LaunchErrorFor(code);
        QCOMPARE(error.number, number);
        QCOMPARE(error.description, description);
        // The expected source is the same for every code in the rows.
        QCOMPARE(error.source, QStringLiteral("test_processrunner.GShell"));
    }

    // The exit code comes back as is from 0 to 255. A bare "sh" is found on PATH. Arguments after
    // the script go in literally: the script only exits 4 if $1 is exactly 'a b;$(x)', unexpanded.
    // A SIGSEGV (11) comes back as 128 + 11 = 139.
    void runReturnsTheExitCode_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<qint32>("result");
        QTest::newRow("exit 7") << QStringList{"/bin/sh", "-c", "exit 7"} << 7;
        QTest::newRow("exit 0, found on PATH") << QStringList{"sh", "-c", "exit 0"} << 0;
        QTest::newRow("exit 255") << QStringList{"/bin/sh", "-c", "exit 255"} << 255;
        QTest::newRow("arguments are not parsed")
            << QStringList{"/bin/sh", "-c", "[ \"$1\" = 'a b;$(x)' ] && exit 4", "sh", "a b;$(x)"} << 4;
        QTest::newRow("crash is non-zero")
            << QStringList{"/bin/sh", "-c", "kill -SEGV $$"} << 128 + 11;
    }
    void runReturnsTheExitCode()
    {
        QFETCH(QStringList, command);
        QFETCH(qint32, result);
        QCOMPARE(RunAndWait(command, 0), result);
    }

    // The end of what a tool wrote to its standard error comes back, bounded: the words that say
    // why it failed, never all of a chatty tool's output.
    void errorTailKept_data()
    {
        // Only standard error is kept, and an empty stream gives an empty array. In "much said",
        // the expected tail is exactly ErrorTailBytes long: "last\n" (5 bytes), preceded by the
        // last ErrorTailBytes - 5 bytes of the repeated 11-byte lines.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("one line") << "echo 'pngjoin: cannot write x: No space left on device' >&2; exit 1"
                                  << QByteArray("pngjoin: cannot write x: No space left on device\n");
        QTest::newRow("standard output is not kept") << "echo out; echo err >&2" << QByteArray("err\n");
        QTest::newRow("nothing said") << "exit 3" << QByteArray();
        // 100 000 lines, then the last words: only the end is held.
        QTest::newRow("much said") << "yes 0123456789 | head -n 100000 >&2; echo last >&2"
                                   << QByteArray("0123456789\n").repeated(410).right(ErrorTailBytes - 5) + "last\n";
    }
    void errorTailKept()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, tail);
        // Starting from "stale" shows the tail replaces what the array held; the "nothing said"
        // row must end empty, not "stale".
        QByteArray kept = "stale";
        RunAndWait({"/bin/sh", "-c", script}, 0, &kept);
        QCOMPARE(kept, tail);
    }

    // The reason a program fails to start picks the number: 53 for a missing file, 76 for a
    // missing folder, 75 for a file without execute right or a folder, and 5 for an executable
    // that is no real program or an empty command. Base is added to each.
    void programThatCannotStartFailsAtOnce_data()
    {
        QTest::addColumn<QString>("program");  // %1 = sandbox root
        QTest::addColumn<qint32>("result");
        QTest::newRow("missing program") << "%1/no-such-tool" << 53 + Base;
        // A bare name is searched on PATH, and not finding it there counts as a missing file.
        QTest::newRow("missing program on PATH") << "no-such-tool-tessaline" << 53 + Base;
        QTest::newRow("missing folder") << "%1/nowhere/tool" << 76 + Base;
        QTest::newRow("no right to run") << "%1/plain.txt" << 75 + Base;
        QTest::newRow("a folder") << "%1" << 75 + Base;
        QTest::newRow("not a program") << "%1/garbage" << 5 + Base;
        QTest::newRow("empty command") << "" << 5 + Base;
    }
    void programThatCannotStartFailsAtOnce()
    {
        QFETCH(QString, program);
        QFETCH(qint32, result);
        Sandbox sandbox;
        writeFile(sandbox.path("plain.txt"), "exit 0\n");
        // The explicit length 15 keeps every byte of the literal, so the file is marked executable
        // but cannot be run.
        writeFile(sandbox.path("garbage"), QByteArray("\x7f" "ELF not really", 15), true);
        // Only names containing %1 get the sandbox root; the PATH name and the empty command pass
        // unchanged. No window state is given here.
        QCOMPARE(RunAndWait({program.contains("%1") ? program.arg(sandbox.root()) : program}), result);
    }

    // The rows show the rule. With a working folder, a path containing ".exe" in any case, even in
    // a folder name, uses 0 whatever was asked; a plain batch keeps the asked 1. With no folder,
    // both cases use 1, whether 0 or 6 was asked.
    void shellLaunchWindowState_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("used");
        QTest::newRow("batch, with folder") << "scripts/run.bat" << true << 1 << 1;
        QTest::newRow("batch in a folder named .exe") << "a.exe.d/run.bat" << true << 1 << 0;
        QTest::newRow(".Exe program, with folder") << "bin/prog.Exe" << true << 1 << 0;
        QTest::newRow(".Exe program, nothing else given") << "bin/prog.Exe" << false << 0 << 1;
        QTest::newRow("batch, nothing else given") << "scripts/run.bat" << false << 6 << 1;
    }
    void shellLaunchWindowState()
    {
        QFETCH(QString, name);
        QFETCH(bool, withFolder);
        QFETCH(int, asked);
        QFETCH(int, used);
        Sandbox sandbox;
        const QString path = sandbox.path(name);
        writeFile(path, "#!/bin/sh\nexit 0\n", true);

        // The third argument is left empty; only the working folder changes between rows, and the
        // verb is "open".
        const ShellLaunchResult launched =
            ShellLaunch(path, asked, QString(), withFolder ? sandbox.root() : QString(), "open");
        ToolProcess *process = launched.process.get();
        // A successful launch gives a value above 32 with no error and a live process.
        QVERIFY(launched.value > 32);
        QVERIFY(!launched.error);
        QCOMPARE(launched.windowState, used);
        QVERIFY(process);
        // Waiting for the script to end keeps it from running on past the test.
        QVERIFY(process->waitForFinished(20000));
    }

    // ShellLaunch returns the raw code 2 and the bare number 53, without Base. The waiting calls
    // add Base for the same case.
    void shellLaunchFailureCarriesTheLaunchError()
    {
        Sandbox sandbox;
        const ShellLaunchResult launched =
            ShellLaunch(sandbox.path("missing.bat"), 0, QString(), sandbox.root(), "open");
        QCOMPARE(launched.value, 2);
        QVERIFY(launched.error);
        QCOMPARE(launched.error->number, 53);
        QCOMPARE(launched.error->description, QStringLiteral("File not found"));
        QVERIFY(!launched.process);
    }

    // The .bat is not marked executable, yet its commands run and its exit 3 comes back, so it
    // runs through a shell even inside "a.exe.d". The quoted path is accepted, and the working
    // folder's name has a space and a quote. pwd is compared with the canonical path, since the
    // sandbox may sit behind a symlink.
    void openRunsTheScriptInTheWorkingFolder()
    {
        Sandbox sandbox;
        const QString work = sandbox.mkdir("work folder 'x'");
        const QString script = sandbox.path("a.exe.d/webp.bat");
        writeFile(script, "pwd > where.txt\nexit 3\n");

        QCOMPARE(OpenAndWait('"' + script + '"', 0, work), 3);
        QCOMPARE(TestSupport::readFile(QDir(work).filePath("where.txt")),
                 QFile::encodeName(QDir(work).canonicalPath()) + '\n');
    }

    // If webp.bat ever ran, it would create "ran"; the test checks that no failure case got that
    // far. A missing working folder fails as 76 + Base even though the script exists.
    void openFailsAtOnceWithTheFailureValue_data()
    {
        QTest::addColumn<QString>("file");           // %1 = sandbox root
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<qint32>("result");
        QTest::newRow("missing script") << "%1/missing.bat" << "%1" << 53 + Base;
        QTest::newRow("missing folder") << "%1/gone/webp.bat" << "%1" << 76 + Base;
        QTest::newRow("missing working folder") << "%1/webp.bat" << "%1/gone" << 76 + Base;
        // A default number already holds the base; it comes back as it is.
        QTest::newRow("invalid program") << "%1/garbage" << "%1" << -2147220445;
    }
    void openFailsAtOnceWithTheFailureValue()
    {
        QFETCH(QString, file);
        QFETCH(QString, workingFolder);
        QFETCH(qint32, result);
        Sandbox sandbox;
        writeFile(sandbox.path("webp.bat"), "touch ran\n");
        writeFile(sandbox.path("garbage"), QByteArray("\x7f" "ELF not really", 15), true);
        // Both columns use %1 as the sandbox root.
        QCOMPARE(OpenAndWait(file.arg(sandbox.root()), 0, workingFolder.arg(sandbox.root())), result);
        QVERIFY(!QFile::exists(sandbox.path("ran")));
    }

    // A zero-time singleShot runs only when the event loop turns. The flag exists only if
    // RunAndWait handles events while it waits; otherwise the script gives up with exit 9 and the
    // check fails.
    void eventsAreHandledWhileWaiting()
    {
        Sandbox sandbox;
        const QString flag = sandbox.path("flag");
        // Only a queued event can make the flag; the process waits for it.
        QTimer::singleShot(0, this, [&] { TestSupport::writeFile(flag, "x"); });
        QCOMPARE(RunAndWait(waitForFile(flag), 0), 0);

        // The same check for OpenAndWait. Here the script names flag2 relatively, so the file is
        // looked for in the working folder, the sandbox root.
        const QString script = sandbox.path("wait.bat");
        writeFile(script, "i=0; while [ ! -e flag2 ]; do i=$((i+1)); [ $i -gt 200 ] && exit 9; "
                          "sleep 0.05; done; exit 0\n");
        QTimer::singleShot(0, this, [&] { TestSupport::writeFile(sandbox.path("flag2"), "x"); });
        QCOMPARE(OpenAndWait(script, 0, sandbox.root()), 0);
    }

    // A script's decoder is a grandchild of ours: however the wait ends, it must not live on
    // and write into the work folder after the job.
    void noMemberOfTheGroupOutlivesTheWait_data()
    {
        // "sleep 300" runs in the background, writes its pid to %1 and is waited on. In the "ends"
        // row the script exits at once and leaves it running, and the wait must still end it. The
        // TERM-ignoring row checks that the wait does not stop at a polite request.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("script");  // %1 = the file that gets the grandchild's pid
        const QString waits = "sleep 300 & echo $! > '%1'; wait\n";
        QTest::newRow("wait abandoned by quitting") << "quit run" << waits;
        QTest::newRow("script's wait abandoned by quitting") << "quit open" << waits;
        QTest::newRow("launched process dropped") << "drop" << waits;
        QTest::newRow("grandchild that ignores the polite request")
            << "quit run" << "(trap '' TERM; exec sleep 300) & echo $! > '%1'; wait\n";
        QTest::newRow("left behind by a script that ended") << "ends"
            << "sleep 300 & echo $! > '%1'; exit 0\n";
    }
    void noMemberOfTheGroupOutlivesTheWait()
    {
        QFETCH(QString, how);
        QFETCH(QString, script);
        Sandbox sandbox;
        const QString pidFile = sandbox.path("grandchild.pid");
        const QString body = script.arg(pidFile);
        writeFile(sandbox.path("decode.bat"), body.toUtf8());
        TestSupport::PidCleanup cleanup;
        // Gives 0 while the pid file is missing or empty, since an empty number parses to 0.
        const auto grandchild = [&] { return TestSupport::readFile(pidFile).trimmed().toLongLong(); };

        if (how == "quit run" || how == "quit open") {
            std::optional<qint32> result;
            {
                JobTurns turns;
                // Stops the job once the grandchild has written its pid, so the wait ends while
                // the grandchild surely runs.
                QuitWhenWritten quit(pidFile, turns);
                result = how == "quit run"
                    ? TestSupport::Finish(ProcessRunner::RunAndWait(turns, {"/bin/sh", "-c", body}, 0))
                    : TestSupport::Finish(ProcessRunner::OpenAndWait(turns, sandbox.path("decode.bat"), 0, sandbox.root()));
            }
            QCOMPARE(*result, WaitAbandoned);
        } else if (how == "drop") {
            // Here no wait is used: destroying the ToolProcess from the launch must be enough to
            // end the grandchild.
            ShellLaunchResult launched =
                ShellLaunch(sandbox.path("decode.bat"), 0, QString(), sandbox.root(), "open");
            QVERIFY(launched.process);
            const bool started = TestSupport::waitUntil([&] { return grandchild() > 0; });
            // The pid goes to PidCleanup before the process is dropped, so the grandchild is
            // listed even if a later check fails.
            cleanup.add(grandchild());
            launched.process.reset();
            QVERIFY(started);
        } else {
            QCOMPARE(RunAndWait({"/bin/sh", "-c", body}, 0), 0);
        }

        // Read again after every branch, so the "ends" and quit cases are checked the same way as
        // "drop".
        const qint64 pid = grandchild();
        cleanup.add(pid);
        QVERIFY(pid > 0);
        QVERIFY2(TestSupport::waitUntil([&] { return !TestSupport::processRuns(pid); }),
                 "the grandchild still runs");
    }

    // A tool that reports as it goes: its words reach the job while it still runs, from the job's
    // own turn (the job is not waiting then), with the variables given; a stop ends it.
    void outputHandedOnAsItArrives_data()
    {
        // The script writes its pid, prints "first" and waits for the flag. Then it prints
        // "second" with ANSWER from the given environment, so "second 42", and exits 3. Stopping
        // at the first words instead gives WaitAbandoned and nothing more.
        QTest::addColumn<bool>("stopAtFirstWords");
        QTest::addColumn<qint32>("result");
        QTest::addColumn<QByteArray>("heard");
        QTest::newRow("told, then ends") << false << 3 << QByteArray("first\nsecond 42\n");
        QTest::newRow("stopped after its first words") << true << WaitAbandoned << QByteArray("first\n");
    }
    void outputHandedOnAsItArrives()
    {
        QFETCH(bool, stopAtFirstWords);
        QFETCH(qint32, result);
        QFETCH(QByteArray, heard);
        Sandbox sandbox;
        const QString flag = sandbox.path("answered");
        // It goes on only once its first words were handed on (it gives up after about ten seconds).
        const QString script = "echo $$ > \"$1.pid\"; echo first; i=0; while [ ! -e \"$1\" ]; do i=$((i+1)); "
                               "[ $i -gt 200 ] && exit 9; sleep 0.05; done; echo \"second $ANSWER\"; exit 3";
        // The callback appends, since output can arrive in several chunks. It acts only once
        // "first\n" has been received.
        QByteArray got;
        bool duringWait = false;
        qint32 rc = 0;
        {
            JobTurns turns;
            rc = TestSupport::Finish(ProcessRunner::RunAndRead(
                turns, {"/bin/sh", "-c", script, "sh", flag}, nullptr, {"ANSWER=42"}, [&](const QByteArray &bytes) {
                    duringWait = duringWait || turns.waiting();
                    got += bytes;
                    if (!got.startsWith("first\n"))
                        return;
                    if (stopAtFirstWords)
                        turns.stop();
                    else
                        TestSupport::writeFile(flag, "x");
                }));
        }
        QCOMPARE(rc, result);
        QCOMPARE(got, heard);
        QVERIFY2(!duringWait, "the words were handed on while the job waited");
        // A missing /proc entry for the script's own pid shows the tool ended in both rows.
        const QByteArray pid = TestSupport::readFile(flag + ".pid").trimmed();
        QVERIFY(!pid.isEmpty());
        QVERIFY2(!QFileInfo::exists("/proc/" + QString::fromLatin1(pid)), "the tool still runs");
    }

    // A stop of the job (the window closing) ends the wait and the process.
    void quittingAbandonsTheWaitAndEndsTheProcess()
    {
        Sandbox sandbox;
        const QString flag = sandbox.path("never");
        // The process notes a polite request to stop, and then stops.
        QStringList command = waitForFile(flag);
        // Prepends a TERM trap to the script text, so a polite stop leaves "<flag>.asked" before
        // the shell exits.
        command[2].prepend("trap 'echo > \"$1.asked\"; exit 1' TERM; ");
        qint32 result = 0;
        {
            // Stop once the process has shown that it runs (it gives up by itself after a while).
            JobTurns turns;
            // Stops the job once the pid file has content, so the stop comes while the script is
            // surely running.
            QuitWhenWritten quit(flag + ".pid", turns);
            result = TestSupport::Finish(ProcessRunner::RunAndWait(turns, command, 0));
        }

        // The result is WaitAbandoned, not the trap's exit 1.
        QCOMPARE(result, WaitAbandoned);
        const QByteArray pid = TestSupport::readFile(flag + ".pid").trimmed();
        QVERIFY(!pid.isEmpty());
        QVERIFY2(!QFileInfo::exists("/proc/" + QString::fromLatin1(pid)),
                 "the abandoned process still runs");
        // ".asked" exists only if SIGTERM reached the script before anything stronger.
        QVERIFY2(QFileInfo::exists(flag + ".asked"), "the process was killed without being asked to stop");
    }

    // The one wait on processes: until the first of them ends (the others run on), at once when
    // one has ended already; a stop of the job ends the wait and leaves them running.
    void waitForAnEnd_data()
    {
        // The rows: ending sleep 0 stops the wait with the sleep 300 running on; one already ended
        // makes it return false at once; a stop after 100 ms gives true with both running; no
        // processes give false.
        QTest::addColumn<QStringList>("seconds");  // each process's sleep
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("waited");
        QTest::addColumn<QList<bool>>("running");  // afterwards
        QTest::newRow("the first of two to end") << QStringList{"300", "0"} << false << true << QList<bool>{true, false};
        QTest::newRow("one ended already") << QStringList{"300", "300", "exit"} << false << false
                                           << QList<bool>{true, true, false};
        QTest::newRow("stopped") << QStringList{"300", "300"} << true << true << QList<bool>{true, true};
        QTest::newRow("none") << QStringList{} << false << false << QList<bool>{};
    }
    void waitForAnEnd()
    {
        QFETCH(QStringList, seconds);
        QFETCH(bool, stop);
        QFETCH(bool, waited);
        QFETCH(QList<bool>, running);
        std::vector<std::unique_ptr<ToolProcess>> processes;
        QList<ToolProcess *> watched;
        TestSupport::PidCleanup cleanup;
        for (const QString &sleep : seconds) {
            // The "exit" row runs sleep 0 and waits for it to finish, so that process has ended
            // before the wait starts.
            auto process = std::make_unique<ToolProcess>();
            // "exit": a process that has ended before the wait.
            process->start(QStringLiteral("sleep"), {sleep == QStringLiteral("exit") ? QStringLiteral("0") : sleep});
            QVERIFY(process->waitForStarted(10000));
            // Registered as soon as it starts, so a failed check later still leaves the pid
            // listed.
            cleanup.add(process->processId());
            if (sleep == QStringLiteral("exit"))
                QVERIFY(process->waitForFinished(10000));
            watched << process.get();
            processes.push_back(std::move(process));
        }
        JobTurns turns;
        if (stop)
            QTimer::singleShot(100, &turns, [&turns] { turns.stop(); });
        QCOMPARE(TestSupport::Finish(ProcessRunner::WaitForAnEnd(turns, watched)), waited);
        QList<bool> runs;
        for (const ToolProcess *process : watched)
            runs << (process->state() != QProcess::NotRunning);
        QCOMPARE(runs, running);
        // Ends each group, so no sleep 300 is left running after the test.
        for (ToolProcess *process : watched)
            process->endGroup();
    }

    // A tool's exit code as the job reads it: a crash as a shell reports it.
    void exitCodeOf_data()
    {
        // A death by signal n reads as 128 + n: KILL (9) gives 137, TERM (15) gives 143. A plain
        // QProcess is used.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::newRow("success") << "exit 0" << 0;
        QTest::newRow("a failure") << "exit 28" << 28;
        QTest::newRow("killed") << "kill -KILL $$" << 128 + 9;
        QTest::newRow("terminated") << "kill -TERM $$" << 128 + 15;
    }
    void exitCodeOf()
    {
        QFETCH(QString, script);
        QFETCH(int, code);
        QProcess process;
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(ProcessRunner::ExitCodeOf(process), code);
    }

    // A tool dies with its job's program when that is killed outright.
    void toolDiesWithItsJob()
    {
        // Starts this same binary with CHILD_MODE set; main then runs toolParent, which prints the
        // pid of the sleep it started.
        QProcess parent;
        TestSupport::PidCleanup cleanup;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CHILD_MODE"), QStringLiteral("tool parent"));
        parent.setProcessEnvironment(environment);
        parent.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(parent.waitForStarted(10000));
        cleanup.add(parent.processId());
        // Also stops waiting if the parent ends; a parent that failed to start its tool prints
        // nothing, so the pid reads 0 and the checks after this fail.
        QVERIFY(TestSupport::waitUntil([&] { return parent.canReadLine() || parent.state() == QProcess::NotRunning; }));
        const qint64 tool = parent.readLine().trimmed().toLongLong();
        cleanup.add(tool);
        QVERIFY(TestSupport::processRuns(tool));
        ::kill(pid_t(parent.processId()), SIGKILL);
        QVERIFY(parent.waitForFinished(10000));
        QVERIFY2(TestSupport::waitUntil([&] { return !TestSupport::processRuns(tool); }), "the tool outlived its job");
    }
};

// A job's program in miniature: starts one tool as the job does, says its pid, and waits to be
// killed.
int toolParent()
{
    // Builds its own QCoreApplication with a fixed argv, since main's arguments are not passed in.
    int argc = 1;
    char name[] = "test_processrunner";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ToolProcess tool;
    tool.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    if (!tool.waitForStarted(10000))
        return 1;
    // Standard output is a pipe here, so it is buffered; without the flush the test would not see
    // the pid line.
    std::printf("%lld\n", static_cast<long long>(tool.processId()));
    std::fflush(stdout);
    // Sleeps until a signal arrives; the test ends it with SIGKILL.
    for (;;)
        ::pause();
}

int main(int argc, char *argv[])
{
    // Checked before any application object is made, so the helper never runs the test suite.
    if (qEnvironmentVariable("CHILD_MODE") == QLatin1String("tool parent"))
        return toolParent();
    QGuiApplication app(argc, argv);
    TestProcessRunner test;
    // Records this source file's path for Qt Test's test-data lookup.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_processrunner.moc"

