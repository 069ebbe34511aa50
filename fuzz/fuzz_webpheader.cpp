// The WebP header reading the job plans with: any bytes give a problem or a size WebP allows, and
// read a part at a time, as from a file, the same answer as from the whole.
#include "FuzzCheck.h"
#include "webp/WebpHeader.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView file(data, qsizetype(size));
    const WebpHeader whole = ParseWebpHeader(file, qint64(size));
    if (whole.ok())
        // 14 bits of width - 1 in a lossless header: up to 16384.
        require(whole.width >= 1 && whole.width <= 16384 && whole.height >= 1 && whole.height <= 16384);
    else
        require(!whole.problem.isEmpty());

    qint64 length = std::min<qint64>(qint64(size), 16);
    WebpHeader header;
    for (;;) {
        qint64 needs = 0;
        header = ParseWebpHeader(file.first(length), qint64(size), &needs);
        if (needs == 0)
            break;
        require(needs > length && needs <= qint64(size));
        length = needs;
    }
    require(header.problem == whole.problem && header.width == whole.width && header.height == whole.height);
    return 0;
}
