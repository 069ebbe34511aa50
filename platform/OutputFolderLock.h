#pragma once
#include "platform/FolderLock.h"

// One job per output folder: jobs with different work folders still share the output folder's
// joined.* names. The lock is an flock on the output folder itself, so it leaves no file there.
// Where the folder's file system cannot lock (some network file systems), the job goes on
// without it.
class OutputFolderLock : public FolderLock
{
public:
    static inline const QString WaitingText =
        QStringLiteral("Waiting for another join into this output folder to finish...");

    explicit OutputFolderLock(const QString &outputFolder);

    // Taken "successfully" only because the file system cannot lock.
    bool withoutLock() const { return lockUnsupported(); }
};
