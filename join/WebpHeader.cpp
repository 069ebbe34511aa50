#include "join/WebpHeader.h"

#include <QFile>

#include <webp/decode.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 FirstRead = 4096;
// Chunks before the image data (an ICC profile) can be long; past this it is not worth it.
constexpr qint64 LongestHeader = 4 * 1024 * 1024;

WebpHeader Problem(const QString &text)
{
    WebpHeader header;
    header.problem = text;
    return header;
}

}  // namespace

WebpHeader ReadWebpHeader(const QString &path)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hang the job in open().
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Problem(QStringLiteral("the file cannot be read"));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Problem(QStringLiteral("not a regular file"));
    }

    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Problem(QStringLiteral("the file cannot be read"));
    }
    QByteArray head;
    for (qint64 want = FirstRead;; want *= 2) {
        const QByteArray more = file.read(want - head.size());
        head += more;
        WebPBitstreamFeatures features;
        const VP8StatusCode status = WebPGetFeatures(
            reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()), &features);
        if (status == VP8_STATUS_OK) {
            if (features.has_animation)
                return Problem(QStringLiteral("animated WebP is not supported"));
            WebpHeader header;
            header.width = features.width;
            header.height = features.height;
            return header;
        }
        const bool atEnd = head.size() < want;
        if (status != VP8_STATUS_NOT_ENOUGH_DATA || atEnd || want >= LongestHeader)
            return Problem(QStringLiteral("not a WebP picture"));
    }
}
