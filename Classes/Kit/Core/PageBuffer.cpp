/*
 * Makes, owns and gives up page pixel buffers. The two allocators differ only in whether the
 * memory is cleared; on a refused size or failed allocation both return a buffer whose pixels are
 * null and whose sides are 0.
 */
#include "Classes/Kit/Core/PageBuffer.h"

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/PixelMemory.h"

#include <cstdlib>

void CMKPageBuffer::Free(uint8_t* pixels) { std::free(pixels); }

CMKPageBuffer CMKPageBuffer::Allocate(int64_t width, int64_t height)
{
    CMKPageBuffer buffer;
    if (width <= 0 || height <= 0 || !pf::IsAcceptableImageSize(width, height))
        return buffer;
    // Within 2^28 pixels of 4 bytes the product fits any size_t.
    void* pixels = pf::AllocatePixelMemory(size_t(width) * size_t(height) * 4, true);
    if (pixels == nullptr)
        return buffer;
    buffer.m_pixels.reset(static_cast<uint8_t*>(pixels));
    // Narrowing to int relies on the size check above, and the sides are set only once the pixels
    // exist.
    buffer.m_width = int(width);
    buffer.m_height = int(height);
    return buffer;
}

CMKPageBuffer CMKPageBuffer::AllocateUncleared(int64_t width, int64_t height)
{
    CMKPageBuffer buffer;
    if (width <= 0 || height <= 0 || !pf::IsAcceptableImageSize(width, height))
        return buffer;
    // Within 2^28 pixels of 4 bytes the product fits any size_t.
    void* pixels = pf::AllocatePixelMemory(size_t(width) * size_t(height) * 4, false);
    if (pixels == nullptr)
        return buffer;
    buffer.m_pixels.reset(static_cast<uint8_t*>(pixels));
    buffer.m_width = int(width);
    buffer.m_height = int(height);
    return buffer;
}

uint8_t* CMKPageBuffer::Release()
{
    // The sides go to zero along with the pixels, so ByteSize and BytesPerRow do not describe
    // memory this object no longer holds.
    m_width = 0;
    m_height = 0;
    return m_pixels.release();
}
