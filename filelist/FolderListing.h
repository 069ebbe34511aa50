#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include <dirent.h>

class UnlistableNames;

// The extension as users type it, made the bare extension: surrounding blanks and a leading "*."
// or "." go, so "*.webp", ".webp" and " webp " give "webp", and "*.*" gives "*".
QString ScanExtension(const QString &typed);

// The file pattern for an extension: "*." followed by it, so "*" gives "*.*" and "txt" gives
// "*.txt".
QString PatternFor(const QString &extensionText);

// The whole name against the pattern, ignoring case: '*' stands for any run of characters, '?'
// for one, everything else for itself. "*" and "*.*" match every name, dotted or not.
bool MatchesPattern(const QString &pattern, const QString &name);

// The listing order of files and folders alike: by name, compared case-insensitively code unit
// by code unit; names equal but for case in their exact order, so a listing never depends on
// the file system.
bool ListedBefore(const QString &a, const QString &b);
void SortAsListed(QStringList &names);

// Hands every entry of a folder but "." and ".." to each, read with the POSIX calls so that names
// that are not UTF-8 are seen too. Returns 0, or the errno with which opening or reading the
// folder failed (entries read before a failure have been handed over).
int ReadFolderEntries(const QByteArray &folder, const std::function<void(const dirent &)> &each);

// The names (not paths) of the folder's files that match the pattern and can be opened as
// existing files, hidden ones included, folders never, in listing order. A folder that is not
// there gives no names. Names that are not UTF-8 but would have matched are counted in
// unlistable when given. Fails with a description when the folder cannot be listed.
QStringList ListFilesInFolder(const QString &folder, const QString &pattern,
                              UnlistableNames *unlistable = nullptr);
