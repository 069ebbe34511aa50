#include "Join.h"

#include "ListFile.h"
#include "OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace pngjoin {

std::string quoted(const std::string &path)
{
    std::string out = "'";
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out.push_back(char(c));
        }
    }
    return out + "'";
}

std::string readListFile(const std::string &path, uint64_t maxBytes)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw JoinError("cannot open the list file " + quoted(path) + ": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + count > maxBytes) {
            std::fclose(file);
            throw JoinError("the list file " + quoted(path) + " is larger than "
                            + std::to_string(maxBytes) + " bytes");
        }
        bytes.append(buffer, count);
    }
    const bool failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    if (failed)
        throw JoinError("cannot read the list file " + quoted(path) + ": " + std::strerror(error));
    return bytes;
}

namespace {

pngio::Reader openPicture(const std::string &path, const pngio::Limits &limits)
{
    try {
        return pngio::Reader::fromFile(path, limits);
    } catch (const pngio::Error &error) {
        throw JoinError("cannot decode the picture " + quoted(path) + ": " + error.what());
    }
}

void fillTransparent(uint8_t *rgba, size_t pixels)
{
    const uint8_t pixel[4] = {255, 255, 255, 0};
    uint32_t pattern;
    std::memcpy(&pattern, pixel, 4);
    std::fill_n(reinterpret_cast<uint32_t *>(rgba), pixels, pattern);
}

void decodePicture(pngio::Reader &reader, const std::string &path, uint8_t *destination, size_t stride)
{
    try {
        reader.readRgba(destination, stride);
    } catch (const pngio::Error &error) {
        throw JoinError("cannot decode the picture " + quoted(path) + ": " + error.what());
    }
}

}  // namespace

Canvas makeCanvas(const Layout &layout, const CanvasLimits &limits)
{
    const std::string problem = canvasProblem(layout, limits);
    if (!problem.empty())
        throw JoinError(problem);
    Canvas canvas;
    canvas.width = uint32_t(layout.width);
    canvas.height = uint32_t(layout.height);
    const size_t pixels = size_t(canvas.width) * canvas.height;
    canvas.rgba.reset(new (std::nothrow) uint8_t[pixels * 4]);
    if (!canvas.rgba)
        throw JoinError("not enough memory for the canvas of " + std::to_string(canvas.width) + " x "
                        + std::to_string(canvas.height) + " pixels");
    fillTransparent(canvas.rgba.get(), pixels);
    return canvas;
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

Canvas combineBitmap(const std::vector<std::string> &files, const std::string &mode, const JoinLimits &limits)
{
    const auto direction = parseMode(mode);

    // Measuring pass: headers only, so no picture is held twice; the pixels are decoded once,
    // straight into the canvas, in the drawing pass.
    std::vector<pngio::Size> sizes;
    sizes.reserve(files.size());
    for (const auto &path : files) {
        pngio::Reader reader = openPicture(path, limits.picture);
        sizes.push_back(reader.size());
        if (!direction) {
            // An unknown mode places nothing, but every picture is still decoded and can still fail.
            std::vector<uint8_t> scratch(size_t(reader.size().width) * reader.size().height * 4);
            decodePicture(reader, path, scratch.data(), size_t(reader.size().width) * 4);
        }
    }
    if (!direction)
        throw JoinError("unknown mode " + quoted(mode) + ": it must be horizontal or vertical");
    if (files.empty())
        throw JoinError("none of the listed files exists");

    const Layout layout = computeLayout(sizes, *direction);
    Canvas canvas = makeCanvas(layout, limits.canvas);
    for (size_t i = 0; i < files.size(); ++i) {
        pngio::Reader reader = openPicture(files[i], limits.picture);
        try {
            placePicture(reader, layout.places[i], canvas);
        } catch (const pngio::Error &error) {
            throw JoinError("cannot decode the picture " + quoted(files[i]) + ": " + error.what());
        }
    }
    return canvas;
}

void joinListToPng(const std::string &mode, const std::string &listPath, const std::string &outputPath,
                   const JoinLimits &limits, const pngio::WriteOptions &writeOptions)
{
    const std::string listBytes = readListFile(listPath, limits.maxListBytes);
    const Canvas canvas = combineBitmap(existingFiles(listEntries(listBytes)), mode, limits);
    try {
        pngio::OutputFile output(outputPath, "pngjoin");
        pngio::write(output.stream(), canvas.rgba.get(), canvas.width, canvas.height,
                     size_t(canvas.width) * 4, writeOptions);
        output.commit();
    } catch (const pngio::Error &error) {
        throw JoinError("cannot write " + quoted(outputPath) + ": " + error.what());
    }
}

}  // namespace pngjoin
