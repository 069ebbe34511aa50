#pragma once
#include "join/Task.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class JobTurns;
class QProcess;
class ToolProcess;

// Starts external programs and waits, as steps of a job, until they have ended: the job suspends
// and the event loop goes on. Shows nothing and logs nothing: failures are values.
namespace ProcessRunner {

inline constexpr qint32 ObjectErrorBase = -2147221504;
inline constexpr int DefaultWindowState = 6;

// Returned when the wait ended because the job was stopped; the caller stops.
inline constexpr qint32 WaitAbandoned = std::numeric_limits<qint32>::min();

// Not given, below 0 or above 6 becomes 6; 0..6 pass unchanged.
int NormaliseWindowState(std::optional<int> state);

struct LaunchError
{
    qint32 number = 0;
    QString source;       // "<program name>.GShell"
    QString description;
};

// The launch error for a shell failure code (0..32).
LaunchError LaunchErrorFor(int shellCode);

struct ShellLaunchResult
{
    qint32 value = 0;                   // the shell's raw result: > 32 on success
    std::optional<LaunchError> error;   // set when value is a failure code (0..32)
    std::unique_ptr<ToolProcess> process;  // the started process to wait for, if any
    int windowState = 0;                // the state actually used after the .EXE rule

    ShellLaunchResult();
    ShellLaunchResult(ShellLaunchResult &&) noexcept;
    ShellLaunchResult &operator=(ShellLaunchResult &&) noexcept;
    ~ShellLaunchResult();  // ends the process group of a process still held
};

ShellLaunchResult ShellLaunch(const QString &file, int windowState, const QString &parameters,
                              const QString &workingFolder, const QString &verb);

// Until the process has ended: its exit code (128 + the signal for a crash). A stop of the job
// ends the process's whole group (politely first) and gives WaitAbandoned.
Task<qint32> WaitForEnd(JobTurns &turns, ToolProcess &process);

// Until one of the processes has ended, or the job is stopped; the processes are left as they
// are. False when it returned at once: one had ended already, or none was given.
Task<bool> WaitForAnEnd(JobTurns &turns, QList<ToolProcess *> processes);

// A process's exit code once it has ended; a crash, which has none, as a shell reports it:
// 128 + the signal.
qint32 ExitCodeOf(const QProcess &process);

// Opens a file as the desktop would (scripts run under /bin/sh in workingFolder) and waits.
// Returns the exit code, or a failure value (error number + ObjectErrorBase) at once.
Task<qint32> OpenAndWait(JobTurns &turns, QString file, std::optional<int> windowState, QString workingFolder);

// The most of a tool's standard error that RunAndWait keeps: its last words, which say why it
// failed, without holding whatever a chatty tool prints.
inline constexpr qsizetype ErrorTailBytes = 4096;

// Runs program + arguments (no shell) and waits. Returns the exit code (non-zero for a crash),
// or at once the failure value when the program cannot be started. With errorTail, the end of
// what the program wrote to its standard error (at most ErrorTailBytes) lands there.
Task<qint32> RunAndWait(JobTurns &turns, QStringList command, std::optional<int> windowState = std::nullopt,
                        QByteArray *errorTail = nullptr);

// RunAndWait for a tool that reports as it goes: what it writes to its standard output is handed
// to onOutput as it arrives, from the job's own turn (never from inside a signal), and variables
// ("NAME=value") are added to its environment. A stop of the job ends its group, as RunAndWait's.
Task<qint32> RunAndRead(JobTurns &turns, QStringList command, QByteArray *errorTail, QStringList variables,
                        std::function<void(const QByteArray &)> onOutput);

// Runs program + arguments until it ends or timeoutMs pass (then its group is ended and
// WaitAbandoned returned), also in a job that has been stopped: the one short step a stopped job
// still takes.
Task<qint32> RunToEnd(JobTurns &turns, QStringList command, int timeoutMs);

}  // namespace ProcessRunner
