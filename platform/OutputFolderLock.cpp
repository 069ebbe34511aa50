/*
 * Locks the output folder itself, going on where locking is unsupported.
 */
#include "platform/OutputFolderLock.h"

OutputFolderLock::OutputFolderLock(const QString &outputFolder)
    : FolderLock(outputFolder, WaitingText, Target::Folder, true)
{
}
