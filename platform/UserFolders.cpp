#include "platform/UserFolders.h"

#include "platform/FileHelpers.h"

#include <QDir>
#include <QStandardPaths>

namespace UserFolders {
namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString withoutSlash(const QString &folder)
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
    return desktop.isEmpty() ? QString() : withSlash(desktop);
}

QString DefaultOutputFolder()
{
    const QString desktop = Desktop();
    if (!desktop.isEmpty() && IsDirectory(desktop))
        return desktop;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && IsDirectory(pictures))
        return withSlash(pictures);
    return withSlash(QDir::homePath());
}

QString OutputFolderAtStart(const QString &stored)
{
    if (stored.isEmpty())
        return DefaultOutputFolder();
    const QString desktop = Desktop();
    if (!desktop.isEmpty() && withoutSlash(stored) == withoutSlash(desktop) && !IsDirectory(stored))
        return DefaultOutputFolder();
    return stored;
}

}  // namespace UserFolders
