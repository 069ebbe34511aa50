#pragma once
// PNG reading and writing shared by the joiner and the converter, and PAM (raw samples) for the
// pictures the tools hand each other. Every picture is read as 8-bit RGBA (R, G, B, A bytes, alpha
// not premultiplied) and written the same way.
// No Qt: these tools are carried on their own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pngio {

// A picture that cannot be read or written; the text says why, without the file name.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Bounds for untrusted input: a reader refuses anything larger before allocating for it.
struct Limits
{
    uint32_t maxWidth = 0x7fffffffu;
    uint32_t maxHeight = 0x7fffffffu;
    uint64_t maxPixels = 268435456u;        // 1 GiB of RGBA
    uint64_t maxChunkBytes = 8u * 1024 * 1024;  // one ancillary chunk (text, ICC profile ...)
    // One row as stored (up to 8 bytes a pixel): libpng keeps two such rows while it reads, so a
    // tiny file claiming a very wide picture must not get that far.
    uint64_t maxRowBytes = 64u * 1024 * 1024;
};

struct Size
{
    uint32_t width = 0;
    uint32_t height = 0;
};

// A tightly packed RGBA picture (stride = width * 4).
struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

bool hasPngSignature(const uint8_t *data, size_t size);

// Reads a PNG or, told by its first bytes ("P7"), a PAM of 8-bit samples.
// Reads the header on construction, the pixels on readRgba(); the two steps let a caller
// size its buffer first and then decode straight into it.
class Reader
{
public:
    static Reader fromFile(const std::string &path, const Limits &limits = {});
    // The memory must outlive the reader.
    static Reader fromMemory(const uint8_t *data, size_t size, const Limits &limits = {});

    Reader(Reader &&) noexcept;
    Reader &operator=(Reader &&) noexcept;
    ~Reader();

    Size size() const;
    // Writes height rows of width * 4 bytes, stride bytes apart. Call once.
    void readRgba(uint8_t *destination, size_t stride);

    struct State;

private:
    explicit Reader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

Image readFile(const std::string &path, const Limits &limits = {});
Image readMemory(const uint8_t *data, size_t size, const Limits &limits = {});

struct WriteOptions
{
    // Our PNGs are intermediates read again at once, so speed matters far more than size. On
    // photo-like pictures the Up filter with run-length-only deflate wrote faster and smaller files
    // than zlib level 1, and long flat runs (transparent areas) still shrink to nearly nothing.
    int zlibLevel = 1;
    enum class Filter { None, Sub, Up, Paeth, Adaptive } filter = Filter::Up;
    enum class Strategy { Default, Filtered, HuffmanOnly, Rle } strategy = Strategy::Rle;
    // Writes an RGB PNG, leaving out the alpha bytes of the rows: for pictures known to be opaque.
    bool opaque = false;
    // The rows are filtered and deflated in bands on several threads, the bands joined into one
    // zlib stream. 0 picks both from the picture's size and the processors; a band count above the
    // number of rows is taken as one band a row. The adaptive filter is libpng's alone: one band.
    unsigned threads = 0;
    uint32_t bands = 0;
};

// How many threads to use: requested, or all when 0, never more than the processors or 8.
unsigned threadCount(unsigned requested = 0);

// Writes RGBA rows (stride bytes apart) as an 8-bit RGBA (or, when opaque, RGB) PNG to an open stdio stream.
void write(std::FILE *stream, const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride,
           const WriteOptions &options = {});
std::vector<uint8_t> writeMemory(const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride,
                                 const WriteOptions &options = {});

// Writes RGBA rows as a PAM behind a short header: TUPLTYPE RGB_ALPHA, the samples as they are, or,
// when every pixel is opaque, TUPLTYPE RGB without the alpha samples.
void writePam(std::FILE *stream, const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride);
std::vector<uint8_t> writePamMemory(const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride);

}  // namespace pngio
