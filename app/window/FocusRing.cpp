/*
 * Draws a solid two-pixel focus ring whose colour reaches a 4.5:1 contrast with the window colour,
 * using WCAG relative luminance. RingColour steps the highlight colour darker on a light ground or
 * lighter on a dark one. drawPrimitive replaces the style's own focus rectangle with this ring.
 * drawComplexControl lets the style draw the slider first and then adds the ring on top.
 */
#include "app/window/FocusRing.h"

#include <QPainter>
#include <QStyleOption>

#include <cmath>

namespace {

double Luminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

}  // namespace

double FocusRing::Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FocusRing::RingColour(const QColor &highlight, const QColor &background)
{
    constexpr double enough = 4.5;
    const bool lightGround = Luminance(background) > 0.5;
    QColor ring = highlight.toRgb();
    // At most 12 steps, each 25% darker or lighter. If the target contrast is still not reached
    // after that, plain black or white is used instead.
    for (int step = 0; step < 12 && Contrast(ring, background) < enough; ++step)
        ring = lightGround ? ring.darker(125) : ring.lighter(125);
    if (Contrast(ring, background) < enough)
        ring = lightGround ? QColor(Qt::black) : QColor(Qt::white);
    return ring;
}

void FocusRing::drawRing(const QRect &rect, const QStyleOption &option, QPainter &painter) const
{
    painter.save();
    // Turning antialiasing off keeps the ring's edges on whole pixels rather than blurred across
    // two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(RingColour(option.palette.color(QPalette::Highlight), option.palette.color(QPalette::Window)));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Insetting the rectangle by one pixel keeps the two-pixel pen's line within rect.
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.restore();
}

void FocusRing::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    // An option button's ring, around its caption.
    if (element == PE_FrameFocusRect && option && painter && (option->state & State_HasFocus)) {
        // The rectangle is widened by 3 px at the sides and 1 px at the top and bottom, so the
        // ring clears the caption's text.
        drawRing(option->rect.adjusted(-3, -1, 3, 1), *option, *painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusRing::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                   const QWidget *widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The slider's ring, around the whole of it.
    if (control == CC_Slider && option && painter && (option->state & State_HasFocus))
        drawRing(option->rect, *option, *painter);
}
