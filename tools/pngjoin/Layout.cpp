/*
 * Turns picture sizes and list-file lines into plain layouts: one row or column, a grid with gaps
 * and alignment, or corners read from a placed list. It also checks a layout, for overlapping
 * places and for canvas size, before any pixel memory is taken. Each parser returns empty text on
 * success and a one-line message otherwise. It writes into the caller's struct as it goes, so
 * after a failure that struct may be partly filled.
 */
#include "Layout.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace pngjoin {

std::optional<Direction> parseMode(std::string_view mode)
{
    if (mode == "horizontal")
        return Direction::Horizontal;
    if (mode == "vertical")
        return Direction::Vertical;
    return std::nullopt;
}

// Each place starts where the previous one ended along the direction, and its other coordinate
// stays 0. For example, horizontal sizes 3x2 and 5x4 give x 0 and 3 on an 8x4 canvas. No sizes
// give 0x0, which canvasProblem refuses.
Layout computeLayout(const std::vector<pngio::Size> &sizes, Direction direction)
{
    Layout layout;
    layout.places.reserve(sizes.size());
    for (const auto &size : sizes) {
        Placement place;
        place.width = size.width;
        place.height = size.height;
        if (direction == Direction::Horizontal) {
            place.x = layout.width;
            layout.width += size.width;
            layout.height = std::max<uint64_t>(layout.height, size.height);
        } else {
            place.y = layout.height;
            layout.height += size.height;
            layout.width = std::max<uint64_t>(layout.width, size.width);
        }
        layout.places.push_back(place);
    }
    return layout;
}

namespace {

// Twelve characters at most keeps the value below 10^12, leading zeros included. from_chars
// refuses signs and spaces, and the end check refuses trailing characters such as "12px".
bool parseNumber(std::string_view text, uint64_t &value)
{
    if (text.empty() || text.size() > 12)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Pairs of hex digits in either case give R, G, B and A in that order, so "#FF000080" is red at
// alpha 128. On a bad digit, colour is left as it was, because it is assigned only after all four
// bytes are read.
bool parseColour(std::string_view text, std::optional<Rgba> &colour)
{
    if (text == "none") {
        colour.reset();
        return true;
    }
    if (text.size() != 9 || text[0] != '#')
        return false;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        const int high = hexDigit(text[1 + 2 * i]);
        const int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = uint8_t(high * 16 + low);
    }
    colour = Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    return true;
}

// Splits at most into `most` pieces; the last piece keeps the rest, separators included. Adjacent
// separators give empty pieces, so words("a b c d e", ' ', 4) is "a", "b", "c", "d e".
std::vector<std::string_view> words(std::string_view text, char separator, size_t most)
{
    std::vector<std::string_view> out;
    while (out.size() + 1 < most) {
        const size_t at = text.find(separator);
        if (at == std::string_view::npos)
            break;
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    out.push_back(text);
    return out;
}

}  // namespace

std::string parsePlacedList(const std::vector<std::string> &entries, PlacedList &list)
{
    if (entries.empty())
        return "the list names no canvas";
    const auto head = words(entries.front(), ' ', 4);
    if (head.size() != 4 || head[0] != "canvas" || !parseNumber(head[1], list.width)
        || !parseNumber(head[2], list.height) || !parseColour(head[3], list.background))
        return "the list's first line is not \"canvas WIDTH HEIGHT none|#RRGGBBAA\"";
    for (size_t i = 1; i < entries.size(); ++i) {
        const auto fields = words(entries[i], '\t', 3);
        uint64_t x = 0, y = 0;
        if (fields.size() != 3 || !parseNumber(fields[0], x) || !parseNumber(fields[1], y) || fields[2].empty())
            return "line " + std::to_string(i + 1) + " of the list is not \"X<tab>Y<tab>path\"";
        list.corners.emplace_back(x, y);
        list.files.emplace_back(fields[2]);
    }
    return {};
}

std::string parseGridLine(const std::string &line, GridOptions &options)
{
    // Splitting into at most 7 lets one extra field show up as a seventh piece, which the size
    // check below refuses.
    const auto fields = words(line, ' ', 7);
    static const std::string wrong =
        "the list's first line is not \"grid horizontal|vertical ACROSS GAP start|center|end none|#RRGGBBAA\"";
    if (fields.size() != 6 || fields[0] != "grid")
        return wrong;
    const auto direction = parseMode(fields[1]);
    if (!direction || !parseNumber(fields[2], options.across) || !parseNumber(fields[3], options.gap)
        || !parseColour(fields[5], options.background))
        return wrong;
    options.direction = *direction;
    if (fields[4] == "start")
        options.align = Align::Start;
    else if (fields[4] == "center")
        options.align = Align::Center;
    else if (fields[4] == "end")
        options.align = Align::End;
    else
        return wrong;
    return {};
}

Layout planGrid(const std::vector<pngio::Size> &sizes, const GridOptions &options)
{
    const bool vertical = options.direction == Direction::Vertical;
    const auto along = [vertical](const pngio::Size &s) -> uint64_t { return vertical ? s.height : s.width; };
    const auto across = [vertical](const pngio::Size &s) -> uint64_t { return vertical ? s.width : s.height; };
    Layout layout;
    layout.places.reserve(sizes.size());
    // across 0 puts every picture in one line. The max with 1 keeps the step above zero even with
    // no pictures.
    const size_t perLine = options.across > 0 ? size_t(options.across) : std::max<size_t>(sizes.size(), 1);
    uint64_t lineStart = 0;  // across the lines
    uint64_t longest = 0;
    for (size_t first = 0; first < sizes.size(); first += perLine) {
        const size_t end = std::min(sizes.size(), first + perLine);
        uint64_t breadth = 0;
        for (size_t i = first; i < end; ++i)
            breadth = std::max(breadth, across(sizes[i]));
        uint64_t offset = 0;  // along the line
        for (size_t i = first; i < end; ++i) {
            if (i > first)
                offset += options.gap;
            // Never negative, since breadth is the maximum over the same pictures.
            const uint64_t room = breadth - across(sizes[i]);
            const uint64_t shift = options.align == Align::Start ? 0 : options.align == Align::Center ? room / 2 : room;
            Placement place;
            place.width = sizes[i].width;
            place.height = sizes[i].height;
            (vertical ? place.y : place.x) = offset;
            (vertical ? place.x : place.y) = lineStart + shift;
            layout.places.push_back(place);
            offset += along(sizes[i]);
        }
        longest = std::max(longest, offset);
        lineStart += breadth;
        // The canvas size is taken before the gap is added, so no gap follows the last line or the
        // last picture of a line.
        layout.width = vertical ? lineStart : longest;
        layout.height = vertical ? longest : lineStart;
        lineStart += options.gap;
    }
    return layout;
}

// Reports only the first overlapping pair found, numbered from 1 with the smaller number first.
// Places of zero width never count.
std::string overlapProblem(const std::vector<Placement> &places)
{
    // Sorted by x, a place can only meet those after it that start before it ends.
    std::vector<size_t> order(places.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return places[a].x < places[b].x; });
    for (size_t i = 0; i < order.size(); ++i) {
        const Placement &a = places[order[i]];
        // Stops at the first later place starting at or past a's right edge; every place after it
        // in x order starts at least as far right.
        for (size_t j = i + 1; j < order.size() && places[order[j]].x < a.x + a.width; ++j) {
            const Placement &b = places[order[j]];
            if (b.y < a.y + a.height && a.y < b.y + b.height && a.width > 0 && b.width > 0)
                return "the places of pictures " + std::to_string(std::min(order[i], order[j]) + 1) + " and "
                       + std::to_string(std::max(order[i], order[j]) + 1) + " overlap";
        }
    }
    return {};
}

// Checks in order: a zero side, then either side against maxSide, then the pixel count. The
// builtin catches a product that overflows 64 bits. With the default limits, 20000 x 20000 is
// 400,000,000 pixels and is refused.
std::string canvasProblem(const Layout &layout, const CanvasLimits &limits)
{
    const std::string size = std::to_string(layout.width) + " x " + std::to_string(layout.height);
    if (layout.width == 0 || layout.height == 0)
        return "the canvas would be " + size + " pixels";
    if (layout.width > limits.maxSide || layout.height > limits.maxSide)
        return "the canvas of " + size + " pixels is wider or taller than a PNG can be ("
               + std::to_string(limits.maxSide) + " pixels)";
    uint64_t pixels = 0;
    if (__builtin_mul_overflow(layout.width, layout.height, &pixels) || pixels > limits.maxPixels)
        return "the canvas of " + size + " pixels is larger than the limit of "
               + std::to_string(limits.maxPixels) + " pixels";
    return {};
}

}  // namespace pngjoin
