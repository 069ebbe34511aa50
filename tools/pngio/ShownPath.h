#pragma once
// How the tools name a file in a one-line message.
#include <cstdio>
#include <string>

namespace pngio {

// The path in single quotes, with control characters written as \xNN so the message stays one line.
inline std::string shownPath(const std::string &path)
{
    std::string out = "'";
    for (const unsigned char c : path) {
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

}  // namespace pngio
