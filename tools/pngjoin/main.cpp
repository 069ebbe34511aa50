// pngjoin <mode> <file_list> <output_png>: joins the listed pictures (PNG or PAM) into one PNG, or
// into a PAM when the output's name ends in ".pam". Mode "placed": the list gives the canvas, its
// background and every picture's place (see PlacedList). Mode "webp": the list gives the arrangement
// and WebP pictures, decoded here, each one's outcome told on standard output (see combineWebp).
// PNGJOIN_THREADS=N caps the threads that decode and compress, PNGJOIN_BANDS=N forces the number
// of bands the PNG is compressed in (both whole numbers from 1; anything else is ignored).
#include "Join.h"
#include "OutputFile.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

unsigned countFromEnvironment(const char *name)
{
    const char *text = std::getenv(name);
    if (!text || *text < '1' || *text > '9')
        return 0;
    char *end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value <= 1000000 ? unsigned(value) : 0;
}

}  // namespace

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
        pngio::WriteOptions writeOptions;
        writeOptions.threads = countFromEnvironment("PNGJOIN_THREADS");
        writeOptions.bands = countFromEnvironment("PNGJOIN_BANDS");
        pngjoin::joinListToPng(argv[1], argv[2], argv[3], {}, writeOptions, stdout);
        return 0;
    } catch (const pngjoin::JoinError &error) {
        std::fprintf(stderr, "pngjoin: %s\n", error.what());
        if (pngio::saysNoRoom(error.what()))
            return pngio::NoRoomExit;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "pngjoin: out of memory\n");
    }
    return 1;
}
