#pragma once
// The one walk over a WebP file's RIFF chunks, shared by the header reader (over the bytes of the
// file's start) and the metadata reader and rewriter (over the file itself).
#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace Riff {

inline constexpr qint64 ChunkHeaderSize = 8;  // tag and little-endian size
inline constexpr qint64 FirstChunk = 12;      // after "RIFF", its size and "WEBP"

quint32 LittleEndian(QByteArrayView bytes, qint64 at, int count);

// Where a RIFF WEBP file's payload ends (8 + its RIFF size), from its first 12 bytes; -1 when
// they are not "RIFF" .... "WEBP".
qint64 WebpRiffEnd(QByteArrayView first12);

struct Chunk
{
    QByteArray fourcc;  // four bytes, "VP8X", "ICCP", …
    qint64 offset = 0;  // of its 8-byte header in the file
    quint32 size = 0;   // of its payload, without the pad byte an odd size takes
    qint64 payload() const { return offset + ChunkHeaderSize; }
    qint64 end() const { return offset + ChunkHeaderSize + qint64(size) + (size & 1); }
};

// Exactly length bytes from at, or an empty array when they cannot be had.
using ReadBytes = std::function<QByteArray(qint64 at, qint64 length)>;

// The chunk headers in file order, from the first after the RIFF header up to riffEnd. A chunk
// whose header or payload runs past limit (the RIFF end, or the file's end when that comes
// first) cuts the walk short; a pad byte past the RIFF end does not (the caller decides).
class ChunkWalker
{
public:
    ChunkWalker(qint64 riffEnd, qint64 limit, ReadBytes read)
        : m_riffEnd(riffEnd), m_limit(limit), m_read(std::move(read))
    {}

    enum class Step {
        Chunk,       // chunk() is the next chunk
        End,         // no chunk left before the RIFF end
        CutShort,    // the next chunk runs past the limit
        Unreadable,  // the next chunk's header could not be read
    };
    Step next();
    const Chunk &chunk() const { return m_chunk; }
    bool atEnd() const { return m_at >= m_riffEnd; }

private:
    qint64 m_riffEnd;
    qint64 m_limit;
    ReadBytes m_read;
    qint64 m_at = FirstChunk;
    Chunk m_chunk;
};

}  // namespace Riff
