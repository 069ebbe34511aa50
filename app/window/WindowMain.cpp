#include "app/window/WindowMain.h"

#include "report/Usage.h"

#include <cstdio>

// The window is not built yet: say how to use the command line instead.
int runWindow(int &, char **, const QStringList &)
{
    std::fputs(CommandLineUsage, stdout);
    return 0;
}
