#pragma once
#include "report/Usage.h"
#include "plan/JoinPlan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the user asked for on the command line. Paths are made absolute here, against the
// folder the command was given in, because the tools run in the work folder.
struct CommandLineRequest
{
    // Window: no command, or file names only (`tessaline FILE...`): the window opens with them.
    // UnusableName: a name the join cannot handle (not valid UTF-8); error says which and why.
    // Version: --version anywhere before "--", as --help.
    enum class Kind { Window, Help, Join, UsageError, UnusableName, Version };
    Kind kind = Kind::Window;

    QStringList files;
    // The window's names that are not UTF-8, made absolute, as bytes: a row is text, so these
    // cannot be rows and the window says so.
    QList<QByteArray> unusableFiles;
    bool vertical = false;
    std::optional<int> reducePercent;
    QString outputFolder;
    QString outputGiven;  // --output as typed; empty for the default, the current folder
    bool timings = false;
    std::optional<int> jobs;  // decodes at once; the engine's default when not given
    JoinPlan::Align align = JoinPlan::Align::Start;
    int gap = 0;
    int across = 0;           // 0: all in one row
    JoinPlan::Fit fit = JoinPlan::Fit::None;
    JoinPlan::Background background;
    JoinPlan::EncoderOptions encoder;
    bool split = false;
    bool dryRun = false;

    QString error;  // for UsageError and UnusableName: what was wrong
};

// args excludes the program name. Taken as the raw bytes of argv, so that a name that is not
// valid UTF-8 can be told apart from one that merely does not exist.
CommandLineRequest ParseCommandLine(const QList<QByteArray> &args, const QString &currentFolder);
// The same for arguments given as text (UTF-8).
CommandLineRequest ParseCommandLine(const QStringList &args, const QString &currentFolder);

// What is wrong with the join's output folder, as the command line says it ("the output folder
// "…" does not exist"), naming the folder as typed; empty when it is a folder.
QString OutputFolderError(const CommandLineRequest &request);

// The current folder as the program names files in it: its full name, or, when that leaves no
// room for a file's name within the system's limit (PATH_MAX), "/proc/<pid>/cwd", which names
// the same folder for the tools the job starts.
QString CurrentFolderForNames();
