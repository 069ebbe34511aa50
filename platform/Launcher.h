#pragma once
#include <QString>
#include <QStringList>

#include "platform/ToolProcess.h"

#include <memory>

// The desktop's "open" verb, Linux style. A .bat script, or any file that begins with "#!",
// runs under /bin/sh; an executable starts directly; a folder or a document goes to the
// desktop's default application. Programs get argument lists: nothing passes through a shell.
namespace Launcher {

// Success is any value above 32; failures use the shell's codes.
inline constexpr qint32 Opened = 42;
inline constexpr qint32 NoSuchFile = 2;
inline constexpr qint32 NoSuchFolder = 3;
inline constexpr qint32 NoRight = 5;
inline constexpr qint32 InvalidExecutable = 11;
inline constexpr qint32 NothingToOpenWith = 31;

struct Result
{
    qint32 code = 0;
    // The started process, for the caller to wait for; none when the desktop opened the file
    // (there is nothing to wait for then) or on failure. Dropping it ends its process group.
    std::unique_ptr<ToolProcess> process;
};

// Why Open() failed with code, as the end of a sentence ("… could not be opened: <this>").
QString WhyNotOpened(qint32 code);

// Tools run unseen: no console to read from or write to.
void DiscardConsole(QProcess &process);

// file may be wrapped in one pair of double quotes; a relative file is taken from the working
// folder (or the current folder when none is given), which is also where a program runs.
// The window state is accepted for the caller's sake; console programs show no window here.
Result Open(const QString &file, const QStringList &arguments, const QString &workingFolder,
            int windowState, const QString &verb = QStringLiteral("open"));

}  // namespace Launcher
