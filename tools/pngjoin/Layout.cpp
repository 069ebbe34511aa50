#include "Layout.h"

#include <algorithm>

namespace pngjoin {

std::optional<Direction> parseMode(std::string_view mode)
{
    if (mode == "horizontal")
        return Direction::Horizontal;
    if (mode == "vertical")
        return Direction::Vertical;
    return std::nullopt;
}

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
