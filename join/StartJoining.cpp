// "Start Joining" lives beside the job rather than in a front end: the window and the command
// line run the same checks, busy state and final message, so the two cannot drift apart.
#include "join/JoinJob.h"

#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"
#include "platform/FileHelpers.h"
#include "join/JobHost.h"
#include "join/Labels.h"
#include "join/Messages.h"

#include <QScopeGuard>

JobOutcome PushButton2_Click(JobHost &host, const JobSettings &settings)
{
    namespace L = Label::StartJoining;
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Refused;
    // A job started from inside a running one (its yields let the window's buttons work) would
    // wait for the first one's locks for ever. Not the busy pointer: a folder scan sets that too.
    static bool running = false;
    if (running) {
        host.dialogs().message(Messages::AlreadyRunning, Messages::ApplicationTitle);
        return outcome;
    }
    running = true;
    const auto finished = qScopeGuard([] { running = false; });
    Trap trap(host.dialogs(), QString::fromLatin1(Locations::PushButton2_Click));
    if (trap.test(L::CheckRows, [&] { return settings.rows.isEmpty(); })) {
        outcome.message = Messages::NoFilesAdded;
        host.dialogs().message(outcome.message, Messages::ApplicationTitle);
        return outcome;
    }
    if (trap.test(L::CheckOutputFolder, [&] { return !IsDirectory(settings.outputFolder); })) {
        outcome.message = Messages::NoSuchFolderNamed(settings.outputFolder);
        host.dialogs().message(outcome.message, Messages::ApplicationTitle);
        return outcome;
    }
    trap.run(L::ShowBusy, [&] { host.setPointer(Pointer::Hourglass); });
    QString resultPath;
    trap.run(L::ResultPath, [&] { resultPath = JoinPlan::OutputFolderPath(settings.outputFolder) + QStringLiteral("joined.bmp"); });
    trap.run(L::Join, [&] { outcome = JoinImages(host, settings, resultPath); });
    trap.run(L::ShowIdle, [&] { host.setPointer(Pointer::Default); });
    trap.run(L::ResetProgress, [&] { host.resetProgress(); });
    trap.run(L::TellOutcome, [&] { host.dialogs().message(outcome.message, Messages::ApplicationTitle); });
    return outcome;
}
