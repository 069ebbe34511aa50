#include "join/HeaderReads.h"

#include "join/AsideWork.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// Below this many files a thread would cost more than it reads.
constexpr qsizetype FilesAThread = 64;
constexpr int MostThreads = 8;

// What the threads share.
struct Reads
{
    QStringList paths;
    std::vector<InputHeader> headers;  // each written by the one thread that read it
    std::atomic<qsizetype> next{0};
    std::atomic<bool> stopped{false};  // the job was stopped: read no more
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
            headers << ReadInput(path);
        co_return headers;
    }
    const auto reads = std::make_shared<Reads>();
    reads->paths = std::move(paths);
    reads->headers.resize(size_t(count));
    AsideWork aside;
    for (int t = 0; t < threads; ++t) {
        aside.start([reads, count] {
            for (qsizetype i = reads->next++; i < count && !reads->stopped; i = reads->next++)
                reads->headers[size_t(i)] = ReadInput(reads->paths.at(i));
        });
    }
    // A job stopped meanwhile ends now: the reads still running end with their file.
    if (!co_await aside.ended(turns, false)) {
        reads->stopped = true;
        co_return QList<InputHeader>();
    }
    co_return QList<InputHeader>(std::make_move_iterator(reads->headers.begin()),
                                 std::make_move_iterator(reads->headers.end()));
}
