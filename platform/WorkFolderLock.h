#pragma once
#include <QString>
#include <functional>

// One job per work folder: the folder's file names are fixed, so a job holds this lock for its
// whole run. The lock is an flock on a file in the work folder; the kernel drops it when the
// holder ends, even by a crash.
class WorkFolderLock
{
public:
    static inline const QString FileName = QStringLiteral("tessaline.lock");
    static inline const QString WaitingText = QStringLiteral("Waiting for another join to finish...");

    explicit WorkFolderLock(const QString &workFolder);
    ~WorkFolderLock();
    WorkFolderLock(const WorkFolderLock &) = delete;
    WorkFolderLock &operator=(const WorkFolderLock &) = delete;

    // One try; never waits. False when another job holds the lock, or with error() set when the
    // lock file cannot be opened.
    bool tryLock();

    // Takes the lock, waiting as long as another job holds it. When it must wait it calls
    // waiting(WaitingText) once, then pause() between tries; pause returns false to give up
    // (the application is quitting). False when not taken; error() says why if it was a fault.
    bool lock(const std::function<void(const QString &)> &waiting,
              const std::function<bool()> &pause = PauseBriefly);

    void unlock();
    bool isLocked() const { return m_locked; }
    QString error() const { return m_error; }

    // Runs the event loop for a tenth of a second; false when the application is quitting.
    static bool PauseBriefly();

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_locked = false;
};
