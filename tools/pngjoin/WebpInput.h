#pragma once
// WebP pictures read by the joiner itself with libwebp, the library dwebp is built on: the default
// decoder options into RGBA give dwebp's own pixels.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pngjoin {

// A picture the joiner leaves out; the text is the reason, in the words the job gives users.
class PictureRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What pass one keeps of a file: its size from the header, and its bytes when they are whole.
struct WebpSource
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bytes;  // the whole file, or empty: read again to decode
};

// Reads a regular file (a FIFO or a device is refused without blocking on it) and its WebP
// header. Files up to keepBytes are kept whole; of larger ones only as much as the header needs
// is read. maxPixels bounds the picture. Throws PictureRefused.
WebpSource readWebpSource(const std::string &path, uint64_t keepBytes, uint64_t maxPixels);

// The whole file, regular only. Throws PictureRefused.
std::vector<uint8_t> readWholeFile(const std::string &path);

// Decodes into rows of width * 4 bytes, stride bytes apart; the picture must be width x height.
// Throws PictureRefused.
void decodeWebpInto(const std::vector<uint8_t> &bytes, uint32_t width, uint32_t height, uint8_t *destination,
                    size_t stride);

}  // namespace pngjoin
