// The joiner's list file: any bytes give entries that are non-empty, valid UTF-8, free of line
// feeds and trailing white space; plain UTF-8 lists split exactly at their line feeds.
#include "FuzzCheck.h"
#include "ListFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool isTrailingBlank(unsigned char c)
{
    return c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f' || c == ' ';
}

// Written apart from the reader's own decoder, so the two check each other.
bool isValidUtf8(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t value = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = value << 6 | (next & 0x3F);
        }
        static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// What the list means when its bytes are plain UTF-8: pieces between line feeds, trimmed at the end.
std::vector<std::string> plainEntries(const std::string &bytes)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        size_t last = end;
        while (last > start && isTrailingBlank(static_cast<unsigned char>(bytes[last - 1])))
            --last;
        if (last > start)
            entries.push_back(bytes.substr(start, last - start));
        start = end + 1;
    }
    return entries;
}

bool startsWithMark(const std::string &bytes)
{
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const size_t n = bytes.size();
    return (n >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) || (n >= 2 && at(0) == 0xFF && at(1) == 0xFE)
           || (n >= 2 && at(0) == 0xFE && at(1) == 0xFF) || (n >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);

    const pngjoin::DecodedText decoded = pngjoin::decodeText(bytes);
    for (char32_t c : decoded.text)
        require(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
    // Decoding never makes more characters than there are bytes.
    require(decoded.text.size() <= size);
    // Re-encoding the decoded text reads back unchanged.
    const std::string utf8 = pngjoin::toUtf8(decoded.text);
    require(isValidUtf8(utf8));
    require(pngjoin::decodeText(utf8).text == decoded.text || startsWithMark(utf8));

    const std::vector<std::string> entries = pngjoin::listEntries(bytes);
    size_t lineFeeds = 0;
    for (char32_t c : decoded.text)
        lineFeeds += c == U'\n';
    require(entries.size() <= lineFeeds + 1);
    for (const std::string &entry : entries) {
        require(!entry.empty());
        require(!isTrailingBlank(static_cast<unsigned char>(entry.back())));
        require(entry.find('\n') == std::string::npos);
        require(isValidUtf8(entry));
    }

    if (!startsWithMark(bytes) && isValidUtf8(bytes))
        require(entries == plainEntries(bytes));
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF && isValidUtf8(bytes.substr(3)))
        require(entries == plainEntries(bytes.substr(3)));
    return 0;
}
