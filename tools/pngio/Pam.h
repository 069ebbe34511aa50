#pragma once
// Netpbm's PAM: a short text header and the raw 8-bit samples. Between our own tools and libwebp's
// (dwebp -pam, cwebp) it carries a picture with no compression to undo.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace pngio::pam {

// "P7" and a line end: the start of every PAM.
bool hasSignature(const uint8_t *data, size_t size);

struct Header
{
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned depth = 0;  // samples a pixel: 1 grey, 2 grey and alpha, 3 RGB, 4 RGB and alpha
};

// Reads the header, through ENDHDR and its line end, a byte at a time from next (which returns
// -1 at the end). Only 8-bit samples (MAXVAL 255) of depth 1 to 4 are taken. Throws pngio::Error.
Header readHeader(const std::function<int()> &next);

// One row of samples as 8-bit RGBA.
void expandRow(const uint8_t *samples, uint8_t *rgba, uint32_t width, unsigned depth);

// The header of a picture of this size: RGB_ALPHA (depth 4) with alpha, else RGB (depth 3).
std::vector<uint8_t> header(uint32_t width, uint32_t height, bool alpha);

// Whether every pixel of the RGBA rows (stride bytes apart) is opaque.
bool opaque(const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride);

// One row of RGBA samples as RGB.
void packRgb(const uint8_t *rgba, uint8_t *rgb, uint32_t width);

}  // namespace pngio::pam
