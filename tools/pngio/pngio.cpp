/*
 * Reads pictures as 8-bit RGBA, from PNG through libpng or from PAM, out of a file or a memory
 * block, and writes RGBA rows as PNG or PAM. A Reader owns a State: fromFile or fromMemory opens
 * the source, tells PAM from PNG by its first bytes, reads only the header and checks it against
 * Limits; readRgba then decodes once, straight into the caller's buffer. libpng pulls input and
 * pushes output through callbacks that find the State or WriteState by its I/O pointer. PNG
 * writing with the adaptive filter goes through libpng on one thread; every other filter is handed
 * to banded::write. PAM output is RGB when every pixel is opaque and RGB_ALPHA otherwise.
 */
#include "pngio.h"

#include "BandedWriter.h"
#include "Pam.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <cstring>
#include <new>
#include <thread>

// libpng reports errors by longjmp. Every function below that sets a jump point keeps only plain
// data in its frame, so the jump skips no destructor; the error text is copied into the state
// and turned into an exception once the jump has landed.

namespace pngio {

namespace {

// libpng's error callback for a reader or writer state: the failed read or write's own reason
// when there was one, else libpng's text; then back to the jump point.
template <typename State>
void onError(png_structp png, png_const_charp text)
{
    // The error pointer is whatever was given to png_create_read_struct or
    // png_create_write_struct, so State must match the type registered there: Reader::State in
    // startReading, WriteState in encode.
    auto *state = static_cast<State *>(png_get_error_ptr(png));
    // An errno kept by a read or write callback wins over libpng's own text, so a failed fwrite
    // reports the system's reason rather than "write failed".
    const char *reason = state->ioErrno ? std::strerror(state->ioErrno) : text ? text : "unknown error";
    // Copied with "%s" so a percent sign in the text is not taken as a format; longer text is cut
    // to 255 characters.
    std::snprintf(state->message, sizeof state->message, "%s", reason);
    // Lands in the setjmp of readHeader, decodeRows or encodeRows, which then return false and
    // leave the throwing to their caller.
    png_longjmp(png, 1);
}

// Warnings are dropped, so they neither print nor stop the read or write.
void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool hasPngSignature(const uint8_t *data, size_t size)
{
    // Fewer than 8 bytes can never hold the PNG signature, so png_sig_cmp is not reached for them.
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

// Heap-held by the Reader, so its address, given to libpng as both error and I/O pointer, stays
// valid while the Reader is moved.
struct Reader::State
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE *file = nullptr;
    const uint8_t *data = nullptr;
    size_t dataSize = 0;
    size_t position = 0;
    Size size;
    // Set by the first readRgba, so a second call throws instead of reading past the samples
    // already taken.
    bool decoded = false;
    // A file's first bytes, read to tell PAM from PNG, served again before the rest.
    uint8_t head[3] = {};
    // Up to 3: fewer when the file itself is shorter.
    size_t headSize = 0;
    size_t headUsed = 0;
    unsigned pamDepth = 0;  // samples a pixel of a PAM; 0 for a PNG
    // Set by readFromFile on a real read error; onError then reports strerror of it.
    int ioErrno = 0;
    char message[256] = {};

    // Runs on every exit of the factories too, including a throw after fopen, so the file is
    // closed and the libpng structs are freed either way.
    ~State()
    {
        png_destroy_read_struct(&png, &info, nullptr);
        if (file)
            std::fclose(file);
    }

    // Called only after setjmp has returned, so the exception is thrown outside libpng's frames.
    [[noreturn]] void raise() const { throw Error(message[0] ? message : "unknown error"); }
};

namespace {

void readFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto *state = static_cast<Reader::State *>(png_get_io_ptr(png));
    // Written as a subtraction so a huge count cannot wrap position + count; position never passes
    // dataSize.
    if (count > state->dataSize - state->position)
        png_error(png, "the PNG data ends too early");
    std::memcpy(out, state->data + state->position, count);
    state->position += count;
}

// Reads from the file, the bytes taken to tell its format first.
size_t readBytes(Reader::State *state, uint8_t *out, size_t count)
{
    // For example libpng first asks for 8 signature bytes: 3 come from head, the other 5 from
    // fread.
    size_t got = 0;
    while (got < count && state->headUsed < state->headSize)
        out[got++] = state->head[state->headUsed++];
    return got + std::fread(out + got, 1, count - got, state->file);
}

void readFromFile(png_structp png, png_bytep out, size_t count)
{
    auto *state = static_cast<Reader::State *>(png_get_io_ptr(png));
    if (readBytes(state, out, count) != count) {
        // A short read without ferror is the end of the file; a failure that left errno at 0 is
        // reported as EIO.
        if (std::ferror(state->file))
            state->ioErrno = errno ? errno : EIO;
        png_error(png, "the PNG file ends too early");
    }
}

bool readHeader(Reader::State *state, const Limits *limits)
{
    // A libpng error jumps back here with message already filled; this frame holds no object with
    // a destructor.
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    // Makes png_read_info refuse a larger IHDR, and caps each ancillary chunk at maxChunkBytes,
    // before any row memory exists.
    png_set_user_limits(state->png, limits->maxWidth, limits->maxHeight);
    png_set_chunk_malloc_max(state->png, static_cast<png_alloc_size_t>(limits->maxChunkBytes));
    png_read_info(state->png, state->info);
    state->size.width = png_get_image_width(state->png, state->info);
    state->size.height = png_get_image_height(state->png, state->info);
    return true;
}

bool decodeRows(Reader::State *state, uint8_t *destination, size_t stride)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_structp png = state->png;
    png_infop info = state->info;
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTransparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    // These transforms bring every colour type to 8-bit RGBA; for example 4-bit grey is widened to
    // 8 bits, copied to R, G and B, and given an alpha of 0xff.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparencyChunk)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // A tRNS chunk already adds an alpha channel through png_set_tRNS_to_alpha, so the filler only
    // goes where neither it nor a real alpha exists.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTransparencyChunk)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // 7 passes for an Adam7 picture, 1 otherwise; asked before png_read_update_info so the row
    // layout takes it into account.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Guards the loop below, which writes exactly width * 4 bytes a row into the caller's buffer.
    if (png_get_rowbytes(png, info) != size_t(state->size.width) * 4)
        png_error(png, "unexpected pixel layout after conversion");

    // Rows go straight to the caller's buffer; interlaced passes fill in the same rows.
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < state->size.height; ++y)
            png_read_row(png, destination + size_t(y) * stride, nullptr);
    return true;
}

}  // namespace

// Defined here, where State is complete, so unique_ptr<State> can be moved and destroyed.
Reader::Reader(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Reader::Reader(Reader &&) noexcept = default;
Reader &Reader::operator=(Reader &&) noexcept = default;
Reader::~Reader() = default;

// Failures here throw before any setjmp exists; the unique_ptr in the caller then frees whatever
// was created.
static Reader::State *startReading(Reader::State *state, png_rw_ptr readFunction)
{
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, onError<Reader::State>, ignoreWarning);
    if (!state->png)
        throw Error("out of memory");
    state->info = png_create_info_struct(state->png);
    if (!state->info)
        throw Error("out of memory");
    png_set_read_fn(state->png, state, readFunction);
    return state;
}

// Runs after the header and before any pixel memory. For example 20000 x 20000 is 400,000,000
// pixels, over the default 268,435,456, and is refused; 64-bit products cannot overflow for 32-bit
// sides.
static void checkPixelCount(const Reader::State &state, const Limits &limits)
{
    const uint64_t pixels = uint64_t(state.size.width) * state.size.height;
    if (pixels > limits.maxPixels)
        throw Error("the picture of " + std::to_string(state.size.width) + " x "
                    + std::to_string(state.size.height) + " pixels is larger than the limit of "
                    + std::to_string(limits.maxPixels) + " pixels");
    // Needed for PAM, whose header never passes through png_set_user_limits.
    if (state.size.width > limits.maxWidth || state.size.height > limits.maxHeight)
        throw Error("the picture of " + std::to_string(state.size.width) + " x "
                    + std::to_string(state.size.height) + " pixels is larger than the limit of "
                    + std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight));
    // As stored, or as 8-bit RGBA once converted, whichever is larger.
    const uint64_t storedRow = state.pamDepth ? uint64_t(state.size.width) * state.pamDepth
                                              : png_get_rowbytes(state.png, state.info);
    const uint64_t rowBytes = std::max<uint64_t>(storedRow, uint64_t(state.size.width) * 4);
    if (rowBytes > limits.maxRowBytes)
        throw Error("a row of the picture, " + std::to_string(state.size.width) + " pixels wide, takes "
                    + std::to_string(rowBytes) + " bytes, more than the limit of "
                    + std::to_string(limits.maxRowBytes));
}

// A PAM's header, read from next; the reader then stands at its first sample.
static void readPamHeader(Reader::State &state, const std::function<int()> &next)
{
    const pam::Header header = pam::readHeader(next);
    state.size = {header.width, header.height};
    state.pamDepth = header.depth;
}

Reader Reader::fromFile(const std::string &path, const Limits &limits)
{
    auto state = std::make_unique<State>();
    state->file = std::fopen(path.c_str(), "rb");
    if (!state->file)
        throw Error(std::strerror(errno));
    // The bytes stay in head and readBytes serves them first, so both the PAM and the PNG path see
    // the file from its start without seeking back.
    state->headSize = std::fread(state->head, 1, sizeof state->head, state->file);
    if (pam::hasSignature(state->head, state->headSize)) {
        State *s = state.get();
        // The lambda keeps a raw pointer and is used only inside readPamHeader, while state still
        // owns the State.
        readPamHeader(*s, [s] {
            uint8_t c;
            return readBytes(s, &c, 1) == 1 ? int(c) : -1;
        });
        checkPixelCount(*state, limits);
        return Reader(std::move(state));
    }
    // Its result is not needed: on failure it throws.
    startReading(state.get(), readFromFile);
    if (!readHeader(state.get(), &limits))
        state->raise();
    checkPixelCount(*state, limits);
    return Reader(std::move(state));
}

// The data is not copied; position is shared by the PAM header lambda, readPamRows and
// readFromMemory, so each continues where the last stopped.
Reader Reader::fromMemory(const uint8_t *data, size_t size, const Limits &limits)
{
    auto state = std::make_unique<State>();
    state->data = data;
    state->dataSize = size;
    if (pam::hasSignature(data, size)) {
        State *s = state.get();
        readPamHeader(*s, [s] { return s->position < s->dataSize ? int(s->data[s->position++]) : -1; });
        checkPixelCount(*state, limits);
        return Reader(std::move(state));
    }
    startReading(state.get(), readFromMemory);
    if (!readHeader(state.get(), &limits))
        state->raise();
    checkPixelCount(*state, limits);
    return Reader(std::move(state));
}

Size Reader::size() const
{
    return m_state->size;
}

// The samples follow the header row by row, with nothing between them.
static void readPamRows(Reader::State &state, uint8_t *destination, size_t stride)
{
    const uint32_t width = state.size.width;
    const size_t rowBytes = size_t(width) * state.pamDepth;
    // Depth 4 samples are already RGBA and go straight to the destination row; other depths go
    // through this scratch row. For example width 100 at depth 3 reads 300 bytes and expandRow
    // writes 400.
    std::vector<uint8_t> row(state.pamDepth == 4 ? 0 : rowBytes);
    for (uint32_t y = 0; y < state.size.height; ++y) {
        uint8_t *out = destination + size_t(y) * stride;
        uint8_t *in = state.pamDepth == 4 ? out : row.data();
        // A set file means fromFile; otherwise the samples come from the memory block.
        if (state.file) {
            if (readBytes(&state, in, rowBytes) != rowBytes)
                throw Error(std::ferror(state.file) ? std::strerror(errno ? errno : EIO)
                                                    : "the PAM file ends too early");
        } else {
            // Subtraction form so a huge rowBytes cannot wrap.
            if (rowBytes > state.dataSize - state.position)
                throw Error("the PAM data ends too early");
            std::memcpy(in, state.data + state.position, rowBytes);
            state.position += rowBytes;
        }
        if (state.pamDepth != 4)
            pam::expandRow(in, out, width, state.pamDepth);
    }
}

void Reader::readRgba(uint8_t *destination, size_t stride)
{
    if (m_state->decoded)
        throw Error("the picture was already read");
    // Set before decoding, so after a failed decode, whose libpng state is left after a longjmp, a
    // retry throws instead.
    m_state->decoded = true;
    if (m_state->pamDepth) {
        readPamRows(*m_state, destination, stride);
        return;
    }
    if (!decodeRows(m_state.get(), destination, stride))
        m_state->raise();
}

static Image readAll(Reader reader)
{
    Image image;
    image.width = reader.size().width;
    image.height = reader.size().height;
    // At the default limits this is at most 1 GiB; resize zero-fills the buffer before the decode
    // overwrites it.
    image.rgba.resize(size_t(image.width) * image.height * 4);
    reader.readRgba(image.rgba.data(), size_t(image.width) * 4);
    return image;
}

Image readFile(const std::string &path, const Limits &limits)
{
    return readAll(Reader::fromFile(path, limits));
}

Image readMemory(const uint8_t *data, size_t size, const Limits &limits)
{
    return readAll(Reader::fromMemory(data, size, limits));
}

// ---- writing ----

namespace {

// Exactly one of file and memory is set by the caller; encode chooses the callbacks by file.
struct WriteState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE *file = nullptr;
    std::vector<uint8_t> *memory = nullptr;
    int ioErrno = 0;
    char message[256] = {};

    // The stream belongs to the caller and is not closed here.
    ~WriteState() { png_destroy_write_struct(&png, &info); }
};

void writeToFile(png_structp png, png_bytep data, size_t count)
{
    auto *state = static_cast<WriteState *>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, count, state->file) != count) {
        state->ioErrno = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

void flushFile(png_structp png)
{
    auto *state = static_cast<WriteState *>(png_get_io_ptr(png));
    if (std::fflush(state->file) != 0) {
        state->ioErrno = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

// Keeps bad_alloc from crossing libpng's C frames: writeToMemory turns false into png_error, the
// banded path into an Error.
bool appendToMemory(std::vector<uint8_t> *memory, const uint8_t *data, size_t count) noexcept
{
    try {
        memory->insert(memory->end(), data, data + count);
        return true;
    } catch (...) {
        return false;
    }
}

void writeToMemory(png_structp png, png_bytep data, size_t count)
{
    auto *state = static_cast<WriteState *>(png_get_io_ptr(png));
    if (!appendToMemory(state->memory, data, count))
        png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

// Adaptive passes every filter so libpng picks one a row; the value after the switch only answers
// an enum value outside the listed ones.
int filterFlags(WriteOptions::Filter filter)
{
    switch (filter) {
    case WriteOptions::Filter::None: return PNG_FILTER_NONE;
    case WriteOptions::Filter::Sub: return PNG_FILTER_SUB;
    case WriteOptions::Filter::Up: return PNG_FILTER_UP;
    case WriteOptions::Filter::Paeth: return PNG_FILTER_PAETH;
    case WriteOptions::Filter::Adaptive: return PNG_ALL_FILTERS;
    }
    return PNG_FILTER_SUB;
}

bool encodeRows(WriteState *state, const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride,
                int zlibLevel, int filters, int strategy, bool opaque)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_structp png = state->png;
    // An opaque picture is stored as RGB while its input rows stay 4 bytes a pixel; png_set_filler
    // below strips the fourth byte, whatever its value.
    const int colourType = opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    // libpng refuses sides over 1,000,000 pixels by default; a joined picture may be longer.
    png_set_user_limits(png, 0x7fffffffu, 0x7fffffffu);
    png_set_IHDR(png, state->info, width, height, 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, zlibLevel);
    png_set_compression_strategy(png, strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, state->info);
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rgba + size_t(y) * stride);
    // Finishes the deflate stream and writes the closing chunk.
    png_write_end(png, state->info);
    return true;
}

void encode(WriteState &state, const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride,
            const WriteOptions &options)
{
    // 0x7fffffff is the largest side a PNG header can hold; the check comes before any libpng
    // state is created.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        throw Error("a PNG cannot be " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError<WriteState>, ignoreWarning);
    if (!state.png)
        throw Error("out of memory");
    state.info = png_create_info_struct(state.png);
    if (!state.info)
        throw Error("out of memory");
    if (state.file)
        png_set_write_fn(state.png, &state, writeToFile, flushFile);
    else
        png_set_write_fn(state.png, &state, writeToMemory, flushNothing);
    if (!encodeRows(&state, rgba, width, height, stride, options.zlibLevel, filterFlags(options.filter),
                     banded::zlibStrategy(options.strategy), options.opaque))
        throw Error(state.message[0] ? state.message : "unknown error");
}

}  // namespace

unsigned threadCount(unsigned requested)
{
    // hardware_concurrency may return 0, hence the floor of 1. On 16 processors: requested 0 gives
    // 8, 3 gives 3, 12 gives 8.
    const unsigned processors = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return requested == 0 ? processors : std::min(requested, processors);
}

void write(std::FILE *stream, const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride,
           const WriteOptions &options)
{
    // Every filter but Adaptive takes the banded path, which may run on several threads; only
    // libpng can choose a filter per row.
    if (options.filter != WriteOptions::Filter::Adaptive) {
        banded::write(
            [stream](const uint8_t *data, size_t size) {
                // An empty piece is skipped, so fwrite returning 0 for it is not taken as a
                // failure.
                if (size > 0 && std::fwrite(data, 1, size, stream) != size)
                    throw Error(std::strerror(errno ? errno : EIO));
            },
            rgba, width, height, stride, options);
        return;
    }
    WriteState state;
    state.file = stream;
    encode(state, rgba, width, height, stride, options);
}

namespace {

// The PAM of RGBA rows, handed to put(data, size) in order. An opaque picture goes as RGB: a
// quarter fewer bytes to write and for the encoder to read, and the same picture to it.
template <typename Put>
void putPam(const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride, const Put &put)
{
    if (width == 0 || height == 0)
        throw Error("a PAM cannot be " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    // The whole picture is scanned once before any byte is written, since the header must name the
    // tuple type.
    const bool alpha = !pam::opaque(rgba, width, height, stride);
    const std::vector<uint8_t> header = pam::header(width, height, alpha);
    put(header.data(), header.size());
    const size_t rowBytes = size_t(width) * 4;
    // Rows with no gap between them go out in one put: for example width 100 and stride 400.
    if (alpha && stride == rowBytes) {
        put(rgba, rowBytes * height);
        return;
    }
    if (alpha) {
        for (uint32_t y = 0; y < height; ++y)
            put(rgba + size_t(y) * stride, rowBytes);
        return;
    }
    // Rows packed some at a time: fewer, larger writes.
    const size_t rgbRow = size_t(width) * 3;
    // About 1 MiB a batch, at least one row and at most height. Width 1000 gives 3000-byte rows
    // and 349 rows a batch; width 500000 gives 1,500,000-byte rows, 0 by division, clamped to 1.
    const uint32_t rowsAtOnce = uint32_t(std::clamp<size_t>((size_t(1) << 20) / rgbRow, 1, height));
    std::vector<uint8_t> packed(rgbRow * rowsAtOnce);
    for (uint32_t y = 0; y < height; y += rowsAtOnce) {
        // The last batch may be shorter than rowsAtOnce.
        const uint32_t rows = std::min(rowsAtOnce, height - y);
        for (uint32_t r = 0; r < rows; ++r)
            pam::packRgb(rgba + size_t(y + r) * stride, packed.data() + size_t(r) * rgbRow, width);
        put(packed.data(), rgbRow * rows);
    }
}

}  // namespace

void writePam(std::FILE *stream, const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride)
{
    putPam(rgba, width, height, stride, [stream](const uint8_t *data, size_t size) {
        // A short write throws at once, so the rest of the picture is not written.
        if (std::fwrite(data, 1, size, stream) != size)
            throw Error(std::strerror(errno ? errno : EIO));
    });
}

std::vector<uint8_t> writePamMemory(const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride)
{
    std::vector<uint8_t> bytes;
    putPam(rgba, width, height, stride,
           [&bytes](const uint8_t *data, size_t size) { bytes.insert(bytes.end(), data, data + size); });
    return bytes;
}

std::vector<uint8_t> writeMemory(const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride,
                                 const WriteOptions &options)
{
    std::vector<uint8_t> bytes;
    // The same split as write, with output collected in bytes rather than a stream.
    if (options.filter != WriteOptions::Filter::Adaptive) {
        banded::write(
            [&bytes](const uint8_t *data, size_t size) {
                // appendToMemory catches bad_alloc; here it becomes an Error with the same text
                // the libpng path uses.
                if (!appendToMemory(&bytes, data, size))
                    throw Error("out of memory");
            },
            rgba, width, height, stride, options);
        return bytes;
    }
    WriteState state;
    state.memory = &bytes;
    encode(state, rgba, width, height, stride, options);
    return bytes;
}

}  // namespace pngio
