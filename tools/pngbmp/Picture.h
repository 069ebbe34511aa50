#pragma once
// Any picture the converter accepts, told by its content rather than its name.
#include "pngio.h"

#include <cstddef>
#include <cstdint>

namespace pngbmp {

// Decodes a whole PNG, PAM or BMP file held in memory to 8-bit RGBA; throws pngio::Error.
pngio::Image readPicture(const uint8_t *data, size_t size, const pngio::Limits &limits = {});

}  // namespace pngbmp
