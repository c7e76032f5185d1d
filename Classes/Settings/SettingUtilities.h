// The settings look shared by the settings screens, the library screen and
// the reading screen: background views of top-bar and body pictures, the
// small brown header buttons, the white back button and the title label.
// Every getter makes a new view; the caller places and owns it.
//
// Main thread only (the shared instance itself may be asked for anywhere).
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

class SettingUtilities {
public:
    static SettingUtilities& sharedInstance();
    // The brown of every settings text (122, 83, 45 of 255), and a key of the
    // application's string table in the user's language.
    static pf::CColor settingBrown() { return pf::MakeColor(122 / 255.0, 83 / 255.0, 45 / 255.0, 1); }
    static std::u16string localized(std::u16string_view key);
    // The first of the user's preferred languages; empty when none is set.
    static std::string firstLanguage();

    // Phone background of an option screen of the given height: the body
    // picture below a top strip (tag 200) that is taller from platform 7 on.
    std::shared_ptr<pf::CView> getBackgroundImageViewForiPhone(float height) const;
    // The tablet popover's background, 290 wide.
    std::shared_ptr<pf::CView> getBackgroundImageView() const;
    std::shared_ptr<pf::CView> getColorWheelBackgroundImageView() const;
    std::shared_ptr<pf::CView> getColorWheelBackgroundImageViewForiPhone(float height) const;
    // Top, middle and bottom pictures of a list box of the given size, and
    // the tablet's fixed 290 by 389 one.
    std::shared_ptr<pf::CView> getCatalogBackgroundImageViewForiPhone(const pf::CSize& size) const;
    std::shared_ptr<pf::CView> getCatalogBackgroundImageView() const;
    // The brown "STRING_BACK" button of a settings header.
    std::shared_ptr<pf::CButton> getSettingButton() const;
    // The white-titled "STRING_BACK" button on "CloseBtn.png".
    std::shared_ptr<pf::CButton> getBackButton() const;
    // As the settings button, at the right, titled "STRING_DONE".
    std::shared_ptr<pf::CButton> getSettingDoneButton() const;
    // As the done button without a frame, with the given title.
    std::shared_ptr<pf::CButton> getButtonWithTitle(std::u16string_view title) const;
    std::shared_ptr<pf::CLabel> getSettingTitleLabel() const;
    // The white, shadowed title of the library-side settings screens, centred
    // in the bar at (80, 0, 160, 44).
    static std::shared_ptr<pf::CLabel> getWhiteTitleLabel(const std::u16string& text);
    // The settings root's background: "BigNavigationBar.png" as the title
    // strip behind the stretched "BookshelfTableViewBackground.png".
    std::shared_ptr<pf::CView> getGeneralSettingBackgroundImageView() const;

    void setSettingViewStatus(bool locked) { m_locked = locked; }
    bool isSettingViewLocked() const { return m_locked; }

private:
    SettingUtilities() = default;
    std::atomic<bool> m_locked{false};
};
