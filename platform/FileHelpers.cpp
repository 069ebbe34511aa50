/*
 * Wraps POSIX file calls for the job: whole-file replacement through a temporary file renamed over
 * the target, exclusive creation of fresh empty files, a rename that never overwrites, and stat
 * and statvfs probes. Failures are thrown as Failure, either directly or through fail, with the
 * system's words for errno. FailToWrite leaves errno set to the failed call's value, so a catcher
 * can still tell a full disk from other errors.
 */
#include "platform/FileHelpers.h"

#include "report/Failure.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

[[noreturn]] void FailToWrite(const QString &path, int error)
{
    Failure failure(QStringLiteral("Cannot write \"%1\": %2.").arg(path, SystemError(error)));
    // The catcher may ask why (a full disk is the job's to tell, once): errno is the write's.
    errno = error;
    throw failure;
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

}  // namespace

void ReplaceFile(const QString &path, const QByteArray &bytes, unsigned mode)
{
    ReplaceFile(path, mode, [&](int fd) { return WriteAll(fd, bytes); });
}

void ReplaceFile(const QString &path, unsigned mode, const std::function<bool(int fd)> &write)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // The temporary file must sit in the target's folder so the rename stays within one file
    // system; "/a" gives slash 0 and qMax(0, 1) keeps "/", "x/a" gives "x", and a bare "a" gives
    // ".".
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(qMax(slash, 1));
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.tessaline-XXXXXX"));

    // mkostemp creates with O_EXCL: it never opens anything that was already there.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        FailToWrite(path, errno);
    int error = 0;
    // errno is cleared first so a write callback that returns false without setting it is reported
    // as EIO rather than as a stale value.
    errno = 0;
    if (::fchmod(fd, mode) != 0 || !write(fd))
        error = errno ? errno : EIO;
    // A close failure counts only when nothing failed before, so the first error is the one
    // reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // rename replaces whatever entry holds the name, a link included, without following it.
    if (error == 0 && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    // On any error the temporary file is removed, so neither a half-written file nor a stray
    // temporary name stays behind.
    if (error != 0) {
        ::unlink(temp.constData());
        FailToWrite(path, error);
    }
}

QString NewEmptyFile(const QString &folder, const QString &prefix, const QString &suffix)
{
    return NewEmptyFiles(folder, prefix, {suffix}).constFirst();
}

QStringList NewEmptyFiles(const QString &folder, const QString &prefix, const QStringList &suffixes)
{
    // sizeof includes the terminating NUL, so the bound is 62 and every pick is one of the listed
    // characters.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    int error = EEXIST;
    // Only a name collision (EEXIST) earns another try with new letters, up to 100; any other
    // error stops at once.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        QStringList made;
        error = 0;
        for (const QString &suffix : suffixes) {
            const QString path = base + name + suffix;
            // O_EXCL with O_NOFOLLOW makes the open fail on any existing file or link, so nothing
            // already there is opened.
            const int fd = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                error = errno;
                break;
            }
            ::close(fd);
            made << path;
        }
        if (error == 0)
            return made;
        // A partial set from a failed attempt is removed, so the next attempt starts with no files
        // of ours left over.
        for (const QString &path : std::as_const(made))
            ::unlink(QFile::encodeName(path).constData());
    }
    fail(QStringLiteral("Cannot create a file in \"%1\": %2.")
             .arg(folder, SystemError(error)));
}

bool RenameIfAbsent(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    // RENAME_NOREPLACE fails with EEXIST when the target name is taken.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only errors that mean the flag is not supported fall through to the fallbacks; EEXIST and
    // the rest return false with errno intact.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    // A file system that cannot rename without replacing: a new link fails on any name taken.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    // Nor link (FAT, some network file systems): the name is taken for us first, so the rename
    // replaces only our own empty file.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    // The empty file just created is ours, so replacing it is the only overwrite this rename can
    // make.
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    // errno is saved across the unlink so the caller sees why the rename failed.
    const int error = errno;
    ::unlink(target.constData());
    errno = error;
    return false;
}

void WriteTextFile(const QString &text, const QString &path)
{
    // Mode 0600 leaves the text file readable and writable by its owner only.
    ReplaceFile(path, text.toUtf8() + "\r\n", 0600);
}

void DeleteQuietly(const QString &path, const Yield &yield)
{
    if (yield)
        yield();
    ::unlink(QFile::encodeName(path).constData());
}

QString JoinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString FileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Only the last full stop counts: "a.tar.gz" gives "a.tar", and ".hidden" gives an empty name.
QString StripExtension(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        fail(QStringLiteral("The file name \"%1\" has no extension.").arg(fileName));
    return fileName.left(dot);
}

bool IsDirectory(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
        && S_ISDIR(st.st_mode);
}

bool RegularFileExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
        && S_ISREG(st.st_mode);
}

// lstat does not follow links, so a link whose target is gone still counts as present.
bool FileIsPresent(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool DiskIsFull(const QString &folder, bool orNoFileEntry)
{
    struct statvfs fs;
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0
        && (fs.f_bavail == 0 || (orNoFileEntry && fs.f_favail == 0));
}

// Worked example: 10000 bytes in 4096-byte blocks needs (10000 + 4095) / 4096 = 3 blocks, plus one
// per file, so 4 blocks for one file.
bool HasRoomFor(const QString &folder, qint64 bytes, int files)
{
    struct statvfs fs;
    // A failed statvfs or a zero block size means nothing can be told, so the answer is true.
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0 || fs.f_frsize == 0)
        return true;
    const qint64 block = qint64(fs.f_frsize);
    // Each file's last block is taken whole.
    const qint64 blocks = (bytes + block - 1) / block + files;
    // A file system that keeps no count of its file entries reports none free.
    const bool entries = fs.f_files == 0 || qint64(fs.f_favail) >= files;
    return qint64(fs.f_bavail) >= blocks && entries;
}
