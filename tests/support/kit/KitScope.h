// The reading kit's process-wide state for one test: the application's
// container in a scratch folder (ORVIA_HOME), the device of a profile, and
// the kit's shared settings and pixel buffer made anew for it and dropped
// after it.
#pragma once

#include "Classes/Kit/Core/BitMap.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Platform/Foundation/Device.h"
#include "support/common/ScratchFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

class KitScope {
public:
    explicit KitScope(pf::EDeviceProfile profile = pf::EDeviceProfile::kPhone) : m_device(pf::CurrentDevice())
    {
        if (const char* home = std::getenv("ORVIA_HOME"))
            m_savedHome = home;
        setenv("ORVIA_HOME", m_home.Path().c_str(), 1);
        pf::SetCurrentDevice(pf::DeviceProfile(profile));
        CMKSettingData::releaseSharedSetting();
        CMKBitMap::releaseSharedBitMap();
    }
    ~KitScope()
    {
        CMKSettingData::releaseSharedSetting();
        CMKBitMap::releaseSharedBitMap();
        pf::SetCurrentDevice(m_device);
        if (m_savedHome)
            setenv("ORVIA_HOME", m_savedHome->c_str(), 1);
        else
            unsetenv("ORVIA_HOME");
    }
    KitScope(const KitScope&) = delete;
    KitScope& operator=(const KitScope&) = delete;

    // The container's folder.
    const ScratchFolder& Home() const { return m_home; }

private:
    ScratchFolder m_home;
    pf::CDeviceFacts m_device;
    std::optional<std::string> m_savedHome;
};
