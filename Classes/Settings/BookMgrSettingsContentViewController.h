// The container of the settings screens the library opens: a phone's modal
// screen or a tablet's popover holding the settings look (the general
// background, the title strip with its title and the done button that closes
// it through the library screen). The settings pages themselves join it
// later. Main thread only.
#pragma once

#include "Classes/Settings/SettingViewControllerForBookMgrDelegate.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class BookMgrSettingsContentViewController : public pf::CViewController {
public:
    // The popover's content size on tablets.
    static constexpr double kTabletWidth = 320;
    static constexpr double kTabletHeight = 392;

    static std::shared_ptr<BookMgrSettingsContentViewController> init();

    // Build the content for the device; the one not called leaves it empty.
    void initViewForiPad();
    void initViewForiPhone();

    void setDelegate(std::weak_ptr<SettingViewControllerForBookMgrDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<SettingViewControllerForBookMgrDelegate> delegate() const { return m_delegate.lock(); }

    const std::shared_ptr<pf::CLabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<pf::CButton>& doneButton() const { return m_doneButton; }
    // The done button's action: the library screen closes the settings.
    void doneClicked();

    const char* ClassName() const override { return "BookMgrSettingsContentViewController"; }

private:
    void Build(double width, double height);

    std::weak_ptr<SettingViewControllerForBookMgrDelegate> m_delegate;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_doneButton;
};
