#pragma once
// The pure parts of a join's plan: the names it uses, the size of the picture it will make and
// where each picture goes, as functions of their inputs, so they can be tested without running
// anything. The command lines that carry the plan out are the engine's (join/ToolCommands.h).
#include <QColor>
#include <QList>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace JoinPlan {

// WebP stores each side in 14 bits.
inline constexpr qint64 WebpMaxSide = 16383;
// The largest canvas the job takes on: 1 GiB of RGBA, as large as the largest WebP.
inline constexpr qint64 MaxCanvasPixels = (qint64(1) << 30) / 4;

// The folder text with exactly one trailing '/', so a file name can follow it.
QString OutputFolderPath(const QString &folderText);

// What the encoder is asked for besides its input and output; nothing: its own defaults.
struct EncoderOptions
{
    int quality = -1;       // 0..100; -1: the encoder's default
    bool lossless = false;  // every pixel kept, hidden colours under transparency included
};

// The work folder's name (without extension) of row j's scaled picture: three digits, j modulo 1000.
QString ScaledName(int row);

// fileName, or "stem (2).ext", "stem (3).ext" … when an earlier input of this job took it, so
// two inputs whose names agree without their folder or extension never share a decoded PNG.
QString UniqueName(const QString &fileName, QSet<QString> &used);

// A side scaled by percent/100: the factor in single precision, the product in double,
// rounded half to even; never below 1, so a picture cannot vanish.
int ScaledSide(int side, int percent);
QSize ScaledSize(const QSize &size, int percent);

// The bytes of the 24-bit bitmap of a picture (the converter's and Qt's): its header, and rows
// of 3 bytes a pixel, each padded to a multiple of 4.
qint64 BitmapBytes(qint64 width, qint64 height);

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

enum class Align { Start, Center, End };
// Its word, as the command line, the settings and the joiner's lists write it.
QString AlignWord(Align align);
// The alignment a word names; nothing for any other word.
std::optional<Align> AlignNamed(const QString &word);
enum class Fit { None, Smallest, Largest };

// How the pictures are arranged. A line is a row (left and right) or a column (up and down).
struct LayoutOptions
{
    bool vertical = false;
    Align align = Align::Start;  // across the line, when sizes differ; center rounds down
    int gap = 0;                 // between neighbours, and between lines
    int across = 0;              // pictures a line; 0: all in one line
    Fit fit = Fit::None;

    // The arrangement the joiner makes by itself from its mode word.
    bool plain() const { return align == Align::Start && gap == 0 && across == 0; }
};

inline constexpr int MaxGap = 10000;

// What fills the canvas where no picture is. Default: transparent at full size, the opaque
// canvas colour at reduced size.
struct Background
{
    enum class Kind { Default, None, Colour };
    Kind kind = Kind::Default;
    QColor colour;  // Colour only; pictures are drawn over it (source-over)

    // A colour that shows. A fully transparent one (#RRGGBB00) is none: drawn over, it would only
    // wipe the colours under the pictures' transparent parts.
    bool drawn() const { return kind == Kind::Colour && colour.alpha() > 0; }
};

// The background as the joiner's list files write it: "none", or the colour drawn as #RRGGBBAA.
QString ListColour(const Background &background);

// The sizes --fit gives: proportions kept, one common height (left and right) or width (up and
// down), that of the smallest or largest picture. The other side is rounded half to even, at
// least 1.
QList<QSize> FittedSizes(const QList<QSize> &pictures, bool vertical, Fit fit);
// The common side of FittedSizes (0: no fit), and one picture fitted to it.
int FitTarget(const QList<QSize> &pictures, bool vertical, Fit fit);
QSize FittedSize(const QSize &picture, bool vertical, int target);

// One line of a layout: its pictures and its extent along it (length) and across it (breadth).
struct Line
{
    int first = 0;
    int count = 0;
    qint64 length = 0;
    qint64 breadth = 0;
};

// One canvas: its size and where each of its pictures goes on it.
struct StripPlan
{
    int first = 0;          // the index of its first picture
    QList<QRect> places;    // one per picture, in order, on this canvas
    CanvasSize size;
    QList<Line> lines;      // indices relative to first
};

// Every picture placed, from the (already fitted and scaled) sizes and the options: lines of
// `across` pictures with gaps between them, lines stacked across with gaps; a line is as broad as
// its broadest picture, the canvas as long as its longest line. No pictures, no canvas (0 x 0).
StripPlan PlanLayout(const QList<QSize> &pictures, const LayoutOptions &options);

enum class Cut {
    None,        // one canvas, whatever its size
    PngStrips,   // a single left-and-right row (no grid) is cut before a picture that would take
                 // it past the WebP limit; a picture wider than the limit gets a canvas of its own
    WebpStrips,  // canvases within the limit: one line is cut between pictures, a grid
                 // (across > 0) between its lines; what FindUnsplittable names cannot be
};

// The canvases the pictures are joined on, each planned as its own layout, in order.
QList<StripPlan> PlanStrips(const QList<QSize> &pictures, const LayoutOptions &options, Cut cut);

// What no cut can bring within the WebP limit: a picture by itself, or a line of a grid.
struct Unsplittable
{
    enum class Kind { Nothing, Picture, Line };
    Kind kind = Kind::Nothing;
    int index = 0;          // the picture, or the line (its first picture is line.first)
    Line line;
    qint64 width = 0;
    qint64 height = 0;
};
Unsplittable FindUnsplittable(const QList<QSize> &pictures, const LayoutOptions &options);

// The canvases of a reduced-size join from the scaled sizes: left and right cut into PNG strips.
QList<StripPlan> PlanReducedSize(const QList<QSize> &pictures, bool vertical);

// The joiner's list file for pictures at given places on a canvas of its own. The first line is
// "canvas W H BACKGROUND" (none, or #RRGGBBAA), then one "X<tab>Y<tab>path" a picture; lines end
// in CR LF.
QString PlacedList(const StripPlan &strip, const QStringList &pictures, const Background &background);

}  // namespace JoinPlan
