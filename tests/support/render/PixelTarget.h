// A caller-owned 32-bit pixel buffer for drawing device tests, with pixel
// probes and a way to keep the picture as a PNG in the build tree.
#pragma once

#include "Engine/Render/Device/BitmapBuffer.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct PixelTarget {
    int width;
    int height;
    std::vector<uint32_t> pixels;
    __EK_BITMAPBUFFER_DEV buffer;

    PixelTarget(int w, int h, uint32_t fill = 0xFFFFFFFF, int format = kBitmapFormatOpaque, int dpi = 96)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill)
    {
        buffer.nWidth = w;
        buffer.nHeight = h;
        buffer.nFormat = format;
        buffer.nStride = w * 4;
        buffer.nDpi = dpi;
        buffer.pData = reinterpret_cast<unsigned char*>(pixels.data());
    }
    PixelTarget(const PixelTarget&) = delete;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int Count(uint32_t color) const
    {
        int n = 0;
        for (uint32_t p : pixels)
            n += p == color;
        return n;
    }

    // Writes the picture to device-scenes/<name>.png under the test's working
    // directory (the build tree), so a person can look at it.
    void SavePNG(const std::string& name) const
    {
        std::filesystem::create_directories("device-scenes");
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(pixels.data())), CAIRO_FORMAT_ARGB32,
            width, height, width * 4);
        cairo_surface_write_to_png(s, ("device-scenes/" + name + ".png").c_str());
        cairo_surface_destroy(s);
    }
};

// Each of the four channels within the tolerance.
inline bool NearColor(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}
