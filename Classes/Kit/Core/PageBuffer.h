// The pixel buffer a strategy renders one page into: 32-bit pixels in the
// engines' layout, rows of width x 4 bytes, top row first. Every page render
// and every resize of a page buffer takes its buffer here, so that a page
// too large for the image layer is refused once, in one place: the size is
// computed in 64 bits, a buffer is whole or not made, never short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CMKPageBuffer {
public:
    // Frees pixels handed out by Release; null is allowed. An image that
    // adopts a page buffer (pf::CImage::Adopt) is given this as its deleter.
    static void Free(uint8_t* pixels);
    struct CFree {
        void operator()(uint8_t* pixels) const { Free(pixels); }
    };

    // width x height pixels set to zero. Empty (no pixels) for a side of 0
    // or less, for a size pf::IsAcceptableImageSize refuses (more than 2^28
    // pixels, a side past 32767) and when memory runs out.
    static CMKPageBuffer Allocate(int64_t width, int64_t height);
    // The same size checks, the pixels left as memory gives them: for a
    // caller that has every pixel written anyway (a render that clears its
    // target), so that a page is not cleared twice.
    static CMKPageBuffer AllocateUncleared(int64_t width, int64_t height);

    CMKPageBuffer() = default;

    explicit operator bool() const { return m_pixels != nullptr; }
    uint8_t* Data() const { return m_pixels.get(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BytesPerRow() const { return m_width * 4; }
    size_t ByteSize() const { return size_t(m_width) * size_t(m_height) * 4; }

    // Gives the pixels up to the caller, who frees them with Free; the
    // buffer is empty afterwards.
    uint8_t* Release();

private:
    std::unique_ptr<uint8_t[], CFree> m_pixels;
    int m_width = 0;
    int m_height = 0;
};
