#pragma once
// The joiner's list file: UTF-8 text (or UTF-16/32 announced by a byte-order mark) holding one
// picture path per line.
#include <string>
#include <vector>

namespace pngjoin {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

struct DecodedText
{
    TextEncoding encoding = TextEncoding::Utf8;
    std::u32string text;  // the byte-order mark removed; every undecodable sequence is U+FFFD
};

DecodedText decodeText(const std::string &bytes);

// The pieces between line feeds, each without trailing white space, in file order; empty pieces
// are dropped (they name no file). Paths come back as UTF-8.
std::vector<std::string> listEntries(const std::string &bytes);

// True for a path naming an existing regular file (links followed). A folder, or a path the file
// system cannot express (an embedded NUL), names no file.
bool namesExistingFile(const std::string &path);

// The entries that name existing files, in order, duplicates kept.
std::vector<std::string> existingFiles(const std::vector<std::string> &entries);

std::string toUtf8(const std::u32string &text);

}  // namespace pngjoin
