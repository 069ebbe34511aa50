#pragma once
#include "platform/FolderLock.h"

// One job per work folder: the folder's file names are fixed, so a job holds this lock for its
// whole run. It is an flock on a lock file in the work folder.
class WorkFolderLock : public FolderLock
{
public:
    static inline const QString FileName = QStringLiteral("tessaline.lock");
    static inline const QString WaitingText = QStringLiteral("Waiting for another join to finish...");

    explicit WorkFolderLock(const QString &workFolder);
};
