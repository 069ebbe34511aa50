#include "join/HeaderReads.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// Below this many files a thread would cost more than it reads.
constexpr qsizetype FilesAThread = 64;
constexpr int MostThreads = 8;

InputHeader ReadOne(const QString &path)
{
    const WebpHeader header = ReadInputHeader(path);
    return {header, header.ok() ? header.fileBytes : 0};
}

// Shared with the threads, which may outlive the job's step (a job torn down while they read).
struct Reads
{
    QStringList paths;
    std::vector<InputHeader> headers;  // each written by the one thread that read it
    std::atomic<qsizetype> next{0};
    std::atomic<int> running{0};
    QPromise<void> done;
};

}  // namespace

Task<QList<InputHeader>> ReadInputHeaders(JobTurns &turns, QStringList paths)
{
    const qsizetype count = paths.size();
    const int threads = int(std::min<qsizetype>({qsizetype(std::max(1, QThread::idealThreadCount())),
                                                  qsizetype(MostThreads), count / FilesAThread}));
    if (threads < 2) {
        QList<InputHeader> headers;
        headers.reserve(count);
        for (const QString &path : std::as_const(paths))
            headers << ReadOne(path);
        co_return headers;
    }
    const auto reads = std::make_shared<Reads>();
    reads->paths = std::move(paths);
    reads->headers.resize(size_t(count));
    reads->running = threads;
    reads->done.start();
    const QFuture<void> read = reads->done.future();
    for (int t = 0; t < threads; ++t) {
        QThreadPool::globalInstance()->start([reads, count] {
            for (qsizetype i = reads->next++; i < count; i = reads->next++)
                reads->headers[size_t(i)] = ReadOne(reads->paths.at(i));
            if (--reads->running == 0)
                reads->done.finish();
        });
    }
    // Also when the job is stopped meanwhile: the plan needs every header, and they come soon.
    QFutureWatcher<void> watcher;
    co_await turns.until(
        [&watcher, &read](QObject *context, const std::function<void()> &wake) {
            QObject::connect(&watcher, &QFutureWatcherBase::finished, context, wake);
            // A future finished already is told as finished too.
            watcher.setFuture(read);
        },
        true);
    co_return QList<InputHeader>(std::make_move_iterator(reads->headers.begin()),
                                 std::make_move_iterator(reads->headers.end()));
}
