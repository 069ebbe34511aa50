/*
 * Reads a list file's bytes as text. A byte-order mark picks the encoding, and UTF-8 is used when
 * there is none. Decoding never fails: each malformed sequence becomes one U+FFFD. The text is
 * then cut at line feeds and trailing blanks are trimmed. Empty lines are dropped and the rest
 * re-encoded as UTF-8. existingFiles then keeps only the entries that name regular files.
 */
#include "ListFile.h"

#include <sys/stat.h>

namespace pngjoin {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool startsWith(const std::string &bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < prefix.size())
        return false;
    size_t i = 0;
    for (unsigned char c : prefix)
        if (static_cast<unsigned char>(bytes[i++]) != c)
            return false;
    return true;
}

bool isScalarValue(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// start must not exceed bytes.size(), or the reserve size wraps; decodeText passes 3 only after
// seeing a 3-byte mark.
std::u32string decodeUtf8(const std::string &bytes, size_t start)
{
    std::u32string out;
    out.reserve(bytes.size() - start);
    size_t i = start;
    const size_t n = bytes.size();
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        const unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        // Leads C0, C1, F5 to FF and stray continuation bytes keep length 0 and become one
        // replacement, advancing a single byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2; value = lead & 0x1F; minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3; value = lead & 0x0F; minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4; value = lead & 0x07; minimum = 0x10000;
        }
        int taken = 1;
        while (length && taken < length && i + taken < n && (byteAt(i + taken) & 0xC0) == 0x80) {
            value = (value << 6) | (byteAt(i + taken) & 0x3F);
            ++taken;
        }
        // minimum refuses overlong forms: E0 80 80 gives 0, below 0x800. isScalarValue refuses
        // surrogates and values above 10FFFF.
        if (length && taken == length && value >= minimum && isScalarValue(value)) {
            out.push_back(value);
            i += length;
        } else {
            // One replacement per broken sequence; the bytes after it are read afresh.
            out.push_back(replacement);
            // A truncated sequence consumes its taken bytes, so E2 82 41 gives U+FFFD and then
            // 'A'.
            i += taken;
        }
    }
    return out;
}

std::u32string decodeUtf16(const std::string &bytes, size_t start, bool bigEndian)
{
    std::u32string out;
    auto unitAt = [&](size_t k) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[k]);
        const auto b = static_cast<unsigned char>(bytes[k + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    size_t i = start;
    while (i + 1 < bytes.size()) {
        const char32_t unit = unitAt(i);
        i += 2;
        // A high surrogate followed by a low one becomes one code point. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A high surrogate without a following low one leaves that
        // next unit for the next pass.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < bytes.size()) {
            const char32_t low = unitAt(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        out.push_back(unit >= 0xD800 && unit <= 0xDFFF ? replacement : unit);
    }
    if (i < bytes.size())
        out.push_back(replacement);  // a lone trailing byte
    return out;
}

std::u32string decodeUtf32(const std::string &bytes, size_t start, bool bigEndian)
{
    std::u32string out;
    size_t i = start;
    while (i + 3 < bytes.size()) {
        char32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + (bigEndian ? k : 3 - k)]);
            value = (value << 8) | b;
        }
        // Values above 10FFFF and surrogates become replacements. One to three leftover bytes
        // after the last whole unit give a single replacement.
        out.push_back(isScalarValue(value) ? value : replacement);
        i += 4;
    }
    if (i < bytes.size())
        out.push_back(replacement);
    return out;
}

bool isTrailingBlank(char32_t c)
{
    return c == U'\r' || c == U'\n' || c == U'\t' || c == U'\v' || c == U'\f' || c == U' ';
}

}  // namespace

DecodedText decodeText(const std::string &bytes)
{
    // UTF-32 LE before UTF-16 LE: its mark begins with the UTF-16 LE mark.
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return {TextEncoding::Utf8, decodeUtf8(bytes, 3)};
    // A UTF-16 LE text whose first character is U+0000 also starts with these four bytes, so it is
    // read as UTF-32 LE.
    if (startsWith(bytes, {0xFF, 0xFE, 0x00, 0x00}))
        return {TextEncoding::Utf32LE, decodeUtf32(bytes, 4, false)};
    if (startsWith(bytes, {0x00, 0x00, 0xFE, 0xFF}))
        return {TextEncoding::Utf32BE, decodeUtf32(bytes, 4, true)};
    if (startsWith(bytes, {0xFF, 0xFE}))
        return {TextEncoding::Utf16LE, decodeUtf16(bytes, 2, false)};
    if (startsWith(bytes, {0xFE, 0xFF}))
        return {TextEncoding::Utf16BE, decodeUtf16(bytes, 2, true)};
    return {TextEncoding::Utf8, decodeUtf8(bytes, 0)};
}

// Expects scalar values only, which is all the decoders above emit. The reserve is a lower bound,
// since characters above 7F take two to four bytes.
std::string toUtf8(const std::u32string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::vector<std::string> listEntries(const std::string &bytes)
{
    const std::u32string text = decodeText(bytes).text;
    std::vector<std::string> entries;
    size_t start = 0;
    // The <= bound still reads a final line that has no line feed. A text ending in a line feed
    // just yields one more empty, dropped piece.
    while (start <= text.size()) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos)
            end = text.size();
        size_t last = end;
        // Trimming '\r' lets CRLF files work. Leading blanks and blanks inside a line are kept as
        // part of the entry.
        while (last > start && isTrailingBlank(text[last - 1]))
            --last;
        if (last > start)
            entries.push_back(toUtf8(text.substr(start, last - start)));
        start = end + 1;
    }
    return entries;
}

bool namesExistingFile(const std::string &path)
{
    // A name with an embedded NUL is refused because c_str() would cut it short for stat.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts. Directories, devices and
    // missing paths do not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Keeps list order and drops names that fail namesExistingFile without any message.
std::vector<std::string> existingFiles(const std::vector<std::string> &entries)
{
    std::vector<std::string> files;
    for (const auto &entry : entries)
        if (namesExistingFile(entry))
            files.push_back(entry);
    return files;
}

}  // namespace pngjoin
