/*
 * Starts outside programs and waits for them inside a job's coroutines, turning every way they can
 * end into one 32-bit result. ProgramOf checks a program before it is started, so a missing or
 * unusable one yields a failure value instead. A started tool is awaited through JobTurns, woken
 * by its end signals, and ended as a group with WaitAbandoned once the job stops. ShellLaunch and
 * OpenAndWait hand a file to the desktop through Launcher.
 */
#include "join/ProcessRunner.h"

#include "join/JobTurns.h"
#include "platform/Launcher.h"
#include "platform/ToolProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace ProcessRunner {
namespace {

// Error numbers of a program that RunAndWait cannot start.
constexpr qint32 InvalidCall = 5;          // "Invalid procedure call or argument"
constexpr qint32 FileNotFound = 53;        // "File not found"
constexpr qint32 PathFileAccessError = 75; // "Path/file access error"
constexpr qint32 PathNotFound = 76;        // "Path not found"

constexpr qint32 DefaultErrorNumber = -2147220456;

QString LaunchSource()
{
    // The application's file name, without its last extension and with ".GShell" added, names the
    // source of a launch error.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
        + QStringLiteral(".GShell");
}

qint32 FailureValue(qint32 errorNumber)
{
    // A default number already includes the base; once more would not fit in 32 bits.
    if (errorNumber < 0)
        return errorNumber;
    return errorNumber + ObjectErrorBase;
}

}  // namespace

qint32 ExitCodeOf(const QProcess &process)
{
    // After a crash, the exit code is read as a signal and mapped the way a shell does: 9 gives
    // 137, and anything outside 1 to 127 gives 255.
    if (process.exitStatus() == QProcess::CrashExit) {
        const int signal = process.exitCode();
        return signal > 0 && signal < 128 ? 128 + signal : 255;
    }
    return process.exitCode();
}

ShellLaunchResult::ShellLaunchResult() = default;
ShellLaunchResult::ShellLaunchResult(ShellLaunchResult &&) noexcept = default;
ShellLaunchResult &ShellLaunchResult::operator=(ShellLaunchResult &&) noexcept = default;
ShellLaunchResult::~ShellLaunchResult() = default;

int NormaliseWindowState(std::optional<int> state)
{
    // A missing value, or one outside 0 to 6, falls back to DefaultWindowState.
    if (!state || *state < 0 || *state > 6)
        return DefaultWindowState;
    return *state;
}

LaunchError LaunchErrorFor(int shellCode)
{
    LaunchError error;
    error.source = LaunchSource();
    // Several codes share a number: 0 and 8 both give 7, and 5 and 26 both give 75. Codes 11, 27,
    // 31 and any unlisted code add the code to DefaultErrorNumber.
    switch (shellCode) {
    case 0:
    case 8:
        error.number = 7;
        error.description = QStringLiteral("Out of memory");
        break;
    case 2:
        error.number = 53;
        error.description = QStringLiteral("File not found");
        break;
    case 3:
        error.number = 76;
        error.description = QStringLiteral("Path not found");
        break;
    case 5:
        error.number = 75;
        error.description = QStringLiteral("Path/file access error");
        break;
    case 11:
        error.number = DefaultErrorNumber + shellCode;
        error.description = QStringLiteral("The executable file is invalid or corrupt");
        break;
    case 26:
        error.number = 75;
        error.description = QStringLiteral("A sharing violation occurred.");
        break;
    case 27:
        error.number = DefaultErrorNumber + shellCode;
        error.description = QStringLiteral("This file type does not have a valid file association.");
        break;
    case 28:
        error.number = 286;
        error.description = QStringLiteral(
            "The file could not be opened due to time out. Please try again in a moment.");
        break;
    case 29:
        error.number = 285;
        error.description = QStringLiteral("The file could not be opened because the DDE "
                                           "transaction failed. Please try again in a moment.");
        break;
    case 30:
        error.number = 285;
        error.description = QStringLiteral("The file could not be opened because the target "
                                           "application is busy. Please try again in a moment.");
        break;
    case 31:
        error.number = DefaultErrorNumber + shellCode;
        error.description = QStringLiteral("No application is associated with this file type.");
        break;
    case 32:
        error.number = 48;
        error.description = QStringLiteral("The specified dynamic-link library was not found.");
        break;
    default:
        error.number = DefaultErrorNumber + shellCode;
        error.description = QStringLiteral(
            "An error occurred occurred whilst trying to open or print the selected file.");
        break;
    }
    return error;
}

ShellLaunchResult ShellLaunch(const QString &file, int windowState, const QString &parameters,
                              const QString &workingFolder, const QString &verb)
{
    ShellLaunchResult result;
    int state = windowState;
    // The test runs on the upper-cased file name, so ".exe" in any case, anywhere in the name,
    // sets state 0.
    if (file.toUpper().contains(QLatin1String(".EXE")))
        state = 0;

    QStringList arguments;
    QString folder;
    // With neither parameters nor a working folder, state becomes 1 whatever was asked, overriding
    // the .exe rule: "tool.exe" alone opens with state 1.
    if (parameters.isEmpty() && workingFolder.isEmpty()) {
        state = 1;
    } else {
        // The parameters go along as one argument: never split, never through a shell.
        if (!parameters.isEmpty())
            arguments << parameters;
        folder = workingFolder;
    }
    result.windowState = state;

    Launcher::Result launched = Launcher::Open(file, arguments, folder, state, verb);
    result.value = launched.code;
    result.process = std::move(launched.process);
    // A code from 0 to 32 counts as a failed launch and gets its error; larger codes leave error
    // empty.
    if (result.value >= 0 && result.value <= 32)
        result.error = LaunchErrorFor(result.value);
    return result;
}

namespace {

// QProcess announces the end only from the event loop, so a wait set up right after a
// synchronous start misses nothing.
JobTurns::Arm EndOf(const QList<ToolProcess *> &processes)
{
    return [processes](QObject *context, const std::function<void()> &wake) {
        for (ToolProcess *process : processes) {
            QObject::connect(process, &QProcess::finished, context, wake);
            QObject::connect(process, &QProcess::errorOccurred, context, wake);
        }
    };
}

}  // namespace

Task<bool> WaitForAnEnd(JobTurns &turns, QList<ToolProcess *> processes)
{
    // Returns false without waiting when the list is empty or a process has already ended, since
    // no signal would come for it.
    const auto ended = [](const ToolProcess *process) { return process->state() == QProcess::NotRunning; };
    if (processes.isEmpty() || std::any_of(processes.begin(), processes.end(), ended))
        co_return false;
    // true only says a finished or errorOccurred signal arrived. errorOccurred can fire while the
    // process still runs, so callers check its state again.
    co_await turns.until(EndOf(processes));
    co_return true;
}

Task<qint32> WaitForEnd(JobTurns &turns, ToolProcess &process)
{
    QList<ToolProcess *> processes;
    processes << &process;
    // This loops because a wake can come from an error signal, or from a stop, while the process
    // is still running; the stop is checked at the top of each turn.
    while (process.state() != QProcess::NotRunning) {
        if (turns.stopped()) {
            // A polite end first (our tools remove their half-written files when asked to stop),
            // and for the whole group: a decoder started by a script must not outlive the job.
            process.endGroup();
            co_return WaitAbandoned;
        }
        co_await WaitForAnEnd(turns, processes);
    }
    co_return ExitCodeOf(process);
}

Task<qint32> OpenAndWait(JobTurns &turns, QString file, std::optional<int> windowState, QString workingFolder)
{
    const int state = NormaliseWindowState(windowState);
    const ShellLaunchResult launched =
        ShellLaunch(file, state, QString(), workingFolder, QStringLiteral("open"));
    // A failed launch reports its error number through FailureValue, as RunAndWait does for a
    // program it cannot start.
    if (launched.error)
        co_return FailureValue(launched.error->number);
    // The desktop took the file: no process of ours to wait for.
    if (!launched.process)
        co_return 0;
    co_return co_await WaitForEnd(turns, *launched.process);
}

namespace {

// The program of a command, found as RunAndWait finds it; 0 when it can run, else the failure value.
qint32 ProgramOf(const QStringList &command, QString &path)
{
    if (command.isEmpty() || command.first().isEmpty())
        return FailureValue(InvalidCall);
    const QString &program = command.first();
    // A name with a slash is taken as a path, relative to the current folder when not absolute. A
    // bare name is searched for on PATH, and not finding it counts as a missing file.
    const QString found = program.contains(QLatin1Char('/'))
        ? program
        : QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return FailureValue(FileNotFound);
    const QFileInfo info(found);
    // A missing file whose folder exists is FileNotFound; when the folder is missing too, the
    // result is PathNotFound.
    if (!info.exists())
        return FailureValue(QFileInfo(info.absolutePath()).isDir() ? FileNotFound : PathNotFound);
    if (info.isDir() || !info.isExecutable())
        return FailureValue(PathFileAccessError);
    path = info.absoluteFilePath();
    return 0;
}

}  // namespace

namespace {

// A tool's process as RunAndWait and RunAndRead start it: no console; with errorTail, the end of
// what it writes to its standard error is kept in tail as it comes, so a tool that prints much
// never fills the pipe nor our memory.
void PrepareTool(ToolProcess &process, const QString &program, const QStringList &command, QByteArray *errorTail,
             QByteArray &tail, const QStringList &variables)
{
    Launcher::DiscardConsole(process);
    if (errorTail) {
        errorTail->clear();
        // An empty file name puts standard error back on the pipe, so the handler below can read
        // it.
        process.setStandardErrorFile(QString());
        // tail lives in the calling coroutine's frame, and the connection goes away with the
        // process, which lives there too. Each read appends, then trims to the newest
        // ErrorTailBytes.
        QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&process, &tail] {
            tail += process.readAllStandardError();
            if (tail.size() > ErrorTailBytes)
                tail.remove(0, tail.size() - ErrorTailBytes);
        });
    }
    if (!variables.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(environment);
    }
    process.setProgram(program);
    process.setArguments(command.mid(1));
}

void KeepTail(ToolProcess &process, QByteArray *errorTail, QByteArray &tail)
{
    if (errorTail) {
        // Output still unread when the process ended is added before the last ErrorTailBytes are
        // copied out.
        tail += process.readAllStandardError();
        *errorTail = tail.right(ErrorTailBytes);
    }
}

}  // namespace

Task<qint32> RunAndWait(JobTurns &turns, QStringList command, std::optional<int> windowState, QByteArray *errorTail)
{
    Q_UNUSED(windowState);  // console tools show no window here
    QString program;
    if (const qint32 failed = ProgramOf(command, program))
        co_return failed;

    ToolProcess process;
    QByteArray tail;
    PrepareTool(process, program, command, errorTail, tail, {});
    process.start();
    // Waits with no time limit; a start that fails counts as an invalid call, like a command with
    // no program.
    if (!process.waitForStarted(-1))
        co_return FailureValue(InvalidCall);
    const qint32 result = co_await WaitForEnd(turns, process);
    KeepTail(process, errorTail, tail);
    co_return result;
}

Task<qint32> RunAndRead(JobTurns &turns, QStringList command, QByteArray *errorTail, QStringList variables,
                        std::function<void(const QByteArray &)> onOutput)
{
    QString program;
    if (const qint32 failed = ProgramOf(command, program))
        co_return failed;

    ToolProcess process;
    QByteArray tail;
    PrepareTool(process, program, command, errorTail, tail, variables);
    // Standard output is read through the pipe and passed to onOutput in whatever pieces arrive,
    // so a line can be split across two calls.
    process.setStandardOutputFile(QString());
    process.start();
    if (!process.waitForStarted(-1))
        co_return FailureValue(InvalidCall);
    while (process.state() != QProcess::NotRunning) {
        if (turns.stopped()) {
            process.endGroup();
            co_return WaitAbandoned;
        }
        if (process.bytesAvailable() == 0) {
            co_await turns.until([&process](QObject *context, const std::function<void()> &wake) {
                QObject::connect(&process, &QProcess::readyReadStandardOutput, context, wake);
                EndOf({&process})(context, wake);
            });
            continue;  // a stop that ended the wait is seen first
        }
        onOutput(process.readAllStandardOutput());
    }
    // Output that arrived between the last read and the end is passed on here, so nothing written
    // before the exit is lost.
    const QByteArray rest = process.readAllStandardOutput();
    if (!rest.isEmpty())
        onOutput(rest);
    KeepTail(process, errorTail, tail);
    co_return ExitCodeOf(process);
}

Task<qint32> RunToEnd(JobTurns &turns, QStringList command, int timeoutMs)
{
    QString program;
    if (const qint32 failed = ProgramOf(command, program))
        co_return failed;
    ToolProcess process;
    Launcher::DiscardConsole(process);
    process.setProgram(program);
    process.setArguments(command.mid(1));
    process.start();
    if (!process.waitForStarted(-1))
        co_return FailureValue(InvalidCall);
    // The deadline counts from just after the start. Each turn arms both the end signals and a
    // timer for the time left, so whichever comes first wakes the wait.
    const QDeadlineTimer deadline(timeoutMs);
    QList<ToolProcess *> processes;
    processes << &process;
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        const JobTurns::Arm ended = EndOf(processes);
        co_await turns.until(
            [&](QObject *context, const std::function<void()> &wake) {
                ended(context, wake);
                QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), context, wake);
            },
            true);
    }
    // If the process is still running at the deadline, the whole group is ended and the call
    // returns WaitAbandoned, as a stopped job does.
    if (process.state() != QProcess::NotRunning) {
        process.endGroup();
        co_return WaitAbandoned;
    }
    co_return ExitCodeOf(process);
}

}  // namespace ProcessRunner
