#pragma once
// Where a job waits. The job is one chain of steps (Task) that never waits in an event loop of
// its own: at a wait it suspends, and the event loop that is running anyway (the application's,
// or a box's) resumes it when a tool's end, a timer or its next turn arrives. While a box the
// job shows itself is open, the job is held: a resumption that arrives meanwhile waits until
// the box is closed, and never runs inside it.
#include "report/Dialogs.h"

#include <QObject>

#include <coroutine>
#include <functional>

class JobTurns final : public QObject
{
    Q_OBJECT
public:
    // Connects what ends a wait (a process's finished signal, a timer) to wake, with context as
    // the connections' receiver: they go with it when the wait ends.
    using Arm = std::function<void(QObject *context, const std::function<void()> &wake)>;

    // The awaitable of a wait. Once the job is stopped a wait ends at once, unless it is one the
    // job still takes when stopped (evenIfStopped).
    class Wait
    {
    public:
        Wait(JobTurns &turns, Arm arm, bool evenIfStopped)
            : m_turns(turns), m_arm(std::move(arm)), m_evenIfStopped(evenIfStopped)
        {}
        bool await_ready() const { return m_turns.m_stopped && !m_evenIfStopped; }
        void await_suspend(std::coroutine_handle<> waiting) { m_turns.suspend(waiting, m_arm, m_evenIfStopped); }
        void await_resume() const {}

    private:
        JobTurns &m_turns;
        Arm m_arm;
        bool m_evenIfStopped;
    };

    explicit JobTurns(QObject *parent = nullptr);
    ~JobTurns() override;

    // Until arm's wake is called, or the job is stopped.
    Wait until(Arm arm, bool evenIfStopped = false) { return Wait(*this, std::move(arm), evenIfStopped); }
    // Until the events queued now have run: the window stays live between two steps.
    Wait nextTurn();
    // Until ms milliseconds have passed.
    Wait after(int ms, bool evenIfStopped = false);

    bool stopped() const { return m_stopped; }
    // Stops the job: its wait ends now, before stop() returns, and its steps see stopped().
    // From inside a step (a box of the job's own, say) the next wait ends at once instead.
    void stop();

    // While the job's own box shows.
    void hold();
    void release();
    bool held() const { return m_held > 0; }

    // True while the job waits.
    bool waiting() const { return bool(m_waiting); }

signals:
    // A resumption of the job has returned: it waits again, or it is done.
    void turnEnded();

private:
    void suspend(std::coroutine_handle<> waiting, const Arm &arm, bool evenIfStopped);
    void wake(quint64 serial);
    void resume(quint64 serial);
    void endWait();

    std::coroutine_handle<> m_waiting;
    QObject *m_context = nullptr;  // the receiver of the wait's connections; a child of this
    quint64 m_serial = 0;          // counts the waits, so a late wake of an earlier one is ignored
    bool m_evenIfStopped = false;
    bool m_woken = false;
    bool m_heldResume = false;     // woken while held
    bool m_stopped = false;
    int m_held = 0;
};

// Holds the job while it lives: for a box the job shows itself.
class JobHold
{
public:
    explicit JobHold(JobTurns *turns) : m_turns(turns)
    {
        if (m_turns)
            m_turns->hold();
    }
    ~JobHold()
    {
        if (m_turns)
            m_turns->release();
    }
    JobHold(const JobHold &) = delete;
    JobHold &operator=(const JobHold &) = delete;

private:
    JobTurns *m_turns;
};

// The boxes a job shows itself (its error reports, its notes, its messages): each holds the job
// while it is open.
class HeldDialogs final : public Dialogs
{
public:
    HeldDialogs(Dialogs &dialogs, JobTurns &turns) : m_dialogs(dialogs), m_turns(turns) {}

    void message(const QString &text, const QString &title) override
    {
        const JobHold hold(&m_turns);
        m_dialogs.message(text, title);
    }
    bool question(const QString &text, const QString &title, QuestionIcon icon = QuestionIcon::Question) override
    {
        const JobHold hold(&m_turns);
        return m_dialogs.question(text, title, icon);
    }
    std::optional<QString> input(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        const JobHold hold(&m_turns);
        return m_dialogs.input(prompt, title, defaultText);
    }
    QStringList openFiles(const QString &title, const QString &filter, const QString &startFolder) override
    {
        const JobHold hold(&m_turns);
        return m_dialogs.openFiles(title, filter, startFolder);
    }
    QString chooseFolder(const QString &title, const QString &startFolder) override
    {
        const JobHold hold(&m_turns);
        return m_dialogs.chooseFolder(title, startFolder);
    }
    void errorReport(const QString &text) override
    {
        const JobHold hold(&m_turns);
        m_dialogs.errorReport(text);
    }
    int choice(const QString &text, const QString &title, const QStringList &buttons) override
    {
        const JobHold hold(&m_turns);
        return m_dialogs.choice(text, title, buttons);
    }

private:
    Dialogs &m_dialogs;
    JobTurns &m_turns;
};
