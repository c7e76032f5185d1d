// The process's peak resident memory as the kernel counts it, with a reset,
// so that a test can check how much memory one call took at its worst: a
// decoder that allocates a large bitmap and fills it shows up here even
// when it frees the bitmap again before returning.
#pragma once

#include <cstdint>

class CResidentPeak {
public:
    // Starts a measurement: the kernel's peak is brought down to the memory
    // resident now. False where the system does not allow the reset; the
    // measurement then means nothing and the test should be skipped.
    bool Start();
    // How far the resident memory rose above its level at Start(), in bytes;
    // -1 when it cannot be read.
    int64_t Growth() const;

private:
    int64_t m_startBytes = -1;
};
