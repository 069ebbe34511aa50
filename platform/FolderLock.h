#pragma once
#include <QString>
#include <functional>

// An exclusive flock that a job holds for its whole run, so that two jobs never write the same
// fixed file names at once. The kernel drops it when the holder ends, even by a crash.
class FolderLock
{
public:
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // One try; never waits. False when another job holds the lock, or with error() set when the
    // lock cannot be taken for another reason.
    bool tryLock();

    // Takes the lock, trying as long as another job holds it. When it must wait it calls
    // waiting(text) once, then pause() between tries; pause returns false to give up. False when
    // not taken; error() says why if it was a fault. A job does not wait here: it tries again on
    // a timer of its own (tryLock, waitingText).
    bool lock(const std::function<void(const QString &)> &waiting, const std::function<bool()> &pause);

    void unlock();
    bool isLocked() const { return m_locked; }
    QString error() const { return m_error; }
    // What a job says while it waits for the lock.
    const QString &waitingText() const { return m_waitingText; }

protected:
    enum class Target {
        LockFile,  // a file of its own, created when missing
        Folder,    // the folder itself: nothing is left behind
    };
    FolderLock(const QString &path, const QString &waitingText, Target target, bool goOnIfUnsupported);

    // True when the file system cannot lock at all and the holder was let go on without.
    bool lockUnsupported() const { return m_unsupported; }

private:
    QString m_path;
    QString m_waitingText;
    Target m_target;
    bool m_goOnIfUnsupported;
    QString m_error;
    int m_fd = -1;
    bool m_locked = false;
    bool m_unsupported = false;

    bool open();
};
