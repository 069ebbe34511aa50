/*
 * Opens a file the way the desktop's "open" verb would. It refuses other verbs, strips one pair of
 * quotes and resolves the name to an absolute path against the working folder. A folder goes to
 * the desktop. A regular file is then sorted by suffix, first two bytes and execute bit: it runs
 * under /bin/sh, is executed directly or is handed to the desktop. A started process is returned
 * in Result for the caller to own; each failure is one of the shell codes that WhyNotOpened turns
 * into words.
 */
#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace Launcher {
namespace {

// Both ends must be quotes and the text at least two long; a lone "\"" comes back unchanged.
QString Unquoted(const QString &file)
{
    if (file.size() >= 2 && file.startsWith(QLatin1Char('"')) && file.endsWith(QLatin1Char('"')))
        return file.mid(1, file.size() - 2);
    return file;
}

enum class Kind { Script, Program, Document, Unreadable };

// The order decides ties: a .bat suffix wins whatever the content, then "#!", then the execute
// bit, so a readable executable without "#!" is a Program.
Kind KindOf(const QFileInfo &info)
{
    QFile file(info.absoluteFilePath());
    const bool readable = file.open(QIODevice::ReadOnly);
    if (info.suffix().compare(QLatin1String("bat"), Qt::CaseInsensitive) == 0)
        return readable ? Kind::Script : Kind::Unreadable;
    if (readable && file.read(2) == "#!")
        return Kind::Script;
    // An execute-only program cannot be read but can still be run.
    if (info.isExecutable())
        return Kind::Program;
    return readable ? Kind::Document : Kind::Unreadable;
}

// codeIfNotStarted lets each caller pick the failure: NothingToOpenWith when /bin/sh cannot start,
// InvalidExecutable for a program.
Result Start(const QString &program, const QStringList &arguments, const QString &workingFolder,
             qint32 codeIfNotStarted)
{
    auto process = std::make_unique<ToolProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    DiscardConsole(*process);
    process->start();
    // Only as long as exec() takes in the child: the shell's answer is synchronous too.
    if (!process->waitForStarted(-1))
        return {codeIfNotStarted, nullptr};
    return {Opened, std::move(process)};
}

Result OpenWithDesktop(const QString &path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return {Opened, nullptr};
    return {NothingToOpenWith, nullptr};
}

}  // namespace

QString WhyNotOpened(qint32 code)
{
    switch (code) {
    case NoSuchFile:
    case NoSuchFolder:
        return QStringLiteral("it does not exist");
    case NoRight:
        return QStringLiteral("you have no permission to open it");
    case InvalidExecutable:
        return QStringLiteral("it is not a program that can run here");
    case NothingToOpenWith:
        return QStringLiteral("the desktop has no program set to open it with");
    default:
        return QStringLiteral("the desktop could not open it (code %1)").arg(code);
    }
}

void DiscardConsole(QProcess &process)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

Result Open(const QString &file, const QStringList &arguments, const QString &workingFolder,
            int windowState, const QString &verb)
{
    Q_UNUSED(windowState);
    // An empty verb counts as "open"; any other verb is refused as having nothing to open with.
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return {NothingToOpenWith, nullptr};

    const QString name = Unquoted(file);
    if (name.isEmpty())
        return {NoSuchFile, nullptr};
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir())
        return {NoSuchFolder, nullptr};

    const QDir base = workingFolder.isEmpty() ? QDir::current() : QDir(workingFolder);
    // Absolute, so that sh or exec can never take the name for an option.
    const QFileInfo info(base.absoluteFilePath(name));
    const QString path = info.absoluteFilePath();
    // A missing file is NoSuchFile when its parent folder exists and NoSuchFolder when that folder
    // is missing too.
    if (!info.exists())
        return {QFileInfo(info.absolutePath()).isDir() ? NoSuchFile : NoSuchFolder, nullptr};
    if (info.isDir())
        return OpenWithDesktop(path);
    // A pipe or a device is nothing to open, and reading one could block for ever.
    if (!info.isFile())
        return {NoRight, nullptr};

    switch (KindOf(info)) {
    case Kind::Script:
        return Start(QStringLiteral("/bin/sh"), QStringList{path} + arguments, workingFolder,
                     NothingToOpenWith);
    case Kind::Program:
        return Start(path, arguments, workingFolder, InvalidExecutable);
    case Kind::Document:
        return OpenWithDesktop(path);
    case Kind::Unreadable:
        break;
    }
    return {NoRight, nullptr};
}

}  // namespace Launcher
