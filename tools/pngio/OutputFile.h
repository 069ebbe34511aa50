#pragma once
// An output file that appears complete or not at all: it is written under a temporary name in the
// target's own folder (so the rename cannot cross file systems) and renamed over the target by
// commit(). Destroyed without a commit, it removes the temporary file.
#include <cstdio>
#include <string>

namespace pngio {

// The exit status of a tool whose output found no room on its disk (ENOSPC's number): the job
// that runs it tells a full work folder from a fault of the picture by it.
inline constexpr int NoRoomExit = 28;
// True when a failure's text ends in the system's words for a full disk or quota: every failed
// write of these tools ends its text with strerror of its errno.
bool saysNoRoom(const std::string &failure);

class OutputFile
{
public:
    // Throws pngio::Error when the temporary file cannot be created.
    OutputFile(const std::string &target, const std::string &tempPrefix);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    std::FILE *stream() const { return m_stream; }
    // Flushes, closes and renames into place; throws pngio::Error on any failure.
    void commit();

private:
    std::string m_target;
    std::string m_temporary;
    std::FILE *m_stream = nullptr;
    bool m_committed = false;
};

}  // namespace pngio
