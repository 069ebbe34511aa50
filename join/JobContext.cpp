/*
 * Carries out the steps one join run shares: decoding a row into the work folder, writing the
 * job's own files there, making private files and strips in the output folder, and running the
 * tools. Steps record what went wrong in failures, abandoned and leftOut instead of throwing, so
 * later steps can check halted() and the job's end can choose one problem to tell. With more than
 * one decode slot, the first row that reaches the decode builds DecodeSlots, and every row then
 * takes its picture from it. JobFiles removes whatever work and output-temp files are still listed
 * when it is destroyed.
 */
#include "join/JobContext.h"

#include "report/Failure.h"
#include "join/ToolCommands.h"
#include "plan/JoinPlan.h"
#include "plan/Messages.h"
#include "join/OutputFiles.h"
#include "join/ProcessRunner.h"
#include "join/ToolSet.h"
#include "join/TrapTask.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

Task<QString> JobContext::decodeRow(int j, int n, RowLabels labels)
{
    QString input;
    trap.run(labels.input, [&] { input = settings.rows.at(j - 1); });
    trap.run(labels.progress, [&] {
        // Set before the decode, so row 3 of 4 shows 75% while it is being decoded.
        host.setProgress(double(j) / double(n) * 100.0, Messages::Processing + Messages::ShownName(FileNameOf(input)));
    });
    // The window's events run between two inputs: the job gives its turn away.
    trap.run(labels.yield, [&] { host.yield(); });
    // Once the job is stopped this wait does not suspend at all, and the decode below still runs.
    co_await turns.nextTurn();
    trap.run([&] { host.setPointer(Pointer::Hourglass); });
    DecodeResult decoded;
    co_await TrapRun(trap, labels.decode, [&]() -> Task<void> {
        StageTimer timer(timings.decode);
        if (settings.decodeSlots > 1) {
            // Built only once and kept for later rows; the third argument asks the slots' scripts
            // for bitmaps only in a reduced-size join that goes through bitmaps.
            if (!decodeSlots)
                decodeSlots = std::make_unique<DecodeSlots>(
                    DecodeSlots::Job{settings.rows, workFolder, settings.decodeSlots, settings.decodeBudget,
                                     rawPictures(), trap, yield, turns, abandoned, failures.workFolderFull,
                                     failures.inputsLostToWorkFolder, pngNamesUsed, files.work,
                                     [this](int label, const std::function<void()> &write) {
                                         return writeWork(label, write);
                                     }},
                    labels, settings.sizeMode == SizeMode::Reduced && settings.throughBitmaps());
            decoded = co_await decodeSlots->take(j);
            co_return;
        }
        // pngNamesUsed gives two inputs whose names agree without extension different PNG names;
        // the path is listed in files.work before the decode, so a half-written file still goes at
        // the end.
        const QString name = JoinPlan::UniqueName(BatchDecode::PngNameFor(input), pngNamesUsed);
        files.work << workPath(name);
        decoded = co_await DecodeToPng(turns, input, workFolder, yield, name, &trap,
                                       {labels.writeMarker, labels.writeScript});
    });
    if (decoded.abandoned)
        abandoned = true;
    if (decoded.workFolderFailed) {
        failures.workFolderFailed = true;
        failures.inputsLostToWorkFolder = true;
    }
    if (decoded.workFolderFull)
        failures.workFolderFull = true;
    // A picture lost to the work folder is no fault of its own: the job ends with the folder's problem.
    if (decoded.workFolderFailed || decoded.workFolderFull)
        co_return QString();
    if (decoded.pngPath.isEmpty()) {
        // A failed decode that gives no reason is told as NotDecoded.
        leaveOut(input, decoded.reason.isEmpty() ? Messages::NotDecoded : decoded.reason);
        co_return QString();
    }
    co_return decoded.pngPath;
}

bool JobContext::noRoomForWork(int error)
{
    // The flag only ever goes from false to true: once it is set, any later error also reports no
    // room.
    if (error == ENOSPC || error == EDQUOT || DiskIsFull(workFolder, true))
        failures.workFolderFull = true;
    return failures.workFolderFull;
}

bool JobContext::writeWork(int label, const std::function<void()> &write)
{
    bool noRoom = false;
    const auto guarded = [&] {
        try {
            write();
        } catch (const Failure &) {
            // errno is read right after the throw; anything other than a full disk is rethrown for
            // the trap to report.
            if (!noRoomForWork(errno))
                throw;
            noRoom = true;
        }
    };
    // Label 0 runs the write under the trap without a label.
    const bool ran = label ? trap.run(label, guarded) : trap.run(guarded);
    // False both when the trap caught a failure and when the disk had no room.
    return ran && !noRoom;
}

void JobContext::leaveOut(const QString &input, const QString &reason)
{
    // Once the job is stopped, what fails was ended by the stop, not by a fault of the input's.
    if (abandoned)
        return;
    // Appended in call order, which is row order, as leftOut's comment promises.
    leftOut.append({input, reason});
}

JobFiles::~JobFiles()
{
    // Work files go first, then the job's private files in the output folder.
    removeWork();
    removeOutputTemps();
}

void JobFiles::removeWork()
{
    for (const QString &file : std::as_const(work))
        DeleteQuietly(file, m_yield);
    work.clear();
}

void JobFiles::removeOutputTemps()
{
    for (const QString &file : std::as_const(outputTemps))
        DeleteQuietly(file, m_yield);
    outputTemps.clear();
}

QStringList JobContext::newOutputTemps(const QStringList &suffixes)
{
    QStringList made;
    try {
        made = OutputFiles::NewPrivateFiles(outputFolder, suffixes);
    } catch (const Failure &) {
        // EIO stands in when errno is 0, so writeError is non-zero and outputFailureNote reports a
        // failed write.
        failures.writeError = errno ? errno : EIO;
    }
    // Appended even when empty, so every temp that was made is removed at the end.
    files.outputTemps << made;
    return made;
}

QString JobContext::putStripInPlace(const QString &png, int number)
{
    const QString strip = outputPath(QStringLiteral("joined-%1.png").arg(number));
    // A strip the plan did not foresee (fewer pictures may cut differently) may meet a file
    // that is not to be replaced; the planned ones were checked before the job.
    if (!OutputFiles::MayReplace(strip, settings.rows)) {
        failures.writeError = EEXIST;
        return {};
    }
    // rename replaces an existing joined-{number}.png; on failure its errno is kept for
    // outputFailureNote.
    if (std::rename(QFile::encodeName(png).constData(), QFile::encodeName(strip).constData()) != 0) {
        failures.writeError = errno;
        return {};
    }
    return strip;
}

Task<qint32> JobContext::runTool(QStringList command)
{
    QByteArray words;
    const qint32 rc = co_await ProcessRunner::RunAndWait(turns, command, 0, &words);
    // toolExit is set on every run, but toolWords only on a real failure, so a later success
    // leaves the last failed tool's words in place.
    failures.toolExit = rc;
    if (rc == ProcessRunner::WaitAbandoned)
        abandoned = true;
    else if (rc != 0)
        failures.toolWords = words;
    co_return rc;
}

Task<qint32> JobContext::runToolToEnd(QStringList command)
{
    // The joiner copies a picture of up to 1 GiB: a minute is far beyond what it needs.
    co_return co_await ProcessRunner::RunToEnd(turns, command, 60000);
}

Task<qint32> JobContext::convert(QString format, QString file)
{
    co_return co_await runTool(JoinPlan::ConverterCommand(workPath(ToolSet::ConverterFile), format, file));
}

JobProblem WriteFailures::workFolderProblem(const QString &workFolder) const
{
    if (workFolderFull)
        return {JobProblem::Kind::WorkFolderFull, Messages::NotMade + Messages::WorkFolderFull(workFolder) + QLatin1Char('.')};
    // The second argument reports whether the disk looks full, for the message's wording.
    return {JobProblem::Kind::WorkFolder, Messages::WorkFolderNotWritable(workFolder, DiskIsFull(workFolder, true))};
}

JobProblem JobContext::nothingJoined(const QString &why) const
{
    // A work folder that could not be written takes precedence over why.
    return failures.workFolderFailed ? workFolderProblem()
                                     : JobProblem{JobProblem::Kind::NothingJoined, Messages::NotMade + why};
}

QString WriteFailures::outputDiskNote(const QString &outputFolder) const
{
    return outputDiskFull || DiskIsFull(outputFolder) ? Messages::OutputDiskFull : QString();
}

QString WriteFailures::outputFailureNote(const QString &outputFolder) const
{
    if (!IsDirectory(outputFolder))
        return Messages::OutputFolderGone(outputFolder);
    // The tools speak in the C locale: their words for these errors are fixed.
    const QByteArray said = toolWords.trimmed();
    // A full disk is told before any other write error or tool words, since the tools' words end
    // with the C locale's fixed text.
    if (outputDiskFull || DiskIsFull(outputFolder) || writeError == ENOSPC || writeError == EDQUOT
        || said.endsWith("No space left on device")
        || said.endsWith("Disk quota exceeded"))
        return Messages::OutputDiskFull;
    if (writeError != 0)
        return Messages::OutputWriteFailed(SystemError(writeError));
    if (!said.isEmpty())
        return Messages::ToolSaid(QString::fromLocal8Bit(said.mid(said.lastIndexOf('\n') + 1)));
    return {};
}
