/*
 * Reads what the preview needs from the list's files: headers, kept per path until the file's size
 * or time changes, and small pictures decoded by libwebp. statOf and stampOf give the stamp that
 * both HeaderCache::header and FileStamp return, so anything keyed by it changes with the file.
 * HeaderCache's mutex guards its hash and read count, and the header itself is read outside the
 * lock.
 */
#include "app/window/PreviewSources.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <webp/decode.h>

#include <cmath>

namespace {

// Size and time as the file system has them now; size -1 when nothing is there.
std::pair<qint64, qint64> statOf(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gets size -1, which no existing file has, so its stamp and cache entry differ
    // from any real file's.
    if (!info.exists())
        return {-1, 0};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QString stampOf(const QString &path, qint64 size, qint64 modified)
{
    // E.g. "/p/a.webp\n1234\n5678": path, size and time, one per line.
    return QStringLiteral("%1\n%2\n%3").arg(path).arg(size).arg(modified);
}

}  // namespace

InputHeader HeaderCache::header(const QString &path, QString *stamp)
{
    // Stat comes before the read, so a file that changes during the read has a newer stat on the
    // next call and is read again.
    const auto [size, modified] = statOf(path);
    if (stamp)
        *stamp = stampOf(path, size, modified);
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_entries.constFind(path);
        // A hit needs both size and time to match; a missing file is cached too, under size -1.
        if (found != m_entries.constEnd() && found->size == size && found->modified == modified)
            return found->header;
    }
    // Read without the lock so other threads are not held up by file input; two threads may both
    // read one path, both count in m_reads, and the later insert wins. The stored size is 0 for a
    // missing file.
    Entry entry{size, modified, {ReadInputHeader(path), size < 0 ? 0 : size}};
    QMutexLocker lock(&m_mutex);
    ++m_reads;
    m_entries.insert(path, entry);
    return entry.header;
}

qint64 HeaderCache::reads() const
{
    QMutexLocker lock(&m_mutex);
    return m_reads;
}

QString FileStamp(const QString &path)
{
    const auto [size, modified] = statOf(path);
    return stampOf(path, size, modified);
}

QImage DecodeThumbnail(const QString &path, QSize size)
{
    QFile file(path);
    // An empty requested size gives a null image before anything is decoded.
    if (!file.open(QIODevice::ReadOnly) || size.isEmpty())
        return {};
    const QByteArray data = file.readAll();
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return {};
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    // Animated files are not decoded here.
    if (WebPGetFeatures(bytes, size_t(data.size()), &config.input) != VP8_STATUS_OK || config.input.has_animation)
        return {};
    const int width = config.input.width, height = config.input.height;
    if (width <= 0 || height <= 0)
        return {};
    // Never larger than the picture; proportions kept, at least a pixel a side.
    const double scale = std::min({1.0, double(size.width()) / width, double(size.height()) / height});
    const int w = std::max(1, int(std::lround(width * scale)));
    const int h = std::max(1, int(std::lround(height * scale)));
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return {};
    if (w != width || h != height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = w;
        config.options.scaled_height = h;
    }
    config.options.use_threads = 0;
    // Premultiplied RGBA, matching the image's Format_RGBA8888_Premultiplied, and written straight
    // into the image's own bits with its stride and size.
    config.output.colorspace = MODE_rgbA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes, size_t(data.size()), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return {};
    return image;
}
