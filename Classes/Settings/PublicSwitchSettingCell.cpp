#include "Classes/Settings/PublicSwitchSettingCell.h"

#include "Platform/Foundation/Device.h"

PublicSwitchSettingCell::PublicSwitchSettingCell(pf::ETableViewCellStyle style, std::string reuseIdentifier)
    : PublicSettingsCell(style, std::move(reuseIdentifier))
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const double version = device.coreFoundationVersion;
    // Before platform 5 the switch keeps its own colour; from 7 on the
    // title and the switch move right with the wider row insets.
    const bool early = version < 675.0;
    const bool modern = version > 793.0;
    const bool tablet = device.IsTablet();
    const double titleX = modern ? 15 : 9;
    const double switchX = tablet ? (early ? 170 : modern ? 220 : 180) : (early ? 210 : modern ? 250 : 230);
    m_titleLabel = std::make_shared<pf::CLabel>(pf::MakeRect(titleX, 5, 180, 35));
    m_switchControl = pf::CSwitch::Create(pf::MakeRect(switchX, 8, 50, 35));
    if (!early)
        m_switchControl->SetOnTintColor(pf::MakeColor(216 / 255.0, 111 / 255.0, 28 / 255.0, 1));
    if (!tablet) {
        m_titleLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
        m_switchControl->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin |
                                             pf::kAutoresizingFlexibleRightMargin);
    }
    const pf::CColor brown = pf::MakeColor(122 / 255.0, 83 / 255.0, 45 / 255.0, 1);
    m_titleLabel->SetTextColor(brown);
    m_titleLabel->SetFont(pf::CFont::BoldSystemFont(16));
    m_titleLabel->SetBackgroundColor(pf::ClearColor());
    // The cell has no content view of its own: the row itself holds both.
    AddSubview(m_switchControl);
    AddSubview(m_titleLabel);
}
