/*
 * Paints two 32×32 cursor pictures on transparent, premultiplied ARGB: a white, outlined hand with
 * its hotspot, and a blue bar under a black, double-headed vertical arrow.
 */
#include "Cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

QImage blank()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

}  // namespace

// Edges sit on half pixels so that the one-pixel outline is crisp.
QImage paintHand()
{
    QPainterPath hand = rounded(QRectF(9.5, 1.5, 6, 18), 2);
    hand = hand.united(rounded(QRectF(9.5, 14.5, 17, 15), 4));
    hand = hand.united(rounded(QRectF(15.5, 10.5, 4, 9), 2));
    hand = hand.united(rounded(QRectF(19.5, 11.5, 4, 9), 2));
    hand = hand.united(rounded(QRectF(23.5, 13.5, 3, 8), 1.5));
    QPainterPath thumb = rounded(QRectF(-6, -2.5, 12, 5), 2.5);
    // The thumb is built around the origin, so rotate(50) turns it about its own centre before
    // translate moves that centre to (7, 19).
    thumb = QTransform().translate(7, 19).rotate(50).map(thumb);
    // simplified() merges the overlapping rounded rects into one outline, so no inner edges are
    // stroked.
    hand = hand.united(thumb).simplified();

    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    // Where the folded fingers meet.
    p.drawLine(QPointF(19.5, 13), QPointF(19.5, 18));
    p.drawLine(QPointF(23.5, 14.5), QPointF(23.5, 19));
    return image;
}

QPoint handHotspot()
{
    // At the fingertip: the finger's rect spans x 9.5 to 15.5 from y 1.5, so (12, 1) is at its
    // top.
    return QPoint(12, 1);
}

QImage paintDrag()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 64, 128), 1));
    p.setBrush(QColor(61, 123, 217));
    p.drawRoundedRect(QRectF(3.5, 12.5, 25, 7), 2, 2);

    QPainterPath arrow;
    arrow.addPolygon(QPolygonF({QPointF(16, 1), QPointF(22, 8), QPointF(17.5, 8), QPointF(17.5, 24),
                                QPointF(22, 24), QPointF(16, 31), QPointF(10, 24), QPointF(14.5, 24),
                                QPointF(14.5, 8), QPointF(10, 8)}));
    arrow.closeSubpath();
    // The arrow is drawn twice: the second, penless fill covers the inner half of this 2-pixel
    // white pen, which leaves a 1-pixel white border outside the black.
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    p.setPen(Qt::NoPen);
    p.drawPath(arrow);
    return image;
}
