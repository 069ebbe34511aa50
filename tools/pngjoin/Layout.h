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

// A colour the canvas is filled with, pictures drawn over it (source-over); none: the transparent
// fill, pictures copied onto it.
struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A list file of the "placed" mode: the canvas, its background and each picture's top-left corner,
// worked out by the caller.
//   canvas <width> <height> <none|#RRGGBBAA>
//   <x><tab><y><tab><path>
struct PlacedList
{
    uint64_t width = 0;
    uint64_t height = 0;
    std::optional<Rgba> background;
    std::vector<std::string> files;
    std::vector<std::pair<uint64_t, uint64_t>> corners;
};

// The list's entries (see listEntries) read as a placed list; empty text when they are one,
// otherwise what is wrong.
std::string parsePlacedList(const std::vector<std::string> &entries, PlacedList &list);

enum class Align { Start, Center, End };

// The "webp" mode's arrangement, given by the first line of its list, the pictures' sizes coming
// from the pictures themselves once read:
//   grid <horizontal|vertical> <across> <gap> <start|center|end> <none|#RRGGBBAA>
// Lines (rows left and right, columns up and down) of `across` pictures (0: one line of all),
// `gap` pixels between neighbours and between lines, each picture aligned across its line.
struct GridOptions
{
    Direction direction = Direction::Horizontal;
    uint64_t across = 0;
    uint64_t gap = 0;
    Align align = Align::Start;
    std::optional<Rgba> background;
};

// Empty when the line is a grid line (see GridOptions); otherwise what is wrong.
std::string parseGridLine(const std::string &line, GridOptions &options);

// Every picture placed by the options, in order; a line is as broad as its broadest picture (a
// centred one rounds down), the canvas as long as its longest line. No pictures: 0 x 0.
Layout planGrid(const std::vector<pngio::Size> &sizes, const GridOptions &options);

// Empty when no two places share a pixel; otherwise which two do.
std::string overlapProblem(const std::vector<Placement> &places);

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
