#pragma once
#include <QEvent>
#include <QPainter>
#include <QTreeWidget>

#include <cmath>

// ListView1's view. At a fractional scale (1.25, 1.5) the style's border lines fall between the
// screen's pixels and the right and bottom ones vanish; there the list draws its border itself,
// one whole screen pixel wide on each side.
class FileListView final : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QTreeWidget::event(event);
        const qreal ratio = devicePixelRatioF();
        if (event->type() == QEvent::Paint && ratio != std::floor(ratio)) {
            QPainter painter(this);
            const QColor line = palette().color(QPalette::Window).darker(140);
            const qreal pixel = 1 / ratio;
            const qreal right = (std::floor(width() * ratio) - 1) / ratio;
            const qreal bottom = (std::floor(height() * ratio) - 1) / ratio;
            painter.fillRect(QRectF(0, 0, width(), pixel), line);
            painter.fillRect(QRectF(0, bottom, width(), pixel), line);
            painter.fillRect(QRectF(0, 0, pixel, height()), line);
            painter.fillRect(QRectF(right, 0, pixel, height()), line);
        }
        return handled;
    }
};
