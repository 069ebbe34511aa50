/*
 * Parses and writes the header of a PAM picture and converts its rows. readHeader pulls the header
 * one byte at a time through a callback, checks every field, and returns the width, height and
 * depth (1 to 4) of a MAXVAL 255 picture. expandRow turns one row of those samples into RGBA.
 * header, opaque and packRgb serve the writing side: they build the text header for RGB or RGBA,
 * test whether every alpha is 255, and drop alpha from a row.
 */
#include "Pam.h"

#include "pngio.h"

#include <cstring>
#include <string>

namespace pngio::pam {

namespace {

// A header is a few short lines; a file that goes on longer without ENDHDR is not a PAM of ours.
constexpr size_t MaxHeaderBytes = 4096;

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A whole number of at most nine digits, alone on its line.
uint32_t numberOf(const std::string &keyword, const std::string &text)
{
    // Nine digits keep the value below 10^9, so stoul cannot throw and the result fits in
    // uint32_t. A ten-digit "1000000000" is refused.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw Error("the PAM header's " + keyword + " is not a number");
    return uint32_t(std::stoul(text));
}

}  // namespace

bool hasSignature(const uint8_t *data, size_t size)
{
    // The newline may be preceded by a carriage return, matching the "P7\r\n" that readHeader
    // accepts.
    return size >= 3 && data[0] == 'P' && data[1] == '7' && (data[2] == '\n' || data[2] == '\r');
}

Header readHeader(const std::function<int()> &next)
{
    size_t taken = 0;
    // Counts every byte, the signature included, so the 4097th byte throws. A negative value from
    // next marks the end of the data.
    const auto byte = [&] {
        if (++taken > MaxHeaderBytes)
            throw Error("the PAM header does not end");
        const int c = next();
        if (c < 0)
            throw Error("the PAM data ends inside its header");
        return c;
    };
    if (byte() != 'P' || byte() != '7')
        throw Error("not a PAM picture");
    int c = byte();
    if (c == '\r')
        c = byte();
    if (c != '\n')
        throw Error("not a PAM picture");

    Header header;
    bool width = false, height = false, depth = false, maxval = false;
    for (;;) {
        std::string line;
        // A carriage return before the newline stays in the line and is trimmed below as blank.
        while ((c = byte()) != '\n')
            line.push_back(char(c));
        size_t start = 0;
        while (start < line.size() && isBlank(line[start]))
            ++start;
        size_t end = line.size();
        while (end > start && isBlank(line[end - 1]))
            --end;
        line = line.substr(start, end - start);
        // Blank lines and comment lines are skipped.
        if (line.empty() || line[0] == '#')
            continue;
        const size_t gap = line.find_first_of(" \t");
        const std::string keyword = line.substr(0, gap);
        // A keyword with nothing after it gets an empty value, which numberOf refuses.
        std::string value = gap == std::string::npos ? std::string() : line.substr(gap);
        value.erase(0, value.find_first_not_of(" \t"));
        if (keyword == "ENDHDR")
            break;
        if (keyword == "WIDTH") {
            // A repeated keyword simply overwrites its earlier value.
            header.width = numberOf(keyword, value);
            width = true;
        } else if (keyword == "HEIGHT") {
            header.height = numberOf(keyword, value);
            height = true;
        } else if (keyword == "DEPTH") {
            header.depth = numberOf(keyword, value);
            depth = true;
        } else if (keyword == "MAXVAL") {
            // A MAXVAL of 255 means one byte per sample, which is the layout expandRow assumes.
            if (numberOf(keyword, value) != 255)
                throw Error("a PAM with MAXVAL " + value + " is not supported, only 255");
            maxval = true;
        } else if (keyword != "TUPLTYPE") {
            throw Error("the PAM header has an unknown line");
        }
    }
    if (!width || !height || !depth || !maxval)
        throw Error("the PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
    if (header.width == 0 || header.height == 0)
        throw Error("a PAM picture of " + std::to_string(header.width) + " x " + std::to_string(header.height)
                    + " pixels has no pixels");
    if (header.depth < 1 || header.depth > 4)
        throw Error("a PAM of depth " + std::to_string(header.depth) + " is not supported");
    return header;
}

// rgba must hold width times 4 bytes. Depth 2 is grey plus alpha, and the default branch handles
// depth 1, the only depth left after readHeader's check.
void expandRow(const uint8_t *samples, uint8_t *rgba, uint32_t width, unsigned depth)
{
    switch (depth) {
    case 4:
        std::memcpy(rgba, samples, size_t(width) * 4);
        return;
    case 3:
        for (uint32_t x = 0; x < width; ++x, samples += 3, rgba += 4) {
            rgba[0] = samples[0];
            rgba[1] = samples[1];
            rgba[2] = samples[2];
            rgba[3] = 255;
        }
        return;
    case 2:
        for (uint32_t x = 0; x < width; ++x, samples += 2, rgba += 4) {
            rgba[0] = rgba[1] = rgba[2] = samples[0];
            rgba[3] = samples[1];
        }
        return;
    default:
        for (uint32_t x = 0; x < width; ++x, ++samples, rgba += 4) {
            rgba[0] = rgba[1] = rgba[2] = samples[0];
            rgba[3] = 255;
        }
        return;
    }
}

std::vector<uint8_t> header(uint32_t width, uint32_t height, bool alpha)
{
    // The alpha flag chooses depth 4 with RGB_ALPHA or depth 3 with RGB. readHeader accepts both.
    const std::string text = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height)
        + (alpha ? "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" : "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n");
    return {text.begin(), text.end()};
}

bool opaque(const uint8_t *rgba, uint32_t width, uint32_t height, size_t stride)
{
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *row = rgba + size_t(y) * stride;
        // ANDing a row's alpha bytes leaves 255 only if every one is 255, so one test per row is
        // enough.
        uint8_t all = 255;
        for (uint32_t x = 0; x < width; ++x)
            all &= row[size_t(x) * 4 + 3];
        if (all != 255)
            return false;
    }
    return true;
}

// rgb must hold width times 3 bytes.
void packRgb(const uint8_t *rgba, uint8_t *rgb, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
    }
}

}  // namespace pngio::pam
