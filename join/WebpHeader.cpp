#include "join/WebpHeader.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 FirstRead = 4096;
// Chunks before the picture data (an ICC profile) can be long; past this it is not worth it.
constexpr qint64 LongestHeader = 4 * 1024 * 1024;

constexpr qint64 ChunkHeader = 8;         // tag and little-endian size
constexpr qint64 ExtendedPayload = 10;    // VP8X: flags, reserved, canvas width - 1, height - 1
constexpr qint64 Vp8FrameHeader = 10;     // frame tag, start code, width, height
constexpr qint64 Vp8lHeader = 5;          // signature, then width - 1, height - 1, alpha, version
constexpr unsigned char AnimationFlag = 0x02;

const QString NotWebp = QStringLiteral("not a WebP picture");
const QString Empty = QStringLiteral("the file is empty");
const QString Animated = QStringLiteral("animated WebP is not supported");
const QString CutShort = QStringLiteral("the file is cut short: it ends before its picture data does");
const QString NoPictureData = QStringLiteral("it holds no picture data");
const QString Damaged = QStringLiteral("its picture data is damaged");
const QString SizesDisagree = QStringLiteral("its header and its picture data disagree on its size");
const QString HeaderTooLong =
    QStringLiteral("what comes before its picture data is longer than this program reads (4 MiB)");

WebpHeader problem(const QString &text)
{
    WebpHeader header;
    header.problem = text;
    return header;
}

quint32 littleEndian(QByteArrayView bytes, qint64 at, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The frame header of a VP8 key frame: the picture's own size.
WebpHeader vp8Frame(QByteArrayView frame, qint64 chunkSize)
{
    const quint32 tag = littleEndian(frame, 0, 3);
    const bool keyFrame = (tag & 1) == 0;
    const quint32 profile = (tag >> 1) & 7;
    const bool shown = (tag >> 4) & 1;
    const quint32 firstPartition = tag >> 5;
    if (!keyFrame || profile > 3 || !shown || quint8(frame[3]) != 0x9d || quint8(frame[4]) != 0x01
        || quint8(frame[5]) != 0x2a)
        return problem(Damaged);
    WebpHeader header;
    header.width = int(littleEndian(frame, 6, 2) & 0x3fff);
    header.height = int(littleEndian(frame, 8, 2) & 0x3fff);
    if (header.width == 0 || header.height == 0)
        return problem(Damaged);
    if (chunkSize == Vp8FrameHeader)
        return problem(NoPictureData);
    // The first partition follows the frame header, within the chunk.
    if (firstPartition == 0 || Vp8FrameHeader + qint64(firstPartition) > chunkSize)
        return problem(Damaged);
    return header;
}

WebpHeader vp8lFrame(QByteArrayView frame, qint64 chunkSize)
{
    if (quint8(frame[0]) != 0x2f)
        return problem(Damaged);
    const quint32 bits = littleEndian(frame, 1, 4);
    if ((bits >> 29) != 0)  // version
        return problem(Damaged);
    if (chunkSize == Vp8lHeader)
        return problem(NoPictureData);
    WebpHeader header;
    header.width = int(bits & 0x3fff) + 1;
    header.height = int((bits >> 14) & 0x3fff) + 1;
    header.alpha = (bits >> 28) & 1;
    return header;
}

}  // namespace

WebpHeader ParseWebpHeader(QByteArrayView head, qint64 fileSize, qint64 *needs)
{
    // Whether bytes [0, end) are at hand; when only the file has them, they are asked for.
    const auto have = [&](qint64 end) {
        if (end <= head.size())
            return true;
        if (needs)
            *needs = end;
        return false;
    };
    const WebpHeader undecided = problem(HeaderTooLong);

    if (fileSize == 0)
        return problem(Empty);
    if (fileSize < 12)
        return problem(NotWebp);
    if (!have(12))
        return undecided;
    if (head.first(4) != "RIFF" || head.sliced(8, 4) != "WEBP")
        return problem(NotWebp);
    // A shorter file lacks part of what its RIFF header counts; bytes past the RIFF are not ours.
    const qint64 end = 8 + qint64(littleEndian(head, 4, 4));
    if (end < 12)
        return problem(NotWebp);
    if (end > fileSize)
        return problem(CutShort);

    // The chunks up to the picture's: each must fit in what remains.
    bool extended = false;
    bool alphaFlag = false;
    int canvasWidth = 0, canvasHeight = 0;
    for (qint64 at = 12;;) {
        if (at >= end)
            return problem(NoPictureData);
        if (at + ChunkHeader > end)
            return problem(CutShort);
        if (!have(at + ChunkHeader))
            return undecided;
        const QByteArrayView tag = head.sliced(at, 4);
        const qint64 size = littleEndian(head, at + 4, 4);
        if (at + ChunkHeader + size > end)
            return problem(CutShort);
        const qint64 payload = at + ChunkHeader;
        at = payload + size + (size & 1);

        if (tag == "VP8X" && payload == 12 + ChunkHeader) {
            if (size != ExtendedPayload)
                return problem(NotWebp);
            if (!have(payload + ExtendedPayload))
                return undecided;
            const QByteArrayView fields = head.sliced(payload, ExtendedPayload);
            if (quint8(fields[0]) & AnimationFlag)
                return problem(Animated);
            extended = true;
            alphaFlag = quint8(fields[0]) & 0x10;
            canvasWidth = int(littleEndian(fields, 4, 3)) + 1;
            canvasHeight = int(littleEndian(fields, 7, 3)) + 1;
            continue;
        }
        const bool lossy = tag == "VP8 ";
        if (lossy || tag == "VP8L") {
            if (size == 0)
                return problem(NoPictureData);
            const qint64 frameHeader = lossy ? Vp8FrameHeader : Vp8lHeader;
            if (size < frameHeader)
                return problem(Damaged);
            if (!have(payload + frameHeader))
                return undecided;
            const QByteArrayView frame = head.sliced(payload, frameHeader);
            WebpHeader header = lossy ? vp8Frame(frame, size) : vp8lFrame(frame, size);
            if (header.ok() && extended && (header.width != canvasWidth || header.height != canvasHeight))
                return problem(SizesDisagree);
            // An extended file says so in its flags (its alpha is a chunk of its own).
            header.alpha = header.alpha || alphaFlag;
            return header;
        }
        if (tag == "ANIM" || tag == "ANMF")
            return problem(Animated);
        // A plain file starts with its picture; only an extended one has chunks before it
        // (ALPH, ICCP and the like).
        if (!extended)
            return problem(NotWebp);
    }
}

WebpHeader ReadWebpHeader(const QString &path)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hang the job in open().
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return problem(QStringLiteral("the file cannot be read"));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return problem(QStringLiteral("not a regular file"));
    }

    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return problem(QStringLiteral("the file cannot be read"));
    }
    qint64 fileSize = st.st_size;
    QByteArray head;
    for (qint64 want = std::min(FirstRead, fileSize);;) {
        const QByteArray more = file.read(want - head.size());
        head += more;
        // Shorter now than when it was measured: what was read is all there is.
        if (head.size() < want)
            fileSize = head.size();
        qint64 needs = 0;
        const WebpHeader header = ParseWebpHeader(head, fileSize, &needs);
        if (needs <= head.size())
            return header;
        if (needs > LongestHeader)
            return header;
        want = std::min(std::max(needs, want * 2), std::min(fileSize, LongestHeader));
    }
}

WebpHeader ReadInputHeader(const QString &path)
{
    if (!QFileInfo::exists(path))
        return problem(QStringLiteral("the file cannot be found"));
    return ReadWebpHeader(path);
}
