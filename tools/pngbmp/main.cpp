// pngbmp -out bmp|png FILE: writes FILE's picture beside it as a BMP or PNG file.
#include "Convert.h"
#include "OutputFile.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const auto format = argc == 4 && std::strcmp(argv[1], "-out") == 0 ? pngbmp::formatNamed(argv[2])
                                                                      : std::nullopt;
    if (!format) {
        std::fputs("usage: pngbmp -out bmp|png FILE\n", stderr);
        return 2;
    }
    try {
        pngbmp::convertFile(argv[3], *format);
        return 0;
    } catch (const pngbmp::ConvertError &error) {
        std::fprintf(stderr, "pngbmp: %s\n", error.what());
        if (pngio::saysNoRoom(error.what()))
            return pngio::NoRoomExit;
    }
    return 1;
}
