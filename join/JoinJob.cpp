#include "join/JoinJob.h"

#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"
#include "platform/FileHelpers.h"
#include "join/JobContext.h"
#include "join/ProcessRunner.h"
#include "join/ToolSet.h"
#include "join/WebpHeader.h"
#include "platform/ProcessorWidth.h"
#include "platform/RegularFile.h"
#include "platform/WorkFolder.h"
#include "platform/WorkFolderLock.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

const QString ApplicationTitle = QStringLiteral("Tessaline");
const QString CrLf = QStringLiteral("\r\n");
const QString NotMade = QStringLiteral("No joined.webp was made: ");

QString sizeText(qint64 width, qint64 height)
{
    return QStringLiteral("%1 × %2 pixels").arg(width).arg(height);
}

// The message a job ends with: "Done." only when the result holds every input.
QString outcomeMessage(const JobContext &job, const QString &problem)
{
    QString text = problem.isEmpty() ? QStringLiteral("Done.") : problem;
    if (!job.leftOut.isEmpty()) {
        text += CrLf + CrLf + (job.leftOut.size() == 1 ? QStringLiteral("This file was left out:")
                                                       : QStringLiteral("These files were left out:"));
        for (const QString &line : job.leftOut)
            text += CrLf + line;
    }
    return text;
}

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
    return NotMade + QStringLiteral("the joined picture would be %1, more than the %2 pixels "
                                    "(1 GiB) this program can join. Join fewer or smaller pictures.")
                         .arg(sizeText(canvas.width, canvas.height))
                         .arg(JoinPlan::MaxCanvasPixels);
}

// Every result is written into the output folder: a folder we cannot write to is said up front,
// not discovered as a tool's silent failure.
QString outputFolderProblem(const QString &folder)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return {};
    return NotMade + QStringLiteral("the output folder \"%1\" cannot be written to (%2).")
                         .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
}

// After a failed write into the output folder: the usual reason, a full disk, named.
QString diskFullNote(const QString &folder)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0)
        return QStringLiteral(" The disk of the output folder is full.");
    return {};
}

// When the job's own files could not be written, the inputs are not to blame.
QString workFolderProblem(const JobContext &job)
{
    struct statvfs fs;
    const bool full = ::statvfs(QFile::encodeName(job.workFolder).constData(), &fs) == 0
                      && (fs.f_bavail == 0 || fs.f_favail == 0);
    return NotMade + QStringLiteral("files could not be written to the work folder \"%1\".%2")
                         .arg(job.workFolder, full ? QStringLiteral(" Its disk is full.") : QString());
}

// Every input was left out: the work folder is to blame when it could not be written, else why.
QString nothingJoined(const JobContext &job, const QString &why)
{
    return job.workFolderFailed ? workFolderProblem(job) : NotMade + why;
}

// A fresh, empty file of our own in the output folder for the encoder to write into, so that
// a failing encoder never truncates an earlier joined.webp.
QString newEncoderTarget(const QString &outputFolder)
{
    QTemporaryFile file(outputFolder + QStringLiteral(".joined-XXXXXX.webp"));
    file.setAutoRemove(false);
    if (!file.open())
        fail(QStringLiteral("Cannot create a file in \"%1\": %2").arg(outputFolder, file.errorString()));
    // A temporary file is private; the result gets the mode any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(file.handle(), 0666 & ~mask);
    return file.fileName();
}

// The size a PNG's header gives, read here rather than by Qt, whose reader refuses a side over
// a million pixels and would hide why WebP cannot take the picture.
QSize pngSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    const auto side = [&](int at) { return qFromBigEndian<quint32>(head.constData() + at); };
    const quint32 width = side(16), height = side(20);
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        return {};
    return QSize(int(width), int(height));
}

bool sameTool(int a, int b)
{
    return ToolSet::ToolBytes(a) == ToolSet::ToolBytes(b);
}

// Labels: firstLabel + 2 tests for the PNG, + 4 and + 6 run the encoders (and put the result in
// place), + 8 removes the PNG.
// Encodes {output}joined.png to joined.webp. Returns the problem when no joined.webp was made
// though a joined PNG existed; the PNG is then kept for the user.
QString EncodeJoined(JobContext &job, int firstLabel)
{
    const QString joinedPng = job.outputPath(QStringLiteral("joined.png"));
    const QString joinedWebp = job.outputPath(QStringLiteral("joined.webp"));
    if (!RegularFileExists(joinedPng))
        return {};
    StageTimer timer(job.timings.encode);

    const QSize size = pngSize(joinedPng);
    if (size.width() > JoinPlan::WebpMaxSide || size.height() > JoinPlan::WebpMaxSide)
        return NotMade + QStringLiteral("the joined picture is %1 and WebP allows at most %2 on each side. "
                                        "The joined picture was kept as %3.")
                             .arg(sizeText(size.width(), size.height()))
                             .arg(JoinPlan::WebpMaxSide).arg(joinedPng);

    QString target;  // the file that becomes joined.webp
    bool encoded = false;
    job.trap.run(firstLabel + 4, [&] {
        const QStringList encoders = sameTool(ToolSet::Encoder32, ToolSet::Encoder64)
            ? QStringList{ToolSet::Encoder32File}
            : QStringList{ToolSet::Encoder32File, ToolSet::Encoder64File};
        // Each run writes a file of its own: a later run that fails must not spoil an earlier
        // run's result, and a later one that succeeds replaces it.
        for (const QString &encoder : encoders) {
            const QString run = newEncoderTarget(job.outputFolder);
            const bool made = job.runTool(JoinPlan::EncoderCommand(job.workPath(encoder), joinedPng, run)) == 0
                && QFileInfo(run).size() > 0;
            if (made && !target.isEmpty())
                DeleteQuietly(target, job.yield);
            if (made || target.isEmpty()) {
                target = run;
                encoded = made;
            } else {
                DeleteQuietly(run, job.yield);
            }
            if (job.abandoned) {
                encoded = false;
                return;
            }
        }
    });
    job.trap.run(firstLabel + 6, [&] {
        if (encoded && std::rename(QFile::encodeName(target).constData(),
                                   QFile::encodeName(joinedWebp).constData()) != 0)
            encoded = false;
    });
    if (!encoded) {
        // Before the encoder's partial file goes: it may be what filled the disk.
        const QString full = diskFullNote(job.outputFolder);
        if (!target.isEmpty())
            DeleteQuietly(target, job.yield);
        if (job.abandoned)
            return NotMade + QStringLiteral("the job was stopped. The joined picture was kept as %1.").arg(joinedPng);
        return NotMade + QStringLiteral("the WebP encoder failed.%1 The joined picture was kept as %2.")
                             .arg(full, joinedPng);
    }
    job.trap.run(firstLabel + 8, [&] { DeleteQuietly(joinedPng, job.yield); });
    return {};
}

void provisionTools(JobContext &job)
{
    Trap &trap = job.trap;
    bool written = trap.run(102, [&] { ProvisionTool(ToolSet::Converter, ToolSet::ConverterFile, job.workFolder, job.yield); });
    written &= trap.run(106, [&] { ProvisionTool(ToolSet::Encoder32, ToolSet::Encoder32File, job.workFolder, job.yield); });
    written &= trap.run(110, [&] { ProvisionTool(ToolSet::Encoder64, ToolSet::Encoder64File, job.workFolder, job.yield); });
    QString width = QStringLiteral("64");
    trap.run(112, [&] { width = ProcessorWidth(); });
    written &= trap.run(118, [&] { ProvisionDecoder(width, job.workFolder, job.yield); });
    if (!written)
        job.workFolderFailed = true;
}

// Returns the problem when no joined.png was made; empty when it was.
QString JoinFullSize(JobContext &job, const QString &resultPath, bool vertical)
{
    Trap &trap = job.trap;
    if (!trap.run(304, [&] { ProvisionTool(ToolSet::Joiner, ToolSet::JoinerFile, job.workFolder, job.yield); }))
        job.workFolderFailed = true;
    trap.run(306, [&] { DeleteQuietly(job.outputPath(QStringLiteral("joined.png")), job.yield); });
    QString joinedPng;
    trap.run(308, [&] { joinedPng = StripExtension(resultPath) + QStringLiteral(".png"); });

    QStringList listed;
    const int n = int(job.settings.rows.size());
    for (int j = 1; j <= n && !job.abandoned; ++j) {
        const QString png = job.decodeRow(j, n, {326, 328, 332, 336, 348});
        if (!png.isEmpty())
            listed << png;
    }

    QString problem;
    if (listed.isEmpty()) {
        problem = nothingJoined(job, QStringLiteral("none of the files could be read as a WebP picture."));
    } else if (!job.abandoned) {
        // An earlier job's list must never be joined in place of this one's.
        const QString listFile = job.workPath(JoinPlan::ListFile);
        DeleteQuietly(listFile, job.yield);
        if (!trap.run(354, [&] { WriteTextFile(listed.join(CrLf), listFile); })) {
            job.workFolderFailed = true;
            problem = workFolderProblem(job);
        } else {
            trap.run(360, [&] {
                StageTimer timer(job.timings.join);
                job.runTool(JoinPlan::JoinerCommand(job.workFolder, vertical, joinedPng));
            });
            if (!RegularFileExists(joinedPng))
                problem = NotMade + QStringLiteral("the pictures could not be joined.") + diskFullNote(job.outputFolder);
        }
    }
    trap.run(368, [&] { DeleteQuietly(job.workPath(ToolSet::JoinerFile), job.yield); });
    return problem;
}

}  // namespace

QString JobContext::decodeRow(int j, int n, const RowLabels &labels)
{
    QString input;
    trap.run(labels.input, [&] { input = settings.rows.at(j - 1); });
    trap.run(labels.progress, [&] {
        host.setProgress(double(j) / double(n) * 100.0,
                         QStringLiteral("Processing: ") + FileNameOf(input));
    });
    trap.run(labels.yield, [&] {
        host.yield();
        host.setPointer(Pointer::Hourglass);
    });
    DecodeResult decoded;
    trap.run(labels.decode, [&] {
        StageTimer timer(timings.decode);
        const QString name = JoinPlan::UniqueName(BatchDecode::PngNameFor(input), pngNamesUsed);
        decoded = DecodeToPng(input, workFolder, yield, name, &trap, labels.decode);
    });
    if (decoded.abandoned)
        abandoned = true;
    if (decoded.workFolderFailed)
        workFolderFailed = true;
    if (decoded.pngPath.isEmpty()) {
        leaveOut(input, decoded.reason.isEmpty() ? QStringLiteral("it could not be decoded") : decoded.reason);
        return {};
    }
    return decoded.pngPath;
}

void JobContext::leaveOut(const QString &input, const QString &reason)
{
    leftOut << FileNameOf(input) + QStringLiteral(": ") + reason;
}

qint32 JobContext::runTool(const QStringList &command)
{
    const qint32 rc = ProcessRunner::RunAndWait(command, 0);
    if (rc == ProcessRunner::WaitAbandoned)
        abandoned = true;
    return rc;
}

qint32 JobContext::convert(const QString &format, const QString &file)
{
    return runTool(JoinPlan::ConverterCommand(workPath(ToolSet::ConverterFile), format, file));
}

JobOutcome JoinImages(JobHost &host, const JobSettings &settings, const QString &resultPath)
{
    QElapsedTimer total;
    total.start();
    JobOutcome outcome;
    Trap trap(host.dialogs(), QString::fromLatin1(Locations::JoinImages));

    const WorkFolder::Prepared work = WorkFolder::Prepare();
    if (!work.ok()) {
        outcome.message = NotMade + work.error;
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
            outcome.message = NotMade + (lock.error().isEmpty() ? QStringLiteral("the job was stopped.")
                                                                : lock.error());
            return outcome;
        }
    }

    provisionTools(job);
    QString problem;
    bool strips = false;
    if (settings.sizeMode == SizeMode::Reduced) {
        trap.run(120, [&] { JoinReducedSize(job, resultPath, settings.vertical); });
        strips = !job.strips.isEmpty();
        // Strips are the result as they are; a joined PNG is encoded.
        if (!strips) {
            if (RegularFileExists(job.outputPath(QStringLiteral("joined.png"))))
                problem = EncodeJoined(job, 290);
            else if (job.leftOut.size() == settings.rows.size())
                // Not only unreadable files are left out here: a bitmap or a strip may have failed.
                problem = nothingJoined(job, QStringLiteral("none of the files could be joined."));
            else
                problem = NotMade + QStringLiteral("the joined picture could not be saved.")
                          + diskFullNote(job.outputFolder);
        }
    } else {
        problem = JoinFullSize(job, resultPath, settings.vertical);
        if (problem.isEmpty())
            problem = EncodeJoined(job, 368);
    }
    trap.run(378, [&] { RemoveTools(job.workFolder, job.yield); });
    lock.unlock();

    if (job.abandoned && problem.isEmpty())
        problem = NotMade + QStringLiteral("the job was stopped.");
    if (strips) {
        outcome.status = JobOutcome::Status::Made;
        outcome.results = job.strips;
        QStringList names;
        for (const QString &s : job.strips)
            names << FileNameOf(s);
        problem = QStringLiteral("The joined picture is wider than WebP allows (%1 pixels), so it was "
                                 "saved as %2 PNG strips in %3: %4.")
                      .arg(JoinPlan::WebpMaxSide).arg(job.strips.size())
                      .arg(job.outputFolder, names.join(QStringLiteral(", ")));
    } else if (problem.isEmpty()) {
        outcome.status = JobOutcome::Status::Made;
        outcome.results = QStringList{job.outputPath(QStringLiteral("joined.webp"))};
    }
    outcome.message = outcomeMessage(job, problem);
    job.timings.total = total.elapsed();
    outcome.timings = job.timings;
    return outcome;
}

JobOutcome PushButton2_Click(JobHost &host, const JobSettings &settings)
{
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Refused;
    // The busy pointer marks a running job; its work files must not be shared.
    if (host.pointer() == Pointer::Hourglass) {
        host.dialogs().message(QStringLiteral("A join is already running. Please wait until it has finished."),
                               ApplicationTitle);
        return outcome;
    }
    Trap trap(host.dialogs(), QString::fromLatin1(Locations::PushButton2_Click));
    if (trap.test(100, [&] { return settings.rows.isEmpty(); })) {
        outcome.message = QStringLiteral("No files added.");
        host.dialogs().message(outcome.message, ApplicationTitle);
        return outcome;
    }
    if (trap.test(102, [&] { return !IsDirectory(settings.outputFolder); })) {
        outcome.message = QStringLiteral("Folder does not exist. Please select another folder.");
        host.dialogs().message(outcome.message, ApplicationTitle);
        return outcome;
    }
    trap.run(104, [&] { host.setPointer(Pointer::Hourglass); });
    QString resultPath;
    trap.run(106, [&] { resultPath = JoinPlan::OutputFolderPath(settings.outputFolder) + QStringLiteral("joined.bmp"); });
    trap.run(108, [&] { outcome = JoinImages(host, settings, resultPath); });
    trap.run(116, [&] { host.setPointer(Pointer::Default); });
    trap.run(118, [&] { host.setProgress(0, QStringLiteral("Progress Bar")); });
    trap.run(126, [&] { host.dialogs().message(outcome.message, ApplicationTitle); });
    return outcome;
}
