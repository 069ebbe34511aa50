#include "platform/FolderLock.h"

#include "platform/FileHelpers.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FolderLock::FolderLock(const QString &path, const QString &waitingText, Target target,
                       bool goOnIfUnsupported)
    : m_path(path), m_waitingText(waitingText), m_target(target), m_goOnIfUnsupported(goOnIfUnsupported)
{
}

FolderLock::~FolderLock()
{
    unlock();
}

bool FolderLock::open()
{
    const QByteArray name = QFile::encodeName(m_path);
    // O_CLOEXEC: a tool started during the job must not inherit the lock and keep it after the
    // job ends.
    if (m_target == Target::LockFile)
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    else
        m_fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0)
        return true;
    m_error = (m_target == Target::LockFile ? QStringLiteral("Cannot open the lock file \"%1\": %2.")
                                            : QStringLiteral("Cannot open the folder \"%1\" to lock it: %2."))
                  .arg(m_path, SystemError(errno));
    return false;
}

bool FolderLock::tryLock()
{
    if (m_locked)
        return true;
    m_error.clear();
    if (m_fd < 0 && !open())
        return false;
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_locked = true;
        return true;
    }
    if (errno == EWOULDBLOCK)
        return false;
    // Some network file systems cannot lock at all; where that is acceptable the job goes on.
    if (m_goOnIfUnsupported && (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)) {
        m_unsupported = true;
        m_locked = true;
        return true;
    }
    m_error = QStringLiteral("Cannot lock \"%1\": %2.").arg(m_path, SystemError(errno));
    return false;
}

bool FolderLock::lock(const std::function<void(const QString &)> &waiting,
                      const std::function<bool()> &pause)
{
    bool told = false;
    while (!tryLock()) {
        if (!m_error.isEmpty())
            return false;
        if (!told) {
            told = true;
            if (waiting)
                waiting(m_waitingText);
        }
        if (!pause())
            return false;
    }
    return true;
}

void FolderLock::unlock()
{
    if (m_fd >= 0) {
        // Closing the only descriptor releases the lock. A lock file stays: removing it would
        // let a waiter lock a file that no longer has this name.
        ::close(m_fd);
        m_fd = -1;
    }
    m_locked = false;
    m_unsupported = false;
}
