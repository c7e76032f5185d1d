// The caller's pixel buffer that a device draws into: 32-bit premultiplied
// ARGB words (blue, green, red, alpha in memory), rows top-down. The caller
// owns the memory and keeps it valid while a device is attached.
#pragma once

// Target kinds: 1 is a bitmap buffer, the only kind the devices draw into;
// 2 is reserved.
constexpr int kTargetBitmapBuffer = 1;
constexpr int kTargetReserved = 2;

// nFormat: 1 opaque pixels, 2 pixels with alpha.
constexpr int kBitmapFormatOpaque = 1;
constexpr int kBitmapFormatAlpha = 2;

struct __EK_BITMAPBUFFER_DEV {
    int nWidth;
    int nHeight;
    int nFormat;
    int nStride;
    int nDpi;
    unsigned char* pData;
};

// A buffer a device can draw into: positive size and resolution, pixels,
// format 1 or 2, and rows of at least nWidth words that keep the pixels
// word-aligned.
bool IsValidBitmapBuffer(const __EK_BITMAPBUFFER_DEV* buffer);

// Sets every pixel of a valid buffer to opaque white; the padding at the
// ends of rows is left as it is.
void FillOpaqueWhite(const __EK_BITMAPBUFFER_DEV& buffer);
