#pragma once
// The joiner's work: decode the listed pictures (PNG or PAM), place them on one canvas, save it.
#include "Layout.h"
#include "pngio.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pngjoin {

// A failed join; the text is one line that names what failed and why.
class JoinError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct JoinLimits
{
    pngio::Limits picture;
    CanvasLimits canvas;
    uint64_t maxListBytes = 64u * 1024 * 1024;
    // The "webp" mode keeps the bytes of files up to this size from the header's read, so a small
    // picture is read once, as long as all it keeps stays within keptBytes.
    uint64_t keepFileBytes = 1024 * 1024;
    uint64_t keptBytes = 256u * 1024 * 1024;
};

// The canvas's memory: taken with posix_memalign, given back with free.
struct CanvasMemoryFree
{
    void operator()(uint8_t *bytes) const;
};

struct Canvas
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[], CanvasMemoryFree> rgba;  // width * 4 bytes a row, rows packed
};

// A canvas of the layout's size, all transparent (alpha 0, RGB 255). Throws JoinError when the
// limits refuse it or memory runs out; nothing large is allocated before the limits are checked.
Canvas makeCanvas(const Layout &layout, const CanvasLimits &limits);

// Decodes the picture straight into its place on the canvas, alpha included. Throws pngio::Error,
// also when the picture's size is not the place's.
void placePicture(pngio::Reader &picture, const Placement &place, Canvas &canvas);

// The bytes of the list file. Throws JoinError.
std::string readListFile(const std::string &path, uint64_t maxBytes);

// Decodes each file once and places it by the mode. The canvas starts transparent (alpha 0, RGB 255)
// and pictures are copied onto it, alpha included, decoded on up to threads threads (0: one a
// processor, see pngio::threadCount). Throws JoinError; an unknown mode still decodes the pictures
// first, then fails.
Canvas combineBitmap(const std::vector<std::string> &files, const std::string &mode,
                     const JoinLimits &limits = {}, unsigned threads = 0);

// The placed mode: each existing listed picture decoded into its own place on a canvas of the
// list's size, filled with its background (a colour: pictures drawn over it; none: copied onto the
// transparent fill). Places must lie on the canvas and never overlap. Throws JoinError.
Canvas combinePlaced(const PlacedList &list, const JoinLimits &limits = {}, unsigned threads = 0);

// The "webp" mode: a grid line (see GridOptions), then one WebP picture a line. Each picture is
// read and its header taken once, on up to threads threads; those that cannot be read are left
// out and take no place; the rest are planned and decoded straight into their places. One whose
// data fails to decode after its header was taken is left out too, and the others move to the
// places planned without it. Each picture's outcome goes to report as it is known, in list order,
// one line each and flushed: "ok N" or "left N REASON" (N counts the pictures from 1).
// Throws JoinError; when nothing could be placed, after every picture was reported.
Canvas combineWebp(const GridOptions &options, const std::vector<std::string> &files, std::FILE *report,
                   const JoinLimits &limits = {}, unsigned threads = 0);

// Source-over of the pixels of one place onto the background colour they were decoded over.
void drawOver(const Rgba &background, const Placement &place, Canvas &canvas);

// An output path ending in ".pam" gets the raw samples, for a tool that reads them next; any
// other name a PNG.
bool writesPam(const std::string &outputPath);

// The whole program after its argument check: list file -> canvas -> PNG (or PAM, by writesPam) at
// outputPath, which is written completely or not at all. writeOptions.threads also bounds the decoding threads.
// Throws JoinError.
// report: where the "webp" mode tells each picture's outcome (none: not told).
void joinListToPng(const std::string &mode, const std::string &listPath, const std::string &outputPath,
                   const JoinLimits &limits = {}, const pngio::WriteOptions &writeOptions = {},
                   std::FILE *report = nullptr);

}  // namespace pngjoin
