#include "platform/WorkFolder.h"

#include "platform/FileHelpers.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace WorkFolder {

namespace {

bool IsUsableBase(const QByteArray &value)
{
    struct stat st;
    return value.startsWith('/') && ::stat(value.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString WithoutTrailingSlashes(const QString &folder)
{
    QString result = folder;
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString Inside(const QString &folder, const QString &name)
{
    return JoinPath(WithoutTrailingSlashes(folder), name);
}

Prepared Refused(const QString &path, const QString &why)
{
    return {path, QStringLiteral("The work folder \"%1\" cannot be used: %2.").arg(path, why), {}};
}

// What a look at a candidate work folder found.
struct Verdict
{
    enum Kind { Fit, NotOurs, Unfit } kind = Fit;
    QString why;  // for NotOurs and Unfit
};

// Creates the folder when asked and it is missing, then checks it through one descriptor, so
// a folder swapped in after lstat is not the one judged or repaired.
Verdict Check(const QString &path, bool create)
{
    const QByteArray name = QFile::encodeName(path);
    if (create && ::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {Verdict::Unfit, QStringLiteral("it cannot be created (%1)").arg(SystemError(errno))};

    struct stat seen;
    if (::lstat(name.constData(), &seen) != 0)
        return {Verdict::Unfit, SystemError(errno)};
    if (S_ISLNK(seen.st_mode))
        return {Verdict::NotOurs, QStringLiteral("it is a symbolic link, not a folder")};
    if (!S_ISDIR(seen.st_mode))
        return {Verdict::NotOurs, QStringLiteral("it is not a folder")};
    if (seen.st_uid != ::geteuid())
        return {Verdict::NotOurs, QStringLiteral("it belongs to another user (uid %1)").arg(seen.st_uid)};

    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {Verdict::Unfit, SystemError(errno)};
    Verdict verdict;
    struct stat st;
    struct statvfs fs;
    if (::fstat(fd, &st) != 0)
        verdict = {Verdict::Unfit, SystemError(errno)};
    else if (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
        verdict = {Verdict::Unfit, QStringLiteral("it changed while it was checked")};
    else if (st.st_uid != ::geteuid())
        verdict = {Verdict::NotOurs, QStringLiteral("it belongs to another user (uid %1)").arg(st.st_uid)};
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        verdict = {Verdict::Unfit, QStringLiteral("its mode cannot be set to 0700 (%1)").arg(SystemError(errno))};
    else if (::fstatvfs(fd, &fs) == 0 && (fs.f_flag & ST_NOEXEC))
        // The tools are written there and run from there.
        verdict = {Verdict::Unfit,
                   QStringLiteral("programs cannot be run from it, as its file system is mounted "
                                  "noexec; set TMPDIR (or TEMP, which is used first) to a folder "
                                  "on a file system that allows running programs")};
    ::close(fd);
    return verdict;
}

// $XDG_RUNTIME_DIR/tessaline when the runtime folder is absolute, ours and private.
QString RuntimeCandidate()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.startsWith('/') || ::lstat(runtime.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700)
        return {};
    return Inside(QFile::decodeName(runtime), QStringLiteral("tessaline"));
}

// A private folder of ours in the base: one made earlier is reused, so jobs do not leave a
// new folder each; only we can own one, so any that passes the checks is ours.
Prepared PrivateFolderIn(const QString &base)
{
    const QString prefix = QStringLiteral("tessaline-%1-").arg(::geteuid());
    const QStringList earlier = QDir(base).entryList({prefix + QStringLiteral("??????")},
                                                     QDir::Dirs | QDir::Hidden | QDir::System,
                                                     QDir::Name);
    for (const QString &entry : earlier) {
        const QString path = Inside(base, entry);
        if (Check(path, false).kind == Verdict::Fit)
            return {path, {}, {}};
    }
    QByteArray name = QFile::encodeName(Inside(base, prefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(name.data()))
        return Refused(QFile::decodeName(name), QStringLiteral("it cannot be created (%1)").arg(SystemError(errno)));
    const QString path = QFile::decodeName(name);
    const Verdict verdict = Check(path, false);
    if (verdict.kind != Verdict::Fit)
        return Refused(path, verdict.why);
    return {path, {}, {}};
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
    return Inside(base, QStringLiteral("tessaline-") + QString::number(::geteuid()));
}

Prepared Prepare()
{
    return PrepareIn(Base());
}

Prepared PrepareIn(const QString &base)
{
    const QString usual = PathIn(base);
    const Verdict verdict = Check(usual, true);
    if (verdict.kind == Verdict::Fit)
        return {usual, {}, {}};
    if (verdict.kind == Verdict::Unfit)
        return Refused(usual, verdict.why);

    // Someone else's folder under our name must not stop every join of ours: work elsewhere,
    // privately, and leave theirs alone.
    Prepared chosen;
    const QString runtime = RuntimeCandidate();
    if (!runtime.isEmpty() && Check(runtime, true).kind == Verdict::Fit)
        chosen = {runtime, {}, {}};
    else
        chosen = PrivateFolderIn(base);
    if (chosen.ok())
        chosen.note = QStringLiteral("The usual work folder \"%1\" is not yours (%2), so \"%3\" is "
                                     "used instead.")
                          .arg(usual, verdict.why, chosen.path);
    else
        chosen.error = QStringLiteral("The usual work folder \"%1\" is not yours (%2), and no "
                                      "private one could be used instead. %3")
                           .arg(usual, verdict.why, chosen.error);
    return chosen;
}

QString PrepareSubfolder(const QString &path)
{
    const Verdict verdict = Check(path, true);
    return verdict.kind == Verdict::Fit ? QString() : verdict.why;
}

}  // namespace WorkFolder
