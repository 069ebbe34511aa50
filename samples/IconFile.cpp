#include "IconFile.h"

#include <QtEndian>

namespace {

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

}  // namespace

QByteArray iconFileBytes(const QImage &picture, std::optional<QPoint> hotspot)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;
    const quint32 pixelBytes = quint32(w) * quint32(h) * 4;
    const quint32 maskBytes = quint32(maskStride) * quint32(h);
    const quint32 headerBytes = 40;

    QByteArray out;
    // The directory: type 1 is an icon, 2 a cursor.
    put16(out, 0);
    put16(out, hotspot ? 2 : 1);
    put16(out, 1);
    // Its one entry; a cursor keeps its hotspot where an icon keeps planes and bit count.
    out.append(char(w >= 256 ? 0 : w));
    out.append(char(h >= 256 ? 0 : h));
    out.append(char(0));  // no palette
    out.append(char(0));
    put16(out, hotspot ? quint16(hotspot->x()) : 1);
    put16(out, hotspot ? quint16(hotspot->y()) : 32);
    put32(out, headerBytes + pixelBytes + maskBytes);
    put32(out, 6 + 16);

    // The bitmap header; its height counts the colour rows and the mask rows.
    put32(out, headerBytes);
    put32(out, quint32(w));
    put32(out, quint32(h) * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // uncompressed
    put32(out, pixelBytes + maskBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);

    // Rows run bottom-up, pixels as blue, green, red, alpha (not premultiplied).
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            out.append(char(qAlpha(line[x])));
        }
    }
    // The AND mask: a set bit is a fully transparent pixel, for readers that ignore alpha.
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}
