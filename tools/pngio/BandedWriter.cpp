/*
 * Writes a PNG whose rows are split into bands that are filtered and deflated independently,
 * serially or on a pool of threads. plan picks the band and thread counts. compressBand turns one
 * band into whole IDAT chunks plus its Adler-32 and length. Assembler must receive the bands in
 * order: it passes their chunks to the sink, combines the checksums, and closes the stream on the
 * last band. BandPool lets workers run a bounded distance ahead of the band being written. If no
 * thread can be started, write falls back to compressInOrder on the calling thread.
 */
#include "BandedWriter.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

static_assert(sizeof(z_off_t) >= 8, "Adler-32 lengths of large pictures need a 64-bit z_off_t");

namespace pngio::banded {

namespace {

constexpr uint64_t bandBytes = 1u << 20;   // filtered bytes per band, when not forced
constexpr size_t chunkBytes = 1u << 20;    // the largest IDAT chunk we write
constexpr size_t feedBytes = 1u << 30;     // zlib counts in 32 bits

void putBigEndian(std::vector<uint8_t> &out, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    out.insert(out.end(), bytes, bytes + 4);
}

// The CRC covers the type and the data, read back from out starting at typeAt. The length fits in
// 32 bits because no chunk exceeds chunkBytes.
void appendChunk(std::vector<uint8_t> &out, const char *type, const uint8_t *data, size_t size)
{
    putBigEndian(out, uint32_t(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    putBigEndian(out, uint32_t(crc32_z(0, out.data() + typeAt, size + 4)));
}

// What zlib itself writes in the header for these settings (a 32 KiB window).
std::pair<uint8_t, uint8_t> zlibHeader(int level, int strategy)
{
    // Huffman-only, RLE and the stronger strategies, and levels below 2, report the fastest level.
    // The added check value makes the 16-bit header a multiple of 31: level 6 gives 0x7880 =
    // 30848, remainder 3, plus 28 gives 0x789C. Level 9 gives 0x78DA.
    const unsigned compressionLevel = (strategy >= Z_HUFFMAN_ONLY || level < 2) ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (compressionLevel << 6);
    header += 31 - header % 31;
    return {uint8_t(header >> 8), uint8_t(header)};
}

// Read-only and shared by every worker, and it outlives them all.
struct Picture
{
    const uint8_t *rgba;
    uint32_t width;
    uint32_t height;
    size_t stride;
    unsigned channels;  // 4, or 3 when the alpha bytes are left out
    size_t rowBytes;
    WriteOptions::Filter filter;
    int level;
    int strategy;
    uint32_t bands;

    // Spreads the rows evenly, with a 64-bit product so that large heights do not overflow: height
    // 10 in 3 bands starts at rows 0, 3 and 6, and firstRow(3) is 10.
    uint32_t firstRow(uint32_t band) const { return uint32_t(uint64_t(height) * band / bands); }
};

// One band's share of the zlib stream.
struct BandOutput
{
    std::vector<uint8_t> chunks;  // whole IDAT chunks
    std::vector<uint8_t> tail;    // the last band's final deflate bytes, still to be closed by the checksum
    uLong adler = 1;
    uint64_t length = 0;          // filtered bytes the checksum covers
};

class Deflater
{
public:
    // The negative window size gives raw deflate with a 32 KiB window, which matches the window
    // that zlibHeader announces.
    Deflater(int level, int strategy)
    {
        // Raw deflate: the one zlib header and checksum are written around all bands.
        if (deflateInit2(&m_stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
            throw Error("not enough memory to compress");
    }
    ~Deflater() { deflateEnd(&m_stream); }
    // The z_stream owns state that deflateEnd frees, so a copy would free it twice.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
    z_stream &stream() { return m_stream; }

private:
    z_stream m_stream{};
};

// The filtered row: its filter type byte, then the row predicted from the row above (zeros above
// the first row of the picture, which is also what a reader assumes there).
void filterRow(const Picture &picture, const uint8_t *row, const uint8_t *above, uint8_t *out)
{
    const size_t n = picture.rowBytes;
    const size_t bpp = picture.channels;
    switch (picture.filter) {
    case WriteOptions::Filter::None:
    case WriteOptions::Filter::Adaptive:
        out[0] = 0;
        std::memcpy(out + 1, row, n);
        return;
    case WriteOptions::Filter::Sub:
        // Sub and Paeth look one pixel back, which is channels bytes since every sample is one
        // byte. Differences wrap modulo 256 through the uint8_t cast.
        out[0] = 1;
        for (size_t i = 0; i < n; ++i)
            out[1 + i] = uint8_t(row[i] - (i >= bpp ? row[i - bpp] : 0));
        return;
    case WriteOptions::Filter::Up:
        out[0] = 2;
        for (size_t i = 0; i < n; ++i)
            out[1 + i] = uint8_t(row[i] - above[i]);
        return;
    case WriteOptions::Filter::Paeth:
        out[0] = 4;
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Ties go to a, then b, then c, the order a PNG reader uses.
            const int predicted = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
            out[1 + i] = uint8_t(row[i] - predicted);
        }
        return;
    }
}

// Row y as stored: the caller's own bytes for RGBA, else packed RGB in buffer.
const uint8_t *storedRow(const Picture &picture, uint32_t y, uint8_t *buffer)
{
    const uint8_t *source = picture.rgba + size_t(y) * picture.stride;
    if (picture.channels == 4)
        return source;
    // buffer must hold width times 3 bytes. Only the first three bytes of each source pixel are
    // copied.
    for (uint32_t x = 0; x < picture.width; ++x)
        std::memcpy(buffer + size_t(x) * 3, source + size_t(x) * 4, 3);
    return buffer;
}

BandOutput compressBand(const Picture &picture, uint32_t band, Deflater &deflater)
{
    BandOutput out;
    const bool last = band + 1 == picture.bands;
    const uint32_t begin = picture.firstRow(band), end = picture.firstRow(band + 1);
    z_stream &zs = deflater.stream();
    // Reset rather than reuse the stream, so no band refers back into another band's data and each
    // band can be compressed on any thread.
    if (deflateReset(&zs) != Z_OK)
        throw Error("compression failed");

    std::vector<uint8_t> staging(chunkBytes);
    size_t used = 0;
    // Only the first band carries the two zlib header bytes, so they open the first IDAT chunk.
    if (band == 0) {
        const auto [cmf, flg] = zlibHeader(picture.level, picture.strategy);
        staging[used++] = cmf;
        staging[used++] = flg;
    }
    // Feeds bytes to deflate, moving every full staging buffer into a chunk.
    auto feed = [&](const uint8_t *data, size_t size, int flush) {
        do {
            const size_t piece = std::min(size, feedBytes);
            const bool lastPiece = piece == size;
            zs.next_in = const_cast<uint8_t *>(data);
            zs.avail_in = uInt(piece);
            const int mode = lastPiece ? flush : Z_NO_FLUSH;
            // Keeps calling deflate while it fills the staging space or input is left. A call that
            // leaves room with no input pending means the requested flush is complete.
            do {
                zs.next_out = staging.data() + used;
                zs.avail_out = uInt(chunkBytes - used);
                if (deflate(&zs, mode) == Z_STREAM_ERROR)
                    throw Error("compression failed");
                used = chunkBytes - zs.avail_out;
                // A full staging buffer becomes one IDAT chunk of exactly chunkBytes.
                if (used == chunkBytes) {
                    appendChunk(out.chunks, "IDAT", staging.data(), used);
                    used = 0;
                }
            } while (zs.avail_out == 0 || zs.avail_in > 0);
            data += piece;
            size -= piece;
        } while (size > 0);
    };

    const size_t filteredBytes = 1 + picture.rowBytes;
    std::vector<uint8_t> filtered(filteredBytes);
    // With RGB output two packed buffers alternate, because above still points at the previous
    // row's packed copy while the current row is packed. RGBA rows point into the caller's memory
    // and need none.
    std::vector<uint8_t> packed(picture.channels == 4 ? 0 : 2 * picture.rowBytes);
    uint8_t *packedBuffers[2] = {packed.data(), packed.data() + (packed.empty() ? 0 : picture.rowBytes)};
    // With the None filter, above is never read, so an empty vector is enough.
    const std::vector<uint8_t> zeros(picture.filter == WriteOptions::Filter::None ? 0 : picture.rowBytes);
    // A band's first row is predicted from the picture's row above it, as in one long stream.
    const uint8_t *above = begin == 0 ? zeros.data() : storedRow(picture, begin - 1, packedBuffers[1]);
    for (uint32_t y = begin; y < end; ++y) {
        const uint8_t *row = storedRow(picture, y, packedBuffers[(y - begin) & 1]);
        filterRow(picture, row, above, filtered.data());
        // The checksum covers the filtered bytes, which are zlib's uncompressed data, one band at
        // a time, so that Assembler can combine them.
        out.adler = adler32_z(out.adler, filtered.data(), filteredBytes);
        out.length += filteredBytes;
        // Only a band's final row flushes: a full flush ends a middle band on a byte boundary, so
        // the next band's raw data can follow it directly. The last row of the picture finishes
        // the stream.
        const int flush = y + 1 < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH;
        feed(filtered.data(), filteredBytes, flush);
        above = row;
    }
    // The last band's leftover bytes are kept back so that the Adler-32 can be appended inside the
    // same final IDAT. Other bands write theirs as a shorter chunk.
    if (last)
        out.tail.assign(staging.begin(), staging.begin() + used);
    else if (used > 0)
        appendChunk(out.chunks, "IDAT", staging.data(), used);
    return out;
}

// Hands the bands to the sink in order and closes the stream with the combined checksum.
class Assembler
{
public:
    explicit Assembler(const Sink &sink) : m_sink(sink) {}

    // adler32_combine needs the following band's uncompressed length. The first band's checksum
    // already starts from 1 and is taken as it is.
    void add(BandOutput band, bool last)
    {
        m_sink(band.chunks.data(), band.chunks.size());
        m_adler = m_first ? band.adler : adler32_combine(m_adler, band.adler, z_off_t(band.length));
        m_first = false;
        if (!last)
            return;
        putBigEndian(band.tail, uint32_t(m_adler));
        std::vector<uint8_t> end;
        appendChunk(end, "IDAT", band.tail.data(), band.tail.size());
        appendChunk(end, "IEND", nullptr, 0);
        m_sink(end.data(), end.size());
    }

private:
    const Sink &m_sink;
    uLong m_adler = 1;
    bool m_first = true;
};

void compressInOrder(const Picture &picture, Assembler &assembler)
{
    // One deflater, reset for every band, serves the whole picture.
    Deflater deflater(picture.level, picture.strategy);
    for (uint32_t band = 0; band < picture.bands; ++band)
        assembler.add(compressBand(picture, band, deflater), band + 1 == picture.bands);
}

// Workers take bands in order, at most a window ahead of the band being written, so memory holds
// only a few bands' output however large the picture.
class BandPool
{
public:
    // Workers may take band m_next only while it is below m_written plus twice the thread count,
    // which is what bounds the finished bands held in m_done.
    BandPool(const Picture &picture, unsigned threads)
        : m_picture(picture), m_window(2 * threads), m_done(picture.bands), m_failures(picture.bands)
    {
        for (unsigned i = 0; i < threads; ++i) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                // If no thread starts, started() is false and write compresses on its own thread
                // instead.
                break;  // fewer threads than hoped still finish the work
            }
        }
    }

    // Runs on every exit, including a throw from writeInOrder. A worker finishes its current band
    // and then sees m_stopping, so every thread is joined before write returns.
    ~BandPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workReady.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    bool started() const { return !m_threads.empty(); }

    void writeInOrder(Assembler &assembler)
    {
        for (uint32_t band = 0; band < m_picture.bands; ++band) {
            std::optional<BandOutput> output;
            {
                std::unique_lock lock(m_mutex);
                // Bands are taken in increasing order, so when band k fails, every earlier band
                // was already taken and will still report, and this wait cannot hang.
                m_bandDone.wait(lock, [&] { return m_done[band] || m_failures[band]; });
                if (m_failures[band])
                    std::rethrow_exception(m_failures[band]);
                output.swap(m_done[band]);
                // Advancing m_written before the notify lets waiting workers move the window
                // forward.
                m_written = band + 1;
            }
            m_workReady.notify_all();
            // The sink is called outside the lock, so writing overlaps the compression of later
            // bands.
            assembler.add(std::move(*output), band + 1 == m_picture.bands);
        }
    }

private:
    void work()
    {
        std::optional<Deflater> deflater;
        for (;;) {
            uint32_t band = 0;
            {
                std::unique_lock lock(m_mutex);
                m_workReady.wait(lock, [&] {
                    return m_stopping || m_next >= m_picture.bands || m_next < m_written + m_window;
                });
                if (m_stopping || m_next >= m_picture.bands)
                    return;
                band = m_next++;
            }
            std::optional<BandOutput> output;
            std::exception_ptr failure;
            try {
                // Each worker builds its own deflater on its first band. A worker that gets no
                // band allocates none.
                if (!deflater)
                    deflater.emplace(m_picture.level, m_picture.strategy);
                output = compressBand(m_picture, band, *deflater);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                m_done[band] = std::move(output);
                m_failures[band] = failure;
                // One failure stops the other workers from taking new bands. The stored exception
                // is rethrown in band order by writeInOrder.
                if (failure)
                    m_stopping = true;
            }
            m_bandDone.notify_all();
        }
    }

    const Picture &m_picture;
    const uint32_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_bandDone;
    uint32_t m_next = 0;
    uint32_t m_written = 0;
    bool m_stopping = false;
    std::vector<std::optional<BandOutput>> m_done;
    std::vector<std::exception_ptr> m_failures;
    std::vector<std::thread> m_threads;
};

}  // namespace

int zlibStrategy(WriteOptions::Strategy strategy)
{
    switch (strategy) {
    case WriteOptions::Strategy::Default: return Z_DEFAULT_STRATEGY;
    case WriteOptions::Strategy::Filtered: return Z_FILTERED;
    case WriteOptions::Strategy::HuffmanOnly: return Z_HUFFMAN_ONLY;
    case WriteOptions::Strategy::Rle: return Z_RLE;
    }
    // Reached only for a value outside the enum.
    return Z_DEFAULT_STRATEGY;
}

Plan plan(uint32_t width, uint32_t height, const WriteOptions &options)
{
    Plan result;
    // The adaptive filter and an empty height keep one band and one thread.
    if (options.filter == WriteOptions::Filter::Adaptive || height == 0)
        return result;
    // For example, 4000 by 3000 RGBA gives 3000 × 16001 = 48003000 filtered bytes, which rounds up
    // to 46 one-MiB bands.
    const uint64_t filtered = uint64_t(height) * (1 + uint64_t(width) * (options.opaque ? 3 : 4));
    const uint64_t wanted = options.bands ? options.bands : (filtered + bandBytes - 1) / bandBytes;
    result.bands = uint32_t(std::clamp<uint64_t>(wanted, 1, height));
    result.threads = std::min<unsigned>(threadCount(options.threads), result.bands);
    return result;
}

void write(const Sink &sink, const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride,
           const WriteOptions &options)
{
    // Each PNG dimension must be from 1 to 2^31 − 1.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        throw Error("a PNG cannot be " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    if (options.filter == WriteOptions::Filter::Adaptive)
        throw Error("the adaptive filter is not written in bands");
    const Plan bands = plan(width, height, options);
    const unsigned channels = options.opaque ? 3 : 4;
    // rowBytes is the stored row without alpha when the picture is opaque. stride is the caller's
    // distance between RGBA rows.
    const Picture picture{rgba, width, height, stride, channels, size_t(width) * channels, options.filter,
                          options.zlibLevel, zlibStrategy(options.strategy), bands.bands};

    std::vector<uint8_t> head{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    // 8 bits a sample, RGB or RGBA, deflate, adaptive filtering (per row), no interlace.
    const uint8_t rest[5] = {8, uint8_t(options.opaque ? 2 : 6), 0, 0, 0};
    header.insert(header.end(), rest, rest + 5);
    appendChunk(head, "IHDR", header.data(), header.size());
    sink(head.data(), head.size());

    Assembler assembler(sink);
    // The pool is used only when the plan wants more than one thread and at least one thread
    // started.
    if (bands.threads > 1) {
        BandPool pool(picture, bands.threads);
        if (pool.started()) {
            pool.writeInOrder(assembler);
            return;
        }
    }
    compressInOrder(picture, assembler);
}

}  // namespace pngio::banded
