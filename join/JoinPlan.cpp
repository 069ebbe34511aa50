/*
 * Builds the job's command lines, file names and canvas sizes from plain inputs, with no file or
 * process touched. Sizes are summed in qint64, so the totals of many large pictures stay exact
 * before they are checked against WebP's side limit.
 */
#include "join/JoinPlan.h"

#include "join/ToolSet.h"

#include <cmath>

namespace JoinPlan {

QString OutputFolderPath(const QString &folderText)
{
    // Adds a slash only when one is missing: "out" gives "out/", while "out/" is returned as it
    // is.
    return folderText.endsWith(QLatin1Char('/')) ? folderText : folderText + QLatin1Char('/');
}

QStringList JoinerCommand(const QString &workFolder, bool vertical, const QString &joinedPng)
{
    return {workFolder + QLatin1Char('/') + ToolSet::JoinerFile,
            vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"),
            workFolder + QLatin1Char('/') + ListFile, joinedPng};
}

QStringList EncoderCommand(const QString &encoder, const QString &inputPng, const QString &outputWebp,
                           bool threaded)
{
    if (threaded)
        return {encoder, inputPng, QStringLiteral("-mt"), QStringLiteral("-o"), outputWebp};
    return {encoder, inputPng, QStringLiteral("-o"), outputWebp};
}

QStringList ConverterCommand(const QString &converter, const QString &format, const QString &file)
{
    return {converter, QStringLiteral("-out"), format, file};
}

QString ScaledName(int row)
{
    return QStringLiteral("%1").arg(row % 1000, 3, 10, QLatin1Char('0'));
}

QString UniqueName(const QString &fileName, QSet<QString> &used)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    QString name = fileName;
    // Tries numbers from 2 up until a name is free, then records it in used: a second "a.png"
    // becomes "a (2).png". Only a dot after the first character splits off an extension, so ".png"
    // is treated whole as a stem.
    for (int n = 2; used.contains(name); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), extension);
    used.insert(name);
    return name;
}

int ScaledSide(int side, int percent)
{
    // Rounds half to even, so at 50% a side of 5 (2.5) gives 2 and a side of 3 (1.5) gives 2; at
    // 10% a side of 1 (0.1) rounds to 0 and is raised to 1.
    const float factor = float(percent) / 100.0f;
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    const double scaled = std::nearbyint(double(side) * double(factor));
    return scaled < 1.0 ? 1 : int(scaled);
}

QSize ScaledSize(const QSize &size, int percent)
{
    return {ScaledSide(size.width(), percent), ScaledSide(size.height(), percent)};
}

CanvasSize JoinedSize(const QList<QSize> &pictures, bool vertical)
{
    CanvasSize size;
    // Pictures of 100x50 and 200x80 give 300x80 left and right, and 200x130 up and down.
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

QList<StripPlan> PlanReducedSize(const QList<QSize> &pictures, bool vertical)
{
    QList<StripPlan> strips;
    qint64 offset = 0;
    for (int i = 0; i < pictures.size(); ++i) {
        const QSize &picture = pictures.at(i);
        // Only left and right joins split, and never before the first picture, so one picture
        // wider than the limit still gets a canvas. Widths 10000 then 8000 would reach 18000, past
        // 16383, so the second picture starts a new canvas at offset 0.
        const bool full = !strips.isEmpty() && !vertical && offset + picture.width() > WebpMaxSide;
        if (strips.isEmpty() || full) {
            strips.append(StripPlan{i, {}, {}});
            offset = 0;
        }
        StripPlan &strip = strips.last();
        strip.places << (vertical ? QRect(QPoint(0, int(offset)), picture) : QRect(QPoint(int(offset), 0), picture));
        offset += vertical ? picture.height() : picture.width();
        strip.size = vertical ? CanvasSize{std::max<qint64>(strip.size.width, picture.width()), offset}
                              : CanvasSize{offset, std::max<qint64>(strip.size.height, picture.height())};
    }
    return strips;
}

}  // namespace JoinPlan
