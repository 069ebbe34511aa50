#pragma once
#include <QString>

// The user's own folders as the desktop names them (xdg-user-dirs' user-dirs.dirs, read afresh
// each time), each with one trailing '/'.
namespace UserFolders {

// The desktop folder, whether or not it exists; empty when the system names none.
QString Desktop();

// Where results go when the user has chosen nothing: the desktop folder when it exists, else the
// pictures folder when it exists, else the home folder. A fresh account often has no desktop
// folder, and the first join must have somewhere to go.
QString DefaultOutputFolder();

// The output folder to show at start for the stored text (empty when nothing is stored). A
// stored desktop folder that has gone was the default, not a choice: it gives way to
// DefaultOutputFolder(). Any other folder stays as the user chose it, gone or not.
QString OutputFolderAtStart(const QString &stored);

}  // namespace UserFolders
