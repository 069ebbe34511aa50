#include "join/EncodeJoined.h"

#include "platform/FileHelpers.h"
#include "join/JobContext.h"
#include "join/JoinPlan.h"
#include "join/Messages.h"
#include "join/PngHeader.h"
#include "join/ToolSet.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cerrno>

namespace {

// A fresh, empty file of our own in the output folder for the encoder to write into, so that
// a failing encoder never truncates an earlier joined.webp.
QString newEncoderTarget(const QString &outputFolder)
{
    return NewEmptyFile(outputFolder, QStringLiteral(".joined-"), QStringLiteral(".webp"));
}

bool sameTool(int a, int b)
{
    return ToolSet::ToolBytes(a) == ToolSet::ToolBytes(b);
}

}  // namespace

QString EncodeJoined(JobContext &job, const EncodeLabels &labels, const QString &stem)
{
    const QString joinedPng = job.outputPath(stem + QStringLiteral(".png"));
    const QString joinedWebp = job.outputPath(stem + QStringLiteral(".webp"));
    if (!RegularFileExists(joinedPng))
        return {};
    StageTimer timer(job.timings.encode);

    const QSize size = ReadPngSize(joinedPng);
    if (size.width() > JoinPlan::WebpMaxSide || size.height() > JoinPlan::WebpMaxSide)
        return Messages::TooLargeForWebp(size.width(), size.height(), JoinPlan::WebpMaxSide, joinedPng);
    job.host.stage(Messages::Encoding);

    QString target;  // the file that becomes joined.webp
    bool encoded = false;
    job.trap.run(labels.encode, [&] {
        const QStringList encoders = sameTool(ToolSet::Encoder32, ToolSet::Encoder64)
            ? QStringList{ToolSet::Encoder32File}
            : QStringList{ToolSet::Encoder32File, ToolSet::Encoder64File};
        // Each run writes a file of its own: a later run that fails must not spoil an earlier
        // run's result, and a later one that succeeds replaces it.
        for (const QString &encoder : encoders) {
            const QString run = newEncoderTarget(job.outputFolder);
            const QStringList command = JoinPlan::EncoderCommand(job.workPath(encoder), joinedPng, run,
                                                                 job.settings.decodeSlots > 1, job.settings.encoder);
            const bool made = job.runTool(command) == 0 && QFileInfo(run).size() > 0;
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
    QString notInPlace;  // why the encoded file could not become joined.webp
    job.trap.run(labels.putInPlace, [&] {
        if (encoded && std::rename(QFile::encodeName(target).constData(),
                                   QFile::encodeName(joinedWebp).constData()) != 0) {
            notInPlace = SystemError(errno);
            encoded = false;
        }
    });
    if (!notInPlace.isEmpty()) {
        // The encode was good; what stands at joined.webp is the user's to move, and the
        // encoded copy must not stay behind under its temporary name.
        DeleteQuietly(target, job.yield);
        return Messages::NotPutInPlace(joinedWebp, notInPlace, joinedPng);
    }
    if (!encoded) {
        // Before the encoder's partial file goes: it may be what filled the disk.
        const QString full = job.outputDiskNote();
        if (!target.isEmpty())
            DeleteQuietly(target, job.yield);
        if (job.abandoned)
            return Messages::StoppedWhileEncoding(joinedPng);
        return Messages::EncoderFailed(full, joinedPng);
    }
    job.trap.run(labels.removePng, [&] { DeleteQuietly(joinedPng, job.yield); });
    return {};
}
