#pragma once
// The one parser of a WebP bitstream's own frame header: a VP8 key frame's or a VP8L header's.
#include <QByteArrayView>

namespace WebpFrame {

inline constexpr qint64 Vp8HeaderSize = 10;   // frame tag, start code, width, height
inline constexpr qint64 Vp8lHeaderSize = 5;   // signature, then width - 1, height - 1, alpha, version

// The bytes of the frame header a chunk's payload starts with.
inline qint64 HeaderSize(bool lossless) { return lossless ? Vp8lHeaderSize : Vp8HeaderSize; }

struct Frame
{
    enum class Fault {
        None,
        Damaged,        // not a sound frame header, or one no decoder takes
        NoPictureData,  // a sound header with nothing after it
    };
    // The header's form: a VP8 key frame with its start code, or a VP8L signature and version 0,
    // in a chunk large enough to hold it. Without it nothing below counts.
    bool form = false;
    int width = 0;   // a VP8 frame may say 0
    int height = 0;
    bool alpha = false;  // VP8L's alpha hint; a VP8 frame has none
    Fault fault = Fault::Damaged;
};

// header is at least the first HeaderSize(lossless) bytes of the payload when chunkSize holds
// them; chunkSize is the payload's whole size.
Frame Parse(bool lossless, QByteArrayView header, qint64 chunkSize);

}  // namespace WebpFrame
