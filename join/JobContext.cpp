#include "join/JobContext.h"

#include "join/JoinPlan.h"
#include "join/Messages.h"
#include "join/ProcessRunner.h"
#include "join/ToolSet.h"

QString JobContext::decodeRow(int j, int n, const RowLabels &labels)
{
    QString input;
    trap.run(labels.input, [&] { input = settings.rows.at(j - 1); });
    trap.run(labels.progress, [&] {
        host.setProgress(double(j) / double(n) * 100.0, Messages::Processing + Messages::ShownName(FileNameOf(input)));
    });
    trap.run(labels.yield, [&] {
        host.yield();
        host.setPointer(Pointer::Hourglass);
    });
    DecodeResult decoded;
    trap.run(labels.decode, [&] {
        StageTimer timer(timings.decode);
        if (settings.decodeSlots > 1) {
            if (!decodeSlots)
                decodeSlots = std::make_unique<DecodeSlots>(
                    *this, labels, settings.sizeMode == SizeMode::Reduced && settings.throughBitmaps());
            decoded = decodeSlots->take(j);
            return;
        }
        const QString name = JoinPlan::UniqueName(BatchDecode::PngNameFor(input), pngNamesUsed);
        workFiles << workPath(name);
        decoded = DecodeToPng(input, workFolder, yield, name, &trap,
                              {labels.writeMarker, labels.writeScript});
    });
    if (decoded.abandoned)
        abandoned = true;
    if (decoded.workFolderFailed) {
        workFolderFailed = true;
        inputsLostToWorkFolder = true;
    }
    if (decoded.pngPath.isEmpty()) {
        leaveOut(input, decoded.reason.isEmpty() ? Messages::NotDecoded : decoded.reason);
        return {};
    }
    return decoded.pngPath;
}

void JobContext::leaveOut(const QString &input, const QString &reason)
{
    leftOut << Messages::ShownName(FileNameOf(input)) + QStringLiteral(": ") + reason;
    leftOutInputs << input;
}

void JobContext::removeWorkFiles()
{
    for (const QString &file : std::as_const(workFiles))
        DeleteQuietly(file, yield);
    workFiles.clear();
}

qint32 JobContext::runTool(const QStringList &command)
{
    const qint32 rc = ProcessRunner::RunAndWait(command, 0);
    if (rc == ProcessRunner::WaitAbandoned)
        abandoned = true;
    return rc;
}

qint32 JobContext::runToolToEnd(const QStringList &command)
{
    // The joiner copies a picture of up to 1 GiB: a minute is far beyond what it needs.
    return ProcessRunner::RunToEnd(command, 60000);
}

qint32 JobContext::convert(const QString &format, const QString &file)
{
    return runTool(JoinPlan::ConverterCommand(workPath(ToolSet::ConverterFile), format, file));
}

JobProblem JobContext::workFolderProblem() const
{
    return {JobProblem::Kind::WorkFolder, Messages::WorkFolderNotWritable(workFolder, DiskIsFull(workFolder, true))};
}

JobProblem JobContext::nothingJoined(const QString &why) const
{
    return workFolderFailed ? workFolderProblem()
                            : JobProblem{JobProblem::Kind::NothingJoined, Messages::NotMade + why};
}

QString JobContext::outputDiskNote() const
{
    return outputDiskFull || DiskIsFull(outputFolder) ? Messages::OutputDiskFull : QString();
}
