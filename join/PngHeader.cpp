#include "join/PngHeader.h"

#include <QFile>
#include <QtEndian>

QSize ReadPngSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    const auto side = [&](int at) { return qFromBigEndian<quint32>(head.constData() + at); };
    const quint32 width = side(16), height = side(20);
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        return {};
    return QSize(int(width), int(height));
}
