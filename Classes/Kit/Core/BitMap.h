// The kit's process-wide pixel buffer: 32-bit pixels (the engine's page
// layout), rows of exactly width x 4 bytes, sized to the screen in pixels.
// It is allocated once and reused; it grows on request and never shrinks.
// Nothing locks it: only code that holds the kit's render lock uses it. The
// engine builder is its one caller; the class forms of the operations are
// the instance's on sharedBitMap().
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <memory>

class CMKBitMap {
public:
    // The screen's size in pixels (its scale when above 1, else 1).
    CMKBitMap();
    ~CMKBitMap();
    CMKBitMap(const CMKBitMap&) = delete;
    CMKBitMap& operator=(const CMKBitMap&) = delete;

    // The shared buffer, made on first use (under a lock).
    static std::shared_ptr<CMKBitMap> sharedBitMap();
    // Frees the shared buffer and forgets it: the next use makes a new one.
    static void releaseSharedBitMap();
    // The shared buffer's pixels.
    static uint8_t* getBitMapBytes();

    uint8_t* getMapBytes() const { return _pbyImage; }
    // Every byte 0xFF: opaque white.
    void eraseMap();
    // Frees the pixels; the pointer becomes null and the size 0 x 0.
    void releaseBitMap();
    pf::CSize getMapSize() const { return pf::CSize{float(_width), float(_height)}; }
    // Grows to exactly (integer parts of) w x h when either is larger than
    // now; otherwise nothing changes. A size no buffer may have (past 2^28
    // pixels or a side past 32767) leaves no buffer at all rather than a
    // short one: a null pointer and 0 x 0.
    void reSizeMap(pf::CSize size);

    int32_t width() const { return _width; }
    int32_t height() const { return _height; }
    int32_t imageSize() const { return _lImageSize; }

private:
    void allocate(int64_t width, int64_t height);

    uint8_t* _pbyImage = nullptr;
    int32_t _lImageSize = 0;
    int32_t _width = 0;
    int32_t _height = 0;
};
