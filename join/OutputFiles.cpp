#include "join/OutputFiles.h"

#include "report/Failure.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace OutputFiles {

namespace {

// Kept pictures joined.png … "joined (9999).png": enough for any folder a person keeps.
constexpr int MostKept = 9999;

QString inFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

QStringList NewPrivateFiles(const QString &outputFolder, const QStringList &suffixes)
{
    return NewEmptyFiles(outputFolder, PrivatePrefix, suffixes);
}

bool IsTemporaryName(const QString &name)
{
    static const QRegularExpression temporary(
        QStringLiteral("^(\\.joined-[A-Za-z0-9]{6}\\.(png|bmp|webp)|\\.(pngjoin|pngbmp)-[A-Za-z0-9]{6})$"));
    return temporary.match(name).hasMatch();
}

bool IsLeftover(const QString &outputFolder, const QString &name)
{
    struct stat st;
    return IsTemporaryName(name)
        && ::lstat(QFile::encodeName(inFolder(outputFolder, name)).constData(), &st) == 0
        && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

void RemoveLeftovers(const QString &outputFolder, const Yield &yield)
{
    for (const QString &name : namesIn(outputFolder)) {
        if (IsLeftover(outputFolder, name))
            DeleteQuietly(inFolder(outputFolder, name), yield);
    }
}

bool IsStripName(const QString &name)
{
    static const QRegularExpression strip(QStringLiteral("^joined-[1-9][0-9]*\\.(png|webp)$"));
    return strip.match(name).hasMatch();
}

void RemoveStaleResults(const QString &outputFolder, const QStringList &results, const Yield &yield)
{
    QStringList kept;
    for (const QString &result : results)
        kept << FileNameOf(result);
    for (const QString &name : namesIn(outputFolder)) {
        if ((IsStripName(name) || name == QLatin1String("joined.webp")) && !kept.contains(name))
            DeleteQuietly(inFolder(outputFolder, name), yield);
    }
}

QString KeptPicturePath(const QString &outputFolder, int number)
{
    return inFolder(outputFolder, number <= 1 ? QStringLiteral("joined.png")
                                              : QStringLiteral("joined (%1).png").arg(number));
}

QString KeepPicture(const QString &picture, const QString &outputFolder)
{
    int error = EEXIST;
    for (int number = 1; number <= MostKept && error == EEXIST; ++number) {
        const QString kept = KeptPicturePath(outputFolder, number);
        if (RenameIfAbsent(picture, kept))
            return kept;
        error = errno;
    }
    fail(QStringLiteral("The joined picture could not be kept in \"%1\": %2.")
             .arg(outputFolder, SystemError(error)));
}

}  // namespace OutputFiles
