/*
 * Positional reads, whole writes and range copies over a QIODevice; each reports a short read or
 * write as failure (an empty array or false) and never as partial data.
 */
#include "webp/DeviceBytes.h"

#include <QIODevice>

namespace DeviceBytes {

namespace {

constexpr qint64 CopyBlock = 1024 * 1024;

}  // namespace

QByteArray ReadAt(QIODevice &file, qint64 pos, qint64 length)
{
    if (length <= 0 || !file.seek(pos))
        return {};
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

bool WriteAll(QIODevice &out, const QByteArray &bytes)
{
    return out.write(bytes) == bytes.size();
}

bool CopyRange(QIODevice &in, QIODevice &out, qint64 from, qint64 to)
{
    if (!in.seek(from))
        return false;
    for (qint64 at = from; at < to;) {
        const QByteArray block = in.read(std::min(CopyBlock, to - at));
        // An empty read before to means the input ended early, so the copy fails.
        if (block.isEmpty() || !WriteAll(out, block))
            return false;
        at += block.size();
    }
    return true;
}

}  // namespace DeviceBytes
