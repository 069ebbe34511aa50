// The joiner's picture reading and placing. Input: one byte choosing the mode (and whether chunk
// checksums are made right first, so that mutations get past them to the chunk contents, and in its
// top five bits the number of bands the joined PNG is compressed in, 0 letting the writer choose), then
// up to four pictures, each a 16-bit big-endian length and that many bytes (the last may be cut short);
// a picture is a PNG or, starting "P7", a PAM.
// The pictures are measured, laid out and placed as the joiner does, then checked: every picture
// lands exactly where the layout says, the rest of the canvas stays transparent, and the canvas
// survives a PNG round trip, compressed in bands on several threads, and a PAM round trip.
#include "FuzzCheck.h"
#include "FuzzLimits.h"
#include "Join.h"
#include "Layout.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

pngjoin::CanvasLimits canvasLimits()
{
    pngjoin::CanvasLimits limits;
    limits.maxSide = 8192;
    limits.maxPixels = 1u << 19;
    return limits;
}

using Blob = std::vector<uint8_t>;

uint32_t bigEndian32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Walks the chunks after the signature and writes the right checksum into each whole one.
void repairChecksums(Blob &png)
{
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint64_t length = bigEndian32(&png[at]);
        if (length > png.size() - at - 12)
            return;
        const uint32_t crc = uint32_t(crc32(0, &png[at + 4], uInt(length + 4)));
        uint8_t *field = &png[at + 8 + length];
        for (int k = 0; k < 4; ++k)
            field[k] = uint8_t(crc >> (24 - 8 * k));
        at += 12 + length;
    }
}

std::vector<Blob> splitPictures(const uint8_t *data, size_t size, bool repair)
{
    std::vector<Blob> blobs;
    size_t at = 0;
    while (blobs.size() < 4 && at + 2 <= size) {
        size_t length = size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        length = std::min(length, size - at);
        blobs.emplace_back(data + at, data + at + length);
        if (repair)
            repairChecksums(blobs.back());
        at += length;
    }
    return blobs;
}

std::optional<pngio::Image> decodeAlone(const Blob &blob)
{
    try {
        return pngio::readMemory(blob.data(), blob.size(), fuzzPictureLimits());
    } catch (const pngio::Error &) {
        return std::nullopt;
    }
}

const uint8_t *pixelAt(const pngjoin::Canvas &canvas, uint64_t x, uint64_t y)
{
    return canvas.rgba.get() + (y * canvas.width + x) * 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const modes[] = {"horizontal", "vertical", "Horizontal"};
    const auto direction = pngjoin::parseMode(modes[(data[0] & 3) % 3]);
    const std::vector<Blob> blobs = splitPictures(data + 1, size - 1, data[0] & 4);

    // Measuring pass: headers only.
    std::vector<pngio::Size> sizes;
    for (const Blob &blob : blobs) {
        try {
            sizes.push_back(pngio::Reader::fromMemory(blob.data(), blob.size(), fuzzPictureLimits()).size());
        } catch (const pngio::Error &) {
            return 0;  // the joiner fails the whole join here
        }
    }
    std::vector<std::optional<pngio::Image>> alone;
    for (const Blob &blob : blobs)
        alone.push_back(decodeAlone(blob));
    for (size_t i = 0; i < blobs.size(); ++i) {
        require(sizes[i].width >= 1 && sizes[i].height >= 1);
        if (alone[i]) {
            require(alone[i]->width == sizes[i].width && alone[i]->height == sizes[i].height);
            require(alone[i]->rgba.size() == size_t(sizes[i].width) * sizes[i].height * 4);
        }
    }
    if (!direction || blobs.empty())
        return 0;

    const pngjoin::Layout layout = pngjoin::computeLayout(sizes, *direction);
    require(layout.places.size() == sizes.size());
    pngjoin::Canvas canvas;
    try {
        canvas = pngjoin::makeCanvas(layout, canvasLimits());
    } catch (const pngjoin::JoinError &) {
        return 0;
    }
    require(canvas.width == layout.width && canvas.height == layout.height);

    // Drawing pass: each picture opened afresh and decoded straight onto the canvas.
    for (size_t i = 0; i < blobs.size(); ++i) {
        const pngjoin::Placement &place = layout.places[i];
        require(place.x + place.width <= canvas.width && place.y + place.height <= canvas.height);
        try {
            pngio::Reader reader = pngio::Reader::fromMemory(blobs[i].data(), blobs[i].size(), fuzzPictureLimits());
            pngjoin::placePicture(reader, place, canvas);
        } catch (const pngio::Error &) {
            require(!alone[i]);  // decoding is deterministic: it failed alone too
            return 0;
        }
        require(alone[i].has_value());
    }

    // Every pixel is the picture's that covers it, or the transparent fill.
    std::vector<int> owner(size_t(canvas.width) * canvas.height, -1);
    for (size_t i = 0; i < blobs.size(); ++i) {
        const pngjoin::Placement &place = layout.places[i];
        for (uint64_t y = 0; y < place.height; ++y) {
            const uint8_t *row = alone[i]->rgba.data() + y * place.width * 4;
            require(std::memcmp(pixelAt(canvas, place.x, place.y + y), row, place.width * 4) == 0);
            for (uint64_t x = 0; x < place.width; ++x) {
                int &who = owner[(place.y + y) * canvas.width + place.x + x];
                require(who == -1);  // places never overlap
                who = int(i);
            }
        }
    }
    static const uint8_t transparent[4] = {255, 255, 255, 0};
    for (uint64_t y = 0; y < canvas.height; ++y)
        for (uint64_t x = 0; x < canvas.width; ++x)
            if (owner[y * canvas.width + x] == -1)
                require(std::memcmp(pixelAt(canvas, x, y), transparent, 4) == 0);

    // The joiner's output reads back as the canvas.
    const size_t stride = size_t(canvas.width) * 4;
    pngio::WriteOptions options;
    options.bands = data[0] >> 3;
    const std::vector<uint8_t> png = pngio::writeMemory(canvas.rgba.get(), canvas.width, canvas.height, stride, options);
    const pngio::Image back = pngio::readMemory(png.data(), png.size());
    require(back.width == canvas.width && back.height == canvas.height);
    require(std::memcmp(back.rgba.data(), canvas.rgba.get(), stride * canvas.height) == 0);
    const std::vector<uint8_t> pam = pngio::writePamMemory(canvas.rgba.get(), canvas.width, canvas.height, stride);
    const pngio::Image raw = pngio::readMemory(pam.data(), pam.size());
    require(raw.width == canvas.width && raw.height == canvas.height);
    require(std::memcmp(raw.rgba.data(), canvas.rgba.get(), stride * canvas.height) == 0);
    return 0;
}
