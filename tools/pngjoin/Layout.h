#pragma once
// Where each picture goes on the joined canvas, worked out as plain data before any pixel moves.
#include "pngio.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pngjoin {

enum class Direction { Horizontal, Vertical };

// "horizontal" or "vertical", exactly; anything else (even "Horizontal") is no direction.
std::optional<Direction> parseMode(std::string_view mode);

struct Placement
{
    uint64_t x = 0;
    uint64_t y = 0;
    uint64_t width = 0;
    uint64_t height = 0;
};

struct Layout
{
    uint64_t width = 0;
    uint64_t height = 0;
    std::vector<Placement> places;  // one per picture, in list order
};

// Horizontal: pictures left to right, top edges aligned. Vertical: top to bottom, left edges aligned.
// Sums are 64-bit; with at most 2^32 pictures of at most 2^32 pixels a side they cannot overflow.
Layout computeLayout(const std::vector<pngio::Size> &sizes, Direction direction);

struct CanvasLimits
{
    uint64_t maxSide = 0x7fffffffu;     // a PNG's largest width and height
    uint64_t maxPixels = 268435456u;    // 1 GiB of RGBA
};

// Empty when a canvas of the layout's size may be built; otherwise why not.
std::string canvasProblem(const Layout &layout, const CanvasLimits &limits);

}  // namespace pngjoin
