#pragma once
// Work of the job's own that is neither a tool nor a thing to hold the job up (reading thousands
// of headers, removing the joiner's links while the encoder runs): run on worker threads; the job
// waits for its end through its turns where it needs it, never in a loop of its own.
#include "join/JobTurns.h"
#include "join/Task.h"

#include <QFuture>
#include <QList>

#include <functional>

class AsideWork
{
public:
    AsideWork() = default;
    // A job torn down before it waited: the work, which is short, still ends first, as it may
    // use what the job owned.
    ~AsideWork();
    AsideWork(const AsideWork &) = delete;
    AsideWork &operator=(const AsideWork &) = delete;

    // Runs work on a worker thread.
    void start(std::function<void()> work);
    // Until every work started has ended; also when the job is stopped, unless evenIfStopped is
    // false. True when all has ended.
    Task<bool> ended(JobTurns &turns, bool evenIfStopped = true);
    // Until every work started has ended, here and now: only for work told to stop, which then
    // ends within moments.
    void endNow();

private:
    QList<QFuture<void>> m_running;
};
