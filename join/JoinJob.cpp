#include "join/JoinJob.h"

#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"
#include "platform/FileHelpers.h"
#include "platform/MemoryAvailable.h"
#include "platform/OutputFolderLock.h"
#include "platform/ProcessorWidth.h"
#include "platform/WorkFolder.h"
#include "platform/WorkFolderLock.h"
#include "join/EncodeJoined.h"
#include "join/FullSizeJoin.h"
#include "join/HeaderReads.h"
#include "join/InputGuard.h"
#include "join/JobContext.h"
#include "join/JobEnd.h"
#include "join/JoinerDecode.h"
#include "join/KeptMetadata.h"
#include "plan/Messages.h"
#include "join/OutputFiles.h"
#include "join/ReducedSizeJoin.h"
#include "join/ToolSet.h"
#include "join/TrapTask.h"
#include "webp/WebpHeader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <cerrno>
#include <unistd.h>

namespace {

// A lock not taken: the job was stopped while it waited, or the lock's own problem, of its folder.
JobProblem NotLocked(const QString &error, JobProblem::Kind folder)
{
    return error.isEmpty() ? StoppedJob() : JobProblem{folder, Messages::NotMade + error};
}

// A job ended outright (a second stop signal, a crash, a power cut) could not clear its decoded
// pictures and bitmaps; nothing of a job is read after it ends, so the next job clears them.
void ClearLeftovers(const QString &workFolder, const Yield &yield)
{
    const QStringList names = QDir(workFolder).entryList(
        {QStringLiteral("*.png"), QStringLiteral("*.pam"), QStringLiteral("*.bmp"), QStringLiteral("filelist.txt")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        DeleteQuietly(JoinPath(workFolder, name), yield);
    // And the links to the pictures the joiner decoded, in its folder's subfolders: only ours
    // are ever there.
    const QString links = JoinPath(workFolder, JoinerDecode::LinkFolder);
    for (const QString &name : QDir(links).entryList(QDir::Files | QDir::System | QDir::Hidden))
        DeleteQuietly(JoinPath(links, name), yield);
    for (const QString &shelf : QDir(links).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden)) {
        const QString path = JoinPath(links, shelf);
        for (const QString &name : QDir(path).entryList(QDir::Files | QDir::System | QDir::Hidden))
            DeleteQuietly(JoinPath(path, name), yield);
        QDir(links).rmdir(shelf);
    }
}

JobProblem WorkFolderFullProblem(const QString &workFolder)
{
    return {JobProblem::Kind::WorkFolderFull,
            Messages::NotMade + Messages::WorkFolderFull(workFolder) + QLatin1Char('.')};
}

// The work folder's disk must hold what the job writes there before its first picture is
// decoded (the tools, the script, the marker, the joiner's list) and that decode: at least its
// file's size, and at reduced size its bitmap (3 bytes a pixel). Without that room the job is
// refused once, plainly, before any tool is written; each write would otherwise fail on its own.
JobProblem WorkRoomProblem(const JobSettings &settings, const QString &workFolder)
{
    const bool reduced = settings.sizeMode == SizeMode::Reduced;
    QList<int> tools{ToolSet::Converter, ToolSet::Encoder32, ToolSet::Encoder64};
    if (!reduced)
        tools << ToolSet::Joiner;
    qint64 bytes = std::max(ToolSet::ToolSize(ToolSet::Decoder32), ToolSet::ToolSize(ToolSet::Decoder64));
    for (const int tool : tools)
        bytes += ToolSet::ToolSize(tool);
    int files = int(tools.size()) + 1 + 3;
    for (const QString &row : settings.rows) {
        const WebpHeader header = ReadWebpHeader(row);
        if (!header.ok())
            continue;
        bytes += QFileInfo(row).size();
        ++files;
        if (reduced) {
            bytes += JoinPlan::BitmapBytes(header.width, header.height);
            ++files;
        }
        break;
    }
    return HasRoomFor(workFolder, bytes, files) ? JobProblem() : WorkFolderFullProblem(workFolder);
}

// Writes the tools. False when a write failed for want of room: the job then ends with the
// work folder's full disk, said once, rather than a report for each tool.
bool ProvisionTools(JobContext &job)
{
    Trap &trap = job.trap;
    bool diskFull = false;
    const auto provision = [&](int label, int tool, const std::function<void()> &write) {
        if (diskFull)
            return false;
        return trap.run(label, [&] {
            try {
                write();
            } catch (const Failure &) {
                if (HasRoomFor(job.workFolder, ToolSet::ToolSize(tool)))
                    throw;
                diskFull = true;
            }
        }) && !diskFull;
    };
    const auto carried = [&](int tool, const QString &file) {
        return [&job, tool, file] { ProvisionTool(tool, file, job.workFolder, job.yield); };
    };
    bool written = provision(Label::ProvisionConverter, ToolSet::Converter, carried(ToolSet::Converter, ToolSet::ConverterFile));
    written &= provision(Label::ProvisionEncoder32, ToolSet::Encoder32, carried(ToolSet::Encoder32, ToolSet::Encoder32File));
    written &= provision(Label::ProvisionEncoder64, ToolSet::Encoder64, carried(ToolSet::Encoder64, ToolSet::Encoder64File));
    QString width = QStringLiteral("64");
    if (!diskFull)
        trap.run(Label::ReadProcessorWidth, [&] { width = ProcessorWidth(); });
    written &= provision(Label::ProvisionDecoder, ToolSet::DecoderResourceFor(width),
                         [&] { ProvisionDecoder(width, job.workFolder, job.yield); });
    if (!written)
        job.failures.workFolderFailed = true;
    return !diskFull;
}

// Takes a folder's lock, waiting as long as another job holds it: said once, then tried again
// on a timer (waited is then set). False when not taken: the job was stopped, or the lock's own
// fault (error()).
Task<bool> LockFolder(JobTurns &turns, FolderLock &lock, JobHost &host, bool &waited)
{
    bool told = false;
    while (!lock.tryLock()) {
        if (!lock.error().isEmpty() || turns.stopped())
            co_return false;
        if (!told) {
            told = true;
            waited = true;
            host.setProgress(0, lock.waitingText());
        }
        co_await turns.after(100);
    }
    co_return true;
}

// The inputs as their headers' reads found them, where those opened a regular file.
QList<std::optional<OutputFiles::FileId>> IdentitiesOf(const QList<InputHeader> &headers)
{
    QList<std::optional<OutputFiles::FileId>> ids;
    ids.reserve(headers.size());
    for (const InputHeader &input : headers) {
        const WebpHeader &header = input.header;
        ids << (header.identified ? std::optional(OutputFiles::FileId{dev_t(header.device), ino_t(header.inode)})
                                  : std::nullopt);
    }
    return ids;
}

// The PNG strips encoded, each to the WebP strip of its number.
struct EncodedStrips
{
    Encoded encoded;      // the first failure's problem and kept picture; None when all were made
    QStringList strips;   // the WebP strips; none when one failed
};

// The first failure is the problem; the strips encoded before it are removed with the rest.
Task<EncodedStrips> EncodeStrips(JobContext &job, EncodeLabels labels, QStringList pngs)
{
    EncodedStrips made;
    qsizetype failed = 0;
    for (; failed < pngs.size(); ++failed) {
        const QString webp = job.outputPath(QStringLiteral("joined-%1.webp").arg(failed + 1));
        JoinedPicture strip;
        strip.path = pngs.at(failed);
        made.encoded = co_await EncodeJoined(job, labels, strip, webp, true);
        if (!made.encoded.problem.ok())
            break;
        made.strips << webp;
    }
    if (!made.encoded.problem.ok()) {
        // Some strips are no result: only the PNG the problem names stays.
        for (const QString &webp : std::as_const(made.strips))
            DeleteQuietly(webp, job.yield);
        for (qsizetype i = failed + 1; i < pngs.size(); ++i)
            DeleteQuietly(pngs.at(i), job.yield);
        made.strips.clear();
    }
    co_return made;
}

}  // namespace

namespace {

// The one table from a problem's kind to the job's outcome and the command line's exit status.
struct KindMeaning
{
    JobProblem::Kind kind;
    JobOutcome::Status status;
    int exitStatus;
};

constexpr KindMeaning KindMeanings[] = {
    {JobProblem::Kind::None, JobOutcome::Status::Made, 0},
    {JobProblem::Kind::AlreadyRunning, JobOutcome::Status::Refused, 2},
    {JobProblem::Kind::NoFiles, JobOutcome::Status::Refused, 2},
    {JobProblem::Kind::NoOutputFolder, JobOutcome::Status::Refused, 2},
    {JobProblem::Kind::Broken, JobOutcome::Status::Refused, 2},
    {JobProblem::Kind::Stopped, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::WorkFolder, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::WorkFolderFull, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::OutputFolder, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::InputAtRisk, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::TooLarge, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::TooLargeForWebp, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::NothingJoined, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::ToolFailed, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::NotPutInPlace, JobOutcome::Status::NotMade, 1},
    {JobProblem::Kind::Unexpected, JobOutcome::Status::NotMade, 1},
};

const KindMeaning &MeaningOf(JobProblem::Kind kind)
{
    for (const KindMeaning &meaning : KindMeanings)
        if (meaning.kind == kind)
            return meaning;
    // Every kind has its row (test_joinjob checks); an unknown one made nothing.
    static const KindMeaning unknown{kind, JobOutcome::Status::NotMade, 1};
    return unknown;
}

}  // namespace

JobOutcome::Status StatusOf(JobProblem::Kind kind)
{
    return MeaningOf(kind).status;
}

int ExitStatusOf(JobProblem::Kind kind)
{
    return MeaningOf(kind).exitStatus;
}

void JobOutcome::settle(const JobProblem &p)
{
    problem = p;
    status = StatusOf(p.kind);
}

Task<JobOutcome> JoinImages(JobHost &host, JobSettings settings, QString resultPath, JobTurns &turns)
{
    QElapsedTimer total;
    total.start();
    JobOutcome outcome;
    HeldDialogs dialogs(host.dialogs(), turns);
    Trap trap(dialogs, QString::fromLatin1(Locations::JoinImages));
    // A check before the work that fails ends the job with its problem's text alone.
    const auto refused = [&outcome](const JobProblem &problem) {
        outcome.settle(problem);
        outcome.message = problem.text;
        return outcome;
    };

    const WorkFolder::Prepared work = WorkFolder::Prepare();
    if (!work.ok())
        co_return refused({JobProblem::Kind::WorkFolder, Messages::NotMade + work.error});
    // A private folder in place of the usual one: said once, at the start, so the user knows
    // where the job's files go and why.
    if (!work.note.isEmpty())
        dialogs.message(work.note, Messages::ApplicationTitle);
    // The whole layout from the headers, before any work: what cannot be made is refused now,
    // and a result too large for WebP is said before the first picture is decoded.
    // The checks are those of --dry-run (PlanProblem), so the two cannot disagree.
    const QList<InputHeader> headers = co_await ReadInputHeaders(turns, settings.rows);
    if (headers.size() != settings.rows.size())
        co_return refused(StoppedJob());
    const HeaderPlan plan = PlanFromHeaders(settings, headers);
    const QString outputFolder = JoinPlan::OutputFolderPath(settings.outputFolder);
    // The inputs' files as the plan's reads found them: not looked up again while nothing waited.
    const QList<std::optional<OutputFiles::FileId>> identities = IdentitiesOf(headers);
    const auto factsNow = [&](bool fresh) {
        OutputFolderFacts facts = OutputFiles::FindFacts(outputFolder, settings.rows,
                                                         fresh ? identities : QList<std::optional<OutputFiles::FileId>>());
        facts.memoryAvailable = MemoryAvailable();
        return facts;
    };
    if (const JobProblem problem = PlanProblem(settings, plan, factsNow(true)); !problem.ok())
        co_return refused(problem);

    JobContext job(host, settings, trap, work.path, outputFolder, turns, plan.fitTarget);
    job.plan = &plan;
    WorkFolderLock lock(work.path);
    bool waited = false;  // for a lock: the inputs may have changed since their headers were read
    {
        StageTimer timer(job.timings.waiting);
        const bool locked = co_await LockFolder(turns, lock, host, waited);
        if (!locked)
            co_return refused(NotLocked(lock.error(), JobProblem::Kind::WorkFolder));
    }
    // Jobs with other work folders still share this folder's joined.* names.
    OutputFolderLock outputLock(outputFolder);
    {
        StageTimer timer(job.timings.waiting);
        const bool locked = co_await LockFolder(turns, outputLock, host, waited);
        if (!locked)
            co_return refused(NotLocked(outputLock.error(), JobProblem::Kind::OutputFolder));
    }
    // Under both locks, so no other job is writing the files compared. Leftovers of jobs gone go
    // only under a real lock: without one, another job may be writing them now.
    // The output folder's facts again: what another job did while this one waited counts.
    const bool removeLeftovers = !outputLock.withoutLock();
    const OutputFolderFacts facts = factsNow(!waited);
    if (const JobProblem problem = PlanProblem(settings, plan, facts); !problem.ok())
        co_return refused(problem);
    if (const JobProblem problem = OverwrittenInputProblem(settings.rows, work.path, outputFolder, removeLeftovers,
                                                           waited ? QList<std::optional<OutputFiles::FileId>>()
                                                                  : identities);
        !problem.ok())
        co_return refused(problem);
    // A result too large for WebP is said before the first picture is decoded.
    const QString notice = TooLargeNotice(settings, plan, facts);
    if (!notice.isEmpty())
        host.notice(notice);
    // No input is in the work folder now (it was refused), so nothing of the user's goes here.
    ClearLeftovers(work.path, job.yield);
    // Nor among the temporary files of jobs gone from the output folder.
    if (removeLeftovers)
        OutputFiles::RemoveLeftovers(outputFolder, job.yield);
    if (const JobProblem problem = WorkRoomProblem(settings, work.path); !problem.ok())
        co_return refused(problem);

    StepsMade steps;
    steps.split = settings.split;
    steps.joinedWebp = job.outputPath(QStringLiteral("joined.webp"));
    Joined made;
    if (!ProvisionTools(job)) {
        made.problem = WorkFolderFullProblem(job.workFolder);
    } else if (settings.sizeMode == SizeMode::Reduced) {
        bool ended = false;
        co_await TrapRun(trap, Label::JoinReducedSize, [&]() -> Task<void> {
            made = co_await JoinReducedSize(job, resultPath, settings.vertical);
            ended = true;
        });
        if (!ended)
            made = ReducedSizeUnmade(job);
    } else {
        made = co_await JoinFullSize(job, settings.vertical);
    }
    steps.problem = made.problem;
    steps.madeStrips = !made.strips.isEmpty();
    steps.strips = made.strips;
    // Strips are the result as they are; a joined picture is encoded.
    const EncodeLabels encodeLabels = settings.sizeMode == SizeMode::Reduced ? Label::EncodeReduced : Label::EncodeFull;
    if (steps.problem.ok() && !steps.madeStrips) {
        const Encoded encoded = co_await EncodeJoined(job, encodeLabels, made.picture, steps.joinedWebp, false);
        steps.problem = encoded.problem;
        steps.keptPicture = encoded.kept;
    } else if (steps.madeStrips && settings.split && steps.problem.ok()) {
        const EncodedStrips encoded = co_await EncodeStrips(job, encodeLabels, made.strips);
        steps.problem = encoded.encoded.problem;
        steps.keptPicture = encoded.encoded.kept;
        steps.strips = encoded.strips;
    }
    steps.stopped = job.abandoned;
    const JobEnd end = EndOfJob(steps);
    // The pictures' colour profile goes into the results while the folder is still the job's.
    const QString metadataNote = end.keepMetadata ? KeepMetadata(job, end.metadataInto) : QString();
    // Nothing the slots started may outlive the job's tools.
    job.decodeSlots.reset();
    // Nor what it does aside in its work folder.
    co_await job.aside.ended(turns);
    trap.run(Label::RemoveTools, [&] { RemoveTools(job.workFolder, job.yield); });
    // Nothing reads the decoded pictures and bitmaps afterwards; left, they fill the disk.
    job.files.removeWork();
    for (const QString &strip : end.dropped)
        DeleteQuietly(strip, job.yield);
    // A result made is the folder's whole result set: no earlier strip or joined.webp beside it
    // to be taken for part of it. Still under the lock, so no other job's result goes.
    QStringList stayed;  // earlier results that were inputs
    if (!end.results.isEmpty())
        stayed = OutputFiles::RemoveStaleResults(outputFolder, end.results, settings.rows, job.yield);
    job.files.removeOutputTemps();
    outputLock.unlock();
    lock.unlock();
    outcome = Told(end, steps, job.outputFolder, metadataNote, stayed, job.leftOut);
    job.timings.total = total.elapsed();
    outcome.timings = job.timings;
    co_return outcome;
}
