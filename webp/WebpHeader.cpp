#include "webp/WebpHeader.h"

#include "webp/RiffChunks.h"
#include "webp/WebpFrame.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 FirstRead = 4096;
// Chunks before the picture data (an ICC profile) can be long; past this it is not worth it.
constexpr qint64 LongestHeader = 4 * 1024 * 1024;

constexpr qint64 ExtendedPayload = 10;    // VP8X: flags, reserved, canvas width - 1, height - 1
constexpr unsigned char AnimationFlag = 0x02;
constexpr unsigned char AlphaFlag = 0x10;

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
    // A shorter file lacks part of what its RIFF header counts; bytes past the RIFF are not ours.
    const qint64 end = Riff::WebpRiffEnd(head.first(12));
    if (end < 12)
        return problem(NotWebp);
    if (end > fileSize)
        return problem(CutShort);

    // The chunks up to the picture's: each must fit in what remains.
    bool needed = false;
    Riff::ChunkWalker chunks(end, end, [&](qint64 at, qint64 length) {
        if (!have(at + length)) {
            needed = true;
            return QByteArray();
        }
        return head.sliced(at, length).toByteArray();
    });
    bool extended = false;
    bool alphaFlag = false;
    int canvasWidth = 0, canvasHeight = 0;
    for (;;) {
        switch (chunks.next()) {
        case Riff::ChunkWalker::Step::Chunk: break;
        case Riff::ChunkWalker::Step::End: return problem(NoPictureData);
        case Riff::ChunkWalker::Step::CutShort: return problem(CutShort);
        case Riff::ChunkWalker::Step::Unreadable: return needed ? undecided : problem(CutShort);
        }
        const Riff::Chunk &chunk = chunks.chunk();
        const QByteArrayView tag(chunk.fourcc);
        const qint64 size = chunk.size;
        const qint64 payload = chunk.payload();

        if (tag == "VP8X" && payload == Riff::FirstChunk + Riff::ChunkHeaderSize) {
            if (size != ExtendedPayload)
                return problem(NotWebp);
            if (!have(payload + ExtendedPayload))
                return undecided;
            const QByteArrayView fields = head.sliced(payload, ExtendedPayload);
            if (quint8(fields[0]) & AnimationFlag)
                return problem(Animated);
            extended = true;
            alphaFlag = quint8(fields[0]) & AlphaFlag;
            canvasWidth = int(Riff::LittleEndian(fields, 4, 3)) + 1;
            canvasHeight = int(Riff::LittleEndian(fields, 7, 3)) + 1;
            continue;
        }
        const bool lossy = tag == "VP8 ";
        if (lossy || tag == "VP8L") {
            if (size == 0)
                return problem(NoPictureData);
            const qint64 frameHeader = WebpFrame::HeaderSize(!lossy);
            if (size < frameHeader)
                return problem(Damaged);
            if (!have(payload + frameHeader))
                return undecided;
            const WebpFrame::Frame frame = WebpFrame::Parse(!lossy, head.sliced(payload, frameHeader), size);
            if (frame.fault == WebpFrame::Frame::Fault::Damaged)
                return problem(Damaged);
            if (frame.fault == WebpFrame::Frame::Fault::NoPictureData)
                return problem(NoPictureData);
            if (extended && (frame.width != canvasWidth || frame.height != canvasHeight))
                return problem(SizesDisagree);
            WebpHeader header;
            header.width = frame.width;
            header.height = frame.height;
            // An extended file says so in its flags (its alpha is a chunk of its own).
            header.alpha = frame.alpha || alphaFlag;
            header.pictureOnly = !extended && chunks.atEnd();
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

namespace {

// The header of the file open on fd, which it closes.
WebpHeader readOpen(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return problem(QStringLiteral("not a regular file"));
    }
    qint64 fileSize = st.st_size;
    QByteArray head;
    // Up to want bytes from the start; fewer only at the file's end or on a read error.
    const auto readUpTo = [&](qint64 want) {
        qint64 got = head.size();
        head.resize(want);
        while (got < want) {
            const ssize_t n = ::pread(fd, head.data() + got, size_t(want - got), got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        head.resize(got);
    };
    WebpHeader header;
    for (qint64 want = std::min(FirstRead, fileSize);;) {
        readUpTo(want);
        // Shorter now than when it was measured: what was read is all there is.
        if (head.size() < want)
            fileSize = head.size();
        qint64 needs = 0;
        header = ParseWebpHeader(head, fileSize, &needs);
        if (needs <= head.size() || needs > LongestHeader)
            break;
        want = std::min(std::max(needs, want * 2), std::min(fileSize, LongestHeader));
    }
    ::close(fd);
    header.fileBytes = st.st_size;
    header.identified = true;
    header.device = quint64(st.st_dev);
    header.inode = quint64(st.st_ino);
    return header;
}

int openToRead(const QString &path)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hang the job in open().
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

WebpHeader ReadWebpHeader(const QString &path)
{
    const int fd = openToRead(path);
    if (fd < 0)
        return problem(QStringLiteral("the file cannot be read"));
    return readOpen(fd);
}

WebpHeader ReadInputHeader(const QString &path)
{
    // Opened first: only a file that cannot be opened is looked at again, to say why.
    const int fd = openToRead(path);
    if (fd >= 0)
        return readOpen(fd);
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return problem(QStringLiteral("the file cannot be found"));
    return problem(QStringLiteral("the file cannot be read"));
}
