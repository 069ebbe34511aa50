// Quoting a path for the decode script: for any text, sh reading the quoted form back gives
// exactly the text's UTF-8 bytes (the script is written in UTF-8). The reader below follows
// POSIX sh word rules for what ShellQuote may produce: single-quoted runs, a backslash-escaped
// character, and plain characters; anything else (an unquoted space, $, `, ...) would be read
// by sh as syntax, so it fails the check.
#include "FuzzCheck.h"
#include "join/ShellQuote.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// One sh word made only of quoting; nullopt when any character would mean more to sh.
std::optional<std::string> readShellWord(const std::string &word)
{
    std::string out;
    size_t i = 0;
    while (i < word.size()) {
        const char c = word[i];
        if (c == '\'') {
            const size_t close = word.find('\'', i + 1);
            if (close == std::string::npos)
                return std::nullopt;  // unterminated quote
            out.append(word, i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '\\' && i + 1 < word.size() && word[i + 1] != '\n') {
            out.push_back(word[i + 1]);
            i += 2;
        } else {
            return std::nullopt;  // outside quotes every byte may be syntax: none is expected there
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.find('\0') != std::string::npos)
        return 0;  // no path holds a NUL
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const std::string expected = text.toUtf8().toStdString();
    const std::string quoted = ShellQuote(text).toUtf8().toStdString();
    const std::optional<std::string> readBack = readShellWord(quoted);
    require(readBack.has_value());
    require(*readBack == expected);
    return 0;
}
