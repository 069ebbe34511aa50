#include "OutputFile.h"

#include "pngio.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <unistd.h>

namespace pngio {

namespace {

// The temporary file a tool is writing, for a signal that ends the tool to remove it: a tool
// stopped half-way (its caller quitting, Ctrl+C) must leave nothing in the user's folder.
// A tool writes one output file at a time.
// The flag publishes the path: its release store orders the copy before it, so the handler
// (on whichever thread the signal lands) never sees a half-copied path.
char pendingPath[4096];
std::atomic<bool> hasPending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the flag");

void removePendingAndEnd(int signal)
{
    if (hasPending.load(std::memory_order_acquire))
        unlink(pendingPath);
    // End as the signal would have: the caller sees how the tool stopped.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchEndingSignals()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // A signal the tool was started to ignore (nohup, say) stays ignored.
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removePendingAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void setPending(const std::string &path)
{
    hasPending.store(false, std::memory_order_release);
    if (path.size() >= sizeof pendingPath)
        return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    hasPending.store(true, std::memory_order_release);
}

void clearPending()
{
    hasPending.store(false, std::memory_order_release);
}

// Creates {folder}/.{prefix}-XXXXXX under a fresh name, opened for writing. The kernel gives it
// the mode any new file of the user gets (0666 less the umask): the process umask, which other
// threads may be creating files under, is never changed.
int createFresh(const std::string &folder, const std::string &prefix, std::string &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "/." + prefix + "-";
        for (int i = 0; i < 6; ++i)
            path += letters[pick(random)];
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

static std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool saysNoRoom(const std::string &failure)
{
    for (const int error : {ENOSPC, EDQUOT}) {
        const std::string words = std::strerror(error);
        if (failure.size() >= words.size() && failure.compare(failure.size() - words.size(), words.size(), words) == 0)
            return true;
    }
    return false;
}

OutputFile::OutputFile(const std::string &target, const std::string &tempPrefix) : m_target(target)
{
    watchEndingSignals();
    // A signal that ends the tool between the file's creation and its note would leave it behind:
    // held off until the note is made.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    const int fd = createFresh(folderOf(target), tempPrefix, m_temporary);
    const int error = errno;
    if (fd >= 0)
        setPending(m_temporary);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0)
        throw Error(std::strerror(error));
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        const int error = errno;
        close(fd);
        unlink(m_temporary.c_str());
        clearPending();
        throw Error(std::strerror(error));
    }
    std::setvbuf(m_stream, nullptr, _IOFBF, 1 << 20);
}

OutputFile::~OutputFile()
{
    if (m_stream)
        std::fclose(m_stream);
    if (!m_committed)
        unlink(m_temporary.c_str());
    clearPending();
}

void OutputFile::commit()
{
    std::FILE *stream = m_stream;
    m_stream = nullptr;
    const bool flushed = std::fflush(stream) == 0;
    int error = flushed ? 0 : errno;
    if (std::fclose(stream) != 0 && flushed)
        error = errno;
    if (!flushed || error)
        throw Error(std::strerror(error ? error : EIO));
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw Error(std::strerror(errno));
    m_committed = true;
    clearPending();
}

}  // namespace pngio
