#pragma once
// The program's usage text: printed by the command line, and by whichever front end is asked
// for it.
inline constexpr char CommandLineUsage[] =
    "Usage: tessaline join [--vertical] [--reduce PERCENT] [--output FOLDER] [--jobs N] [--timings]\n"
    "                      FILE...\n"
    "       tessaline [FILE...]\n"
    "\n"
    "Joins the WebP files, in the order given, into joined.webp in the output folder.\n"
    "Without a command, opens the window with the files in its list (write a name without\n"
    "'.' or '/' as ./NAME, so it is not taken for a command).\n"
    "\n"
    "  --vertical         join up and down (default: left and right)\n"
    "  --reduce PERCENT   scale every picture to PERCENT (1 to 100) of its size; the\n"
    "                     result is opaque: transparent parts come out white\n"
    "  --output FOLDER    where joined.webp is written (default: the current folder)\n"
    "  --jobs N           decode N pictures at once (default: one per processor, at most 8);\n"
    "                     1 decodes them one after another\n"
    "  --timings          after the job, print where the time went\n"
    "  --help             print this text\n"
    "  --                 end of options: every later argument is a file\n"
    "\n"
    "Exit status: 0 when the result was made, 1 when it was not, 2 for wrong usage, no files\n"
    "or an output folder that is missing or not a folder; stopped by a signal (Ctrl+C), the job\n"
    "cleans up and ends by that signal (the shell reports 128 + its number: 130 for Ctrl+C).\n";
