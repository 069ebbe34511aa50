// The reduced-size branch: every input is decoded, converted to a bitmap, scaled and placed on
// one canvas, which is converted to joined.png for the encoder. A left-and-right canvas that
// would reach the WebP width limit is cut into numbered PNG strips instead.
#include "join/ReducedSizeJoin.h"

#include "join/JobContext.h"
#include "join/JoinPlan.h"
#include "join/Messages.h"

#include <QImage>
#include <QImageReader>
#include <QFile>
#include <QPainter>

namespace {

// The canvas background where no picture covers it: the same in the window and on the
// command line.
const QColor Background(240, 240, 240);

// The pictures of one canvas, placed in order. The canvas is painted once, at its final size,
// so no intermediate canvas is copied as it grows.
struct Strip
{
    QList<QImage> pictures;
    QStringList inputs;  // the rows the pictures came from, to name them if the strip is lost

    void place(const QImage &picture, const QString &input)
    {
        pictures << picture;
        inputs << input;
    }

    JoinPlan::CanvasSize size(bool vertical) const
    {
        QList<QSize> sizes;
        for (const QImage &picture : pictures)
            sizes << picture.size();
        return JoinPlan::JoinedSize(sizes, vertical);
    }

    QImage paint(bool vertical) const
    {
        const JoinPlan::CanvasSize canvas = size(vertical);
        QImage pictFinal(int(canvas.width), int(canvas.height), QImage::Format_RGB32);
        if (pictFinal.isNull())
            fail(Messages::NoMemoryForCanvas(canvas.width, canvas.height));
        pictFinal.fill(Background);
        QPainter painter(&pictFinal);
        qint64 offset = 0;
        for (const QImage &picture : pictures) {
            painter.drawImage(vertical ? QPoint(0, int(offset)) : QPoint(int(offset), 0), picture);
            offset += vertical ? picture.height() : picture.width();
        }
        return pictFinal;
    }
};

// Through ReplaceFile, so a link planted at path is replaced, never written through.
void saveBitmap(const QImage &picture, const QString &path)
{
    ReplaceFile(path, 0600, [&](int fd) {
        QFile file;
        return file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && picture.save(&file, "BMP")
            && file.flush();
    });
}

QString replaceExtension(const QString &path, const QString &extension)
{
    return StripExtension(path) + QLatin1Char('.') + extension;
}

// Saves the canvas as {bmp}, has the converter make the PNG beside it, removes the bitmap.
// True when the PNG was made.
bool saveAsPng(JobContext &job, const QImage &canvas, const QString &bmpPath, const SaveLabels &labels)
{
    const QString pngPath = replaceExtension(bmpPath, QStringLiteral("png"));
    DeleteQuietly(pngPath, job.yield);
    job.trap.run(labels.saveBitmap, [&] {
        saveBitmap(canvas, bmpPath);
    });
    if (RegularFileExists(bmpPath)) {
        job.trap.run(labels.convert, [&] { job.convert(QStringLiteral("png"), bmpPath); });
        job.trap.run(labels.removeBitmap, [&] { DeleteQuietly(bmpPath, job.yield); });
    }
    return RegularFileExists(pngPath);
}

}  // namespace

void JoinReducedSize(JobContext &job, const QString &resultPath, bool vertical)
{
    // Qt refuses bitmaps over 128 or 256 MiB by default; a picture the job takes on may reach 1 GiB.
    QImageReader::setAllocationLimit(int(JoinPlan::MaxCanvasPixels * 4 / (1024 * 1024)));
    Trap &trap = job.trap;
    trap.run(Label::ClearJoinedPng, [&] { DeleteQuietly(job.outputPath(QStringLiteral("joined.png")), job.yield); });
    QString base, extension;
    trap.run(Label::SplitResultPath, [&] {
        base = StripExtension(resultPath);
        extension = resultPath.mid(base.size() + 1);
    });
    Strip strip;
    qint16 PageNumber = 0;
    trap.run(Label::ResetPageNumber, [&] { PageNumber = 0; });

    auto cutStrip = [&](const SaveLabels &saveLabels) {
        ++PageNumber;
        // One arg() call: a '%' in the folder's name must not take the page number.
        const QString bmp = QStringLiteral("%1-%2.%3").arg(base, QString::number(PageNumber), extension);
        const QString png = replaceExtension(bmp, QStringLiteral("png"));
        if (saveAsPng(job, strip.paint(false), bmp, saveLabels)) {
            job.strips << png;
        } else {
            for (const QString &input : std::as_const(strip.inputs))
                job.leaveOut(input, Messages::StripLost(FileNameOf(png)));
        }
        strip = Strip();
    };

    const int n = int(job.settings.rows.size());
    for (int j = 1; j <= n && !job.abandoned; ++j) {
        const QString png = job.decodeRow(j, n, Label::ReducedRow);
        if (png.isEmpty())
            continue;
        QString bmpPath;
        trap.run(Label::BitmapPath, [&] { bmpPath = replaceExtension(png, QStringLiteral("bmp")); });
        // A bitmap of that name from an earlier job must not pass for this input's.
        DeleteQuietly(bmpPath, job.yield);
        job.workFiles << bmpPath;
        trap.run(Label::ConvertToBitmap, [&] { job.convert(QStringLiteral("bmp"), png); });
        const int percent = job.settings.percentage;
        const QString scaledPath = job.workPath(QStringLiteral("%1.bmp").arg(j % 1000, 3, 10, QLatin1Char('0')));
        job.workFiles << scaledPath;

        // An input the converter made no bitmap of is left out: nothing of the previous
        // input may be drawn in its place.
        if (!RegularFileExists(bmpPath)) {
            job.leaveOut(job.settings.rows.at(j - 1), Messages::NoBitmap);
            continue;
        }
        QImage Creator;
        const bool loaded = trap.run(Label::LoadBitmap, [&] {
            if (!Creator.load(bmpPath, "BMP"))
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
            const QSize size = JoinPlan::ScaledSize(Creator.size(), percent);
            newpic = size == Creator.size()
                ? Creator
                : Creator.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            Creator = QImage();
            if (newpic.isNull())
                fail(Messages::NoMemoryToScale(FileNameOf(bmpPath)));
        });
        trap.run(Label::SaveScaled, [&] {
            saveBitmap(newpic, scaledPath);
        });
        if (!newpic.isNull()) {
            // A picture that would make the strip reach the WebP width limit starts the next one.
            if (!vertical && !strip.pictures.isEmpty()
                && strip.size(false).width + newpic.width() > JoinPlan::WebpMaxSide)
                trap.run(Label::CutStrip, [&] { cutStrip(Label::SaveCutStrip); });
            trap.run(vertical ? Label::PlaceUpAndDown : Label::PlaceLeftAndRight, [&] { strip.place(newpic, job.settings.rows.at(j - 1)); });
        }
        trap.run(Label::RemoveBitmap, [&] { DeleteQuietly(bmpPath, job.yield); });
    }

    if (job.abandoned || strip.pictures.isEmpty())
        return;  // nothing drawn: no blank picture is made
    job.host.stage(Messages::Joining);
    if (PageNumber == 0) {
        QImage pictFinal;
        trap.run(Label::PaintCanvas, [&] { pictFinal = strip.paint(vertical); });
        if (!pictFinal.isNull())
            saveAsPng(job, pictFinal, resultPath, Label::SaveCanvas);
    } else {
        trap.run(Label::LastStrip, [&] { cutStrip(Label::SaveLastStrip); });
    }
}
