/*
 * Computes a join's plan as arithmetic on sizes and names, with no I/O: output names, scaled and
 * fitted sizes, bitmap byte counts, and where pictures go on one or more canvases. Sizes usually
 * pass through FittedSizes, then PlanStrips. PlanStrips groups the pictures into lines with
 * linesOf, decides where canvases are cut against WebpMaxSide, and plans each group with
 * PlanLayout through planSlice. FindUnsplittable reports what no cut can bring under the limit.
 * PlacedList turns one planned canvas into the joiner's list text.
 */
#include "plan/JoinPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JoinPlan {

QString OutputFolderPath(const QString &folderText)
{
    return folderText.endsWith(QLatin1Char('/')) ? folderText : folderText + QLatin1Char('/');
}

QString ScaledName(int row)
{
    // Width 3 padded with '0': row 7 gives "007" and row 1234 gives "234".
    return QStringLiteral("%1").arg(row % 1000, 3, 10, QLatin1Char('0'));
}

QString UniqueName(const QString &fileName, QSet<QString> &used)
{
    // Only a dot after the first character splits off an extension: "a.b.png" gives stem "a.b" and
    // ".png", while ".png" or "readme" keep the whole name as stem with no extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    QString name = fileName;
    // Numbers count up from 2 until a name is free: with "a.png" and "a (2).png" taken, the result
    // is "a (3).png". The name returned is recorded in used, so later calls avoid it.
    for (int n = 2; used.contains(name); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), extension);
    used.insert(name);
    return name;
}

int ScaledSide(int side, int percent)
{
    // The factor passes through float before being widened, so a percent such as 33, whose
    // hundredth float cannot hold exactly, scales by the float value. At 50%, side 5 gives 2.5,
    // rounded to 2, and side 7 gives 3.5, rounded to 4.
    const float factor = float(percent) / 100.0f;
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    const double scaled = std::nearbyint(double(side) * double(factor));
    // Results under 1 become 1: 1% of a 10-pixel side is 0.1, which rounds to 0 and is raised to
    // 1; 0% gives 1 too.
    return scaled < 1.0 ? 1 : int(scaled);
}

qint64 BitmapBytes(qint64 width, qint64 height)
{
    // 54 header bytes plus each row rounded up to a multiple of 4: width 5 is 15 bytes a row,
    // padded to 16, so 5 × 2 pixels take 54 + 32 = 86 bytes.
    return 54 + ((width * 3 + 3) & ~qint64(3)) * height;
}

QSize ScaledSize(const QSize &size, int percent)
{
    return {ScaledSide(size.width(), percent), ScaledSide(size.height(), percent)};
}

CanvasSize JoinedSize(const QList<QSize> &pictures, bool vertical)
{
    // Sides along the join add up while the other side keeps its maximum; left and right, 100 × 50
    // and 80 × 70 give 180 × 70. An empty list gives 0 × 0.
    CanvasSize size;
    for (const QSize &p : pictures) {
        if (vertical) {
            size.height += p.height();
            size.width = std::max<qint64>(size.width, p.width());
        } else {
            size.width += p.width();
            size.height = std::max<qint64>(size.height, p.height());
        }
    }
    return size;
}

namespace {

// side * target / own, rounded half to even, at least 1.
int proportional(qint64 side, qint64 target, qint64 own)
{
    // Integer arithmetic keeps the ratio exact, and twice the remainder compared with own decides
    // the rounding. For side 5, target 3 and own 2, the product is 15 and q is 7. Twice the
    // remainder is 2, equal to own, and q is odd, so 7.5 becomes 8. A product of 13 gives 6, which
    // is even, and stays 6.
    const qint64 product = side * target;
    qint64 q = product / own;
    const qint64 twice = 2 * (product % own);
    if (twice > own || (twice == own && q % 2 == 1))
        ++q;
    // The lower bound keeps a thin picture from fitting to zero; the upper one keeps the int cast
    // in range.
    return int(std::clamp<qint64>(q, 1, std::numeric_limits<int>::max()));
}

// Along is the width for left-and-right joins and the height for up-and-down; across is the other
// side.
qint64 along(const QSize &s, bool vertical) { return vertical ? s.height() : s.width(); }
qint64 across(const QSize &s, bool vertical) { return vertical ? s.width() : s.height(); }

// The lines of a layout: `across` pictures each (the last may hold fewer), or one line of all.
QList<Line> linesOf(const QList<QSize> &pictures, const LayoutOptions &options)
{
    QList<Line> lines;
    const int n = int(pictures.size());
    // With across 0 every picture goes in one line; the max with 1 keeps the step positive, and an
    // empty list makes no lines.
    const int perLine = options.across > 0 ? options.across : std::max(n, 1);
    for (int first = 0; first < n; first += perLine) {
        // The last line takes what is left: 5 pictures across 2 give lines starting at 0, 2 and 4,
        // holding 2, 2 and 1.
        Line line{first, std::min(perLine, n - first), 0, 0};
        for (int i = first; i < first + line.count; ++i) {
            line.length += along(pictures.at(i), options.vertical) + (i > first ? options.gap : 0);
            line.breadth = std::max(line.breadth, across(pictures.at(i), options.vertical));
        }
        lines << line;
    }
    return lines;
}

StripPlan planSlice(const QList<QSize> &pictures, int first, int count, const LayoutOptions &options)
{
    // The slice is laid out as a canvas of its own, so its places start at 0; first lets the
    // caller map them back to the full list.
    StripPlan strip = PlanLayout(pictures.mid(first, count), options);
    strip.first = first;
    return strip;
}

}  // namespace

int FitTarget(const QList<QSize> &pictures, bool vertical, Fit fit)
{
    // 0 means no common side, which FittedSize takes as leaving every picture unchanged.
    if (fit == Fit::None || pictures.isEmpty())
        return 0;
    // Seeded with the first picture, then lowered or raised by each; any fit other than Smallest
    // takes the maximum.
    qint64 target = across(pictures.first(), vertical);
    for (const QSize &p : pictures)
        target = fit == Fit::Smallest ? std::min(target, across(p, vertical)) : std::max(target, across(p, vertical));
    return int(target);
}

QSize FittedSize(const QSize &picture, bool vertical, int target)
{
    const qint64 own = across(picture, vertical);
    // Pictures already at the target, and ones with no positive across side, are returned
    // unchanged, which also keeps proportional from dividing by zero.
    if (target <= 0 || own == target || own <= 0)
        return picture;
    // Left and right, 400 × 200 fitted to target 100 gives 400 × 100 / 200 = 200 along, so 200 ×
    // 100.
    const int other = proportional(along(picture, vertical), target, own);
    return vertical ? QSize(target, other) : QSize(other, target);
}

QList<QSize> FittedSizes(const QList<QSize> &pictures, bool vertical, Fit fit)
{
    const int target = FitTarget(pictures, vertical, fit);
    QList<QSize> fitted;
    fitted.reserve(pictures.size());
    for (const QSize &p : pictures)
        fitted << FittedSize(p, vertical, target);
    return fitted;
}

StripPlan PlanLayout(const QList<QSize> &pictures, const LayoutOptions &options)
{
    StripPlan plan;
    // Lines come first, so each line's breadth is known before its pictures are placed across it.
    plan.lines = linesOf(pictures, options);
    const bool v = options.vertical;
    qint64 lineStart = 0;  // across the lines
    qint64 longest = 0;
    for (const Line &line : std::as_const(plan.lines)) {
        qint64 offset = 0;  // along the line
        for (int i = line.first; i < line.first + line.count; ++i) {
            const QSize &p = pictures.at(i);
            const qint64 room = line.breadth - across(p, v);
            // Room is what the line's breadth leaves beside this picture; Center takes half,
            // rounded down: breadth 10 and a picture 5 across give shift 2.
            const qint64 shift = options.align == Align::Start ? 0 : options.align == Align::Center ? room / 2 : room;
            const qint64 a = offset;
            const qint64 b = lineStart + shift;
            // a is the position along the line and b the one across; direction decides which
            // becomes x and which y.
            plan.places << (v ? QRect(QPoint(int(b), int(a)), p) : QRect(QPoint(int(a), int(b)), p));
            offset += along(p, v) + options.gap;
        }
        longest = std::max(longest, line.length);
        lineStart += line.breadth;
        // The size is taken before the gap is added, so no trailing gap enlarges the canvas; with
        // no lines it stays 0 × 0.
        plan.size = v ? CanvasSize{lineStart, longest} : CanvasSize{longest, lineStart};
        lineStart += options.gap;
    }
    return plan;
}

QList<StripPlan> PlanStrips(const QList<QSize> &pictures, const LayoutOptions &options, Cut cut)
{
    QList<StripPlan> strips;
    if (pictures.isEmpty())
        return strips;
    const QList<Line> lines = linesOf(pictures, options);
    // A grid (--across) is cut between its lines, even when it holds one; otherwise the one line
    // is cut between pictures. The choice must not depend on how many pictures there are, so that
    // a join cutting its canvases as the pictures come cuts them as the whole plan does.
    const bool oneLine = options.across == 0;
    // Cut::None gives one canvas, and so does PngStrips for anything but a single left-and-right
    // row; WebpStrips cuts in either direction.
    if (cut == Cut::None || (cut == Cut::PngStrips && (options.vertical || !oneLine)))
        return {PlanLayout(pictures, options)};
    if (oneLine) {
        // Pictures along the line, a new canvas before one that would pass the limit.
        int first = 0;
        qint64 length = 0;
        for (int i = 0; i < pictures.size(); ++i) {
            const qint64 side = along(pictures.at(i), options.vertical);
            // A cut comes only after at least one picture, so a picture longer than the limit
            // starts a canvas alone and the next picture starts another. Widths 10000 and 7000
            // with gap 0 make 17000, over 16383, so they go on two canvases.
            if (i > first && length + options.gap + side > WebpMaxSide) {
                strips << planSlice(pictures, first, i - first, options);
                first = i;
                length = 0;
            }
            length += (i > first ? options.gap : 0) + side;
        }
        strips << planSlice(pictures, first, int(pictures.size()) - first, options);
        return strips;
    }
    // A grid: whole lines, a new canvas before a line that would take it past the limit.
    int firstLine = 0;
    qint64 breadth = 0;
    // close makes one strip of lines firstLine to endLine - 1, from the first line's first picture
    // to the end of the last line.
    const auto close = [&](int endLine) {
        const int first = lines.at(firstLine).first;
        const Line &last = lines.at(endLine - 1);
        strips << planSlice(pictures, first, last.first + last.count - first, options);
    };
    for (int l = 0; l < lines.size(); ++l) {
        // The same rule as for one line, over breadths: a line is never split, and a line broader
        // than the limit gets a canvas alone.
        if (l > firstLine && breadth + options.gap + lines.at(l).breadth > WebpMaxSide) {
            close(l);
            firstLine = l;
            breadth = 0;
        }
        breadth += (l > firstLine ? options.gap : 0) + lines.at(l).breadth;
    }
    // The loop leaves its last group open; lines is not empty here, since pictures was not.
    close(int(lines.size()));
    return strips;
}

Unsplittable FindUnsplittable(const QList<QSize> &pictures, const LayoutOptions &options)
{
    Unsplittable found;
    for (int i = 0; i < pictures.size(); ++i) {
        const QSize &p = pictures.at(i);
        // An oversized picture is reported first, whatever the layout, and only the first one
        // found.
        if (p.width() > WebpMaxSide || p.height() > WebpMaxSide) {
            found.kind = Unsplittable::Kind::Picture;
            found.index = i;
            found.width = p.width();
            found.height = p.height();
            return found;
        }
    }
    if (options.across == 0)
        return found;  // one line is cut between its pictures
    const QList<Line> lines = linesOf(pictures, options);
    for (int l = 0; l < lines.size(); ++l) {
        const Line &line = lines.at(l);
        // Only length needs checking: a line's breadth is its broadest picture, and the loop above
        // has already held every picture within the limit.
        if (line.length > WebpMaxSide) {
            found.kind = Unsplittable::Kind::Line;
            found.index = l;
            found.line = line;
            // Length and breadth become width and height by direction.
            found.width = options.vertical ? line.breadth : line.length;
            found.height = options.vertical ? line.length : line.breadth;
            return found;
        }
    }
    return found;
}

QList<StripPlan> PlanReducedSize(const QList<QSize> &pictures, bool vertical)
{
    // Default options: start alignment, no gap, one line; with PngStrips only a left-and-right
    // join is cut.
    LayoutOptions options;
    options.vertical = vertical;
    return PlanStrips(pictures, options, Cut::PngStrips);
}

QString AlignWord(Align align)
{
    switch (align) {
    case Align::Start: return QStringLiteral("start");
    case Align::Center: return QStringLiteral("center");
    case Align::End: return QStringLiteral("end");
    }
    // Reached only by a value outside the three enumerators.
    return QStringLiteral("start");
}

std::optional<Align> AlignNamed(const QString &word)
{
    // Matching goes through AlignWord, so exactly the written words are accepted, case included.
    for (const Align align : {Align::Start, Align::Center, Align::End})
        if (word == AlignWord(align))
            return align;
    return std::nullopt;
}

QString ListColour(const Background &background)
{
    // A kind other than Colour, or a colour with alpha 0, is written as none.
    if (!background.drawn())
        return QStringLiteral("none");
    const QColor &c = background.colour;
    // Two lowercase hex digits a channel, alpha last: opaque red is written #ff0000ff.
    return QStringLiteral("#%1%2%3%4")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .arg(c.alpha(), 2, 16, QLatin1Char('0'));
}

QString PlacedList(const StripPlan &strip, const QStringList &pictures, const Background &background)
{
    const QString colour = ListColour(background);
    QString text = QStringLiteral("canvas %1 %2 %3\r\n").arg(strip.size.width).arg(strip.size.height).arg(colour);
    // Entries pair by index and stop at the shorter list; only each place's top-left corner is
    // written.
    for (qsizetype i = 0; i < strip.places.size() && i < pictures.size(); ++i)
        text += QStringLiteral("%1\t%2\t%3\r\n").arg(strip.places.at(i).x()).arg(strip.places.at(i).y()).arg(pictures.at(i));
    return text;
}

}  // namespace JoinPlan
