// The container of the settings the library opens: a tablet's popover or a
// phone's full screen, holding the general settings background and a
// navigation stack without a visible bar whose root is a settings root in
// the library context. On a phone from platform 7 on it also presents and
// takes away the feedback mail's composer for the root.
//
// Main thread only.
#pragma once

#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/SettingViewControllerForBookMgrDelegate.h"
#include "Classes/Settings/SettingViewControllerForReadingDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class BookMgrSettingsContentViewController : public pf::CViewController {
public:
    // The popover's size on a tablet, and from platform 7 on.
    static constexpr double kTabletWidth = 320;
    static constexpr double kTabletHeight = 392;
    static constexpr double kModernTabletHeight = 340;

    static std::shared_ptr<BookMgrSettingsContentViewController> init();

    // The library screen, as both delegates of the settings root; set
    // before the panel is built.
    void setDelegates(std::weak_ptr<SettingViewControllerForBookMgrDelegate> library,
                      std::weak_ptr<SettingViewControllerForReadingDelegate> reading)
    {
        m_library = std::move(library);
        m_reading = std::move(reading);
    }

    // Build the panel for the device; the one not called leaves it empty.
    void initViewForiPad();
    void initViewForiPhone();

    const std::shared_ptr<pf::CNavigationController>& SettingContentNavigationController() const
    {
        return m_navigation;
    }
    // The settings root at the bottom of the stack; null before building.
    std::shared_ptr<SettingViewController> settingViewController() const;
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }

    // The root's mail composer presented over the container, and taken away.
    void presentMailView(const pf::CNotification& notification);
    void dismissMailView();

    const char* ClassName() const override { return "BookMgrSettingsContentViewController"; }

private:
    void TakeBackground();
    std::shared_ptr<SettingViewController> MakeRoot();
    void HoldRoot(const std::shared_ptr<SettingViewController>& root);

    std::weak_ptr<SettingViewControllerForBookMgrDelegate> m_library;
    std::weak_ptr<SettingViewControllerForReadingDelegate> m_reading;
    std::shared_ptr<pf::CNavigationController> m_navigation;
    pf::CSize m_popoverSize;
    pf::CObserverToken m_presentMail;
    pf::CObserverToken m_dismissMail;
};
