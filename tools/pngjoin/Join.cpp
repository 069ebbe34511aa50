#include "Join.h"

#include "ListFile.h"
#include "OutputFile.h"
#include "ShownPath.h"
#include "WebpInput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <cstdlib>
#include <sys/mman.h>

namespace pngjoin {

std::string readListFile(const std::string &path, uint64_t maxBytes)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw JoinError("cannot open the list file " + pngio::shownPath(path) + ": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + count > maxBytes) {
            std::fclose(file);
            throw JoinError("the list file " + pngio::shownPath(path) + " is larger than "
                            + std::to_string(maxBytes) + " bytes");
        }
        bytes.append(buffer, count);
    }
    const bool failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    if (failed)
        throw JoinError("cannot read the list file " + pngio::shownPath(path) + ": " + std::strerror(error));
    return bytes;
}

namespace {

// Runs a step on the picture at path; its failure names the picture.
template <typename Step>
auto onPicture(const std::string &path, Step &&step)
{
    try {
        return step();
    } catch (const pngio::Error &error) {
        throw JoinError("cannot decode the picture " + pngio::shownPath(path) + ": " + error.what());
    }
}

void fill(uint8_t *rgba, size_t pixels, const std::optional<Rgba> &colour)
{
    const uint8_t pixel[4] = {colour ? colour->r : uint8_t(255), colour ? colour->g : uint8_t(255),
                              colour ? colour->b : uint8_t(255), colour ? colour->a : uint8_t(0)};
    uint32_t pattern;
    std::memcpy(&pattern, pixel, 4);
    std::fill_n(reinterpret_cast<uint32_t *>(rgba), pixels, pattern);
}

// Memory for a canvas of bytes. A large one is aligned to, and asks for, the system's large pages:
// with 4 KiB pages, first touching a canvas costs a fault every 4 KiB, which outweighs decoding
// thousands of small pictures into it.
uint8_t *canvasMemory(size_t bytes)
{
    constexpr size_t LargePage = size_t(2) << 20;
    void *memory = nullptr;
    const size_t alignment = bytes >= LargePage ? LargePage : alignof(std::max_align_t);
    if (::posix_memalign(&memory, alignment, std::max<size_t>(bytes, 1)) != 0)
        return nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= LargePage)
        ::madvise(memory, bytes / LargePage * LargePage, MADV_HUGEPAGE);  // a hint: refused, nothing changes
#endif
    return static_cast<uint8_t *>(memory);
}

}  // namespace

void CanvasMemoryFree::operator()(uint8_t *bytes) const
{
    std::free(bytes);
}

Canvas makeCanvas(const Layout &layout, const CanvasLimits &limits)
{
    const std::string problem = canvasProblem(layout, limits);
    if (!problem.empty())
        throw JoinError(problem);
    Canvas canvas;
    canvas.width = uint32_t(layout.width);
    canvas.height = uint32_t(layout.height);
    const size_t pixels = size_t(canvas.width) * canvas.height;
    canvas.rgba.reset(canvasMemory(pixels * 4));
    if (!canvas.rgba)
        throw JoinError("not enough memory for the canvas of " + std::to_string(canvas.width) + " x "
                        + std::to_string(canvas.height) + " pixels");
    fill(canvas.rgba.get(), pixels, std::nullopt);
    return canvas;
}

void drawOver(const Rgba &bg, const Placement &place, Canvas &canvas)
{
    const size_t stride = size_t(canvas.width) * 4;
    for (uint64_t y = place.y; y < place.y + place.height; ++y) {
        uint8_t *p = canvas.rgba.get() + y * stride + place.x * 4;
        for (uint64_t x = 0; x < place.width; ++x, p += 4) {
            const uint32_t a = p[3];
            if (a == 255)
                continue;
            if (a == 0) {
                p[0] = bg.r, p[1] = bg.g, p[2] = bg.b, p[3] = bg.a;
                continue;
            }
            // In 255ths squared: the source's alpha, and what the background adds under it.
            const uint32_t under = uint32_t(bg.a) * (255 - a);
            const uint32_t total = a * 255 + under;
            const uint8_t bgc[3] = {bg.r, bg.g, bg.b};
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t((p[c] * a * 255 + bgc[c] * under + total / 2) / total);
            p[3] = uint8_t((total + 127) / 255);
        }
    }
}

void placePicture(pngio::Reader &picture, const Placement &place, Canvas &canvas)
{
    const pngio::Size size = picture.size();
    // The joiner opens each file afresh for drawing; it may have been replaced since it was measured.
    if (size.width != place.width || size.height != place.height)
        throw pngio::Error("its size changed after it was measured");
    if (place.x + place.width > canvas.width || place.y + place.height > canvas.height)
        throw pngio::Error("it does not fit its place on the canvas");
    const size_t stride = size_t(canvas.width) * 4;
    picture.readRgba(canvas.rgba.get() + place.y * stride + place.x * 4, stride);
}

namespace {

// Decodes the pictures onto the canvas, several at a time. Their places never overlap, so each
// thread writes bytes no other touches. A failure is reported as the serial join would: the first
// failing picture in list order; pictures after a known failure are not started.
void drawAll(const std::vector<std::string> &files, const Layout &layout, Canvas &canvas,
             const pngio::Limits &limits, unsigned threads, const std::optional<Rgba> &background = {})
{
    const size_t none = files.size();
    std::vector<std::exception_ptr> failures(files.size());
    std::atomic<size_t> next{0};
    std::atomic<size_t> firstFailure{none};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            if (i > firstFailure.load())
                continue;
            try {
                onPicture(files[i], [&] {
                    pngio::Reader reader = pngio::Reader::fromFile(files[i], limits);
                    placePicture(reader, layout.places[i], canvas);
                    if (background)
                        drawOver(*background, layout.places[i], canvas);
                });
            } catch (...) {
                failures[i] = std::current_exception();
                size_t known = firstFailure.load();
                while (i < known && !firstFailure.compare_exchange_weak(known, i)) {
                }
            }
        }
    };
    const unsigned count = unsigned(std::min<size_t>(pngio::threadCount(threads), files.size()));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < count; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break;  // fewer helpers still finish the work
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    if (firstFailure.load() != none)
        std::rethrow_exception(failures[firstFailure.load()]);
}

}  // namespace

Canvas combineBitmap(const std::vector<std::string> &files, const std::string &mode, const JoinLimits &limits,
                     unsigned threads)
{
    const auto direction = parseMode(mode);

    // Measuring pass: headers only, so no picture is held twice; the pixels are decoded once,
    // straight into the canvas, in the drawing pass.
    std::vector<pngio::Size> sizes;
    sizes.reserve(files.size());
    for (const auto &path : files) {
        onPicture(path, [&] {
            pngio::Reader reader = pngio::Reader::fromFile(path, limits.picture);
            sizes.push_back(reader.size());
            if (!direction) {
                // An unknown mode places nothing, but every picture is still decoded and can still fail.
                std::vector<uint8_t> scratch(size_t(reader.size().width) * reader.size().height * 4);
                reader.readRgba(scratch.data(), size_t(reader.size().width) * 4);
            }
        });
    }
    if (!direction)
        throw JoinError("unknown mode " + pngio::shownPath(mode) + ": it must be horizontal or vertical");
    if (files.empty())
        throw JoinError("none of the listed files exists");

    const Layout layout = computeLayout(sizes, *direction);
    Canvas canvas = makeCanvas(layout, limits.canvas);
    drawAll(files, layout, canvas, limits.picture, threads);
    return canvas;
}

Canvas combinePlaced(const PlacedList &list, const JoinLimits &limits, unsigned threads)
{
    Layout layout;
    layout.width = list.width;
    layout.height = list.height;
    std::vector<std::string> files;
    for (size_t i = 0; i < list.files.size(); ++i) {
        // A missing picture leaves its place to the background, as a missing one is left out otherwise.
        if (!namesExistingFile(list.files[i]))
            continue;
        onPicture(list.files[i], [&] {
            const pngio::Size size = pngio::Reader::fromFile(list.files[i], limits.picture).size();
            const auto [x, y] = list.corners[i];
            if (x + size.width > list.width || y + size.height > list.height)
                throw pngio::Error("it does not fit its place on the canvas");
            layout.places.push_back({x, y, size.width, size.height});
        });
        files.push_back(list.files[i]);
    }
    // Pictures are decoded side by side, each into its own place: shared pixels would be a race.
    const std::string overlap = overlapProblem(layout.places);
    if (!overlap.empty())
        throw JoinError(overlap);
    Canvas canvas = makeCanvas(layout, limits.canvas);
    if (list.background)
        fill(canvas.rgba.get(), size_t(canvas.width) * canvas.height, list.background);
    drawAll(files, layout, canvas, limits.picture, threads, list.background);
    return canvas;
}

namespace {

// Runs work(i) for every i below count on up to threads threads (0: one a processor).
template <typename Work>
void onThreads(size_t count, unsigned threads, const Work &work)
{
    std::atomic<size_t> next{0};
    const auto loop = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    const unsigned wanted = unsigned(std::min<size_t>(pngio::threadCount(threads), count));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(loop);
        } catch (const std::system_error &) {
            break;  // fewer helpers still finish the work
        }
    }
    loop();
    for (std::thread &helper : helpers)
        helper.join();
}

// Tells each picture's outcome in list order, as soon as it and all before it are known, so the
// reader can show its progress picture by picture.
class OutcomeReport
{
public:
    OutcomeReport(std::FILE *stream, size_t count) : m_stream(stream), m_reasons(count), m_state(count, Pending) {}

    void ok(size_t i) { set(i, Ok, {}); }
    void left(size_t i, const std::string &reason) { set(i, Left, reason); }

private:
    enum State : uint8_t { Pending, Ok, Left };

    void set(size_t i, State state, const std::string &reason)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state[i] = state;
        m_reasons[i] = reason;
        if (!m_stream)
            return;
        bool told = false;
        for (; m_next < m_state.size() && m_state[m_next] != Pending; ++m_next) {
            if (m_state[m_next] == Ok)
                std::fprintf(m_stream, "ok %zu\n", m_next + 1);
            else
                std::fprintf(m_stream, "left %zu %s\n", m_next + 1, m_reasons[m_next].c_str());
            std::string().swap(m_reasons[m_next]);
            told = true;
        }
        if (told)
            std::fflush(m_stream);
    }

    std::FILE *m_stream;
    std::mutex m_mutex;
    std::vector<std::string> m_reasons;
    std::vector<State> m_state;
    size_t m_next = 0;
};

// Keeps the first fatal failure (out of memory) of any thread, to be thrown once all have ended.
class FirstFailure
{
public:
    void keep(std::exception_ptr failure)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_failure)
            m_failure = failure;
    }
    void rethrow()
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::mutex m_mutex;
    std::exception_ptr m_failure;
};

void copyPlace(const Canvas &from, const Placement &source, Canvas &to, const Placement &target)
{
    const size_t fromStride = size_t(from.width) * 4;
    const size_t toStride = size_t(to.width) * 4;
    for (uint64_t row = 0; row < source.height; ++row)
        std::memcpy(to.rgba.get() + (target.y + row) * toStride + target.x * 4,
                    from.rgba.get() + (source.y + row) * fromStride + source.x * 4, size_t(source.width) * 4);
}

Canvas newCanvas(const Layout &layout, const GridOptions &options, const JoinLimits &limits)
{
    Canvas canvas = makeCanvas(layout, limits.canvas);
    if (options.background)
        fill(canvas.rgba.get(), size_t(canvas.width) * canvas.height, options.background);
    return canvas;
}

}  // namespace

Canvas combineWebp(const GridOptions &options, const std::vector<std::string> &files, std::FILE *report,
                   const JoinLimits &limits, unsigned threads)
{
    OutcomeReport outcomes(report, files.size());
    FirstFailure fatal;

    // Pass one: every header, and the bytes of small files, which are then read only this once.
    std::vector<WebpSource> sources(files.size());
    std::vector<uint8_t> readable(files.size(), 0);
    std::atomic<uint64_t> kept{0};
    onThreads(files.size(), threads, [&](size_t i) {
        try {
            const uint64_t room = limits.keptBytes - std::min(limits.keptBytes, kept.load());
            sources[i] = readWebpSource(files[i], std::min(limits.keepFileBytes, room), limits.picture.maxPixels);
            kept += sources[i].bytes.size();
            readable[i] = 1;
        } catch (const PictureRefused &refused) {
            outcomes.left(i, refused.what());
        } catch (...) {
            fatal.keep(std::current_exception());
        }
    });
    fatal.rethrow();

    // The plan from the pictures that can be read: those that cannot take no place.
    std::vector<size_t> order;  // list index of each placed picture
    std::vector<pngio::Size> sizes;
    for (size_t i = 0; i < files.size(); ++i) {
        if (readable[i]) {
            order.push_back(i);
            sizes.push_back({sources[i].width, sources[i].height});
        }
    }
    if (order.empty())
        throw JoinError("none of the listed pictures can be read");
    Layout layout = planGrid(sizes, options);
    Canvas canvas = newCanvas(layout, options, limits);

    // Pass two: each picture decoded straight into its place (places never overlap, so each
    // thread writes bytes no other touches).
    std::vector<uint8_t> decoded(order.size(), 0);
    const size_t stride = size_t(canvas.width) * 4;
    onThreads(order.size(), threads, [&](size_t k) {
        const size_t i = order[k];
        const Placement &place = layout.places[k];
        try {
            std::vector<uint8_t> bytes = std::move(sources[i].bytes);
            if (bytes.empty())
                bytes = readWholeFile(files[i]);
            decodeWebpInto(bytes, uint32_t(place.width), uint32_t(place.height),
                           canvas.rgba.get() + place.y * stride + place.x * 4, stride);
            if (options.background)
                drawOver(*options.background, place, canvas);
            decoded[k] = 1;
            outcomes.ok(i);
        } catch (const PictureRefused &refused) {
            outcomes.left(i, refused.what());
        } catch (...) {
            fatal.keep(std::current_exception());
        }
    });
    fatal.rethrow();

    // A picture whose data failed after its header was read gives up its place: the others move to
    // the places planned without it, as if it had never been listed.
    if (std::count(decoded.begin(), decoded.end(), 1) != std::ptrdiff_t(decoded.size())) {
        std::vector<size_t> survivors;
        std::vector<pngio::Size> survivorSizes;
        for (size_t k = 0; k < order.size(); ++k) {
            if (decoded[k]) {
                survivors.push_back(k);
                survivorSizes.push_back(sizes[k]);
            }
        }
        if (survivors.empty())
            throw JoinError("none of the listed pictures can be decoded");
        const Layout moved = planGrid(survivorSizes, options);
        Canvas fresh = newCanvas(moved, options, limits);
        for (size_t m = 0; m < survivors.size(); ++m)
            copyPlace(canvas, layout.places[survivors[m]], fresh, moved.places[m]);
        canvas = std::move(fresh);
    }
    return canvas;
}

bool writesPam(const std::string &outputPath)
{
    static const std::string extension = ".pam";
    return outputPath.size() > extension.size()
        && outputPath.compare(outputPath.size() - extension.size(), extension.size(), extension) == 0;
}

void joinListToPng(const std::string &mode, const std::string &listPath, const std::string &outputPath,
                   const JoinLimits &limits, const pngio::WriteOptions &writeOptions, std::FILE *report)
{
    const std::string listBytes = readListFile(listPath, limits.maxListBytes);
    Canvas canvas;
    if (mode == "webp") {
        std::vector<std::string> entries = listEntries(listBytes);
        GridOptions options;
        const std::string problem = entries.empty() ? std::string("the list names no grid")
                                                    : parseGridLine(entries.front(), options);
        if (!problem.empty())
            throw JoinError("the list file " + pngio::shownPath(listPath) + ": " + problem);
        entries.erase(entries.begin());
        canvas = combineWebp(options, entries, report, limits, writeOptions.threads);
    } else if (mode == "placed") {
        PlacedList list;
        const std::string problem = parsePlacedList(listEntries(listBytes), list);
        if (!problem.empty())
            throw JoinError("the list file " + pngio::shownPath(listPath) + ": " + problem);
        canvas = combinePlaced(list, limits, writeOptions.threads);
    } else {
        canvas = combineBitmap(existingFiles(listEntries(listBytes)), mode, limits, writeOptions.threads);
    }
    try {
        pngio::OutputFile output(outputPath, "pngjoin");
        const size_t stride = size_t(canvas.width) * 4;
        if (writesPam(outputPath))
            pngio::writePam(output.stream(), canvas.rgba.get(), canvas.width, canvas.height, stride);
        else
            pngio::write(output.stream(), canvas.rgba.get(), canvas.width, canvas.height, stride, writeOptions);
        output.commit();
    } catch (const pngio::Error &error) {
        throw JoinError("cannot write " + pngio::shownPath(outputPath) + ": " + error.what());
    }
}

}  // namespace pngjoin
