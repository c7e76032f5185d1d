// The common base of the objects a device hands out (paths, clips, bitmaps),
// shared by the devices and the bitmaps below them,
// so that a device can destroy any of them through one operation.
#pragma once

class IDrawObject {
public:
    virtual ~IDrawObject() = default;
};
