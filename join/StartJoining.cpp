// "Start Joining" lives beside the job rather than in a front end: the window and the command
// line run the same checks, busy state and final message, so the two cannot drift apart.
#include "join/JoinJob.h"

#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"
#include "platform/FileHelpers.h"
#include "join/JobHost.h"
#include "join/JobTurns.h"
#include "join/Labels.h"
#include "join/TrapTask.h"
#include "plan/Messages.h"

#include <QScopeGuard>

void JobHost::tellOutcome(const JobOutcome &outcome, Dialogs &dialogs)
{
    dialogs.message(outcome.message, Messages::ApplicationTitle);
}

Task<JobOutcome> PushButton2_Click(JobHost &host, JobSettings settings, JobTurns &turns)
{
    namespace L = Label::StartJoining;
    JobOutcome outcome;
    // Kept only when the join itself breaks off at a failure the trap reports.
    outcome.settle({JobProblem::Kind::Broken, {}});
    HeldDialogs dialogs(host.dialogs(), turns);
    // Not the busy pointer: a folder scan sets that too.
    if (!host.takeForJob()) {
        dialogs.message(Messages::AlreadyRunning, Messages::ApplicationTitle);
        outcome.settle({JobProblem::Kind::AlreadyRunning, Messages::AlreadyRunning});
        co_return outcome;
    }
    const auto finished = qScopeGuard([&host] { host.releaseFromJob(); });
    Trap trap(dialogs, QString::fromLatin1(Locations::PushButton2_Click));
    if (trap.test(L::CheckRows, [&] { return settings.rows.isEmpty(); })) {
        outcome.settle({JobProblem::Kind::NoFiles, Messages::NoFilesAdded});
        outcome.message = outcome.problem.text;
        dialogs.message(outcome.message, Messages::ApplicationTitle);
        co_return outcome;
    }
    if (trap.test(L::CheckOutputFolder, [&] { return !IsDirectory(settings.outputFolder); })) {
        outcome.settle({JobProblem::Kind::NoOutputFolder, Messages::NoSuchFolderNamed(settings.outputFolder)});
        outcome.message = outcome.problem.text;
        dialogs.message(outcome.message, Messages::ApplicationTitle);
        co_return outcome;
    }
    trap.run(L::ShowBusy, [&] { host.setPointer(Pointer::Hourglass); });
    QString resultPath;
    trap.run(L::ResultPath, [&] { resultPath = JoinPlan::OutputFolderPath(settings.outputFolder) + QStringLiteral("joined.bmp"); });
    co_await TrapRun(trap, L::Join,
                     [&]() -> Task<void> { outcome = co_await JoinImages(host, settings, resultPath, turns); });
    trap.run(L::ShowIdle, [&] { host.setPointer(Pointer::Default); });
    trap.run(L::ResetProgress, [&] { host.resetProgress(); });
    trap.run(L::TellOutcome, [&] { host.tellOutcome(outcome, dialogs); });
    co_return outcome;
}

JoinJob::JoinJob(JobHost &host, JobSettings settings, QObject *parent)
    : QObject(parent), m_host(host), m_settings(std::move(settings)), m_turns(new JobTurns(this))
{
    connect(m_turns, &JobTurns::turnEnded, this, &JoinJob::afterTurn);
}

JoinJob::~JoinJob()
{
    // Nobody is told any more: whoever destroys the job is done with it.
    blockSignals(true);
    if (running())
        m_turns->stop();
    // A step still waiting (one that goes on when stopped) unwinds here: its tool ends with it.
    m_task = {};
}

void JoinJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_task = PushButton2_Click(m_host, m_settings, *m_turns);
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_task.start();
            afterTurn();
        },
        Qt::QueuedConnection);
}

void JoinJob::stop()
{
    m_turns->stop();
}

void JoinJob::afterTurn()
{
    if (m_finished || !m_task.done())
        return;
    m_finished = true;
    try {
        m_outcome = m_task.result();
    } catch (...) {
        // Every step reports its own failures through its trap; this is only what escaped one.
        m_outcome = JobOutcome();
        m_outcome.settle({JobProblem::Kind::Unexpected, Messages::NotMade + QStringLiteral("the job failed unexpectedly.")});
        m_outcome.message = m_outcome.problem.text;
    }
    m_task = {};
    emit finished(m_outcome);
}
