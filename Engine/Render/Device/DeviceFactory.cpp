/*
 * Makes drawing devices on the heap and hands them to the caller, who owns them. The target passed
 * to CreateDrawDevice is only checked, not attached to the new device. The start calls return 0
 * and the stop calls do nothing, so no order between them and the factories is needed here.
 */
#include "Engine/Render/Device/DeviceFactory.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/PDFDrawDevice.h"

#include <cstring>
#include <new>

namespace {

constexpr int kFile = EngineResult::LocationFile::kShared;
constexpr int kNullTarget = EngineResult::Location(kFile, 48);
constexpr int kReservedTargetEmpty = EngineResult::Location(kFile, 52);
constexpr int kBufferWithoutPixels = EngineResult::Location(kFile, 65);

} // namespace

int CreateDrawDevice(int kind, void* target, CDrawDevice** result)
{
    if (result)
        *result = nullptr;
    if (!target)
        return kNullTarget;
    if (kind == kTargetBitmapBuffer) {
        auto* buffer = static_cast<__EK_BITMAPBUFFER_DEV*>(target);
        // Tested ahead of the full validation so that missing pixels get their own code.
        if (!buffer->pData)
            return kBufferWithoutPixels;
        if (!IsValidBitmapBuffer(buffer))
            return EngineResult::kUnsupportedAlgorithm;
        CDrawDevice* device = new (std::nothrow) CDrawDevice();
        // Running out of memory returns the same code as an invalid buffer.
        if (!device)
            return EngineResult::kUnsupportedAlgorithm;
        // Without a result pointer the device is deleted and the call still succeeds.
        if (result)
            *result = device;
        else
            delete device;
        return EngineResult::kOk;
    }
    if (kind == kTargetReserved) {
        // Copying the word avoids assuming that the target is aligned for an int.
        int first;
        std::memcpy(&first, target, sizeof first);
        if (first == 0)
            return kReservedTargetEmpty;
    }
    return EngineResult::kUnsupportedAlgorithm;
}

CDrawDevice* CreateDrawDeviceOfKind(unsigned kind) { return kind <= 1 ? new (std::nothrow) CDrawDevice() : nullptr; }

CDrawDevice* CreateDrawDeviceDefault() { return new (std::nothrow) CDrawDevice(); }

CPDFDrawDevice* CreatePDFDrawDevice(unsigned kind) { return kind <= 1 ? new (std::nothrow) CPDFDrawDevice() : nullptr; }

int DrawDeviceStartup(int*) { return 0; }

int DrawDeviceStartupPDF(int*, int) { return 0; }

void DrawDeviceShutdown(int) {}

void DrawDeviceShutdownPDF(int, int) {}
