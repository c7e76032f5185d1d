// What a pair's two sides must agree on before either is timed: the result
// of the work (pages, hits, entries, bytes), found once per process for each
// side by untimed runs. A side reports its own result and the other side's
// as counters and fails (state.SkipWithError) when they differ by more than
// the share allowed, so a ratio is never printed for two sides that did
// different work.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

// mine and theirs as the counters <what> and <what>_other; false (the state
// failed) when they differ by more than share of the larger, or when either
// is missing (negative) or nothing at all.
inline bool BenchAgree(benchmark::State& state, const std::string& what, double mine, double theirs, double share = 0)
{
    state.counters[what] = mine;
    state.counters[what + "_other"] = theirs;
    const double larger = std::max(std::fabs(mine), std::fabs(theirs));
    if (mine < 0 || theirs < 0 || larger == 0 || std::fabs(mine - theirs) > share * larger) {
        char why[160];
        std::snprintf(why, sizeof why, "the sides disagree on %s: %.0f here, %.0f on the other side", what.c_str(),
                      mine, theirs);
        state.SkipWithError(why);
        return false;
    }
    return true;
}
