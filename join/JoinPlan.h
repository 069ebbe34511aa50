#pragma once
// The pure parts of a join: every command line the job runs, the names it uses and the size of
// the picture it will make, as functions of their inputs, so they can be tested without running
// anything.
#include <QList>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

namespace JoinPlan {

// WebP stores each side in 14 bits.
inline constexpr qint64 WebpMaxSide = 16383;
// The largest canvas the job takes on: 1 GiB of RGBA, as large as the largest WebP.
inline constexpr qint64 MaxCanvasPixels = (qint64(1) << 30) / 4;

// The folder text with exactly one trailing '/', so a file name can follow it.
QString OutputFolderPath(const QString &folderText);

// The joiner's list of decoded pictures, in the work folder.
inline const QString ListFile = QStringLiteral("filelist.txt");

QStringList JoinerCommand(const QString &workFolder, bool vertical, const QString &joinedPng);
// threaded: libwebp's -mt, which writes the same bytes sooner.
QStringList EncoderCommand(const QString &encoder, const QString &inputPng, const QString &outputWebp,
                           bool threaded = false);
QStringList ConverterCommand(const QString &converter, const QString &format, const QString &file);

// The work folder's name (without extension) of row j's scaled picture: three digits, j modulo 1000.
QString ScaledName(int row);

// fileName, or "stem (2).ext", "stem (3).ext" … when an earlier input of this job took it, so
// two inputs whose names agree without their folder or extension never share a decoded PNG.
QString UniqueName(const QString &fileName, QSet<QString> &used);

// A side scaled by percent/100: the factor in single precision, the product in double,
// rounded half to even; never below 1, so a picture cannot vanish.
int ScaledSide(int side, int percent);
QSize ScaledSize(const QSize &size, int percent);

struct CanvasSize
{
    qint64 width = 0;
    qint64 height = 0;
    qint64 pixels() const { return width * height; }
    bool fitsWebp() const { return width <= WebpMaxSide && height <= WebpMaxSide; }
    bool fitsMemory() const { return pixels() <= MaxCanvasPixels; }
};

// Left and right: sum of widths by the tallest; up and down: the widest by sum of heights.
CanvasSize JoinedSize(const QList<QSize> &pictures, bool vertical);

// One canvas of the reduced-size join: its size and where each of its pictures goes on it.
struct StripPlan
{
    int first = 0;          // the index of its first picture
    QList<QRect> places;    // one per picture, in order, on this canvas
    CanvasSize size;
};

// The canvases of a reduced-size join from the scaled sizes, in order. Up and down: one canvas.
// Left and right: a picture that would take a canvas past the WebP width limit starts the next
// one, so a canvas is wider than the limit only when one picture alone is. Every picture sits at
// the top (left and right) or the left edge (up and down). No pictures, no canvas.
QList<StripPlan> PlanReducedSize(const QList<QSize> &pictures, bool vertical);

}  // namespace JoinPlan
