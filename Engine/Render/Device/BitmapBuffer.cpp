#include "Engine/Render/Device/BitmapBuffer.h"

#include <cstdint>
#include <cstring>

bool IsValidBitmapBuffer(const __EK_BITMAPBUFFER_DEV* buffer)
{
    if (!buffer || buffer->nWidth <= 0 || buffer->nHeight <= 0 || buffer->nDpi <= 0 || !buffer->pData)
        return false;
    if (buffer->nFormat != kBitmapFormatOpaque && buffer->nFormat != kBitmapFormatAlpha)
        return false;
    // Rows narrower than the width would let drawing run into the next row
    // and past the end of the caller's memory.
    if (static_cast<int64_t>(buffer->nStride) < static_cast<int64_t>(buffer->nWidth) * 4)
        return false;
    return buffer->nStride % 4 == 0 && reinterpret_cast<uintptr_t>(buffer->pData) % 4 == 0;
}

void FillOpaqueWhite(const __EK_BITMAPBUFFER_DEV& buffer)
{
    const size_t row = static_cast<size_t>(buffer.nWidth) * 4;
    const size_t stride = static_cast<size_t>(buffer.nStride);
    if (stride == row) {
        std::memset(buffer.pData, 0xFF, row * static_cast<size_t>(buffer.nHeight));
        return;
    }
    for (int y = 0; y < buffer.nHeight; ++y)
        std::memset(buffer.pData + static_cast<size_t>(y) * stride, 0xFF, row);
}
