#include "join/FullSizeJoin.h"

#include "join/JobContext.h"
#include "join/JobPictures.h"
#include "join/ToolCommands.h"
#include "plan/JoinPlan.h"
#include "plan/Messages.h"
#include "join/BatchDecode.h"
#include "join/PngHeader.h"
#include "join/ToolSet.h"
#include "join/TrapTask.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// Room a joined picture's own headers take beyond its raw pixels, and some blocks to spare.
constexpr qint64 PictureMargin = 64 * 1024;

// A decoded picture at the size --fit gives it, alpha kept, as a PNG of the work folder; the
// joiner does no scaling. The path of the picture to join, or empty when it could not be made.
QString Fitted(JobContext &job, const QString &png, const QSize &size)
{
    const QString path = job.workPath(QStringLiteral("fit-") + FileNameOf(png));
    job.files.work << path;
    job.writeWork(0, [&] {
        StageTimer timer(job.timings.scale);
        QImage picture = LoadJobPicture(png, "PNG");
        if (picture.isNull())
            fail(Messages::CannotLoadBitmap(png));
        picture = ScaleJobPicture(picture, size);
        if (picture.isNull())
            fail(Messages::NoMemoryToScale(FileNameOf(png)));
        ReplaceFile(path, 0600, [&](int fd) {
            QFile file;
            return file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && picture.save(&file, "PNG", 0)
                && file.flush();
        });
    });
    return RegularFileExists(path) ? path : QString();
}

// A picture under a private name of the job's own in the output folder, for the joiner to write:
// a joined.png of the user's is neither removed nor replaced. Empty when none can be made.
QString NewJoinedPng(JobContext &job)
{
    const QStringList made = job.newOutputTemps({QStringLiteral(".png")});
    return made.isEmpty() ? QString() : made.first();
}

// The joiner puts its picture in place only when whole: till then our own file stays empty.
bool WhollyWritten(const QString &png)
{
    return !png.isEmpty() && QFileInfo(png).size() > 0;
}

// Runs the joiner on one canvas of the plan into joinedPng; true when it made the PNG.
Task<bool> JoinPlaced(JobContext &job, JoinPlan::StripPlan strip, QStringList pictures, QString joinedPng)
{
    if (joinedPng.isEmpty())
        co_return false;
    const QString listFile = job.workPath(JoinPlan::ListFile);
    DeleteQuietly(listFile, job.yield);
    job.files.work << listFile;
    const QString text = JoinPlan::PlacedList(strip, pictures.mid(strip.first, strip.places.size()),
                                              job.settings.background);
    if (!job.writeWork(Label::WriteJoinerList, [&] { WriteTextFile(text, listFile); })) {
        job.failures.workFolderFailed = true;
        co_return false;
    }
    co_await TrapRun(job.trap, Label::RunJoiner, [&]() -> Task<void> {
        StageTimer timer(job.timings.join);
        co_await job.runTool(JoinPlan::PlacedJoinerCommand(job.workFolder, listFile, joinedPng));
    });
    co_return WhollyWritten(joinedPng);
}

}  // namespace

Task<Joined> JoinFullSize(JobContext &job, bool vertical)
{
    Trap &trap = job.trap;
    if (!job.writeWork(Label::ProvisionJoiner,
                       [&] { ProvisionTool(ToolSet::Joiner, ToolSet::JoinerFile, job.workFolder, job.yield); }))
        job.failures.workFolderFailed = true;

    // An input named joined.webp must not decode over the joined picture.
    if (job.rawPictures())
        job.pngNamesUsed.insert(JoinPlan::JoinedRawFile);
    QStringList listed;
    const int n = int(job.settings.rows.size());
    for (int j = 1; j <= n && !job.halted(); ++j) {
        const QString png = co_await job.decodeRow(j, n, Label::FullRow);
        if (!png.isEmpty())
            listed << png;
    }

    Joined made;
    JobProblem &problem = made.problem;
    QList<JoinPlan::StripPlan> strips;
    QStringList pictures = listed;
    if (!listed.isEmpty() && !job.halted()) {
        // The plan again from the pictures as decoded: the inputs left out take no place.
        const JobSettings &settings = job.settings;
        QList<QSize> sizes;
        for (qsizetype i = 0; i < listed.size(); ++i)
            sizes << ReadPictureSize(listed.at(i));
        if (settings.fit != JoinPlan::Fit::None) {
            const int target = job.fitTarget > 0 ? job.fitTarget : JoinPlan::FitTarget(sizes, vertical, settings.fit);
            for (qsizetype i = 0; i < pictures.size() && !job.halted(); ++i) {
                const QSize size = JoinPlan::FittedSize(sizes.at(i), vertical, target);
                if (size == sizes.at(i))
                    continue;
                pictures[i] = Fitted(job, listed.at(i), size);
                sizes[i] = size;
            }
            // A picture that could not be scaled is left out, its place with it.
            for (qsizetype i = pictures.size() - 1; i >= 0; --i) {
                if (pictures.at(i).isEmpty()) {
                    pictures.removeAt(i);
                    sizes.removeAt(i);
                }
            }
        }
        strips = JoinPlan::PlanStrips(sizes, settings.layoutOptions(),
                                      settings.split ? JoinPlan::Cut::WebpStrips : JoinPlan::Cut::None);
    }
    // Raw, one joined picture goes to the encoder through the work folder; one too large for WebP
    // is the user's to keep, so it is written as the PNG at once, under a private name of the
    // job's own in the output folder (made when the joiner runs).
    QString rawPicture;
    const JoinPlan::CanvasSize canvas = strips.size() == 1 ? strips.first().size : JoinPlan::CanvasSize();
    if (job.rawPictures() && strips.size() == 1 && canvas.fitsWebp()) {
        rawPicture = job.workPath(JoinPlan::JoinedRawFile);
        DeleteQuietly(rawPicture, job.yield);
        job.files.work << rawPicture;
    }
    // Where the one joined picture goes: raw, or the job's joined PNG.
    const auto joinTarget = [&] { return rawPicture.isEmpty() ? NewJoinedPng(job) : rawPicture; };
    const auto madeInto = [&](const QString &target) { made.picture = {target, !rawPicture.isEmpty()}; };
    // Why the one joined picture was not made; judged while the decoded pictures still take their room.
    const auto notJoined = [&]() -> JobProblem {
        if (job.failures.workFolderFailed || job.failures.workFolderFull)
            return job.workFolderProblem();
        if (rawPicture.isEmpty())
            return {JobProblem::Kind::ToolFailed, Messages::NotMade + Messages::NotJoined + job.outputFailureNote()};
        if (job.failures.toolExit == ToolSet::NoRoomExit || !HasRoomFor(job.workFolder, canvas.pixels() * 4 + PictureMargin))
            return {JobProblem::Kind::WorkFolderFull,
                    Messages::NotMade + Messages::NotJoinedWorkFolderFull(job.workFolder, canvas.pixels() * 4)};
        return {JobProblem::Kind::ToolFailed, Messages::NotMade + Messages::NotJoined};
    };

    const bool placed = !job.settings.plainLayout() || strips.size() > 1;
    if (job.failures.lostToWorkFolder()) {
        problem = job.workFolderProblem();
    } else if (listed.isEmpty() || pictures.isEmpty()) {
        problem = job.nothingJoined(Messages::NothingReadable);
    } else if (placed && !job.abandoned) {
        job.host.stage(Messages::Joining);
        if (strips.size() == 1) {
            const QString target = joinTarget();
            if (co_await JoinPlaced(job, strips.first(), pictures, target))
                madeInto(target);
            else if (!job.abandoned)
                problem = notJoined();
        } else {
            // Strips to be encoded keep their private names until then; strips that are the
            // result become joined-N.png.
            for (int k = 0; k < strips.size() && !job.abandoned; ++k) {
                QString png = NewJoinedPng(job);
                const bool joinedStrip = co_await JoinPlaced(job, strips.at(k), pictures, png);
                if (joinedStrip && !job.settings.split)
                    png = job.putStripInPlace(png, k + 1);
                if (!joinedStrip || png.isEmpty()) {
                    if (!job.abandoned)
                        problem = job.failures.workFolderFailed || job.failures.workFolderFull
                            ? job.workFolderProblem()
                            : JobProblem{JobProblem::Kind::ToolFailed,
                                         Messages::NotMade + Messages::NotJoined + job.outputFailureNote()};
                    // Part of a result is no result: the strips made so far go.
                    for (const QString &strip : std::as_const(made.strips))
                        DeleteQuietly(strip, job.yield);
                    made.strips.clear();
                    break;
                }
                made.strips << png;
            }
        }
    } else if (!job.abandoned) {
        // An earlier job's list must never be joined in place of this one's.
        const QString listFile = job.workPath(JoinPlan::ListFile);
        DeleteQuietly(listFile, job.yield);
        job.files.work << listFile;
        if (!job.writeWork(Label::WriteJoinerList, [&] { WriteTextFile(listed.join(QStringLiteral("\r\n")), listFile); })) {
            job.failures.workFolderFailed = true;
            problem = job.workFolderProblem();
        } else {
            job.host.stage(Messages::Joining);
            const QString target = joinTarget();
            if (!target.isEmpty()) {
                co_await TrapRun(trap, Label::RunJoiner, [&]() -> Task<void> {
                    StageTimer timer(job.timings.join);
                    co_await job.runTool(JoinPlan::JoinerCommand(job.workFolder, vertical, target));
                });
            }
            if (WhollyWritten(target))
                madeInto(target);
            else if (!job.abandoned)
                problem = notJoined();
        }
    }
    // Read by nothing after the joiner: their room goes to the encoder.
    for (const QString &picture : std::as_const(listed))
        DeleteQuietly(picture, job.yield);
    trap.run(Label::RemoveJoiner, [&] { DeleteQuietly(job.workPath(ToolSet::JoinerFile), job.yield); });
    co_return made;
}
