#include "OutputFile.h"

#include "pngio.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pngio {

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
    std::string pattern = folderOf(target) + "/." + tempPrefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw Error(std::strerror(errno));
    m_temporary = name.data();
    // mkstemp makes the file private; give it the mode an ordinary new file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        const int error = errno;
        close(fd);
        unlink(m_temporary.c_str());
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
}

}  // namespace pngio
