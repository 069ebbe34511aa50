#pragma once
#include <QProcess>

#include <sys/types.h>

// A process that leads a process group of its own, so that everything it starts (a script's
// decoder, say) can be ended with it: a grandchild left running would keep writing into the
// work folder after its job has gone. Deleting a ToolProcess ends the whole group. The process
// itself also dies with the job's program should that end outright (its parent-death signal);
// what it starts in turn does not inherit that.
class ToolProcess : public QProcess
{
public:
    // How long a group asked politely to stop gets before it is killed.
    static constexpr int GraceMs = 2000;

    explicit ToolProcess(QObject *parent = nullptr);
    ~ToolProcess() override;

    // Asks the whole group to stop (SIGTERM) and kills what is left after GraceMs (SIGKILL).
    void endGroup();

    // Kills (SIGKILL) every group a live ToolProcess leads, at once. Async-signal-safe: for a
    // program that is ending on a second stop signal and must not leave its tools running.
    static void KillAllGroupsNow();

private:
    pid_t m_group = 0;  // the leader's pid, which is the group's id; 0 when nothing is left to end

    void endMembersLeft();
    void setGroup(pid_t group);
};
