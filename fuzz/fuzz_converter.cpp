// The converter's picture reading: any bytes either fail cleanly or give a picture within the
// limits, and that picture written as BMP reads back as itself composited over white.
#include "FuzzCheck.h"
#include "FuzzLimits.h"
#include "Bmp.h"
#include "Picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const pngio::Limits limits = fuzzPictureLimits();
    pngio::Image picture;
    try {
        picture = pngbmp::readPicture(data, size, limits);
    } catch (const pngio::Error &) {
        return 0;
    }
    require(picture.width >= 1 && picture.height >= 1);
    require(picture.width <= limits.maxWidth && picture.height <= limits.maxHeight);
    require(uint64_t(picture.width) * picture.height <= limits.maxPixels);
    require(picture.rgba.size() == size_t(picture.width) * picture.height * 4);

    const std::vector<uint8_t> bmp = pngbmp::encodeBmp(picture);
    const pngio::Image back = pngbmp::readPicture(bmp.data(), bmp.size(), limits);
    require(back.width == picture.width && back.height == picture.height);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        const uint8_t *was = &picture.rgba[i];
        const uint8_t *now = &back.rgba[i];
        require(now[3] == 255);
        for (int c = 0; c < 3; ++c) {
            if (was[3] == 255)
                require(now[c] == was[c]);
            else if (was[3] == 0)
                require(now[c] == 255);
        }
    }
    return 0;
}
