/*
 * Finds the user's desktop, pictures and home folders through QStandardPaths, each ending in one
 * '/', and chooses the output folder shown at start: the first existing of desktop, pictures and
 * home, unless a choice is stored.
 */
#include "platform/UserFolders.h"

#include "platform/FileHelpers.h"

#include <QDir>
#include <QStandardPaths>

namespace UserFolders {
namespace {

QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Strips every trailing '/' but keeps a lone "/", so the root still compares as itself; "/a/b//"
// becomes "/a/b".
QString WithoutSlash(const QString &folder)
{
    QString out = folder;
    while (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

}  // namespace

QString Desktop()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? QString() : WithSlash(desktop);
}

QString DefaultOutputFolder()
{
    const QString desktop = Desktop();
    if (!desktop.isEmpty() && IsDirectory(desktop))
        return desktop;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && IsDirectory(pictures))
        return WithSlash(pictures);
    return WithSlash(QDir::homePath());
}

QString OutputFolderAtStart(const QString &stored)
{
    if (stored.isEmpty())
        return DefaultOutputFolder();
    const QString desktop = Desktop();
    // Compared without slashes, so a stored "/home/u/Desktop" matches "/home/u/Desktop/"; only a
    // desktop that is missing falls back.
    if (!desktop.isEmpty() && WithoutSlash(stored) == WithoutSlash(desktop) && !IsDirectory(stored))
        return DefaultOutputFolder();
    return stored;
}

}  // namespace UserFolders
