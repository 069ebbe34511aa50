#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class UnlistableNames;

// Lets pending events run, so a window stays live during a long walk; returns false when the walk
// should stop at once (the application is quitting). An empty function lets nothing run.
using YieldOrStop = std::function<bool()>;

// Appends to folders every folder below the ones it holds, level by level: the first level of
// every listed folder, then the second, and so on; a parent's subfolders in listing order.
// Without recurse, only one level is added.
//
// A subfolder is passed over with everything below it when its name holds an odd character
// (HasOddCharacters; a name that is not UTF-8 is also counted in unlistable when given), or when
// it is a folder already met (same device and inode), so a link loop or a link to an ancestor
// ends. A link to a folder elsewhere is followed. A folder whose listing is refused (no
// permission) is dropped from folders; after any other listing failure it stays, with the
// subfolders read before the failure.
//
// Fails with a description when a folder's attributes cannot be read; folders then holds what
// was gathered so far. Returns false when yield asked to stop.
bool GatherSubFolders(QStringList &folders, bool recurse, const YieldOrStop &yield,
                      UnlistableNames *unlistable = nullptr);

// The folder test: a folder passes unless its attribute value is exactly 22 or 1046 (hidden
// system folders); the root always passes. Fails when the attributes cannot be read.
bool FolderPasses(const QString &folder);
