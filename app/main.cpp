#include "app/console/CommandLine.h"
#include "app/console/ConsoleHost.h"
#include "app/window/WindowMain.h"
#include "join/InputGuard.h"
#include "join/JoinJob.h"
#include "join/OutputFiles.h"
#include "plan/Messages.h"
#include "platform/MemoryAvailable.h"
#include "platform/StopSignals.h"
#include "platform/WorkFolder.h"
#include "report/BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <csignal>
#include <cstdio>

namespace {

void printTimings(const JobTimings &t)
{
    auto line = [](const char *stage, qint64 ms) {
        std::fprintf(stderr, "  %s: %.3f s\n", stage, double(ms) / 1000.0);
    };
    std::fputs("Timings:\n", stderr);
    line("waiting", t.waiting);
    line("decode", t.decode);
    line("join", t.join);
    line("scale", t.scale);
    line("encode", t.encode);
    line("other", t.total - t.waiting - t.decode - t.join - t.scale - t.encode);
    line("total", t.total);
}

// The plan from the headers only: nothing is decoded, written or locked. The real job's checks
// run on it, so the exit status is the real job's (but for what only decoding finds).
int dryRun(const JobSettings &settings)
{
    if (settings.rows.isEmpty()) {
        std::fprintf(stderr, "%s\n", Messages::NoFilesAdded.toLocal8Bit().constData());
        return 2;
    }
    const HeaderPlan plan = PlanFromHeaders(settings);
    const QString outputFolder = JoinPlan::OutputFolderPath(settings.outputFolder);
    OutputFolderFacts facts = OutputFiles::FindFacts(outputFolder, settings.rows);
    facts.memoryAvailable = MemoryAvailable();
    JobProblem problem = PlanProblem(settings, plan, facts);
    // The job's own check on the folders it clears, with the work folder it would use.
    if (problem.ok())
        problem = OverwrittenInputProblem(settings.rows, WorkFolder::PathIn(WorkFolder::Base()), outputFolder, true);
    std::fprintf(stdout, "%s\n",
                 ConsoleHost::printable(DescribePlan(settings, plan, facts, problem)).toLocal8Bit().constData());
    return problem.ok() && PlanMakesResult(plan) ? 0 : 1;
}

int runJoin(const CommandLineRequest &request, QCoreApplication &app)
{
    JobSettings settings;
    settings.rows = request.files;
    settings.vertical = request.vertical;
    settings.sizeMode = request.reducePercent ? SizeMode::Reduced : SizeMode::Full;
    settings.percentage = request.reducePercent.value_or(100);
    settings.outputFolder = request.outputFolder;
    if (request.jobs)
        settings.decodeSlots = *request.jobs;
    settings.align = request.align;
    settings.gap = request.gap;
    settings.across = request.across;
    settings.fit = request.fit;
    settings.background = request.background;
    settings.encoder = request.encoder;
    settings.split = request.split;
    settings.splitOffered = true;

    if (request.dryRun)
        return dryRun(settings);
    ConsoleHost host;
    // The job the window runs, on the application's loop until it is finished.
    JoinJob job(host, settings);
    QPointer<JoinJob> running(&job);
    StopOnSignals(app, [running] {
        if (running)
            running->stop();
    });
    QObject::connect(&job, &JoinJob::finished, &app, [] { QCoreApplication::exit(0); });
    job.start();
    QCoreApplication::exec();
    const JobOutcome outcome = job.outcome();
    if (request.timings && outcome.status != JobOutcome::Status::Refused)
        printTimings(outcome.timings);
    return ExitStatusOf(outcome.problem.kind);
}

}  // namespace

int main(int argc, char *argv[])
{
    // A closed stdout or stderr (`tessaline join ... | head -1`) must not end a job: writes to
    // it then fail quietly.
    std::signal(SIGPIPE, SIG_IGN);

    // The arguments are read before any application object exists and as bytes: Qt would take
    // names such as "-reverse" or "-style" for its own options, and would blur a name that is not
    // UTF-8 into one that merely does not exist. Qt sees only the program name.
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args << QByteArray(argv[i]);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};

    const CommandLineRequest request = ParseCommandLine(args, CurrentFolderForNames());
    switch (request.kind) {
    case CommandLineRequest::Kind::Window:
        return RunWindow(qtArgc, qtArgv, request.files, request.unusableFiles);
    case CommandLineRequest::Kind::Help:
        std::fputs(CommandLineUsage, stdout);
        return 0;
    case CommandLineRequest::Kind::Version:
        std::printf("tessaline %s\n", BuildConfig::Version);
        return 0;
    case CommandLineRequest::Kind::UsageError:
        std::fprintf(stderr, "tessaline: %s\nTry 'tessaline --help' for more information.\n",
                     ConsoleHost::printable(request.error).toLocal8Bit().constData());
        return 2;
    case CommandLineRequest::Kind::UnusableName:
        std::fprintf(stderr, "tessaline: %s\n", ConsoleHost::printable(request.error).toLocal8Bit().constData());
        return 2;
    case CommandLineRequest::Kind::Join: {
        // Said here with the path, as typed: the window's message speaks of choosing a folder.
        if (const QString error = OutputFolderError(request); !error.isEmpty()) {
            std::fprintf(stderr, "tessaline: %s\n", ConsoleHost::printable(error).toLocal8Bit().constData());
            return 2;
        }
        // The command line needs no display: a core application is enough for the job.
        int status = 1;
        {
            QCoreApplication app(qtArgc, qtArgv);
            status = runJoin(request, app);
        }
        // Stopped: the job has cleaned up; now end as a program stopped by that signal ends.
        if (const int signal = FirstStopSignal())
            EndBySignal(signal);
        return status;
    }
    }
    return 2;
}
