#include "join/JoinJob.h"

#include "report/ErrorReport.h"
#include "report/Trap.h"
#include "platform/FileHelpers.h"
#include "platform/ProcessorWidth.h"
#include "platform/WorkFolder.h"
#include "platform/WorkFolderLock.h"
#include "join/EncodeJoined.h"
#include "join/FullSizeJoin.h"
#include "join/JobContext.h"
#include "join/Messages.h"
#include "join/ReducedSizeJoin.h"
#include "join/ToolSet.h"
#include "join/WebpHeader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Before anything is decoded: the canvas the inputs' headers promise must fit in memory.
QString sizeProblem(const JobSettings &settings)
{
    QList<QSize> sizes;
    for (const QString &row : settings.rows) {
        if (!RegularFileExists(row))
            continue;
        const WebpHeader header = ReadWebpHeader(row);
        if (!header.ok())
            continue;
        QSize size(header.width, header.height);
        if (settings.sizeMode == SizeMode::Reduced)
            size = JoinPlan::ScaledSize(size, settings.percentage);
        sizes << size;
    }
    JoinPlan::CanvasSize canvas = JoinPlan::JoinedSize(sizes, settings.vertical);
    // A reduced-size join left and right is cut into strips no wider than WebP allows.
    if (settings.sizeMode == SizeMode::Reduced && !settings.vertical) {
        qint64 widest = 0;
        for (const QSize &s : sizes)
            widest = std::max<qint64>(widest, s.width());
        canvas.width = std::min(canvas.width, std::max(widest, JoinPlan::WebpMaxSide));
    }
    if (canvas.fitsMemory())
        return {};
    return Messages::CanvasTooLarge(canvas.width, canvas.height, JoinPlan::MaxCanvasPixels);
}

// Every result is written into the output folder: a folder we cannot write to is said up front,
// not discovered as a tool's silent failure.
QString outputFolderProblem(const QString &folder)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return {};
    return Messages::OutputFolderNotWritable(folder, QString::fromLocal8Bit(std::strerror(errno)));
}

void provisionTools(JobContext &job)
{
    Trap &trap = job.trap;
    const auto provision = [&](int label, int tool, const QString &file) {
        return trap.run(label, [&] { ProvisionTool(tool, file, job.workFolder, job.yield); });
    };
    bool written = provision(Label::ProvisionConverter, ToolSet::Converter, ToolSet::ConverterFile);
    written &= provision(Label::ProvisionEncoder32, ToolSet::Encoder32, ToolSet::Encoder32File);
    written &= provision(Label::ProvisionEncoder64, ToolSet::Encoder64, ToolSet::Encoder64File);
    QString width = QStringLiteral("64");
    trap.run(Label::ReadProcessorWidth, [&] { width = ProcessorWidth(); });
    written &= trap.run(Label::ProvisionDecoder, [&] { ProvisionDecoder(width, job.workFolder, job.yield); });
    if (!written)
        job.workFolderFailed = true;
}

}  // namespace

JobOutcome JoinImages(JobHost &host, const JobSettings &settings, const QString &resultPath)
{
    QElapsedTimer total;
    total.start();
    JobOutcome outcome;
    Trap trap(host.dialogs(), QString::fromLatin1(Locations::JoinImages));

    const WorkFolder::Prepared work = WorkFolder::Prepare();
    if (!work.ok()) {
        outcome.message = Messages::NotMade + work.error;
        return outcome;
    }
    const QString sizeRefusal = sizeProblem(settings);
    if (!sizeRefusal.isEmpty()) {
        outcome.message = sizeRefusal;
        return outcome;
    }
    const QString outputFolder = JoinPlan::OutputFolderPath(settings.outputFolder);
    const QString folderRefusal = outputFolderProblem(outputFolder);
    if (!folderRefusal.isEmpty()) {
        outcome.message = folderRefusal;
        return outcome;
    }

    JobContext job(host, settings, trap, work.path, outputFolder);
    WorkFolderLock lock(work.path);
    {
        StageTimer timer(job.timings.waiting);
        const bool locked = lock.lock([&host](const QString &text) { host.setProgress(0, text); });
        if (!locked) {
            outcome.message = Messages::NotMade + (lock.error().isEmpty() ? Messages::Stopped : lock.error());
            return outcome;
        }
    }

    provisionTools(job);
    QString problem;
    bool strips = false;
    if (settings.sizeMode == SizeMode::Reduced) {
        trap.run(Label::JoinReducedSize, [&] { JoinReducedSize(job, resultPath, settings.vertical); });
        strips = !job.strips.isEmpty();
        // Strips are the result as they are; a joined PNG is encoded.
        if (!strips) {
            if (RegularFileExists(job.outputPath(QStringLiteral("joined.png"))))
                problem = EncodeJoined(job, Label::EncodeReduced);
            else if (job.leftOut.size() == settings.rows.size())
                // Not only unreadable files are left out here: a bitmap or a strip may have failed.
                problem = job.nothingJoined(Messages::NothingJoinable);
            else
                problem = Messages::NotMade + Messages::NotSaved + job.outputDiskNote();
        }
    } else {
        problem = JoinFullSize(job, resultPath, settings.vertical);
        if (problem.isEmpty())
            problem = EncodeJoined(job, Label::EncodeFull);
    }
    trap.run(Label::RemoveTools, [&] { RemoveTools(job.workFolder, job.yield); });
    lock.unlock();

    if (job.abandoned && problem.isEmpty())
        problem = Messages::NotMade + Messages::Stopped;
    if (strips) {
        outcome.status = JobOutcome::Status::Made;
        outcome.results = job.strips;
        QStringList names;
        for (const QString &s : job.strips)
            names << FileNameOf(s);
        problem = Messages::SavedAsStrips(JoinPlan::WebpMaxSide, job.outputFolder, names);
    } else if (problem.isEmpty()) {
        outcome.status = JobOutcome::Status::Made;
        outcome.results = QStringList{job.outputPath(QStringLiteral("joined.webp"))};
    }
    outcome.message = Messages::Outcome(problem, job.leftOut);
    job.timings.total = total.elapsed();
    outcome.timings = job.timings;
    return outcome;
}
