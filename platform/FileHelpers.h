#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The system's words for an errno value, for messages.
QString SystemError(int error);

// Lets queued events run once (JobHost::yield for a job).
using Yield = std::function<void()>;

// Creates or replaces path with text followed by CR LF, in UTF-8. Fails with a description.
void WriteTextFile(const QString &text, const QString &path);

// Writes a file under a fresh name beside path and renames it into place: a link or file that
// stood at path is replaced, never followed, and no half-written file is left. mode is the new
// file's mode; write(fd) writes the content and returns false (errno saying why) when it cannot.
// Fails with a description.
void ReplaceFile(const QString &path, unsigned mode, const std::function<bool(int fd)> &write);
void ReplaceFile(const QString &path, const QByteArray &bytes, unsigned mode);

// Creates an empty file {folder}/{prefix}XXXXXX{suffix} under a fresh name and returns its path.
// It has the mode any new file of the user gets (0666 less the umask, applied by the kernel; the
// process umask is never touched), and nothing that was already there is opened or followed.
// Fails with a description.
QString NewEmptyFile(const QString &folder, const QString &prefix, const QString &suffix);
// As NewEmptyFile, one file per suffix, all with the same fresh XXXXXX: a tool that writes its
// output beside its input under another extension then finds that name taken by us already.
QStringList NewEmptyFiles(const QString &folder, const QString &prefix, const QStringList &suffixes);

// Gives the file at from the name to, but only while nothing at all is at to (not even a link):
// whatever is there is never replaced or followed. Both must be in one file system. False with
// errno set when it cannot, EEXIST when to is taken.
bool RenameIfAbsent(const QString &from, const QString &to);

// Yields once, then removes the file (a link itself, not its target). Every failure is ignored.
void DeleteQuietly(const QString &path, const Yield &yield);

// A folder and a name joined with exactly one '/': one is inserted unless the folder already ends
// with one (as the root "/" does). Nothing else in either part is changed.
QString JoinPath(const QString &folder, const QString &name);

// The text after the last '/'; the whole text when there is none.
QString FileNameOf(const QString &path);

// The text before the last full stop. A name without one is a failure.
QString StripExtension(const QString &fileName);

// True for a folder (links followed); false for anything else or a path that cannot be read.
bool IsDirectory(const QString &path);

// The engine's presence test: a regular file exists at path (links are followed).
// Folders, FIFOs and devices count as absent.
bool RegularFileExists(const QString &path);

// True when something (a file, folder or link) exists at path; never fails.
bool FileIsPresent(const QString &path);

// True when the disk holding folder has no room left for this user: no free block, or with
// orNoFileEntry also no free file entry. False when it cannot be told.
bool DiskIsFull(const QString &folder, bool orNoFileEntry = false);

// Whether the disk holding folder has room, for this user, for `files` new files of bytes in all;
// true when it cannot be told.
bool HasRoomFor(const QString &folder, qint64 bytes, int files = 1);
