#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Runs the window with files as its first rows (names that are not UTF-8 cannot be rows: the window
// says so); returns the program's exit status. Without a display to show it on, says so in one
// line that points to `tessaline join` and returns 2.
int RunWindow(int &argc, char **argv, const QStringList &files, const QList<QByteArray> &unusableFiles = {});

// Why no window can be shown now (empty when one can): looked at before the application is
// made, since Qt ends the program when its platform cannot connect.
QString DisplayProblem();
