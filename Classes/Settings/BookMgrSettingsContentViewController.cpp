#include "Classes/Settings/BookMgrSettingsContentViewController.h"

#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Navigation.h"

std::shared_ptr<BookMgrSettingsContentViewController> BookMgrSettingsContentViewController::init()
{
    return std::make_shared<BookMgrSettingsContentViewController>();
}

void BookMgrSettingsContentViewController::initViewForiPad() { Build(kTabletWidth, kTabletHeight); }

void BookMgrSettingsContentViewController::initViewForiPhone()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    Build(320, device.IsTallPhone() ? 568 : 480);
}

void BookMgrSettingsContentViewController::Build(double width, double height)
{
    const pf::ViewPtr& view = View();
    view->SetFrame(pf::MakeRect(0, 0, width, height));
    view->SetBackgroundColor(pf::ClearColor());
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->SetNavigationBarHidden(true);
    const SettingUtilities& look = SettingUtilities::sharedInstance();
    const std::shared_ptr<pf::CView> background = look.getGeneralSettingBackgroundImageView();
    view->AddSubview(background);
    view->SendSubviewToBack(background.get());
    m_titleLabel = look.getSettingTitleLabel();
    m_titleLabel->SetText(pf::CBundle::Main().LocalizedString(u"STRING_SETTINGS"));
    view->AddSubview(m_titleLabel);
    m_doneButton = look.getSettingDoneButton();
    const std::weak_ptr<BookMgrSettingsContentViewController> weak =
        std::static_pointer_cast<BookMgrSettingsContentViewController>(shared_from_this());
    m_doneButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->doneClicked();
    });
    view->AddSubview(m_doneButton);
}

void BookMgrSettingsContentViewController::doneClicked()
{
    if (const auto library = delegate())
        library->dismissSettingViewController();
}
