// pngjoin <mode> <file_list> <output_png>: joins the listed pictures into one PNG.
#include "Join.h"

#include <cstdio>
#include <new>

int main(int argc, char **argv)
{
    if (argc < 4) {
        // The line feed before the carriage return is part of the tool's established usage text.
        static const char usage[] = "Usage: PNGJoin <mode> <file_list> <output_png>\n\r"
                                    "where mode equals horizontal or vertical\r\n";
        std::fwrite(usage, 1, sizeof usage - 1, stdout);
        return 0;
    }
    try {
        pngjoin::joinListToPng(argv[1], argv[2], argv[3]);
        return 0;
    } catch (const pngjoin::JoinError &error) {
        std::fprintf(stderr, "pngjoin: %s\n", error.what());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "pngjoin: out of memory\n");
    }
    return 1;
}
