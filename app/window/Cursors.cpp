#include "app/window/Cursors.h"

#include "report/Failure.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtEndian>

namespace {

// The first picture's hotspot from the header: type 2 (cursor) keeps it where an icon keeps
// its planes and bit count.
QPoint HotspotOf(const QByteArray &bytes)
{
    if (bytes.size() < 6 + 16)
        return {-1, -1};
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (qFromLittleEndian<quint16>(data) != 0 || qFromLittleEndian<quint16>(data + 2) != 2)
        return {-1, -1};
    return {qFromLittleEndian<quint16>(data + 6 + 4), qFromLittleEndian<quint16>(data + 6 + 6)};
}

}  // namespace

QCursor LoadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read the cursor file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Qt's ICO reader reads cursors too; the name's suffix is not one it knows.
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        fail(QStringLiteral("Cannot read the cursor file \"%1\": %2").arg(path, reader.errorString()));
    QPoint hotspot = HotspotOf(bytes);
    if (hotspot.x() >= image.width() || hotspot.y() >= image.height())
        hotspot = {-1, -1};
    return QCursor(QPixmap::fromImage(image), hotspot.x(), hotspot.y());
}

QImage ArrowPicture(bool up, const QColor &color)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Drawn pointing up; the down arrow is its mirror image.
    if (!up) {
        painter.translate(0, 32);
        painter.scale(1, -1);
    }
    QPainterPath arrow;
    arrow.moveTo(16, 2);
    arrow.lineTo(30, 17);
    arrow.lineTo(21, 17);
    arrow.lineTo(21, 30);
    arrow.lineTo(11, 30);
    arrow.lineTo(11, 17);
    arrow.lineTo(2, 17);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    return image;
}
