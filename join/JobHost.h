#pragma once
#include <QString>

class Dialogs;
struct JobOutcome;

// The window's pointer state; the hourglass doubles as the "a job is running" flag.
enum class Pointer { Default, Hand, Hourglass };

// What the join job may touch of whoever runs it: the window, or the command line.
class JobHost
{
public:
    virtual ~JobHost() = default;

    virtual void setProgress(double value, const QString &text) = 0;
    // The job is over: the window shows its progress bar at rest, the console ends its line.
    virtual void resetProgress() = 0;
    virtual Pointer pointer() const = 0;
    virtual void setPointer(Pointer pointer) = 0;
    // Called where the job once let queued events run: at its file operations, and between two
    // inputs, where it now gives its turn away by waiting (JobTurns). Nothing waits or runs
    // events here; a test's host watches the job through it.
    virtual void yield() {}
    // The stage now running after the per-input progress ("Joining..."), so a long join or
    // encode does not look stuck. The window's progress bar stays as the job drives it.
    virtual void stage(const QString &text) { Q_UNUSED(text); }
    // What the job will do that the user did not ask for (a result too large for WebP), said
    // before the work starts. The window says it in its final message instead.
    virtual void notice(const QString &text) { Q_UNUSED(text); }
    virtual Dialogs &dialogs() = 0;
    // The job's final box. The window offers to open or show what was made; elsewhere a message.
    virtual void tellOutcome(const JobOutcome &outcome, Dialogs &dialogs);
    // A job stopped while encoding keeps the joined picture for the user and names it in its
    // final message; not where nobody reads that message any more (a window closed mid-job).
    virtual bool keepsPictureWhenStopped() const { return true; }

    // One job at a time for each host: a second beside a running one would wait for the first
    // one's locks. "Start Joining" takes the host for its whole job; false when a job has it.
    bool takeForJob()
    {
        if (m_hasJob)
            return false;
        m_hasJob = true;
        return true;
    }
    void releaseFromJob() { m_hasJob = false; }

private:
    bool m_hasJob = false;
};
