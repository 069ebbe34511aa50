/*
 * Runs pieces of work on the global thread pool and tracks each through the future of its own
 * promise. The job can wait for that work through its turns in ended, or at once in endNow, which
 * the destructor also calls.
 */
#include "join/AsideWork.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <memory>

AsideWork::~AsideWork()
{
    endNow();
}

void AsideWork::endNow()
{
    for (QFuture<void> &work : m_running)
        work.waitForFinished();
    m_running.clear();
}

void AsideWork::start(std::function<void()> work)
{
    // The promise is shared with the pooled lambda, so it outlives start. finish comes only after
    // work returns, so the future finishes only then.
    const auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_running << done->future();
    QThreadPool::globalInstance()->start([done, work = std::move(work)] {
        work();
        done->finish();
    });
}

Task<bool> AsideWork::ended(JobTurns &turns, bool evenIfStopped)
{
    while (!m_running.isEmpty()) {
        const QFuture<void> work = m_running.first();
        // Futures are waited on in start order, and each is removed only once finished.
        if (!work.isFinished()) {
            if (turns.stopped() && !evenIfStopped)
                co_return false;
            QFutureWatcher<void> watcher;
            co_await turns.until(
                [&watcher, &work](QObject *context, const std::function<void()> &wake) {
                    QObject::connect(&watcher, &QFutureWatcherBase::finished, context, wake);
                    // A future finished meanwhile is told as finished too.
                    watcher.setFuture(work);
                },
                evenIfStopped);
            // until can return while the work still runs. That future then stays in m_running for
            // a later wait or for endNow.
            if (!work.isFinished())
                co_return false;
        }
        m_running.removeFirst();
    }
    co_return true;
}
