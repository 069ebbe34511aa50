#include "OutputFile.h"

#include "pngio.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pngio {

namespace {

// The temporary file a tool is writing, for a signal that ends the tool to remove it: a tool
// stopped half-way (its caller quitting, Ctrl+C) must leave nothing in the user's folder.
// A tool writes one output file at a time.
char pendingPath[4096];
volatile std::sig_atomic_t hasPending = 0;

void removePendingAndEnd(int signal)
{
    if (hasPending)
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
    hasPending = 0;
    if (path.size() >= sizeof pendingPath)
        return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    hasPending = 1;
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

OutputFile::OutputFile(const std::string &target, const std::string &tempPrefix) : m_target(target)
{
    watchEndingSignals();
    std::string pattern = folderOf(target) + "/." + tempPrefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw Error(std::strerror(errno));
    m_temporary = name.data();
    setPending(m_temporary);
    // mkstemp makes the file private; give it the mode an ordinary new file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        const int error = errno;
        close(fd);
        unlink(m_temporary.c_str());
        hasPending = 0;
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
    hasPending = 0;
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
    hasPending = 0;
}

}  // namespace pngio
