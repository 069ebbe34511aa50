#pragma once
#include <QtGlobal>

// The memory the machine can give a new program without swapping, as the kernel estimates it
// (MemAvailable of /proc/meminfo), in bytes; -1 when it cannot be read.
qint64 MemoryAvailable();
