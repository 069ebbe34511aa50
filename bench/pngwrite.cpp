// Times the joiner's reading and its PNG write settings on a real joined canvas: how long the
// pictures take to decode onto the canvas on one thread and on several, and for each write setting
// how long it takes to write, how large the file is, and how long it takes to read back (the
// encoder reads it at once).
// Usage: pngwrite PICTURE.png...   (the pictures are joined left to right, as pngjoin does)
#include "Join.h"
#include "pngio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double medianSeconds(int runs, F &&work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Setting
{
    const char *name;
    pngio::WriteOptions options;
};

pngio::WriteOptions make(int level, pngio::WriteOptions::Filter filter, pngio::WriteOptions::Strategy strategy,
                         unsigned threads = 0)
{
    pngio::WriteOptions o;
    o.zlibLevel = level;
    o.filter = filter;
    o.strategy = strategy;
    o.threads = threads;
    return o;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: pngwrite PICTURE.png...\n");
        return 2;
    }
    const std::vector<std::string> files(argv + 1, argv + argc);
    std::printf("decoding %zu pictures onto the canvas, medians of 5:\n", files.size());
    for (const unsigned threads : {1u, pngio::threadCount()}) {
        const double read = medianSeconds(5, [&] { (void)pngjoin::combineBitmap(files, "horizontal", {}, threads); });
        std::printf("  %u thread%s %9.3f s\n", threads, threads == 1 ? " " : "s", read);
    }

    std::vector<pngio::Image> pictures;
    uint32_t width = 0, height = 0;
    for (int i = 1; i < argc; ++i) {
        pictures.push_back(pngio::readFile(argv[i]));
        width += pictures.back().width;
        height = std::max(height, pictures.back().height);
    }
    // Transparent white where no picture covers the canvas, as the joiner leaves it.
    std::vector<uint8_t> canvas(size_t(width) * height * 4);
    for (size_t i = 0; i < canvas.size(); i += 4)
        std::memcpy(&canvas[i], "\xff\xff\xff\x00", 4);
    uint32_t left = 0;
    for (const auto &p : pictures) {
        for (uint32_t y = 0; y < p.height; ++y)
            std::memcpy(&canvas[(size_t(y) * width + left) * 4], &p.rgba[size_t(y) * p.width * 4], size_t(p.width) * 4);
        left += p.width;
    }

    using F = pngio::WriteOptions::Filter;
    using S = pngio::WriteOptions::Strategy;
    const Setting settings[] = {
        {"level 0 (stored), no filter", make(0, F::None, S::Default)},
        {"level 1, no filter", make(1, F::None, S::Default)},
        {"level 1, Sub", make(1, F::Sub, S::Default)},
        {"level 1, Up", make(1, F::Up, S::Default)},
        {"level 1, Up, RLE, 1 thread", make(1, F::Up, S::Rle, 1)},
        {"level 1, Up, RLE (ours)", make(1, F::Up, S::Rle)},
        {"level 1, Sub, RLE", make(1, F::Sub, S::Rle)},
        {"level 1, Paeth, RLE", make(1, F::Paeth, S::Rle)},
        {"level 1, Up, Huffman only", make(1, F::Up, S::HuffmanOnly)},
        {"level 6, adaptive (libpng default)", make(6, F::Adaptive, S::Filtered)},
    };
    std::printf("canvas %u x %u from %zu pictures (%.1f MiB of RGBA); medians of 5\n", width, height,
                pictures.size(), canvas.size() / 1048576.0);
    std::printf("writing on up to %u threads unless said\n", pngio::threadCount());
    std::printf("%-36s %9s %9s %10s\n", "setting", "write s", "read s", "size MiB");
    for (const Setting &s : settings) {
        std::vector<uint8_t> png;
        const double write = medianSeconds(5, [&] { png = pngio::writeMemory(canvas.data(), width, height, size_t(width) * 4, s.options); });
        const double read = medianSeconds(5, [&] { (void)pngio::readMemory(png.data(), png.size()); });
        std::printf("%-36s %9.3f %9.3f %10.1f\n", s.name, write, read, png.size() / 1048576.0);
    }
    return 0;
}
