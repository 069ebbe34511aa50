/*
 * Linux file tests on POSIX calls: odd characters in a name, a regular file that really opens, the
 * attribute bits made from a file's mode and name, and the root test. FolderPasses and IsFileToAdd
 * compare the attribute values as whole numbers, so each bit set here changes what passes.
 */
#include "filelist/FileTests.h"

#include "platform/FileHelpers.h"
#include "report/Failure.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool HasOddCharacters(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || (u >= 127 && u <= 159) || u == u'?' || u == 0xFFFD)
            return true;
    }
    return false;
}

bool IsExistingFileAt(const QByteArray &path)
{
    struct stat st;
    // stat follows links, so a link to a regular file passes; an empty path makes no call at all.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The name may have been replaced by something else since the stat.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

bool IsExistingFile(const QString &path)
{
    return IsExistingFileAt(path.toUtf8());
}

int AttributeValue(const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    struct stat st;
    // lstat, so a link is seen as itself; an empty path reports ENOENT, since no call has set
    // errno.
    if (bytes.isEmpty() || ::lstat(bytes.constData(), &st) != 0)
        fail(QStringLiteral("Cannot read the attributes of \"%1\": %2.")
                 .arg(path, SystemError(bytes.isEmpty() ? ENOENT : errno)));
    int value = 0;
    if (S_ISLNK(st.st_mode)) {
        value |= Attribute::ReparsePoint;
        // A link that leads nowhere keeps its own bits.
        struct stat target;
        // Only a reachable target replaces the link's mode; a dangling link's mode is neither
        // folder nor regular file, so it gets neither bit.
        if (::stat(bytes.constData(), &target) == 0)
            st = target;
    }
    if (S_ISDIR(st.st_mode))
        value |= Attribute::Directory;
    if (S_ISREG(st.st_mode))
        value |= Attribute::Archive;
    if (!(st.st_mode & S_IWUSR))
        value |= Attribute::ReadOnly;

    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    // Trailing slashes go first: "/a/.b/" gives ".b", which is Hidden, so a writable hidden file
    // is 32 | 2 = 34; "/" keeps its one slash and gives an empty name.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        value |= Attribute::Hidden;
    return value;
}

bool IsRootFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    for (const QChar c : path)
        if (c != QLatin1Char('/'))
            return false;
    return true;
}
