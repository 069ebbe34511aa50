#pragma once
#include "filelist/GatherSubFolders.h"

#include <QString>
#include <QStringList>

class UnlistableNames;

// The files of a tree, step by step, so that a trapped handler can put each step under its own
// label:
//
//     QStringList folders{chosen};                                   // new folder list
//     GatherSubFolders(folders, true, yield, &unlistable);           // gather
//     for (const QString &folder : folders) {
//         const QStringList names = ListFilesInFolder(folder, pattern, &unlistable);
//         for (const QString &name : names) {
//             if (IsTildeName(name)) continue;                       // "~" names
//             const QString path = JoinPath(folder, name);
//             if (IsFileToAdd(path)) append(path);
//         }
//     }

// Names beginning with "~" (office lock and backup files) are passed over.
bool IsTildeName(const QString &name);

// A listed path becomes a row when it can be opened as an existing file and its attribute value
// is not exactly 34 (a writable hidden file; read-only, linked or unhidden ones are added).
// Fails when the attributes cannot be read.
bool IsFileToAdd(const QString &path);

// All the steps above at once, for a dropped folder: the paths of the tree's files, in the order
// the rows take. It never throws: a failure of the gathering keeps the folders gathered so far,
// a folder that cannot be listed or a path that cannot be tested is left out; each such failure's
// description is added to failures when given. Gives nothing when yield asked to stop.
QStringList FilesOfTree(const QString &folder, const QString &pattern, const YieldOrStop &yield,
                        UnlistableNames *unlistable = nullptr, QStringList *failures = nullptr);
