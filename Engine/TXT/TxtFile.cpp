/*
 * Counts control bytes in one pass; empty input returns early because 0.0 / 0.0 would give NaN,
 * not a share.
 */
#include "Engine/TXT/TxtFile.h"

double TxtControlShare(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    size_t controls = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == 0x7F || (b < 0x20 && (b < 0x09 || b > 0x0D) && b != 0x1B)) {
            ++controls;
        }
    }
    return static_cast<double>(controls) / static_cast<double>(size);
}
