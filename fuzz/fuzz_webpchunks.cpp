// A WebP rewritten to carry a colour profile: any input is refused, or gives a file whose chunks
// tile its RIFF size and start with VP8X and the profile, which reads back whole and which a
// second rewrite leaves as it is. The metadata reader and the PNG writer take any input too.
#include "FuzzCheck.h"
#include "webp/PngChunks.h"
#include "webp/WebpChunks.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArray Profile("a profile", 9);  // odd: its chunk takes a pad byte

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    WebpChunks::ReadMetadata(in);

    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // The PNG keeps its signature and IHDR in front and grows by the profile's chunk.
    if (PngChunks::WriteWithProfile(in, png, Profile).isEmpty())
        require(png.data().size() > qsizetype(size) && png.data().left(33) == in.data().left(33));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!WebpChunks::WriteWithProfile(in, out, Profile).isEmpty())
        return 0;
    QBuffer back;
    back.setData(out.data());
    back.open(QIODevice::ReadOnly);
    const WebpChunks::Layout layout = WebpChunks::ReadLayout(back, 1 << 20);
    require(layout.ok());
    require(layout.chunks.size() >= 2 && layout.chunks.at(0).fourcc == "VP8X"
            && layout.chunks.at(1).fourcc == "ICCP");
    require(WebpChunks::ReadMetadata(back).icc == Profile);
    if (layout.chunks.size() <= 4096) {
        QBuffer again;
        again.open(QIODevice::WriteOnly);
        require(WebpChunks::WriteWithProfile(back, again, Profile).isEmpty());
        require(again.data() == out.data());
    }
    return 0;
}
