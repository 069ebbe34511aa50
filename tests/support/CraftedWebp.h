#pragma once
// WebP files put together a chunk at a time, for tests of what the job makes of their headers.
#include <QByteArray>

namespace CraftedWebp {

inline QByteArray le(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

inline QByteArray chunk(const char *tag, const QByteArray &payload, qint64 claimed = -1)
{
    QByteArray out = QByteArray(tag, 4) + le(quint32(claimed < 0 ? payload.size() : claimed), 4) + payload;
    if (payload.size() % 2 == 1 && claimed < 0)
        out += '\0';
    return out;
}

// riffDelta: added to the size the RIFF header claims.
inline QByteArray riff(const QByteArray &chunks, int riffDelta = 0)
{
    return "RIFF" + le(quint32(4 + chunks.size() + riffDelta), 4) + "WEBP" + chunks;
}

inline QByteArray extended(int flags, int width, int height)
{
    return chunk("VP8X", QByteArray(1, char(flags)) + QByteArray(3, '\0') + le(width - 1, 3) + le(height - 1, 3));
}

// A VP8 frame header and dataBytes after it; partition: the first partition's length it claims;
// tagBits: the frame tag's low five bits (0x10: a key frame, profile 0, shown).
inline QByteArray vp8(int width, int height, int partition, int dataBytes, int tagBits = 0x10,
                      const QByteArray &startCode = QByteArray("\x9d\x01\x2a", 3))
{
    const quint32 tag = quint32(tagBits) | (quint32(partition) << 5);
    return le(tag, 3) + startCode + le(width, 2) + le(height, 2) + QByteArray(dataBytes, '\x55');
}

// A VP8L header and dataBytes after it.
inline QByteArray vp8l(int width, int height, int dataBytes, int version = 0, char signature = 0x2f)
{
    const quint32 bits = quint32(width - 1) | (quint32(height - 1) << 14) | (quint32(version) << 29);
    return QByteArray(1, signature) + le(bits, 4) + QByteArray(dataBytes, '\0');
}

}  // namespace CraftedWebp
