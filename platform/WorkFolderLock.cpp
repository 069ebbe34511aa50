#include "platform/WorkFolderLock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

WorkFolderLock::WorkFolderLock(const QString &workFolder)
    : m_path(workFolder + QLatin1Char('/') + FileName)
{
}

WorkFolderLock::~WorkFolderLock()
{
    unlock();
}

bool WorkFolderLock::tryLock()
{
    if (m_locked)
        return true;
    m_error.clear();
    if (m_fd < 0) {
        // O_CLOEXEC: a tool started during the job must not inherit the lock and keep it
        // after the job ends.
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = QStringLiteral("Cannot open the lock file \"%1\": %2.")
                          .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_locked = true;
        return true;
    }
    if (errno != EWOULDBLOCK)
        m_error = QStringLiteral("Cannot lock \"%1\": %2.")
                      .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool WorkFolderLock::lock(const std::function<void(const QString &)> &waiting,
                          const std::function<bool()> &pause)
{
    bool told = false;
    while (!tryLock()) {
        if (!m_error.isEmpty())
            return false;
        if (!told) {
            told = true;
            if (waiting)
                waiting(WaitingText);
        }
        if (!pause())
            return false;
    }
    return true;
}

void WorkFolderLock::unlock()
{
    if (m_fd >= 0) {
        // Closing the only descriptor releases the lock. The file stays: removing it would let
        // a waiter lock a file that no longer has this name.
        ::close(m_fd);
        m_fd = -1;
    }
    m_locked = false;
}

bool WorkFolderLock::PauseBriefly()
{
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return false;
    // A short local loop rather than a blocking flock: the window stays live while the other
    // job runs, and no core is burnt on polling.
    QEventLoop loop;
    bool elapsed = false;
    QTimer::singleShot(100, &loop, [&] {
        elapsed = true;
        loop.quit();
    });
    loop.exec();
    // A loop that ended before its timer did was ended by the application quitting.
    return elapsed;
}
