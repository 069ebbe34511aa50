/*
 * Names, finds and removes the files a job leaves in the output folder, judged by name patterns
 * and by checks on the files themselves. Temporary names are removed only when they are regular
 * files of the current user. EarlierFiles lists the files under result names and tells each apart
 * as a join picture or not, and as one of the inputs by device and inode. FindFacts, MayReplace
 * and RemoveStaleResults build on that listing.
 */
#include "join/OutputFiles.h"

#include "report/Failure.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace OutputFiles {

namespace {

// Kept pictures joined.png … "joined (9999).png": enough for any folder a person keeps.
constexpr int MostKept = 9999;

QStringList NamesIn(const QString &folder)
{
    // Hidden names are listed too, since every temporary name starts with a dot.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

QStringList NewPrivateFiles(const QString &outputFolder, const QStringList &suffixes)
{
    return NewEmptyFiles(outputFolder, PrivatePrefix, suffixes);
}

bool IsTemporaryName(const QString &name)
{
    // Six letters or digits follow the prefix: ".joined-" names end in .png, .bmp or .webp, while
    // ".pngjoin-" and ".pngbmp-" names have no extension.
    static const QRegularExpression temporary(
        QStringLiteral("^(\\.joined-[A-Za-z0-9]{6}\\.(png|bmp|webp)|\\.(pngjoin|pngbmp)-[A-Za-z0-9]{6})$"));
    return temporary.match(name).hasMatch();
}

bool IsLeftover(const QString &outputFolder, const QString &name)
{
    struct stat st;
    // lstat is used rather than stat, so a link with a temporary name is not a regular file here
    // and neither it nor its target is removed; a file owned by another user also stays.
    return IsTemporaryName(name)
        && ::lstat(QFile::encodeName(JoinPath(outputFolder, name)).constData(), &st) == 0
        && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

void RemoveLeftovers(const QString &outputFolder, const Yield &yield)
{
    for (const QString &name : NamesIn(outputFolder)) {
        if (IsLeftover(outputFolder, name))
            DeleteQuietly(JoinPath(outputFolder, name), yield);
    }
}

bool IsStripName(const QString &name)
{
    // The number starts at 1 and has no leading zero: "joined-01.png" and "joined-0.png" are not
    // strips.
    static const QRegularExpression strip(QStringLiteral("^joined-[1-9][0-9]*\\.(png|webp)$"));
    return strip.match(name).hasMatch();
}

bool IsResultName(const QString &name)
{
    return name == QLatin1String("joined.webp") || IsStripName(name);
}

bool IsJoinPicture(const QString &path)
{
    QFile file(path);
    struct stat st;
    // stat follows links, so a link counts by the file it reaches; a folder or a dangling link is
    // refused before any read.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (path.endsWith(QLatin1String(".png")))
        return head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
    // Any name not ending in .png is checked as WebP: all 12 bytes must be present, with RIFF
    // first and WEBP at bytes 8 to 11.
    return head.size() == 12 && head.startsWith("RIFF") && head.endsWith("WEBP");
}

std::optional<FileId> FileIdOf(const QString &path, bool regularOnly)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || (regularOnly && !S_ISREG(st.st_mode)))
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

QString SameFileAmong(const QString &path, const QStringList &inputs)
{
    const auto id = FileIdOf(path);
    if (!id)
        return {};
    for (const QString &input : inputs)
        if (FileIdOf(input) == id)
            return input;
    return {};
}

bool IsOneOf(const QString &path, const QStringList &inputs)
{
    return !SameFileAmong(path, inputs).isEmpty();
}

QList<OutputFolderFacts::Earlier> EarlierFiles(const QString &outputFolder, const QStringList &inputs,
                                               const QStringList &passedOver,
                                               const QList<std::optional<FileId>> &identities)
{
    QList<OutputFolderFacts::Earlier> files;
    // The inputs' identities, looked up once and only when there is a result file to compare.
    std::optional<QHash<FileId, QString>> inputIds;
    // All entries are listed, not only files, so a folder or link under a result name shows up too
    // and is reported as no join picture.
    for (const QString &name : QDir(outputFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!IsResultName(name) || passedOver.contains(name))
            continue;
        const QString path = JoinPath(outputFolder, name);
        QString input;
        if (const auto id = FileIdOf(path)) {
            // The table is built at the first entry that exists, so a folder without results costs
            // no lookups. An identity given at the same index is used as it is, and when two
            // inputs are one file, the first keeps its name.
            if (!inputIds) {
                inputIds.emplace();
                for (qsizetype i = 0; i < inputs.size(); ++i) {
                    const QString &each = inputs.at(i);
                    const auto eachId = i < identities.size() && identities.at(i) ? identities.at(i) : FileIdOf(each);
                    if (eachId && !inputIds->contains(*eachId))
                        inputIds->insert(*eachId, each);
                }
            }
            input = inputIds->value(*id);
        }
        files << OutputFolderFacts::Earlier{name, IsJoinPicture(path), input};
    }
    return files;
}

OutputFolderFacts FindFacts(const QString &outputFolder, const QStringList &inputs,
                            const QList<std::optional<FileId>> &identities)
{
    OutputFolderFacts facts;
    facts.earlier = EarlierFiles(outputFolder, inputs, {}, identities);
    int number = 1;
    // Counts past every kept name already present: with joined.png and "joined (2).png" there,
    // number ends at 3. It stops at MostKept even when that name is taken.
    while (number < MostKept && FileIsPresent(KeptPicturePath(outputFolder, number)))
        ++number;
    facts.keptName = FileNameOf(KeptPicturePath(outputFolder, number));
    // Creating files needs both write and search permission on the folder; on failure, the
    // system's reason is kept as text.
    if (::access(QFile::encodeName(outputFolder).constData(), W_OK | X_OK) != 0)
        facts.notWritable = SystemError(errno);
    return facts;
}

bool MayReplace(const QString &path, const QStringList &inputs)
{
    struct stat st;
    // lstat makes a dangling link count as something there; any error other than a missing entry
    // refuses the replacement.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return IsJoinPicture(path) && !IsOneOf(path, inputs);
}

QStringList RemoveStaleResults(const QString &outputFolder, const QStringList &results, const QStringList &inputs,
                               const Yield &yield)
{
    QStringList made;
    for (const QString &result : results)
        made << FileNameOf(result);
    QStringList stayed;
    // The new results are passed over, so only earlier ones are examined, and files that are not
    // join pictures are never deleted.
    for (const OutputFolderFacts::Earlier &file : EarlierFiles(outputFolder, inputs, made)) {
        if (!file.picture)
            continue;
        if (!file.input.isEmpty())
            stayed << file.name;
        else
            DeleteQuietly(JoinPath(outputFolder, file.name), yield);
    }
    return stayed;
}

QString KeptPicturePath(const QString &outputFolder, int number)
{
    return JoinPath(outputFolder, number <= 1 ? QStringLiteral("joined.png")
                                              : QStringLiteral("joined (%1).png").arg(number));
}

QString KeepPicture(const QString &picture, const QString &outputFolder)
{
    int error = EEXIST;
    // Each taken name gives EEXIST and the next number is tried; any other error ends the loop at
    // once and is the one reported.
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
