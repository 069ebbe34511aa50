#include "platform/ToolProcess.h"

#include <QDeadlineTimer>
#include <QScopeGuard>

#include <atomic>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The groups of live tools, for KillAllGroupsNow. Lock-free atomics, so a signal handler may
// read them; a job runs one tool at a time, so a few places are plenty.
constexpr int GroupSlots = 16;
std::atomic<pid_t> liveGroups[GroupSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void Remember(pid_t group)
{
    for (auto &slot : liveGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

void Forget(pid_t group)
{
    for (auto &slot : liveGroups) {
        pid_t held = group;
        if (slot.compare_exchange_strong(held, 0))
            return;
    }
}

// To the group; to the leader alone should it have no group of its own.
void SignalGroup(pid_t group, int signal)
{
    if (::kill(-group, signal) != 0)
        ::kill(group, signal);
}

}  // namespace

ToolProcess::ToolProcess(QObject *parent) : QProcess(parent)
{
    // Runs in the child before exec: only async-signal-safe calls belong here. A tool dies with
    // a job ended outright (kill -9, a crash): no encoder goes on writing for a job that is gone.
    // Should the job have died before the death signal was set, the child has a new parent by
    // now and ends at once. (The signal follows the thread that starts the tool: the job's own.)
    const pid_t starter = ::getpid();
    setChildProcessModifier([starter] {
        ::setpgid(0, 0);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != starter)
            ::_exit(127);
    });
    connect(this, &QProcess::started, this, [this] { setGroup(pid_t(processId())); });
    // A member that outlives its leader (a script's background job) is ended at once: the
    // group's id stays reserved only while members live, so later it could name another group.
    connect(this, &QProcess::finished, this, &ToolProcess::endMembersLeft);
}

ToolProcess::~ToolProcess()
{
    endGroup();
}

void ToolProcess::endGroup()
{
    if (m_group <= 0 && state() != QProcess::NotRunning)
        setGroup(pid_t(processId()));  // started, but its start not yet announced
    if (m_group <= 0)
        return;
    if (state() != QProcess::NotRunning) {
        // The leader still runs, so the group's id is surely ours.
        SignalGroup(m_group, SIGTERM);
        if (!waitForFinished(GraceMs)) {
            SignalGroup(m_group, SIGKILL);
            waitForFinished(-1);
        }
    }
    endMembersLeft();
}

void ToolProcess::endMembersLeft()
{
    const pid_t group = m_group;
    // Known until its members are gone: a second stop signal during the grace below must still
    // find them.
    const auto forget = qScopeGuard([this] { setGroup(0); });
    if (group <= 0 || ::kill(-group, 0) != 0)
        return;
    ::kill(-group, SIGTERM);
    // Members are not our children, so there is nothing to wait on but their absence; this
    // only happens when a tool left something behind.
    const QDeadlineTimer deadline(GraceMs);
    while (::kill(-group, 0) == 0 && !deadline.hasExpired())
        ::usleep(10000);
    if (::kill(-group, 0) == 0)
        ::kill(-group, SIGKILL);
}

void ToolProcess::setGroup(pid_t group)
{
    if (m_group > 0)
        Forget(m_group);
    m_group = group;
    if (group > 0)
        Remember(group);
}

void ToolProcess::KillAllGroupsNow()
{
    for (auto &slot : liveGroups) {
        const pid_t group = slot.load();
        if (group > 0)
            SignalGroup(group, SIGKILL);
    }
}
