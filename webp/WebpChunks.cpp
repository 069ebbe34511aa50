/*
 * Reads and rewrites a WebP's RIFF container. ReadLayout walks the chunk headers with
 * Riff::ChunkWalker over the device and records the first fault. ReadMetadata uses whatever chunks
 * were listed, even when the walk stopped early. WriteWithProfile needs a sound layout. It writes
 * a new RIFF header, then a VP8X chunk (copied with its profile flag set, or built from a simple
 * file's frame header), then the new ICCP chunk, and finally copies every other chunk byte for
 * byte.
 */
#include "webp/WebpChunks.h"

#include "webp/DeviceBytes.h"
#include "webp/WebpFrame.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WebpChunks {

namespace {

// The flags of the VP8X chunk's first byte.
constexpr char IccFlag = 0x20;
constexpr char AlphaFlag = 0x10;
// The VP8X payload: one flag byte, three reserved bytes, then the canvas width and height less
// one, in three bytes each.
constexpr qint64 Vp8xSize = 10;
// The largest RIFF payload libwebp reads.
constexpr qint64 LargestRiff = 0xFFFFFFFFll - 8 - 1;

QByteArray le32Bytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The low three bytes, little-endian: 639 gives 7F 02 00.
QByteArray le24Bytes(quint32 value)
{
    return le32Bytes(value).left(3);
}

}  // namespace

Layout ReadLayout(QIODevice &file, int maxChunks)
{
    Layout layout;
    const qint64 riffEnd = Riff::WebpRiffEnd(DeviceBytes::ReadAt(file, 0, Riff::FirstChunk));
    if (riffEnd < 0) {
        layout.problem = QStringLiteral("it is not a WebP file");
        return layout;
    }
    // The walk stops at the RIFF end or at the file's end, whichever comes first, so a truncated
    // file reads as cut short.
    Riff::ChunkWalker chunks(riffEnd, std::min(riffEnd, file.size()),
                             [&file](qint64 at, qint64 length) { return DeviceBytes::ReadAt(file, at, length); });
    while (!chunks.atEnd()) {
        if (layout.chunks.size() >= maxChunks) {
            layout.problem = QStringLiteral("it has more than %1 chunks").arg(maxChunks);
            return layout;
        }
        // CutShort and Unreadable both count as cut short.
        if (chunks.next() != Riff::ChunkWalker::Step::Chunk) {
            layout.problem = QStringLiteral("it is cut short");
            return layout;
        }
        const Chunk &chunk = chunks.chunk();
        layout.chunks << chunk;
        // Only a pad byte can reach past riffEnd here; the chunk is listed before the problem is
        // set.
        if (chunk.end() > riffEnd) {
            layout.problem = QStringLiteral("its last chunk runs past its RIFF size");
            return layout;
        }
    }
    if (layout.chunks.isEmpty())
        layout.problem = QStringLiteral("it holds no picture");
    return layout;
}

Metadata ReadMetadata(QIODevice &file)
{
    Metadata metadata;
    // The layout's problem is ignored: the chunks listed before a fault still give metadata.
    const Layout layout = ReadLayout(file);
    if (layout.chunks.isEmpty())
        return metadata;
    const Chunk &first = layout.chunks.first();
    const QByteArray flags = first.fourcc == "VP8X" ? DeviceBytes::ReadAt(file, first.payload(), 1) : QByteArray();
    // The profile counts only when VP8X's first byte announces it, and only the first ICCP chunk
    // is taken.
    const bool iccFlag = !flags.isEmpty() && (flags.at(0) & IccFlag);
    bool iccSeen = false;
    for (const Chunk &chunk : layout.chunks) {
        if (chunk.fourcc == "ICCP" && iccFlag && !iccSeen) {
            iccSeen = true;
            if (chunk.size > LargestProfile)
                metadata.iccTooLarge = true;
            else
                metadata.icc = DeviceBytes::ReadAt(file, chunk.payload(), chunk.size);
        } else if (chunk.fourcc == "EXIF") {
            metadata.exif = true;
        } else if (chunk.fourcc == "XMP ") {
            metadata.xmp = true;
        }
    }
    return metadata;
}

Metadata ReadMetadata(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    QFile file;
    // Only a regular file is wrapped, and O_NONBLOCK keeps a FIFO from blocking open(). Once QFile
    // owns the descriptor, it closes it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return ReadMetadata(file);
}

QString WriteWithProfile(QIODevice &in, QIODevice &out, const QByteArray &icc)
{
    if (icc.isEmpty() || icc.size() > LargestProfile)
        return QStringLiteral("the colour profile is empty or too large");
    const Layout layout = ReadLayout(in);
    if (!layout.ok())
        return layout.problem;

    const Chunk &first = layout.chunks.first();
    bool alpha = false;
    for (const Chunk &chunk : layout.chunks)
        alpha |= chunk.fourcc == "ALPH";
    QByteArray vp8x;
    if (first.fourcc == "VP8X") {
        // An existing VP8X must have a 10-byte payload; its flags gain the profile bit and
        // everything else is kept.
        vp8x = first.size == Vp8xSize ? DeviceBytes::ReadAt(in, first.payload(), Vp8xSize) : QByteArray();
        if (vp8x.isEmpty())
            return QStringLiteral("its VP8X chunk is not sound");
        vp8x[0] = char(vp8x.at(0) | IccFlag);
    } else {
        const bool lossless = first.fourcc == "VP8L";
        if (!lossless && first.fourcc != "VP8 ")
            return QStringLiteral("it does not start with a picture");
        const qint64 headerSize = WebpFrame::HeaderSize(lossless);
        // The frame header is read only when the chunk is large enough to hold it; otherwise Parse
        // gets an empty array.
        const WebpFrame::Frame frame = WebpFrame::Parse(
            lossless, first.size >= headerSize ? DeviceBytes::ReadAt(in, first.payload(), headerSize) : QByteArray(), first.size);
        // The rewrite needs only the canvas and the alpha hint; the decoder judges the rest.
        if (!frame.form)
            return lossless ? QStringLiteral("its VP8L header is not sound")
                            : QStringLiteral("its VP8 frame header is not sound");
        if (frame.width == 0 || frame.height == 0)
            return QStringLiteral("its picture has no pixels");
        const char flags = char(IccFlag | (alpha || frame.alpha ? AlphaFlag : 0));
        // Flags, three reserved zero bytes, then the canvas less one: 640 x 480 writes 639 and
        // 479.
        vp8x = QByteArray(1, flags) + QByteArray(3, '\0') + le24Bytes(quint32(frame.width) - 1)
            + le24Bytes(quint32(frame.height) - 1);
    }

    // Every chunk but the extended header and a profile already there, in the order found.
    QList<Chunk> kept;
    for (qsizetype i = 0; i < layout.chunks.size(); ++i) {
        const Chunk &chunk = layout.chunks.at(i);
        // Every ICCP chunk is dropped, so an existing profile is replaced rather than doubled.
        if (!(i == 0 && chunk.fourcc == "VP8X") && chunk.fourcc != "ICCP")
            kept << chunk;
    }
    const qint64 iccPadded = icc.size() + (icc.size() & 1);
    // The size after RIFF's own header: "WEBP", VP8X's header and payload, then ICCP's header and
    // the profile padded to an even length; a 3001-byte profile adds 3002.
    qint64 riffSize = 4 + 8 + Vp8xSize + 8 + iccPadded;
    for (const Chunk &chunk : std::as_const(kept))
        riffSize += chunk.end() - chunk.offset;
    if (riffSize > LargestRiff)
        return QStringLiteral("it would be larger than WebP allows");

    QByteArray head = "RIFF" + le32Bytes(quint32(riffSize)) + "WEBP";
    head += "VP8X" + le32Bytes(quint32(Vp8xSize)) + vp8x;
    head += "ICCP" + le32Bytes(quint32(icc.size())) + icc;
    if (icc.size() & 1)
        head += '\0';
    if (!DeviceBytes::WriteAll(out, head))
        return QStringLiteral("it could not be written");
    for (const Chunk &chunk : std::as_const(kept)) {
        // Chunks are copied in file order, each with its pad byte.
        if (!DeviceBytes::CopyRange(in, out, chunk.offset, chunk.end()))
            return QStringLiteral("it could not be copied");
    }
    return {};
}

}  // namespace WebpChunks
