#include "join/EncodeJoined.h"

#include "platform/FileHelpers.h"
#include "join/JobContext.h"
#include "join/ToolCommands.h"
#include "plan/JoinPlan.h"
#include "plan/Messages.h"
#include "join/OutputFiles.h"
#include "join/PngHeader.h"
#include "join/ToolSet.h"
#include "join/TrapTask.h"
#include "report/Failure.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cerrno>

namespace {

// A fresh, empty file of our own in the output folder for the encoder to write into, so that
// a failing encoder never truncates an earlier joined.webp. Empty when none can be made.
QString NewEncoderTarget(JobContext &job)
{
    const QStringList made = job.newOutputTemps({QStringLiteral(".webp")});
    return made.isEmpty() ? QString() : made.first();
}

// Where the joined picture was kept for the user, or why it could not be.
struct KeptPicture
{
    QString path;
    QString notKept;
};

// png: the job's private PNG of the joined picture, empty when none could be made. Not kept when
// the job was stopped where nobody reads its message any more (a window closed): a picture kept
// then is a file nobody was told of.
KeptPicture Keep(JobContext &job, const QString &png)
{
    KeptPicture kept;
    if (job.abandoned && !job.host.keepsPictureWhenStopped())
        return kept;
    if (png.isEmpty()) {
        kept.notKept = QStringLiteral("The joined picture could not be kept.");
        return kept;
    }
    try {
        kept.path = OutputFiles::KeepPicture(png, job.outputFolder);
    } catch (const Failure &failure) {
        kept.notKept = failure.description();
    }
    return kept;
}

bool SameTool(int a, int b)
{
    return ToolSet::ToolBytes(a) == ToolSet::ToolBytes(b);
}

// The joined picture in the work folder is raw PAM, no file for the user: it is kept as a PNG,
// which the joiner writes from it (a one-picture join copies every pixel) under a private name of
// the job's own in the output folder. Runs to its end also in a stopped job. The PNG's path, or
// empty when it could not be made.
Task<QString> KeepAsPng(JobContext &job, QString joinedPam)
{
    if (job.abandoned && !job.host.keepsPictureWhenStopped())
        co_return QString();
    const QString listFile = job.workPath(JoinPlan::ListFile);
    job.files.work << listFile;
    try {
        ProvisionTool(ToolSet::Joiner, ToolSet::JoinerFile, job.workFolder, job.yield);
        WriteTextFile(joinedPam, listFile);
    } catch (const Failure &) {
        co_return QString();
    }
    const QStringList made = job.newOutputTemps({QStringLiteral(".png")});
    if (made.isEmpty())
        co_return QString();
    co_await job.runToolToEnd(JoinPlan::JoinerCommand(job.workFolder, false, made.first()));
    DeleteQuietly(job.workPath(ToolSet::JoinerFile), job.yield);
    co_return QFileInfo(made.first()).size() > 0 ? made.first() : QString();
}

}  // namespace

Task<Encoded> EncodeJoined(JobContext &job, EncodeLabels labels, JoinedPicture picture, QString joinedWebp, bool strip)
{
    const QString &joined = picture.path;
    if (joined.isEmpty() || !RegularFileExists(joined))
        co_return Encoded();
    StageTimer timer(job.timings.encode);

    // Both are checked: a raw picture was planned from the headers to fit WebP, but the pictures
    // the decoder then refused take no place, and a grid can grow without them.
    const bool raw = picture.raw;
    // What the user gets when no joined.webp is made: never the raw picture.
    const auto kept = [&]() -> Task<KeptPicture> {
        QString png = joined;
        if (raw)
            png = co_await KeepAsPng(job, joined);
        co_return Keep(job, png);
    };
    const QSize size = ReadPictureSize(joined);
    if (size.width() > JoinPlan::WebpMaxSide || size.height() > JoinPlan::WebpMaxSide) {
        const KeptPicture keptPicture = co_await kept();
        co_return Encoded{{JobProblem::Kind::TooLargeForWebp,
                           Messages::TooLargeForWebp(size.width(), size.height(), JoinPlan::WebpMaxSide,
                                                     keptPicture.path, keptPicture.notKept)},
                          keptPicture.path};
    }
    job.host.stage(Messages::Encoding(FileNameOf(joinedWebp)));

    QString target;  // the file that becomes joined.webp
    bool encoded = false;
    co_await TrapRun(job.trap, labels.encode, [&]() -> Task<void> {
        const QStringList encoders = SameTool(ToolSet::Encoder32, ToolSet::Encoder64)
            ? QStringList{ToolSet::Encoder32File}
            : QStringList{ToolSet::Encoder32File, ToolSet::Encoder64File};
        // Each run writes a file of its own: a later run that fails must not spoil an earlier
        // run's result, and a later one that succeeds replaces it.
        for (const QString &encoder : encoders) {
            const QString run = NewEncoderTarget(job);
            if (run.isEmpty())
                break;
            const QStringList command = JoinPlan::EncoderCommand(job.workPath(encoder), joined, run,
                                                                 job.settings.decodeSlots > 1, job.settings.encoder);
            const bool made = co_await job.runTool(command) == 0 && QFileInfo(run).size() > 0;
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
                co_return;
            }
        }
    });
    QString notInPlace;  // why the encoded file could not become joined.webp
    job.trap.run(labels.putInPlace, [&] {
        // A strip the plan did not foresee may meet a file that is not to be replaced.
        if (encoded && strip && !OutputFiles::MayReplace(joinedWebp, job.settings.rows)) {
            notInPlace = SystemError(EEXIST);
            encoded = false;
            return;
        }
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
        const KeptPicture keptPicture = co_await kept();
        co_return Encoded{{JobProblem::Kind::NotPutInPlace,
                           Messages::NotPutInPlace(joinedWebp, notInPlace, keptPicture.path, keptPicture.notKept)},
                          keptPicture.path};
    }
    if (!encoded) {
        // Before the encoder's partial file goes: it may be what filled the disk.
        const QString why = job.outputFailureNote();
        if (!target.isEmpty())
            DeleteQuietly(target, job.yield);
        const KeptPicture keptPicture = co_await kept();
        if (job.abandoned)
            co_return Encoded{{JobProblem::Kind::Stopped,
                               Messages::StoppedWhileEncoding(keptPicture.path, keptPicture.notKept)},
                              keptPicture.path};
        co_return Encoded{{JobProblem::Kind::ToolFailed, Messages::EncoderFailed(why, keptPicture.path, keptPicture.notKept)},
                          keptPicture.path};
    }
    job.trap.run(labels.removePng, [&] { DeleteQuietly(joined, job.yield); });
    co_return Encoded();
}
