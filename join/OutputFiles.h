#pragma once
// The files a job makes in the output folder besides its result: its in-between pictures under
// private names, the joined picture kept for the user when no joined.webp can be made, and what
// a job that was ended outright left behind.
#include "platform/FileHelpers.h"
#include "plan/HeaderPlan.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace OutputFiles {

// Every temporary file of the job's own in the output folder is named {PrivatePrefix}XXXXXX and
// an extension: the joined picture (.png), the reduced-size canvas (.bmp), the encoder's target
// (.webp). A user's joined.png or joined.bmp is never touched.
inline const QString PrivatePrefix = QStringLiteral(".joined-");

// New empty files of the job's own in outputFolder, one per suffix (".png", ".bmp" …), all with
// one fresh XXXXXX, created O_EXCL with the user's umask. Fails with a description.
QStringList NewPrivateFiles(const QString &outputFolder, const QStringList &suffixes);

// A name only a job's temporary file has: one of ours, or the joiner's or the converter's while
// it writes.
bool IsTemporaryName(const QString &name);

// A file RemoveLeftovers removes: a regular file of this user's with a temporary name.
bool IsLeftover(const QString &outputFolder, const QString &name);

// Removes the temporary files that jobs which are gone left in outputFolder. Only while the
// folder's lock is held: no job of ours is writing there then.
void RemoveLeftovers(const QString &outputFolder, const Yield &yield);

// A strip that is a result: joined-1.png, joined-2.png … of a very wide reduced-size join, or
// joined-1.webp, joined-2.webp … of a split one.
bool IsStripName(const QString &name);

// A name results take: joined.webp or a strip.
bool IsResultName(const QString &name);

// What a join writes under a result's name: a WebP (RIFF….WEBP) for a .webp name, a PNG (its
// signature) for a .png name. Anything else there (a text, a folder, a dangling link) is someone
// else's file that only shares the name.
bool IsJoinPicture(const QString &path);

// path names the same file as one of inputs (by device and inode: any name or link to it).
bool IsOneOf(const QString &path, const QStringList &inputs);
// The first of inputs that names the same file as path; empty when none does.
QString SameFileAmong(const QString &path, const QStringList &inputs);

// A file as the system knows it, whatever name or link reaches it.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};
inline size_t qHash(const FileId &id, size_t seed = 0)
{
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}
// Links followed; none when nothing is there (or, with regularOnly, it is not a regular file).
std::optional<FileId> FileIdOf(const QString &path, bool regularOnly = false);

// The files under result names in outputFolder (but those named in passedOver), each told apart
// as picture and as input. identities: the inputs' files as found just before (one an input, in
// order); an input without one, or beyond them, is looked up here.
QList<OutputFolderFacts::Earlier> EarlierFiles(const QString &outputFolder, const QStringList &inputs,
                                               const QStringList &passedOver = {},
                                               const QList<std::optional<FileId>> &identities = {});

// What a job of these inputs finds in outputFolder: the earlier results, the kept picture's free
// name, whether it can write there. identities as for EarlierFiles.
OutputFolderFacts FindFacts(const QString &outputFolder, const QStringList &inputs,
                            const QList<std::optional<FileId>> &identities = {});

// The result written at path may replace what is there: nothing, or a picture of a join that is
// none of the job's inputs.
bool MayReplace(const QString &path, const QStringList &inputs);

// After a job made its result: removes the earlier results that are not among results (paths in
// outputFolder), so the folder's result set is exactly the new one. Only pictures of a join under
// the job's own names go; one of the job's inputs stays, and its name is returned (sorted).
QStringList RemoveStaleResults(const QString &outputFolder, const QStringList &results, const QStringList &inputs,
                               const Yield &yield);

// The one naming rule for a joined picture kept for the user: number 1 is joined.png, number n
// is "joined (n).png".
QString KeptPicturePath(const QString &outputFolder, int number);

// Gives picture (a file of the job's own in outputFolder) the first kept name that nothing is at
// yet, without a race: a file of the user's is never replaced. Returns the kept path; fails with
// a description.
QString KeepPicture(const QString &picture, const QString &outputFolder);

}  // namespace OutputFiles
