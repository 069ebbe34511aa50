#pragma once
#include "plan/HeaderPlan.h"
#include "plan/JobProblem.h"
#include "plan/JobSettings.h"
// After the Qt headers these bring in: moc fails on <coroutine> read before them.
#include "join/Task.h"

#include <QObject>
#include <QString>
#include <QStringList>

class JobHost;
class JobTurns;

// Where the time of a job went, in milliseconds.
struct JobTimings
{
    qint64 waiting = 0;   // for another job's lock
    qint64 decode = 0;
    qint64 join = 0;
    qint64 scale = 0;
    qint64 encode = 0;
    qint64 total = 0;
};

struct JobOutcome
{
    enum class Status {
        Refused,      // a check before the job failed, or a job was already running
        Made,         // joined.webp, or the strips of a very wide reduced-size join
        NotMade,
    };
    JobProblem problem;       // why nothing was made: its kind and sentence; None when made
    Status status = Status::NotMade;  // from problem's kind (StatusOf)
    QString message;          // what the user is told at the end
    QStringList results;      // the files made
    QString kept;             // the joined picture kept as PNG when no result was made, or empty
    JobTimings timings;

    // The job's end: its problem, and from the problem's kind whether a result was made.
    void settle(const JobProblem &p);
};

// What a problem's kind means at the job's edge, from one table: whether a result was made, and
// the command line's exit status (0 made, 1 not made, 2 refused before the job).
JobOutcome::Status StatusOf(JobProblem::Kind kind);
int ExitStatusOf(JobProblem::Kind kind);

// The "Start Joining" handler: checks the list and the folder, marks the host busy, joins and
// tells the outcome. The whole of a JoinJob.
Task<JobOutcome> PushButton2_Click(JobHost &host, JobSettings settings, JobTurns &turns);

// The join routine: tools in, decode, join, encode, tools out. Reports its own failures.
Task<JobOutcome> JoinImages(JobHost &host, JobSettings settings, QString resultPath, JobTurns &turns);

// One join, from "Start Joining" to its outcome, as an object that the window and the command
// line drive alike. It never waits in an event loop of its own: its steps go on from its tools'
// ends, its decode slots' and its timers, as the event loop that runs anyway delivers them, so a
// box opened meanwhile (Help, a chooser) does not pause it. A box it shows itself holds it until
// closed (JobTurns).
class JoinJob final : public QObject
{
    Q_OBJECT
public:
    // The host outlives the job; the settings are the job's own from here on.
    JoinJob(JobHost &host, JobSettings settings, QObject *parent = nullptr);
    // A job still running is stopped first: its tools end and its files go.
    ~JoinJob() override;

    // Begins the job on the event loop's next turn. Once only.
    void start();
    // Ends the job: its tool ends, what it had begun is removed, and its outcome says it was
    // stopped. Where nothing is left to wait for, finished comes before stop() returns.
    void stop();

    bool running() const { return m_started && !m_finished; }
    bool isFinished() const { return m_finished; }
    const JobOutcome &outcome() const { return m_outcome; }

signals:
    // Once, when the job is over (its final message shown).
    void finished(const JobOutcome &outcome);

private:
    void afterTurn();

    JobHost &m_host;
    JobSettings m_settings;
    JobTurns *m_turns;
    Task<JobOutcome> m_task;
    JobOutcome m_outcome;
    bool m_started = false;
    bool m_finished = false;
};
