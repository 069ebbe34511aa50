/*
 * Reads the few bytes a WebP bitstream starts with into a Frame: Parse rejects a short chunk or
 * header, then hands off to vp8 or vp8l, which set form and size and leave fault at Damaged unless
 * every check passes.
 */
#include "webp/WebpFrame.h"

#include "webp/RiffChunks.h"

namespace WebpFrame {

namespace {

Frame vp8(QByteArrayView bytes, qint64 chunkSize)
{
    Frame frame;
    // Three-byte tag: bit 0 clear for a key frame, bits 1-3 the profile, bit 4 shown, and bits 5
    // up the first partition's size.
    const quint32 tag = Riff::LittleEndian(bytes, 0, 3);
    const bool keyFrame = (tag & 1) == 0;
    const quint32 profile = (tag >> 1) & 7;
    const bool shown = (tag >> 4) & 1;
    const quint32 firstPartition = tag >> 5;
    frame.form = keyFrame && quint8(bytes[3]) == 0x9d && quint8(bytes[4]) == 0x01 && quint8(bytes[5]) == 0x2a;
    if (!frame.form)
        return frame;
    // Only the low 14 bits hold the size; the top two are dropped.
    frame.width = int(Riff::LittleEndian(bytes, 6, 2) & 0x3fff);
    frame.height = int(Riff::LittleEndian(bytes, 8, 2) & 0x3fff);
    if (profile > 3 || !shown || frame.width == 0 || frame.height == 0)
        return frame;
    if (chunkSize == Vp8HeaderSize) {
        frame.fault = Frame::Fault::NoPictureData;
        return frame;
    }
    // The first partition follows the frame header, within the chunk.
    if (firstPartition == 0 || Vp8HeaderSize + qint64(firstPartition) > chunkSize)
        return frame;
    frame.fault = Frame::Fault::None;
    return frame;
}

Frame vp8l(QByteArrayView bytes, qint64 chunkSize)
{
    Frame frame;
    const quint32 bits = Riff::LittleEndian(bytes, 1, 4);
    frame.form = quint8(bytes[0]) == 0x2f && (bits >> 29) == 0;  // the signature, version 0
    if (!frame.form)
        return frame;
    // Both sizes are stored minus one, so a field of 0 gives 1 and 0x3fff gives 16384.
    frame.width = int(bits & 0x3fff) + 1;
    frame.height = int((bits >> 14) & 0x3fff) + 1;
    frame.alpha = (bits >> 28) & 1;
    frame.fault = chunkSize == Vp8lHeaderSize ? Frame::Fault::NoPictureData : Frame::Fault::None;
    return frame;
}

}  // namespace

Frame Parse(bool lossless, QByteArrayView header, qint64 chunkSize)
{
    if (chunkSize < HeaderSize(lossless) || header.size() < HeaderSize(lossless))
        return {};
    return lossless ? vp8l(header, chunkSize) : vp8(header, chunkSize);
}

}  // namespace WebpFrame
