#pragma once
#include <QString>

// The engine's presence test: a regular file exists at path (links are followed).
// Folders, FIFOs and devices count as absent.
bool RegularFileExists(const QString &path);
