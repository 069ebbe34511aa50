#pragma once
#include <QStringList>

// Runs the window with files (absolute paths) as its rows; the program's exit status.
// argc and argv hold only the program name: every argument the user gave is in files.
int runWindow(int &argc, char **argv, const QStringList &files);
