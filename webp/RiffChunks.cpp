/*
 * Reads RIFF fields and steps through a WebP's chunk headers with a reader the caller supplies,
 * checking each header and payload against the limit before accepting it.
 */
#include "webp/RiffChunks.h"

namespace Riff {

quint32 LittleEndian(QByteArrayView bytes, qint64 at, int count)
{
    quint32 value = 0;
    // The highest byte is shifted in first, so bytes 10 00 00 00 give 16.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

qint64 WebpRiffEnd(QByteArrayView first12)
{
    if (first12.size() < FirstChunk || first12.first(4) != "RIFF" || first12.sliced(8, 4) != "WEBP")
        return -1;
    return 8 + qint64(LittleEndian(first12, 4, 4));
}

ChunkWalker::Step ChunkWalker::next()
{
    if (m_at >= m_riffEnd)
        return Step::End;
    if (m_at + ChunkHeaderSize > m_limit)
        return Step::CutShort;
    const QByteArray header = m_read(m_at, ChunkHeaderSize);
    if (header.size() != ChunkHeaderSize)
        return Step::Unreadable;
    Chunk chunk{header.left(4), m_at, LittleEndian(header, 4, 4)};
    if (chunk.payload() + qint64(chunk.size) > m_limit)
        return Step::CutShort;
    m_chunk = chunk;
    // The next header starts after the pad byte that an odd size takes.
    m_at = chunk.end();
    return Step::Chunk;
}

}  // namespace Riff
