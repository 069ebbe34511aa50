/*
 * Holds what the layout panel's choices mean to a job: equality, so the panel can tell a real
 * change from a redisplay, the copy into JobSettings, and the captions and colour text the panel
 * shows. Each caption list keeps the order of its enum's values, because the panel casts combo box
 * indices straight to those enums.
 */
#include "app/window/LayoutChoices.h"



// A colour counts only when the background is Colour, so a leftover colour under Default or
// Transparent never makes two choices differ; colours compare by rgba(), alpha included.
bool LayoutChoices::operator==(const LayoutChoices &other) const
{
    return align == other.align && gap == other.gap && background.kind == other.background.kind
        && (background.kind != JoinPlan::Background::Kind::Colour
            || background.colour.rgba() == other.background.colour.rgba())
        && wrapAfter == other.wrapAfter && sameSize == other.sameSize && quality == other.quality
        && lossless == other.lossless && split == other.split;
}

void LayoutChoices::applyTo(JobSettings &settings) const
{
    settings.align = align;
    settings.gap = gap;
    settings.across = wrapAfter;
    settings.fit = sameSize;
    settings.background = background;
    settings.encoder.quality = quality;
    settings.encoder.lossless = lossless;
    settings.split = split;
}

namespace LayoutCaptions {

QStringList Align(bool vertical)
{
    return vertical ? QStringList{QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")}
                    : QStringList{QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")};
}

QString OneLine(bool vertical)
{
    return vertical ? QStringLiteral("One column") : QStringLiteral("One row");
}

QStringList SameSize(bool vertical)
{
    const QString side = vertical ? QStringLiteral("width") : QStringLiteral("height");
    return {QStringLiteral("Off"), QStringLiteral("Smallest: same %1").arg(side),
            QStringLiteral("Largest: same %1").arg(side)};
}

QStringList Background()
{
    return {QStringLiteral("Default"), QStringLiteral("Transparent"), QStringLiteral("Colour")};
}

}  // namespace LayoutCaptions

// For example (255, 0, 128) gives #FF0080, and the same colour at alpha 128 gives #FF008080; arg()
// writes lower-case hex, hence the final toUpper().
QString ColourText(const QColor &colour)
{
    QString text = QStringLiteral("#%1%2%3")
                       .arg(colour.red(), 2, 16, QLatin1Char('0'))
                       .arg(colour.green(), 2, 16, QLatin1Char('0'))
                       .arg(colour.blue(), 2, 16, QLatin1Char('0'));
    if (colour.alpha() != 255)
        text += QStringLiteral("%1").arg(colour.alpha(), 2, 16, QLatin1Char('0'));
    return text.toUpper();
}
