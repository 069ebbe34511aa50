// A tool stopped half-way through writing its output: it writes part of the file, then gets the
// signal named by its second argument (0: none, and it finishes the file).
#include "OutputFile.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    pngio::OutputFile output(argv[1], "probe");
    std::fputs("half", output.stream());
    std::fflush(output.stream());
    if (const int signal = std::atoi(argv[2]))
        std::raise(signal);
    output.commit();
    return 0;
}
