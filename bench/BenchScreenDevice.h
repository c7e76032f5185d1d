// The drawing device as `orvia render` sets it up for a screen page:
// smoothed glyph and path edges and filtered images. In-process drawing
// pairs attach their device through this, so ours draws with the same
// antialiasing and image filtering Cairo applies on the reference side
// (a bare device draws one-bit edges and nearest-neighbour images, which
// is less work and a different picture).
#pragma once

#include "Engine/Render/Device/DrawDevice.h"

inline constexpr int kBenchScreenRenderFlags =
    CDrawDevice::kFlagFilterBitmaps | CDrawDevice::kFlagAntiAlias | CDrawDevice::kFlagPathAntiAlias;

// The device attached to a caller's pixel buffer with the screen flags;
// false when it does not attach.
inline bool AttachScreenDevice(CDrawDevice& device, __EK_BITMAPBUFFER_DEV* buffer)
{
    if (!device.AttachTarget(1, buffer, 0, nullptr, nullptr))
        return false;
    device.SetRenderFlags(kBenchScreenRenderFlags);
    return true;
}
