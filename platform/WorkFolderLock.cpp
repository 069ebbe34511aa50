#include "platform/WorkFolderLock.h"

WorkFolderLock::WorkFolderLock(const QString &workFolder)
    : FolderLock(workFolder + QLatin1Char('/') + FileName, WaitingText, Target::LockFile, false)
{
}
