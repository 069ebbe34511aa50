#pragma once
#include "pngio.h"

// Small enough that a run never waits on a big picture, large enough for every code path.
inline pngio::Limits fuzzPictureLimits()
{
    pngio::Limits limits;
    limits.maxWidth = 4096;
    limits.maxHeight = 4096;
    limits.maxPixels = 1u << 18;
    limits.maxChunkBytes = 1u << 16;
    return limits;
}
