/*
 * Turns a dropped folder into rows: FilesOfTree gathers the tree's folders, lists each one's
 * matching files and keeps the paths IsFileToAdd accepts, catching each Failure so one bad folder
 * or file costs only itself.
 */
#include "filelist/TreeFiles.h"

#include "filelist/FileTests.h"
#include "filelist/FolderListing.h"
#include "platform/FileHelpers.h"
#include "report/Failure.h"

bool IsTildeName(const QString &name)
{
    return name.startsWith(QLatin1Char('~'));
}

bool IsFileToAdd(const QString &path)
{
    // 34 is Archive | Hidden, a writable file whose name starts with a dot; the same file
    // read-only is 35 and is added.
    return IsExistingFile(path) && AttributeValue(path) != (Attribute::Archive | Attribute::Hidden);
}

QStringList FilesOfTree(const QString &folder, const QString &pattern, const YieldOrStop &yield,
                        UnlistableNames *unlistable, QStringList *failures)
{
    const auto note = [&](const Failure &failure) {
        if (failures)
            *failures << failure.description();
    };
    QStringList folders{folder};
    try {
        // A stop gives nothing, even when folders were already gathered.
        if (!GatherSubFolders(folders, true, yield, unlistable))
            return {};
    } catch (const Failure &failure) {
        note(failure);
    }
    QStringList paths;
    for (const QString &each : std::as_const(folders)) {
        QStringList names;
        try {
            // On a failure names stays empty, so that folder adds no rows.
            names = ListFilesInFolder(each, pattern, unlistable);
        } catch (const Failure &failure) {
            note(failure);
        }
        for (const QString &name : std::as_const(names)) {
            if (IsTildeName(name))
                continue;
            const QString path = JoinPath(each, name);
            try {
                if (IsFileToAdd(path))
                    paths << path;
            } catch (const Failure &failure) {
                note(failure);
            }
        }
    }
    return paths;
}
