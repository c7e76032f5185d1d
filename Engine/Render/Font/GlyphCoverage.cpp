/*
 * Rescales grey values of a few levels to full byte coverage, in place.
 */
#include "Engine/Render/Font/GlyphCoverage.h"

#include <cstddef>

void StretchCoverage(uint8_t* pixels, int width, int rows, int pitch, int levels)
{
    if (levels < 2 || levels >= 256) {
        return;
    }
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            const int v = row[x] >= levels ? levels - 1 : row[x];
            // With 4 levels, the values 0, 1, 2 and 3 become 0, 85, 170 and 255.
            row[x] = static_cast<uint8_t>(v * 255 / (levels - 1));
        }
    }
}
