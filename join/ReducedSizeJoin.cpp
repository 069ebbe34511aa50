// The reduced-size branch: every input is decoded, converted to a bitmap, scaled and placed on
// one canvas, which is converted to the job's joined PNG for the encoder. A left-and-right canvas
// that would reach the WebP width limit is cut into numbered PNG strips instead.
#include "join/ReducedSizeJoin.h"

#include "join/JobContext.h"
#include "join/JobPictures.h"
#include "join/JoinSteps.h"
#include "plan/JoinPlan.h"
#include "plan/Messages.h"
#include "join/ToolSet.h"
#include "join/TrapTask.h"

#include <algorithm>

#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The canvas background where no picture covers it: the same in the window and on the
// command line.
const QColor Background(240, 240, 240);

// The pictures of the canvas being filled, in order. The canvas is painted once, at its final
// size and from its plan, so no intermediate canvas is copied as it grows.
struct Strip
{
    QList<QImage> pictures;
    QStringList inputs;  // the rows the pictures came from, to name them if the strip is lost

    void place(const QImage &picture, const QString &input)
    {
        pictures << picture;
        inputs << input;
    }

    // The first count pictures leave this strip for one of their own.
    Strip takeFirst(qsizetype count)
    {
        Strip first;
        first.pictures = pictures.mid(0, count);
        first.inputs = inputs.mid(0, count);
        pictures.remove(0, count);
        inputs.remove(0, count);
        return first;
    }

    // The default is the opaque canvas colour; a background given is kept with its alpha:
    // pictures drawn over a colour, or copied onto transparency.
    QImage paint(const JoinPlan::StripPlan &plan, const JoinPlan::Background &background) const
    {
        using Kind = JoinPlan::Background::Kind;
        const bool opaque = background.kind == Kind::Default;
        QImage pictFinal(int(plan.size.width), int(plan.size.height),
                         opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (pictFinal.isNull())
            fail(Messages::NoMemoryForCanvas(plan.size.width, plan.size.height));
        pictFinal.fill(opaque ? Background : background.kind == Kind::None ? QColor(Qt::transparent) : background.colour);
        QPainter painter(&pictFinal);
        if (background.kind == Kind::None)
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (qsizetype i = 0; i < pictures.size(); ++i)
            painter.drawImage(plan.places.at(i).topLeft(), pictures.at(i));
        return pictFinal;
    }
};

// Through ReplaceFile, so a link planted at path is replaced, never written through.
void SaveBitmap(const QImage &picture, const QString &path)
{
    ReplaceFile(path, 0600, [&](int fd) {
        QFile file;
        return file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && picture.save(&file, "BMP")
            && file.flush();
    });
}

QString ReplaceExtension(const QString &path, const QString &extension)
{
    return StripExtension(path) + QLatin1Char('.') + extension;
}

// Writes the canvas into the job's own empty file in the given format. On failure the job's
// writeError says why, the disk's state taken while the part written still takes its room.
bool WriteCanvas(JobContext &job, const QImage &canvas, const QString &path, const char *format, int quality = -1)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        job.failures.writeError = errno;
        return false;
    }
    QFile file;
    errno = 0;
    bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)
        && canvas.save(&file, format, quality) && file.flush();
    int error = written ? 0 : (errno ? errno : EIO);
    file.close();
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        job.failures.writeError = DiskIsFull(job.outputFolder) ? ENOSPC : error;
    return written;
}

// Saves the canvas as a PNG under a private name of the job's own in the output folder: through
// a bitmap of the same name and the converter, which writes the PNG beside it (over our own empty
// file, taken with the bitmap's). A canvas with transparency cannot go through the opaque
// bitmaps: it is written as PNG itself. The PNG, or empty when it was not made.
Task<QString> SaveAsPng(JobContext &job, QImage canvas, SaveLabels labels)
{
    const bool throughBitmaps = job.settings.throughBitmaps();
    // Qt writes the canvas, 32 bits a pixel without alpha, as a bitmap of 24: a disk without room
    // for it is said once, before anything is written.
    if (throughBitmaps && !HasRoomFor(job.outputFolder, JoinPlan::BitmapBytes(canvas.width(), canvas.height()))) {
        job.failures.outputDiskFull = true;
        co_return QString();
    }
    const QStringList made = job.newOutputTemps(throughBitmaps ? QStringList{QStringLiteral(".png"), QStringLiteral(".bmp")}
                                                               : QStringList{QStringLiteral(".png")});
    if (made.isEmpty())
        co_return QString();
    const QString &png = made.at(0);
    bool saved = false;
    if (!throughBitmaps) {
        job.trap.run(labels.saveBitmap, [&] { saved = WriteCanvas(job, canvas, png, "PNG", 0); });
        co_return saved ? png : QString();
    }
    const QString &bmp = made.at(1);
    bool converted = false;
    job.trap.run(labels.saveBitmap, [&] { saved = WriteCanvas(job, canvas, bmp, "BMP"); });
    if (saved) {
        // The canvas's pixels are in the bitmap now: not held while the converter runs.
        canvas = QImage();
        co_await TrapRun(job.trap, labels.convert, [&]() -> Task<void> {
            converted = co_await job.convert(QStringLiteral("png"), bmp) == 0;
        });
        job.trap.run(labels.removeBitmap, [&] { DeleteQuietly(bmp, job.yield); });
    }
    co_return converted && QFileInfo(png).size() > 0 ? png : QString();
}

// Why nothing was made, or that the work folder took a picture: its problem first, then every
// input left out (not only unreadable files: a bitmap or a strip may have failed), else the
// picture could not be saved.
JobProblem Unmade(const JobContext &job, const Joined &made)
{
    if (job.failures.lostToWorkFolder() && !job.abandoned)
        return job.workFolderProblem();
    if (!made.strips.isEmpty() || !made.picture.path.isEmpty())
        return {};
    if (job.leftOut.size() == job.settings.rows.size())
        return job.nothingJoined(Messages::NothingJoinable);
    return {JobProblem::Kind::ToolFailed, Messages::NotMade + Messages::NotSaved + job.outputFailureNote()};
}

}  // namespace

Joined ReducedSizeUnmade(const JobContext &job)
{
    Joined none;
    none.problem = Unmade(job, none);
    return none;
}

Task<Joined> JoinReducedSize(JobContext &job, QString resultPath, bool vertical)
{
    Trap &trap = job.trap;
    Joined made;
    QString base;  // the strips that are the result are {base}-1.png, {base}-2.png …
    trap.run(Label::SplitResultPath, [&] { base = StripExtension(resultPath); });
    Strip strip;
    qint16 PageNumber = 0;
    trap.run(Label::ResetPageNumber, [&] { PageNumber = 0; });

    QList<QSize> placed;  // the scaled pictures of the canvas being filled: what its plan is made from

    const JoinPlan::LayoutOptions options = job.settings.layoutOptions();
    const JoinPlan::Cut cut = job.settings.cut();
    const bool throughBitmaps = job.settings.throughBitmaps();

    // Saves the first pictures of the strip being filled, as many as the plan holds, as the next
    // numbered PNG; its pictures are named when it is lost.
    auto cutStrip = [&](JoinPlan::StripPlan plan, SaveLabels saveLabels) -> Task<void> {
        ++PageNumber;
        const Strip done = strip.takeFirst(plan.places.size());
        placed.remove(0, plan.places.size());
        // One arg() call: a '%' in the folder's name must not take the page number.
        const QString png = QStringLiteral("%1-%2.png").arg(base, QString::number(PageNumber));
        QString saved;
        co_await TrapRun(trap, [&]() -> Task<void> {
            saved = co_await SaveAsPng(job, done.paint(plan, job.settings.background), saveLabels);
        });
        // Strips to be encoded keep their private names until then; strips that are the result
        // become joined-N.png, replacing an earlier strip of that number.
        if (!saved.isEmpty() && !job.settings.split)
            saved = job.putStripInPlace(saved, PageNumber);
        if (!saved.isEmpty()) {
            made.strips << saved;
        } else {
            for (const QString &input : done.inputs)
                job.leaveOut(input, Messages::StripLost(FileNameOf(png)));
        }
    };

    const int n = int(job.settings.rows.size());
    // The scaled pictures' names are taken before any decode: an input called 001.webp then gets
    // a name of its own, and row 1's scaled picture cannot overwrite its bitmap, which a decode
    // slot may have made already.
    for (int j = 1; j <= std::min(n, 1000); ++j)
        job.pngNamesUsed.insert(JoinPlan::ScaledName(j) + job.decodedExtension());
    for (int j = 1; j <= n && !job.halted(); ++j) {
        const QString png = co_await job.decodeRow(j, n, Label::ReducedRow);
        if (png.isEmpty())
            continue;
        QString bmpPath;
        trap.run(Label::BitmapPath, [&] { bmpPath = ReplaceExtension(png, QStringLiteral("bmp")); });
        // Without the bitmaps the decoded PNG itself is read, its alpha kept.
        if (!throughBitmaps)
            bmpPath = png;
        else if (!job.bitmapsMadeInSlots()) {
            // A bitmap of that name from an earlier job must not pass for this input's.
            DeleteQuietly(bmpPath, job.yield);
            co_await TrapRun(trap, Label::ConvertToBitmap, [&]() -> Task<void> {
                if (co_await job.convert(QStringLiteral("bmp"), png) == ToolSet::NoRoomExit)
                    job.failures.workFolderFull = true;
            });
        } else if (job.rawPictures()) {
            // Its bitmap is made: nothing reads the raw picture again, and it takes 4 bytes a pixel.
            DeleteQuietly(png, job.yield);
        }
        job.files.work << bmpPath;
        const int percent = job.settings.percentage;
        const QString scaledPath = job.workPath(JoinPlan::ScaledName(j) + QStringLiteral(".bmp"));
        job.files.work << scaledPath;
        // A bitmap that found no room, or a stop, is no fault of the input's.
        if (job.halted())
            break;

        // An input the converter made no bitmap of is left out: nothing of the previous
        // input may be drawn in its place.
        if (!RegularFileExists(bmpPath)) {
            job.leaveOut(job.settings.rows.at(j - 1), Messages::NoBitmap);
            continue;
        }
        QImage Creator;
        const bool loaded = trap.run(Label::LoadBitmap, [&] {
            Creator = LoadJobPicture(bmpPath, throughBitmaps ? "BMP" : "PNG");
            if (Creator.isNull())
                fail(Messages::CannotLoadBitmap(bmpPath));
        });
        if (!loaded) {
            job.leaveOut(job.settings.rows.at(j - 1), Messages::BitmapUnreadable);
            DeleteQuietly(bmpPath, job.yield);
            continue;
        }

        QImage newpic;
        trap.run(Label::ScalePicture, [&] {
            StageTimer timer(job.timings.scale);
            // --fit and the percentage in one resample.
            const QSize size = JoinPlan::ScaledSize(JoinPlan::FittedSize(Creator.size(), vertical, job.fitTarget), percent);
            newpic = ScaleJobPicture(Creator, size);
            Creator = QImage();
            if (newpic.isNull())
                fail(Messages::NoMemoryToScale(FileNameOf(bmpPath)));
        });
        if (throughBitmaps && !job.writeWork(Label::SaveScaled, [&] { SaveBitmap(newpic, scaledPath); })
            && job.halted())
            break;
        if (!newpic.isNull()) {
            // When the plan starts a new canvas with this picture (or with its row), the canvases
            // before it are done.
            const QList<QSize> sizes = placed + QList<QSize>{newpic.size()};
            const QList<JoinPlan::StripPlan> plan = JoinPlan::PlanStrips(sizes, options, cut);
            for (qsizetype k = 0; k + 1 < plan.size(); ++k)
                co_await TrapRun(trap, Label::CutStrip,
                                 [&]() -> Task<void> { co_await cutStrip(plan.at(k), Label::SaveCutStrip); });
            trap.run(vertical ? Label::PlaceUpAndDown : Label::PlaceLeftAndRight, [&] {
                strip.place(newpic, job.settings.rows.at(j - 1));
                placed << newpic.size();
            });
        }
        if (throughBitmaps)
            trap.run(Label::RemoveBitmap, [&] { DeleteQuietly(bmpPath, job.yield); });
    }

    if (job.halted() || strip.pictures.isEmpty()) {
        // Nothing drawn: no blank picture is made.
        made.problem = Unmade(job, made);
        co_return made;
    }
    job.host.stage(Messages::Joining);
    const JoinPlan::StripPlan last = JoinPlan::PlanStrips(placed, options, cut).last();
    if (PageNumber == 0) {
        QImage pictFinal;
        trap.run(Label::PaintCanvas, [&] { pictFinal = strip.paint(last, job.settings.background); });
        if (!pictFinal.isNull())
            made.picture.path = co_await SaveAsPng(job, std::move(pictFinal), Label::SaveCanvas);
    } else {
        co_await TrapRun(trap, Label::LastStrip,
                         [&]() -> Task<void> { co_await cutStrip(last, Label::SaveLastStrip); });
    }
    made.problem = Unmade(job, made);
    co_return made;
}
