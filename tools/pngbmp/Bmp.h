#pragma once
// Our own small BMP codec: enough to read what common writers (Qt among them) produce, and to
// write the plainest bitmap every reader understands.
#include "pngio.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace pngbmp {

// Decodes a whole BMP file held in memory to 8-bit RGBA. Reads the 12-byte core header and the
// 40, 52, 56, 108 and 124-byte info headers; 1, 4 and 8-bit palettes, 16, 24 and 32 bits uncompressed
// or with colour masks; rows stored bottom-up or top-down. Anything else, and any file whose sizes
// do not add up, is refused before the pixels are allocated. Throws pngio::Error.
pngio::Image decodeBmp(const uint8_t *data, size_t size, const pngio::Limits &limits = {});

// A 24-bit bottom-up bitmap with a 40-byte info header. Bitmaps carry no transparency here, so
// every pixel is composited over white. Throws pngio::Error when the picture cannot be a BMP file.
std::vector<uint8_t> encodeBmp(const pngio::Image &rgba);
// The same bitmap written to a stream row by row; throws pngio::Error.
void writeBmp(std::FILE *stream, const pngio::Image &rgba);

}  // namespace pngbmp
