// Facts about the device the application runs on: idiom, screen, system
// version, machine, name, battery, preferred languages and time zone. Running
// headless there is no device to ask, so the facts are settable, with
// profiles of the phones and tablets the screens are laid out for.
#pragma once

#include <string>
#include <vector>

namespace pf {

enum class EDeviceIdiom { kPhone = 0, kPad = 1 };
enum class EBatteryState { kUnknown = 0, kUnplugged = 1, kCharging = 2, kFull = 3 };

// Screen layouts: phone 320x480 and 320x568 points at scale 2, tablet
// 768x1024 points at scale 1 and 2.
enum class EDeviceProfile { kPhone, kPhoneTall, kTablet, kTabletRetina };

struct CDeviceFacts {
    EDeviceIdiom idiom = EDeviceIdiom::kPhone;
    double screenWidth = 320; // points, portrait
    double screenHeight = 480;
    double screenScale = 2; // pixels per point
    std::string systemName = "Orvia";
    std::string systemVersion = "7.0";
    // Platform generations are told apart by this number: above 793 is
    // version 7 or later, below 675 before version 5.
    double coreFoundationVersion = 847.2;
    std::string machine; // hardware model text
    std::string name = "Orvia Device";
    double batteryLevel = -1; // 0 to 1, -1 unknown
    EBatteryState batteryState = EBatteryState::kUnknown;
    std::vector<std::string> languages = {"en"}; // preferred first
    std::string timeZone = "UTC";                // a zone id such as "Asia/Shanghai"

    bool IsTablet() const { return idiom == EDeviceIdiom::kPad; }
    // A phone whose screen is 568 points high.
    bool IsTallPhone() const;
    // Screen size in pixels.
    int PixelWidth() const { return static_cast<int>(screenWidth * screenScale); }
    int PixelHeight() const { return static_cast<int>(screenHeight * screenScale); }
};

// The facts of a profile, on system version 7 (the rest as the defaults).
CDeviceFacts DeviceProfile(EDeviceProfile profile);

// The process's device: a phone profile until facts are set; the machine is
// the kernel's. Thread-safe.
CDeviceFacts CurrentDevice();
void SetCurrentDevice(const CDeviceFacts& facts);

} // namespace pf
