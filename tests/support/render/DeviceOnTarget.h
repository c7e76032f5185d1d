// A drawing device attached to a fresh pixel target, for device tests.
#pragma once

#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/DrawPath.h"

#include "support/render/PixelTarget.h"

#include <gtest/gtest.h>

#include <memory>

struct DeviceOnTarget {
    PixelTarget target;
    CDrawDevice device;

    DeviceOnTarget(int w, int h, uint32_t fill = 0xFFFFFFFF, int format = kBitmapFormatOpaque)
        : target(w, h, fill, format)
    {
        EXPECT_TRUE(device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr));
    }

    // Fills the rectangle with the brush in the given colour.
    void FillRect(double l, double t, double r, double b, uint32_t color)
    {
        device.GetBrush()->SetColor(color);
        std::unique_ptr<CDrawPath> path(device.CreatePath(nullptr));
        path->AddRectangle(l, t, r - l, b - t);
        device.FillPath(path.get());
    }
};
