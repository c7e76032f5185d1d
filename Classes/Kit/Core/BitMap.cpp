/*
 * Keeps one lazily made, screen-sized pixel buffer in a mutex-guarded static slot and lets it be
 * enlarged, whitened or dropped. The mutex covers the slot, not the pixels, so callers must
 * arrange among themselves who draws. Sizes pass through WholePixels into allocate, which sets
 * pointer and dimensions together or leaves them cleared. A pixel pointer taken earlier is dead
 * after a release or a resize that reallocates.
 */
#include "Classes/Kit/Core/BitMap.h"

#include "Classes/Kit/Core/PageBuffer.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Log.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex& SharedBitMapMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<CMKBitMap>& SharedBitMapSlot()
{
    static std::shared_ptr<CMKBitMap> slot;
    return slot;
}

// The integer part of a float size, or -1 for one that is not a number.
int64_t WholePixels(float value)
{
    if (!std::isfinite(value))
        return -1;
    return static_cast<int64_t>(std::trunc(static_cast<double>(value)));
}

} // namespace

CMKBitMap::CMKBitMap()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const double scale = device.screenScale > 1 ? device.screenScale : 1;
    allocate(WholePixels(static_cast<float>(scale * device.screenWidth)),
             WholePixels(static_cast<float>(scale * device.screenHeight)));
}

CMKBitMap::~CMKBitMap() { releaseBitMap(); }

std::shared_ptr<CMKBitMap> CMKBitMap::sharedBitMap()
{
    std::lock_guard<std::mutex> guard(SharedBitMapMutex());
    std::shared_ptr<CMKBitMap>& slot = SharedBitMapSlot();
    if (!slot)
        slot = std::make_shared<CMKBitMap>();
    return slot;
}

void CMKBitMap::releaseSharedBitMap()
{
    // Taken out of the slot under the lock and freed after it. Holders of another reference keep
    // the object, but its pixels are gone.
    std::shared_ptr<CMKBitMap> released;
    {
        std::lock_guard<std::mutex> guard(SharedBitMapMutex());
        released.swap(SharedBitMapSlot());
    }
    if (released)
        released->releaseBitMap();
}

uint8_t* CMKBitMap::getBitMapBytes() { return sharedBitMap()->getMapBytes(); }

void CMKBitMap::eraseMap()
{
    if (_pbyImage != nullptr)
        std::memset(_pbyImage, 0xFF, static_cast<size_t>(_lImageSize));
}

void CMKBitMap::releaseBitMap()
{
    CMKPageBuffer::Free(_pbyImage);
    _pbyImage = nullptr;
    _lImageSize = 0;
    _width = 0;
    _height = 0;
}

void CMKBitMap::reSizeMap(pf::CSize size)
{
    // The negated comparisons make a NaN side count as not larger. From 1000 x 2000, a request for
    // 1200 x 1500 passes on width alone and gives exactly 1200 x 1500; the old pixels are not
    // kept.
    if (!(size.width > static_cast<float>(_width)) && !(size.height > static_cast<float>(_height)))
        return;
    releaseBitMap();
    allocate(WholePixels(size.width), WholePixels(size.height));
}

void CMKBitMap::allocate(int64_t width, int64_t height)
{
    CMKPageBuffer buffer = CMKPageBuffer::Allocate(width, height);
    if (!buffer) {
        pf::Log(pf::ELogLevel::kWarning, "the kit's pixel buffer of " + std::to_string(width) + " x " +
                                             std::to_string(height) + " pixels cannot be had");
        return;
    }
    _pbyImage = buffer.Release();
    _width = static_cast<int32_t>(width);
    _height = static_cast<int32_t>(height);
    // At the limit of 2^28 pixels this is 2^30 bytes, which still fits in 32 bits.
    _lImageSize = static_cast<int32_t>(width * height * 4);
}
