// The benchmarks' reproducible numbers: a linear congruential sequence from a
// seed, so both sides of a pair draw the same scene on every run.
#pragma once

#include <cstdint>

struct BenchRandom {
    uint32_t seed;
    uint32_t Next()
    {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() % 65536) / 65535.0; }
};
