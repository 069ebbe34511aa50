/*
 * Folder listing on POSIX calls: ListFilesInFolder reads raw entries through ReadFolderEntries,
 * keeps names that are UTF-8, match the pattern case-insensitively and open as regular files, and
 * sorts them with ListedBefore, so the result does not depend on the file system's order.
 * ScanExtension and PatternFor turn a typed extension into that pattern.
 */
#include "filelist/FolderListing.h"

#include "platform/FileHelpers.h"
#include "filelist/FileTests.h"
#include "filelist/UnlistableNames.h"
#include "report/Failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

char16_t Upper(QChar c)
{
    return QChar::toUpper(c.unicode());
}

}  // namespace

QString ScanExtension(const QString &typed)
{
    QString extension = typed.trimmed();
    if (extension.startsWith(QLatin1String("*.")))
        extension.remove(0, 2);
    else if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension;
}

QString PatternFor(const QString &extensionText)
{
    return QStringLiteral("*.") + extensionText;
}

bool MatchesPattern(const QString &pattern, const QString &name)
{
    // Special-cased because the general matching below needs a dot here: by it, "*.*" would not
    // match "README".
    if (pattern == QLatin1String("*.*"))
        return true;
    // Greedy matching that backs up to the last '*' on a mismatch: linear in practice, never
    // exponential.
    qsizetype p = 0, n = 0, star = -1, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            starName = n;
        } else if (p < pattern.size()
                   && (pattern[p] == QLatin1Char('?') || Upper(pattern[p]) == Upper(name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            // The last '*' takes one more character of the name and matching restarts just after
            // it; for "*.png" on "a.b.png" the star ends up covering "a.b".
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// For example "a.png" comes before "B.png", "abc" before "ABCD" (the shorter first when one is a
// prefix of the other), and "ABC" before "abc" by exact code units.
bool ListedBefore(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ua = Upper(a[i]), ub = Upper(b[i]);
        if (ua != ub)
            return ua < ub;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

void SortAsListed(QStringList &names)
{
    std::sort(names.begin(), names.end(), ListedBefore);
}

int ReadFolderEntries(const QByteArray &folder, const std::function<void(const dirent &)> &each)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir)
        return errno;
    for (;;) {
        // readdir gives null both at the end and on an error, and only an error sets errno;
        // clearing it first makes 0 mean the folder was read through.
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            return errno;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        each(*entry);
    }
}

QStringList ListFilesInFolder(const QString &folder, const QString &pattern,
                              UnlistableNames *unlistable)
{
    const QByteArray folderBytes = folder.toUtf8();
    QStringList names;
    const int error = ReadFolderEntries(folderBytes, [&](const dirent &entry) {
        // Links and entries of unknown type go on to IsExistingFile, whose stat rejects folders
        // reached that way.
        if (entry.d_type == DT_DIR)
            return;  // folders are never listed
        const QByteArray name(entry.d_name);
        if (!IsValidUtf8(name)) {
            // fromUtf8 turns the bad bytes into U+FFFD, so the pattern can still match; the
            // existence test uses the raw bytes, joined after the folder's trailing '/'.
            if (unlistable && MatchesPattern(pattern, QString::fromUtf8(name))
                && IsExistingFileAt(JoinPath(folder, QString()).toUtf8() + name))
                unlistable->addFile(folder, name);
            return;
        }
        const QString text = QString::fromUtf8(name);
        if (MatchesPattern(pattern, text) && IsExistingFile(JoinPath(folder, text)))
            names << text;
    });
    if (error == ENOENT || error == ENOTDIR)
        return {};
    if (error != 0)
        fail(QStringLiteral("Cannot list the files of the folder \"%1\": %2.")
                 .arg(folder, SystemError(error)));
    SortAsListed(names);
    return names;
}
