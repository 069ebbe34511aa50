#include "platform/WorkFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WorkFolder {

namespace {

bool IsUsableBase(const QByteArray &value)
{
    struct stat st;
    return value.startsWith('/') && ::stat(value.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Prepared Refused(const QString &path, const QString &why)
{
    return {path, QStringLiteral("The work folder \"%1\" cannot be used: %2.").arg(path, why)};
}

}  // namespace

QString Base()
{
    for (const char *name : {"TEMP", "TMPDIR"}) {
        const QByteArray value = qgetenv(name);
        if (IsUsableBase(value))
            return QFile::decodeName(value);
    }
    return QStringLiteral("/tmp");
}

QString PathIn(const QString &base)
{
    QString folder = base;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("tessaline-") + QString::number(::geteuid());
}

Prepared Prepare()
{
    return PrepareIn(Base());
}

Prepared PrepareIn(const QString &base)
{
    const QString path = PathIn(base);
    const QByteArray name = QFile::encodeName(path);

    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return Refused(path, QStringLiteral("it cannot be created (%1)").arg(SystemError(errno)));

    struct stat seen;
    if (::lstat(name.constData(), &seen) != 0)
        return Refused(path, SystemError(errno));
    if (S_ISLNK(seen.st_mode))
        return Refused(path, QStringLiteral("it is a symbolic link, not a folder"));
    if (!S_ISDIR(seen.st_mode))
        return Refused(path, QStringLiteral("it is not a folder"));

    // Check and repair through one descriptor, so a folder swapped in after lstat is not the one changed.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Refused(path, SystemError(errno));
    struct stat st;
    Prepared result{path, {}};
    if (::fstat(fd, &st) != 0)
        result = Refused(path, SystemError(errno));
    else if (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
        result = Refused(path, QStringLiteral("it changed while it was checked"));
    else if (st.st_uid != ::geteuid())
        result = Refused(path, QStringLiteral("it belongs to another user (uid %1)").arg(st.st_uid));
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        result = Refused(path, QStringLiteral("its mode cannot be set to 0700 (%1)").arg(SystemError(errno)));
    ::close(fd);
    return result;
}

}  // namespace WorkFolder
