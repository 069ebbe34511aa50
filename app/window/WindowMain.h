#pragma once
#include <QString>
#include <QStringList>

// Runs the window with files as its first rows; returns the program's exit status. Without a
// display to show it on, says so in one line that points to `tessaline join` and returns 2.
int runWindow(int &argc, char **argv, const QStringList &files);

// Why no window can be shown now (empty when one can): looked at before the application is
// made, since Qt ends the program when its platform cannot connect.
QString DisplayProblem();
