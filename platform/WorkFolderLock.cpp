/*
 * Places the lock file, FileName, directly inside the given work folder.
 */
#include "platform/WorkFolderLock.h"

#include "platform/FileHelpers.h"

WorkFolderLock::WorkFolderLock(const QString &workFolder)
    : FolderLock(JoinPath(workFolder, FileName), WaitingText, Target::LockFile, false)
{
}
