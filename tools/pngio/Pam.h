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

// The header of an RGBA picture of this size.
std::vector<uint8_t> rgbaHeader(uint32_t width, uint32_t height);

}  // namespace pngio::pam
