// What every fuzz target provides, and the check its harness uses to report a
// broken promise of the code under test as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Each target file defines its entry as
//     FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
// For libFuzzer that is the C function it calls, one target per program. The
// replay program of the normal build holds every target, compiled several
// files to a translation unit: there the entry is an ordinary function of
// the file's own namespace, registered under the target's name (the file's
// name without "_fuzzer.cpp").
#ifdef ORVIA_FUZZ_REPLAY
using FuzzEntryFunction = int (*)(const uint8_t* data, size_t size);
bool RegisterFuzzTarget(const char* file, FuzzEntryFunction entry);
#define FUZZ_ENTRY                                                                                                     \
    int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);                                                      \
    [[maybe_unused]] const bool kFuzzEntryRegistered = RegisterFuzzTarget(__FILE__, &LLVMFuzzerTestOneInput);
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#define FUZZ_ENTRY extern "C"
#endif

// A target calls FuzzGatePassed() when an input got past its first gate: the
// book or part opened, the stream decoded, the record read. The replay run
// of the committed seeds fails when no seed did, so a harness whose inputs
// all stop at the door (and whose clean runs therefore test nothing) is
// caught by the suite, not by a reader of coverage reports.
void FuzzGatePassed();
// Whether FuzzGatePassed was called since the last call of this.
bool TakeFuzzGatePassed();

// Unlike assert this stays on in optimised builds, so the replay programs of
// the normal build catch the same faults as the instrumented fuzzers.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
