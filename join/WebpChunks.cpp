/*
 * Walks the chunk layout of a WebP RIFF file and reports its colour profile and whether it has
 * EXIF or XMP. It also writes copies of WebP and PNG files with an ICC profile added. ReadLayout
 * is the shared walk: WriteWithProfile builds a new head with VP8X and ICCP chunks, then copies
 * the other chunks' bytes unchanged. WritePngWithProfile instead inserts a compressed iCCP chunk
 * right after IHDR. Both writers return a reason on failure and an empty string on success.
 */
#include "join/WebpChunks.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <array>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WebpChunks {

namespace {

// The flags of the VP8X chunk's first byte.
constexpr char IccFlag = 0x20;
constexpr char AlphaFlag = 0x10;
constexpr qint64 Vp8xSize = 10;
// The largest RIFF payload libwebp reads.
constexpr qint64 LargestRiff = 0xFFFFFFFFll - 8 - 1;
// Copies go through blocks of at most 1 MiB, so a large picture never sits whole in memory.
constexpr qint64 CopyBlock = 1024 * 1024;
constexpr int MostPngChunks = 4096;

// Exactly length bytes at pos, or an empty array.
QByteArray readAt(QIODevice &file, qint64 pos, qint64 length)
{
    // A failed seek, a nonpositive length and a short read all give an empty array, so callers
    // need only test isEmpty.
    if (length <= 0 || !file.seek(pos))
        return {};
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint32 be32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

QByteArray le32Bytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray be32Bytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray le24Bytes(quint32 value)
{
    // Keeps the low three bytes: 799 gives 1f 03 00, and any bits above 24 are dropped.
    return le32Bytes(value).left(3);
}

bool writeAll(QIODevice &out, const QByteArray &bytes)
{
    return out.write(bytes) == bytes.size();
}

// Copies [from, to) of in to out.
bool copyRange(QIODevice &in, QIODevice &out, qint64 from, qint64 to)
{
    if (!in.seek(from))
        return false;
    for (qint64 at = from; at < to;) {
        // Example: copying 2.5 MiB reads 1, 1 and 0.5 MiB. An empty read, at end of file or on
        // error, returns false instead of looping.
        const QByteArray block = in.read(std::min(CopyBlock, to - at));
        if (block.isEmpty() || !writeAll(out, block))
            return false;
        at += block.size();
    }
    return true;
}

// The canvas and alpha of a simple file's bitstream, from its frame header.
struct Frame
{
    quint32 width = 0;
    quint32 height = 0;
    bool alpha = false;
    QString problem;
};

Frame lossyFrame(QIODevice &in, const Chunk &chunk)
{
    Frame frame;
    // A chunk under ten bytes is handled like a failed read. A lossy frame header has no alpha
    // bit, so alpha stays false.
    const QByteArray head = chunk.size >= 10 ? readAt(in, chunk.payload(), 10) : QByteArray();
    // A key frame (bit 0 clear) and its start code.
    if (head.isEmpty() || (head.at(0) & 1) != 0 || head.mid(3, 3) != QByteArray("\x9d\x01\x2a", 3)) {
        frame.problem = QStringLiteral("its VP8 frame header is not sound");
        return frame;
    }
    // The top two bits of each 16-bit field are masked off, leaving a 14-bit size.
    frame.width = qFromLittleEndian<quint16>(head.constData() + 6) & 0x3fff;
    frame.height = qFromLittleEndian<quint16>(head.constData() + 8) & 0x3fff;
    return frame;
}

Frame losslessFrame(QIODevice &in, const Chunk &chunk)
{
    Frame frame;
    const QByteArray head = chunk.size >= 5 ? readAt(in, chunk.payload(), 5) : QByteArray();
    // The signature, then 14 bits of width - 1, 14 of height - 1, the alpha bit, 3 bits of version 0.
    const quint32 bits = head.isEmpty() ? 0 : le32(head, 1);
    if (head.isEmpty() || quint8(head.at(0)) != 0x2f || (bits >> 29) != 0) {
        frame.problem = QStringLiteral("its VP8L header is not sound");
        return frame;
    }
    // Sizes are stored minus one. Example: bits 0x000003FF give width 1024 and height 1.
    frame.width = (bits & 0x3fff) + 1;
    frame.height = ((bits >> 14) & 0x3fff) + 1;
    frame.alpha = (bits >> 28) & 1;
    return frame;
}

quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

}  // namespace

// Chunks read before a problem stay in the list, so callers that look only at the chunks still see
// them.
Layout ReadLayout(QIODevice &file, int maxChunks)
{
    Layout layout;
    const QByteArray head = readAt(file, 0, 12);
    if (head.isEmpty() || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP") {
        layout.problem = QStringLiteral("it is not a WebP file");
        return layout;
    }
    // The RIFF size counts from byte 8, so a size of 1000 ends the RIFF at byte 1008. Reads are
    // also held within the file's real size.
    const qint64 riffEnd = 8 + qint64(le32(head, 4));
    const qint64 limit = std::min(riffEnd, file.size());
    for (qint64 offset = 12; offset < riffEnd;) {
        // This is checked before each chunk, so a file of tiny chunks cannot grow the list past
        // maxChunks.
        if (layout.chunks.size() >= maxChunks) {
            layout.problem = QStringLiteral("it has more than %1 chunks").arg(maxChunks);
            return layout;
        }
        const QByteArray header = offset + 8 <= limit ? readAt(file, offset, 8) : QByteArray();
        if (header.isEmpty()) {
            layout.problem = QStringLiteral("it is cut short");
            return layout;
        }
        Chunk chunk{header.left(4), offset, le32(header, 4)};
        if (chunk.payload() + qint64(chunk.size) > limit) {
            layout.problem = QStringLiteral("it is cut short");
            return layout;
        }
        layout.chunks << chunk;
        // This chunk is already in the list when its overrun is reported.
        if (chunk.end() > riffEnd) {
            layout.problem = QStringLiteral("its last chunk runs past its RIFF size");
            return layout;
        }
        offset = chunk.end();
    }
    // This is reached only when the walk ended without a problem, so the list is empty only for a
    // RIFF size of 4 or less.
    if (layout.chunks.isEmpty())
        layout.problem = QStringLiteral("it holds no picture");
    return layout;
}

Metadata ReadMetadata(QIODevice &file)
{
    Metadata metadata;
    const Layout layout = ReadLayout(file);
    // Only an empty list gives nothing; a damaged file still reports what its chunks before the
    // damage hold.
    if (layout.chunks.isEmpty())
        return metadata;
    const Chunk &first = layout.chunks.first();
    // Only a leading VP8X carries the flags, so a file without one yields no profile. Only the
    // first ICCP is read, and only when the ICC flag is set.
    const QByteArray flags = first.fourcc == "VP8X" ? readAt(file, first.payload(), 1) : QByteArray();
    const bool iccFlag = !flags.isEmpty() && (flags.at(0) & IccFlag);
    bool iccSeen = false;
    for (const Chunk &chunk : layout.chunks) {
        if (chunk.fourcc == "ICCP" && iccFlag && !iccSeen) {
            iccSeen = true;
            // A profile over LargestProfile is only flagged and never read into memory.
            if (chunk.size > LargestProfile)
                metadata.iccTooLarge = true;
            else
                metadata.icc = readAt(file, chunk.payload(), chunk.size);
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
    // Anything but a regular file is refused. Once the QFile holds the descriptor with
    // AutoCloseHandle it closes it; otherwise the descriptor is closed by hand.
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
        // An existing VP8X must be exactly ten bytes. Its flags and canvas are kept, with the ICC
        // bit ORed in.
        vp8x = first.size == Vp8xSize ? readAt(in, first.payload(), Vp8xSize) : QByteArray();
        if (vp8x.isEmpty())
            return QStringLiteral("its VP8X chunk is not sound");
        vp8x[0] = char(vp8x.at(0) | IccFlag);
    } else {
        Frame frame;
        if (first.fourcc == "VP8 ")
            frame = lossyFrame(in, first);
        else if (first.fourcc == "VP8L")
            frame = losslessFrame(in, first);
        else
            return QStringLiteral("it does not start with a picture");
        if (!frame.problem.isEmpty())
            return frame.problem;
        if (frame.width == 0 || frame.height == 0)
            return QStringLiteral("its picture has no pixels");
        const char flags = char(IccFlag | (alpha || frame.alpha ? AlphaFlag : 0));
        // Example: an 800x600 lossless picture with alpha gives flags 0x30, three zero bytes, then
        // 799 and 599 as 24-bit little-endian values.
        vp8x = QByteArray(1, flags) + QByteArray(3, '\0') + le24Bytes(frame.width - 1)
            + le24Bytes(frame.height - 1);
    }

    // Every chunk but the extended header and a profile already there, in the order found.
    QList<Chunk> kept;
    for (qsizetype i = 0; i < layout.chunks.size(); ++i) {
        const Chunk &chunk = layout.chunks.at(i);
        // Drops the leading VP8X and every ICCP wherever it is found, so the new head's pair are
        // the only ones left. All other chunks keep their order.
        if (!(i == 0 && chunk.fourcc == "VP8X") && chunk.fourcc != "ICCP")
            kept << chunk;
    }
    const qint64 iccPadded = icc.size() + (icc.size() & 1);
    // Example: a 3145-byte profile pads to 3146, and with 1000 kept bytes the size is 4 + 8 + 10 +
    // 8 + 3146 + 1000 = 4176.
    qint64 riffSize = 4 + 8 + Vp8xSize + 8 + iccPadded;
    for (const Chunk &chunk : std::as_const(kept))
        riffSize += chunk.end() - chunk.offset;
    // This is checked before anything is written, so out stays untouched.
    if (riffSize > LargestRiff)
        return QStringLiteral("it would be larger than WebP allows");

    QByteArray head = "RIFF" + le32Bytes(quint32(riffSize)) + "WEBP";
    head += "VP8X" + le32Bytes(quint32(Vp8xSize)) + vp8x;
    head += "ICCP" + le32Bytes(quint32(icc.size())) + icc;
    if (icc.size() & 1)
        head += '\0';
    if (!writeAll(out, head))
        return QStringLiteral("it could not be written");
    // A failure past the head leaves the bytes already written in out.
    for (const Chunk &chunk : std::as_const(kept)) {
        if (!copyRange(in, out, chunk.offset, chunk.end()))
            return QStringLiteral("it could not be copied");
    }
    return {};
}

QString WritePngWithProfile(QIODevice &in, QIODevice &out, const QByteArray &icc)
{
    if (icc.isEmpty() || icc.size() > LargestProfile)
        return QStringLiteral("the colour profile is empty or too large");
    // 33 bytes: the 8-byte signature, IHDR's length and type, its 13 data bytes and its CRC.
    constexpr qint64 IhdrEnd = 8 + 8 + 13 + 4;
    const QByteArray start = readAt(in, 0, IhdrEnd);
    if (start.isEmpty() || !start.startsWith("\x89PNG\r\n\x1a\n") || be32(start, 8) != 13
        || start.mid(12, 4) != "IHDR")
        return QStringLiteral("it is not a PNG file");
    // A grey PNG takes a grey profile, a colour one a colour profile.
    const bool grey = (quint8(start.at(8 + 8 + 9)) & 2) == 0;
    // Byte 25 is IHDR's colour type; when its 2 bit is clear (types 0 and 4) the picture is grey.
    // Bytes 16 to 19 of the profile name its colour space, so a profile naming neither space
    // passes.
    const QByteArray space = icc.mid(16, 4);
    if ((grey && space == "RGB ") || (!grey && space == "GRAY"))
        return QStringLiteral("the colour profile does not fit its colours");

    const qint64 fileSize = in.size();
    qint64 offset = IhdrEnd;
    for (int count = 0;; ++count) {
        // Steps from chunk to chunk by length plus 12 until IDAT; for example, a 20-byte chunk at
        // 33 moves the walk to 65. Reaching MostPngChunks reads as cut short.
        const QByteArray header = count < MostPngChunks ? readAt(in, offset, 8) : QByteArray();
        if (header.isEmpty())
            return QStringLiteral("it is cut short");
        const QByteArray type = header.mid(4, 4);
        if (type == "IDAT")
            break;
        if (type == "iCCP" || type == "sRGB")
            return QStringLiteral("it names its colours already");
        offset += 8 + qint64(be32(header, 0)) + 4;
        if (offset > fileSize)
            return QStringLiteral("it is cut short");
    }

    // The name is the profile's for the PNG reader; its bytes follow, compressed with zlib.
    const QByteArray data = QByteArray("ICC profile") + '\0' + '\0' + qCompress(icc, 9).mid(4);
    const QByteArray body = "iCCP" + data;
    // The length counts only the data, while the CRC covers the type and the data.
    const QByteArray chunk = be32Bytes(quint32(data.size())) + body + be32Bytes(crc32(body));
    // The new chunk goes straight after IHDR, before any PLTE or IDAT, and the rest of the file is
    // copied unchanged.
    if (!writeAll(out, start) || !writeAll(out, chunk) || !copyRange(in, out, IhdrEnd, fileSize))
        return QStringLiteral("it could not be written");
    return {};
}

}  // namespace WebpChunks
