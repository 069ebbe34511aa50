#pragma once
#include <QColor>
#include <QProxyStyle>

// The desktop's style, with a focus ring that shows on the window's white face: the styles draw
// a faint one around an option button or none at all, light or dark. A control that has the
// keyboard focus gets a solid ring in a colour that stands out from its background.
class FocusRing final : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // The ring's colour on a background: the highlight colour, made darker (on a light ground) or
    // lighter (on a dark one) until it stands out by a contrast of at least 4.5 to 1.
    static QColor RingColour(const QColor &highlight, const QColor &background);
    // The contrast ratio of two colours, 1 to 21.
    static double Contrast(const QColor &a, const QColor &b);

private:
    void drawRing(const QRect &rect, const QStyleOption &option, QPainter &painter) const;
};
