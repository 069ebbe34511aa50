/*
 * Paints a push button whose frame, focus and pressed look come from the style, while the arrow
 * image and a wrapping caption below it are drawn by hand.
 */
#include "app/window/ArrowButton.h"

#include "app/window/Cursors.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// Sizes in pixels; the caption starts TopMargin + ArrowSide + Gap, that is 40 pixels, from the
// top.
constexpr int ArrowSide = 32;
constexpr int TopMargin = 6;
constexpr int Gap = 2;
}  // namespace

ArrowButton::ArrowButton(bool up, const QString &caption, QWidget *parent)
    : QPushButton(caption, parent), m_up(up)
{}

void ArrowButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The frame and focus as the style draws them; the arrow and the caption are ours.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const bool pressed = option.state & QStyle::State_Sunken;
    // While pressed, both the arrow and the caption move one pixel right and down.
    const int shift = pressed ? 1 : 0;
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText);
    // The arrow is centred horizontally: a button 80 pixels wide puts it at (80 - 32) / 2 = 24.
    const int arrowLeft = (width() - ArrowSide) / 2 + shift;
    painter.drawImage(arrowLeft, TopMargin + shift, ArrowPicture(m_up, ink));
    // The caption keeps 2 pixels free at each side and at the bottom.
    const QRect captionRect(2 + shift, TopMargin + ArrowSide + Gap + shift, width() - 4,
                            height() - TopMargin - ArrowSide - Gap - 2);
    painter.setPen(ink);
    // The access key as the style shows it on every other button.
    const int mnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this) ? Qt::TextShowMnemonic
                                                                                          : Qt::TextHideMnemonic;
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | mnemonic, text());
}
