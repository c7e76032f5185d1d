// A settings row with a title at the left and the platform's switch at the
// right; the user of the row sets the title, the switch's state and its
// target. Where both sit, and the switch's colour, follow the device and
// the platform's generation.
#pragma once

#include "Classes/Settings/PublicSettingsCell.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/Switch.h"

#include <memory>
#include <string>

class PublicSwitchSettingCell : public PublicSettingsCell {
public:
    PublicSwitchSettingCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<PublicSwitchSettingCell> initWithStyle(pf::ETableViewCellStyle style,
                                                                  const std::string& reuseIdentifier)
    {
        return std::make_shared<PublicSwitchSettingCell>(style, reuseIdentifier);
    }

    pf::CLabel& titleLabel() const { return *m_titleLabel; }
    pf::CSwitch& switchControl() const { return *m_switchControl; }

    const char* ClassName() const override { return "PublicSwitchSettingCell"; }

private:
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CSwitch> m_switchControl;
};
