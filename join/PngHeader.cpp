/*
 * Reads a picture's width and height straight from the first bytes of a PNG or PAM file, without
 * decoding it.
 */
#include "join/PngHeader.h"

#include <QFile>
#include <QtEndian>

QSize ReadPngSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(24);
    // Needs the signature, then IHDR as the first chunk; width is at bytes 16 to 19 and height at
    // 20 to 23, both big-endian.
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    const auto side = [&](int at) { return qFromBigEndian<quint32>(head.constData() + at); };
    const quint32 width = side(16), height = side(20);
    // A side too large for an int gives an empty size rather than a wrapped negative one.
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        return {};
    return QSize(int(width), int(height));
}

QSize ReadPictureSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.peek(3) != "P7\n")
        return ReadPngSize(path);
    // A PAM's header is a few short lines of "KEYWORD value".
    const QList<QByteArray> lines = file.read(1024).split('\n');
    // Only the first 1024 bytes are read, so ENDHDR must appear within them; a non-numeric WIDTH
    // or HEIGHT resets that side to -1.
    qint64 width = -1, height = -1;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.first() == "ENDHDR")
            return width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff
                ? QSize(int(width), int(height)) : QSize();
        if (words.size() == 2 && (words.first() == "WIDTH" || words.first() == "HEIGHT")) {
            bool number = false;
            const qint64 value = words.last().toLongLong(&number);
            (words.first() == "WIDTH" ? width : height) = number ? value : -1;
        }
    }
    return {};
}
