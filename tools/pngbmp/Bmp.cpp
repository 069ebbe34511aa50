/*
 * Decodes BMP files into 8-bit RGBA pictures and encodes pictures as 24-bit bottom-up BMP files.
 * decodeBmp runs readHeader, checkSize, readPixelFormat, locatePixels and, for depths of 8 bits or
 * less, readPalette, which fill one shared Layout in that order. Only then does it allocate the
 * output and call decodeRow once per row. The encoding side is produceBmp, which hands the headers
 * and then each padded row to a sink: encodeBmp appends them to a vector, and writeBmp writes them
 * to a stream. The written format has no alpha, so pixels are blended over white.
 */
#include "Bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

// Every size in a BMP header is untrusted: the decoder works in 64-bit arithmetic, checks each
// product, and compares what the headers promise with the bytes actually present before it
// allocates anything, so a bad file can neither overflow a size nor leave pixels unwritten.

namespace pngbmp {

namespace {

// The 14-byte file header, followed by an information header whose first four bytes give its size.
constexpr size_t fileHeaderSize = 14;
constexpr uint32_t coreHeaderSize = 12;
constexpr uint32_t infoHeaderSize = 40;
// Compression values: plain pixels, and pixels read through colour masks.
constexpr uint32_t biRgb = 0;
constexpr uint32_t biBitfields = 3;

uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe16(uint8_t *p, uint16_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void putLe32(uint8_t *p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// a * b, or nothing when it would not fit in 64 bits.
bool multiply(uint64_t a, uint64_t b, uint64_t *product)
{
    // Returns false when the product overflowed; the product is then not to be used.
    return !__builtin_mul_overflow(a, b, product);
}

// One colour channel of a masked pixel value, widened or narrowed to 8 bits.
struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Takes the bits under the mask and scales them to 8. Wider channels drop their low bits: a
    // 10-bit 1023 becomes 1023 >> 2 = 255. Narrower ones are scaled with rounding: a 5-bit 31
    // gives (31 * 255 + 15) / 31 = 255, and a 5-bit 16 gives 4095 / 31 = 132.
    uint8_t read(uint32_t value) const
    {
        if (bits == 0)
            return 0;
        const uint32_t v = (value & mask) >> shift;
        if (bits >= 8)
            return uint8_t(v >> (bits - 8));
        const uint32_t top = (1u << bits) - 1;
        return uint8_t((v * 255 + top / 2) / top);
    }
};

// shift counts the trailing zero bits and bits counts the set bits. For 0x7c00, shift is 10 and
// bits is 5, and 0x7c00 >> 10 = 31 equals 2^5 - 1, so the run is unbroken. For 5, 5 >> 0 is not 3,
// so it is refused. The 64-bit arithmetic lets a full 32-bit mask compare with 2^32 - 1.
Channel channelOf(uint32_t mask)
{
    Channel channel;
    if (mask == 0)
        return channel;
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    channel.bits = std::popcount(mask);
    if (uint64_t(mask >> channel.shift) != (uint64_t(1) << channel.bits) - 1)
        throw pngio::Error("the BMP colour mask " + std::to_string(mask) + " is not one run of bits");
    return channel;
}

// What the headers say, checked against the file.
struct Layout
{
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    unsigned bitsPerPixel = 0;
    bool masked = false;  // 16 or 32 bits read through the channel masks
    Channel red, green, blue, alpha;
    // One RGBA entry for each index an 8-bit pixel can hold.
    std::array<std::array<uint8_t, 4>, 256> palette{};
    uint64_t pixelOffset = 0;
    // Bytes per stored row, padded to a multiple of 4.
    uint64_t stride = 0;
};

struct Header
{
    uint32_t size = 0;
    // Wide enough for both the signed 32-bit fields and the unsigned 16-bit fields of core
    // headers.
    int64_t width = 0;
    int64_t height = 0;
    unsigned bitsPerPixel = 0;
    uint32_t compression = biRgb;
    uint32_t coloursUsed = 0;
};

Header readHeader(const uint8_t *data, size_t size)
{
    // Enough bytes for the signature, the file header and the 4-byte size field of the information
    // header.
    if (size < fileHeaderSize + 4)
        throw pngio::Error("the BMP file ends inside its header");
    Header header;
    header.size = le32(data + fileHeaderSize);
    switch (header.size) {
    case coreHeaderSize: case infoHeaderSize: case 52: case 56: case 108: case 124: break;
    default:
        throw pngio::Error("a BMP header of " + std::to_string(header.size) + " bytes is not supported");
    }
    // size is at least 18 here, so the subtraction cannot wrap.
    if (size - fileHeaderSize < header.size)
        throw pngio::Error("the BMP file ends inside its header");
    const uint8_t *h = data + fileHeaderSize;
    if (header.size == coreHeaderSize) {
        // Core headers hold unsigned 16-bit sizes and no compression or colour count, which keep
        // their defaults.
        header.width = le16(h + 4);
        header.height = le16(h + 6);
        header.bitsPerPixel = le16(h + 10);
    } else {
        // Read as signed: a negative height marks rows stored top-down.
        header.width = int32_t(le32(h + 4));
        header.height = int32_t(le32(h + 8));
        header.bitsPerPixel = le16(h + 14);
        header.compression = le32(h + 16);
        header.coloursUsed = le32(h + 32);
    }
    return header;
}

void checkSize(const Header &header, Layout &layout, const pngio::Limits &limits)
{
    // The height's sign gives the row order; the most negative height has no positive twin.
    if (header.height == std::numeric_limits<int32_t>::min())
        throw pngio::Error("the BMP height " + std::to_string(header.height) + " is not valid");
    if (header.width < 0)
        throw pngio::Error("the BMP width " + std::to_string(header.width) + " is not valid");
    const int64_t height = header.height < 0 ? -header.height : header.height;
    const std::string dimensions = std::to_string(header.width) + " x " + std::to_string(height) + " pixels";
    if (header.width == 0 || height == 0)
        throw pngio::Error("a BMP picture of " + dimensions + " has no pixels");
    layout.width = uint32_t(header.width);
    layout.height = uint32_t(height);
    layout.topDown = header.height < 0;
    if (layout.width > limits.maxWidth || layout.height > limits.maxHeight)
        throw pngio::Error("the picture of " + dimensions + " is larger than the limit of "
                           + std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight) + " pixels");
    // Both sides fit in 32 bits, so their 64-bit product cannot overflow.
    if (uint64_t(layout.width) * layout.height > limits.maxPixels)
        throw pngio::Error("the picture of " + dimensions + " is larger than the limit of "
                           + std::to_string(limits.maxPixels) + " pixels");
}

// Called once the pixel offset is known to lie inside the file: the table ends before the pixels,
// which also sizes the tables of core headers, whose count is not stored.
void readPalette(const uint8_t *data, const Header &header, Layout &layout)
{
    // 2^bitsPerPixel entries; at 8 bits this is 256, the palette's size, so count never exceeds
    // the array.
    const uint64_t capacity = uint64_t(1) << layout.bitsPerPixel;
    const uint64_t entrySize = header.size == coreHeaderSize ? 3 : 4;
    const uint64_t start = fileHeaderSize + header.size;
    // How many entries fit between the headers and the pixels; with a 40-byte header and pixels at
    // 1078, (1078 - 54) / 4 = 256.
    const uint64_t room = (layout.pixelOffset - start) / entrySize;
    const uint64_t declared = header.coloursUsed == 0 ? capacity : header.coloursUsed;
    const uint64_t count = std::min({declared, capacity, room});
    // Indices past the table's end read as opaque black rather than as stale memory.
    for (auto &entry : layout.palette)
        entry = {0, 0, 0, 255};
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *bgr = data + start + i * entrySize;
        layout.palette[i] = {bgr[2], bgr[1], bgr[0], 255};
    }
}

void readMasks(const uint8_t *data, size_t size, const Header &header, Layout &layout)
{
    // A 40-byte header is followed by the three colour masks; larger ones hold them (and alpha).
    const uint64_t start = fileHeaderSize + infoHeaderSize;
    // All three masks must be present; an alpha mask is read only when the header is at least 56
    // bytes, and readHeader has already proved that header fits in the file.
    if (start + 12 > size)
        throw pngio::Error("the BMP file ends inside its colour masks");
    layout.red = channelOf(le32(data + start));
    layout.green = channelOf(le32(data + start + 4));
    layout.blue = channelOf(le32(data + start + 8));
    if (header.size >= 56)
        layout.alpha = channelOf(le32(data + start + 12));
}

void readPixelFormat(const uint8_t *data, size_t size, const Header &header, Layout &layout)
{
    layout.bitsPerPixel = header.bitsPerPixel;
    switch (header.bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default:
        throw pngio::Error("a BMP bit depth of " + std::to_string(header.bitsPerPixel) + " is not supported");
    }
    const bool maskable = header.bitsPerPixel == 16 || header.bitsPerPixel == 32;
    // Masks are accepted only at 16 or 32 bits; any other compression at any depth is refused.
    if (header.compression == biBitfields && maskable) {
        layout.masked = true;
        readMasks(data, size, header, layout);
    } else if (header.compression != biRgb) {
        throw pngio::Error("BMP compression method " + std::to_string(header.compression) + " at "
                           + std::to_string(header.bitsPerPixel) + " bits is not supported");
    } else if (header.bitsPerPixel == 16) {
        layout.masked = true;
        layout.red = channelOf(0x7c00);
        layout.green = channelOf(0x03e0);
        layout.blue = channelOf(0x001f);
    }
}

void locatePixels(const uint8_t *data, size_t size, const Header &header, Layout &layout)
{
    // The pixel offset is stored at byte 10 of the file header.
    layout.pixelOffset = le32(data + 10);
    if (layout.pixelOffset < fileHeaderSize + header.size)
        throw pngio::Error("the BMP pixel data offset " + std::to_string(layout.pixelOffset)
                           + " lies inside the headers");
    if (layout.pixelOffset >= size)
        throw pngio::Error("the BMP pixel data offset " + std::to_string(layout.pixelOffset)
                           + " lies past the end of the file of " + std::to_string(size) + " bytes");
    const uint64_t rowBits = uint64_t(layout.width) * layout.bitsPerPixel;
    // Rows are padded to 32 bits: a width of 3 at 24 bits is 72 bits, giving (72 + 31) / 32 * 4 =
    // 12 bytes.
    layout.stride = (rowBits + 31) / 32 * 4;
    // The last row's padding may be missing; its pixels may not.
    uint64_t needed = 0;
    // height is at least 1, so height - 1 cannot wrap. Keeping needed below half the range leaves
    // room to add the last row's bytes without overflow.
    if (!multiply(layout.stride, layout.height - 1, &needed) || needed > std::numeric_limits<uint64_t>::max() / 2)
        throw pngio::Error("the BMP pixel data is too large");
    // With 2 rows of 3 pixels at 24 bits, needed is 12 + 9 = 21 bytes.
    needed += (rowBits + 7) / 8;
    // pixelOffset is below size here, so at least one byte is present.
    const uint64_t present = size - layout.pixelOffset;
    if (needed > present)
        throw pngio::Error("the BMP pixel data ends too early: " + std::to_string(present) + " of "
                           + std::to_string(needed) + " bytes are present");
}

void decodeRow(const Layout &layout, const uint8_t *row, uint8_t *out)
{
    const uint32_t width = layout.width;
    if (layout.bitsPerPixel <= 8) {
        const unsigned bits = layout.bitsPerPixel;
        const unsigned indexMask = (1u << bits) - 1;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            const uint64_t bit = uint64_t(x) * bits;
            // Indices are packed from the high bit down. At 4 bits, pixel 3 starts at bit 12, in
            // byte 1, shifted by 8 - 4 - 4 = 0, so it is the low nibble.
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & indexMask;
            const auto &colour = layout.palette[index];
            out[0] = colour[0], out[1] = colour[1], out[2] = colour[2], out[3] = colour[3];
        }
    } else if (layout.masked) {
        const bool wide = layout.bitsPerPixel == 32;
        const bool hasAlpha = layout.alpha.bits != 0;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            // 16-bit values take two bytes, 32-bit values four, both little-endian.
            const uint32_t value = wide ? le32(row + size_t(x) * 4) : le16(row + size_t(x) * 2);
            out[0] = layout.red.read(value);
            out[1] = layout.green.read(value);
            out[2] = layout.blue.read(value);
            out[3] = hasAlpha ? layout.alpha.read(value) : 255;
        }
    } else {
        // Plain 24 or 32 bits: blue, green, red, and an unused fourth byte.
        const size_t step = layout.bitsPerPixel / 8;
        // The fourth byte of 32-bit pixels is skipped by the 4-byte step.
        for (uint32_t x = 0; x < width; ++x, out += 4, row += step) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
            out[3] = 255;
        }
    }
}

}  // namespace

pngio::Image decodeBmp(const uint8_t *data, size_t size, const pngio::Limits &limits)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        throw pngio::Error("not a BMP file");
    const Header header = readHeader(data, size);
    Layout layout;
    checkSize(header, layout, limits);
    readPixelFormat(data, size, header, layout);
    locatePixels(data, size, header, layout);
    // locatePixels must run first: it sets the pixel offset and proves it lies after the headers,
    // without which readPalette's subtraction would wrap.
    if (layout.bitsPerPixel <= 8)
        readPalette(data, header, layout);

    pngio::Image image;
    image.width = layout.width;
    image.height = layout.height;
    const size_t outStride = size_t(layout.width) * 4;
    // Allocated only after every check, so its size is bounded by maxPixels * 4 bytes.
    image.rgba.resize(outStride * layout.height);
    for (uint32_t y = 0; y < layout.height; ++y) {
        // Stored rows run bottom-up unless the height was negative, so output row 0 comes from the
        // last stored row.
        const uint32_t stored = layout.topDown ? y : layout.height - 1 - y;
        decodeRow(layout, data + layout.pixelOffset + stored * layout.stride, image.rgba.data() + y * outStride);
    }
    return image;
}

namespace {

// The bytes of the BMP file of a picture, in pieces: the headers, then each row from the bottom
// up. encodeBmp gathers them; writeBmp sends them to a file without holding the whole bitmap.
template <typename Sink>
void produceBmp(const pngio::Image &image, Sink &&sink)
{
    const uint32_t width = image.width;
    const uint32_t height = image.height;
    const uint64_t maxSide = uint64_t(std::numeric_limits<int32_t>::max());
    // The width and height fields are signed 32-bit, so larger sides cannot be stored.
    if (width == 0 || height == 0 || width > maxSide || height > maxSide)
        throw pngio::Error("a BMP file cannot hold a picture of " + std::to_string(width) + " x "
                           + std::to_string(height) + " pixels");
    if (image.rgba.size() % 4 != 0 || image.rgba.size() / 4 != uint64_t(width) * height)
        throw pngio::Error("the picture's pixels do not match its size");
    // Three bytes per pixel, rounded up to 4: a width of 5 needs 15 bytes, padded to 16.
    const uint64_t stride = (uint64_t(width) * 3 + 3) / 4 * 4;
    const uint64_t headersSize = fileHeaderSize + infoHeaderSize;
    // The file's size field has 32 bits.
    uint64_t pixelBytes = 0;
    // The file size must fit the 32-bit field together with the 54 bytes of headers.
    if (!multiply(stride, height, &pixelBytes) || pixelBytes > std::numeric_limits<uint32_t>::max() - headersSize)
        throw pngio::Error("a picture of " + std::to_string(width) + " x " + std::to_string(height)
                           + " pixels is too large for a BMP file");
    const uint64_t fileSize = headersSize + pixelBytes;

    // Fields not written below, such as the colour counts, stay zero.
    uint8_t p[fileHeaderSize + infoHeaderSize] = {};
    p[0] = 'B';
    p[1] = 'M';
    putLe32(p + 2, uint32_t(fileSize));
    putLe32(p + 10, uint32_t(headersSize));
    uint8_t *h = p + fileHeaderSize;
    putLe32(h, infoHeaderSize);
    putLe32(h + 4, width);
    putLe32(h + 8, height);  // positive: rows bottom-up
    // One plane and 24 bits per pixel, with no compression.
    putLe16(h + 12, 1);
    putLe16(h + 14, 24);
    putLe32(h + 16, biRgb);
    putLe32(h + 20, uint32_t(pixelBytes));
    putLe32(h + 24, 2835);  // 72 dots per inch
    putLe32(h + 28, 2835);
    sink(p, sizeof p);

    // Over white: c * a / 255 + (255 - a), rounded to nearest; 255 is odd, so no exact halves.
    std::vector<uint8_t> row(stride);  // the padding at its end stays zero
    for (uint32_t y = 0; y < height; ++y) {
        // The first row written is the picture's last row, matching the positive height.
        const uint8_t *in = image.rgba.data() + size_t(height - 1 - y) * width * 4;
        uint8_t *out = row.data();
        for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
            const unsigned a = in[3];
            // For a = 0 this gives (0 + 65152) / 255 = 255, white; for a = 255 it gives (c * 255 +
            // 127) / 255 = c.
            const unsigned white = 255 * (255 - a) + 127;
            // Stored in blue, green, red order.
            out[0] = uint8_t((in[2] * a + white) / 255);
            out[1] = uint8_t((in[1] * a + white) / 255);
            out[2] = uint8_t((in[0] * a + white) / 255);
        }
        sink(row.data(), row.size());
    }
}

}  // namespace

std::vector<uint8_t> encodeBmp(const pngio::Image &image)
{
    std::vector<uint8_t> bytes;
    // Gathers every piece into one vector holding the whole file.
    produceBmp(image, [&](const uint8_t *piece, size_t size) { bytes.insert(bytes.end(), piece, piece + size); });
    return bytes;
}

void writeBmp(std::FILE *stream, const pngio::Image &image)
{
    // A short write throws with the system's message, or the message for EIO when errno is zero.
    // Pieces already written stay in the stream.
    produceBmp(image, [&](const uint8_t *piece, size_t size) {
        if (std::fwrite(piece, 1, size, stream) != size)
            throw pngio::Error(std::strerror(errno ? errno : EIO));
    });
}

}  // namespace pngbmp
