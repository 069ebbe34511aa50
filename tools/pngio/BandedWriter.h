#pragma once
// A PNG writer that filters and deflates horizontal bands of rows on several threads. Each band is
// raw deflate data ending on a full flush (the last one finished), so the bands laid end to end,
// behind one zlib header and before the combined Adler-32, are one valid zlib stream.
#include "pngio.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pngio::banded {

struct Plan
{
    uint32_t bands = 1;
    unsigned threads = 1;
};

// The bands and threads for a picture: forced counts from the options, else about one band per
// MiB of filtered rows; never more bands than rows, nor threads than bands.
Plan plan(uint32_t width, uint32_t height, const WriteOptions &options);

// zlib's value for the strategy.
int zlibStrategy(WriteOptions::Strategy strategy);

// Receives the file's bytes in order, on the calling thread; throws Error when it cannot take them.
using Sink = std::function<void(const uint8_t *data, size_t size)>;

// Writes the whole PNG (signature to IEND). The filter must not be Adaptive. Throws Error; every
// thread has ended before it returns or throws.
void write(const Sink &sink, const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride,
           const WriteOptions &options);

}  // namespace pngio::banded
