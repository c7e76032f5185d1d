/*
 * Keeps one process-wide record of device facts behind a mutex and builds the profile records that
 * can fill it. Readers take a copy and writers replace the whole record, so changing one field
 * means reading, editing and setting it back.
 */
#include "Platform/Foundation/Device.h"

#include <cmath>
#include <mutex>
#include <sys/utsname.h>

namespace pf {

namespace {

std::mutex& DeviceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string KernelMachine()
{
    struct utsname names {};
    return uname(&names) == 0 ? std::string(names.machine) : std::string();
}

// Hands out a reference, so the caller must hold DeviceMutex for as long as it uses it.
CDeviceFacts& Device()
{
    static CDeviceFacts facts = DeviceProfile(EDeviceProfile::kPhone);
    return facts;
}

} // namespace

bool CDeviceFacts::IsTallPhone() const { return !IsTablet() && std::fabs(screenHeight - 568) < 0.000001; }

CDeviceFacts DeviceProfile(EDeviceProfile profile)
{
    CDeviceFacts facts;
    facts.machine = KernelMachine();
    switch (profile) {
    case EDeviceProfile::kPhone:
        // The member defaults already describe this phone: 320x480 points at scale 2.
        break;
    case EDeviceProfile::kPhoneTall:
        facts.screenHeight = 568;
        break;
    case EDeviceProfile::kTablet:
    case EDeviceProfile::kTabletRetina:
        facts.idiom = EDeviceIdiom::kPad;
        facts.screenWidth = 768;
        facts.screenHeight = 1024;
        facts.screenScale = profile == EDeviceProfile::kTablet ? 1 : 2;
        break;
    }
    return facts;
}

CDeviceFacts CurrentDevice()
{
    std::lock_guard<std::mutex> lock(DeviceMutex());
    return Device();
}

void SetCurrentDevice(const CDeviceFacts& facts)
{
    std::lock_guard<std::mutex> lock(DeviceMutex());
    Device() = facts;
}

} // namespace pf
