// What the reading controls and the contents box's lists share: the brown
// of their texts, the platform generations they tell apart, the user's
// language and the small brown-titled buttons of their bars.
//
// Main thread only.
#pragma once

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/Button.h"

#include <memory>
#include <string>

namespace readingcontrols {

// Core Foundation version numbers: below the first is before 5.0, above
// the second the status bar overlays the screen (7.0 on).
constexpr double kPlatform5 = 675;
constexpr double kOverlayPlatform = 793;

inline pf::CColor TextBrown() { return pf::MakeColor(122 / 255.0, 83 / 255.0, 45 / 255.0, 1); }
inline pf::CColor FillOrange() { return pf::MakeColor(0.91, 0.48, 0.14, 1); }
inline pf::CColor TrackBeige() { return pf::MakeColor(0.90, 0.85, 0.81, 1); }

inline double PlatformNumber() { return pf::CurrentDevice().coreFoundationVersion; }
inline bool IsOverlayMode() { return PlatformNumber() > kOverlayPlatform; }
inline bool IsTablet() { return pf::CurrentDevice().IsTablet(); }
// The first preferred language is Japanese.
inline bool IsJapanese()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    return !device.languages.empty() && device.languages.front() == "ja";
}

inline std::u16string Localized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

// A bar button on "BookView_NavigationButton.png": brown bold 12 title.
inline std::shared_ptr<pf::CButton> BarButton(std::u16string_view titleKey, const pf::CRect& frame)
{
    auto button = pf::CButton::Create(frame);
    button->SetBackgroundImage(pf::CImage::Named("BookView_NavigationButton.png"), pf::kControlStateNormal);
    button->SetTitle(Localized(titleKey), pf::kControlStateNormal);
    button->SetTitleColor(TextBrown(), pf::kControlStateNormal);
    button->SetFont(pf::CFont::BoldSystemFont(12));
    return button;
}

} // namespace readingcontrols
