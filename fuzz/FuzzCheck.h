#pragma once
// A property a fuzz target checks: when it fails, the abort is a crash the fuzzer keeps.
#include <cstdlib>

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}
