#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// What the user asked for on the command line. Paths are made absolute here, against the
// folder the command was given in, because the tools run in the work folder.
struct CommandLineRequest
{
    enum class Kind { Window, Help, Join, UsageError };
    Kind kind = Kind::Window;

    QStringList files;
    bool vertical = false;
    std::optional<int> reducePercent;
    QString outputFolder;
    bool timings = false;

    QString error;  // for UsageError: what was wrong
};

// args excludes the program name.
CommandLineRequest parseCommandLine(const QStringList &args, const QString &currentFolder);

extern const char CommandLineUsage[];
