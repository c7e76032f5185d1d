/*
 * Builds the settings panel the library opens, in a tablet and a phone form. Both put the settings
 * background at the back, make a settings root with the library's delegates and hold it in a
 * navigation stack whose view becomes a subview here. The phone form also listens for the mail
 * notices, through which the root's composer is presented and taken away. The delegates must be
 * set before either form is built, since the root receives them while it is made.
 */
#include "Classes/Settings/BookMgrSettingsContentViewController.h"

#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Device.h"
#include "Platform/System/MailComposer.h"

namespace {

// The comparison is strict: a version of exactly 793.0 still takes the older layout.
bool ContentModernPlatform() { return pf::CurrentDevice().coreFoundationVersion > 793.0; }

} // namespace

std::shared_ptr<BookMgrSettingsContentViewController> BookMgrSettingsContentViewController::init()
{
    return std::make_shared<BookMgrSettingsContentViewController>();
}

std::shared_ptr<SettingViewController> BookMgrSettingsContentViewController::settingViewController() const
{
    // Calling front() on an empty stack would be undefined, so both cases give null. The cast also
    // gives null if the bottom controller is of another class.
    if (!m_navigation || m_navigation->ViewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<SettingViewController>(m_navigation->ViewControllers().front());
}

void BookMgrSettingsContentViewController::TakeBackground()
{
    const pf::ViewPtr& view = View();
    const std::shared_ptr<pf::CView> background =
        SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView();
    view->AddSubview(background);
    view->SendSubviewToBack(background.get());
    // On these phones the picture view and the container both lose their fill colour; tablets and
    // older platforms keep theirs.
    if (ContentModernPlatform() && !pf::CurrentDevice().IsTablet()) {
        background->SetBackgroundColor(pf::ClearColor());
        view->SetBackgroundColor(pf::ClearColor());
    }
}

std::shared_ptr<SettingViewController> BookMgrSettingsContentViewController::MakeRoot()
{
    auto root = std::make_shared<SettingViewController>();
    // Opened from the library: no option change goes to a reading screen.
    root->setDelegateForBookMgr(m_library);
    root->setDelegate(m_reading);
    root->setNCallerId(0);
    root->setIsCreated(true);
    return root;
}

// The stack must exist before the root is told of it and before its view can be added.
// m_navigation keeps the stack alive, and settingViewController() finds the root through it.
void BookMgrSettingsContentViewController::HoldRoot(const std::shared_ptr<SettingViewController>& root)
{
    m_navigation = pf::CNavigationController::Create(root);
    m_navigation->SetNavigationBarHidden(true);
    root->setSettingContentNavigationController(m_navigation);
    View()->AddSubview(m_navigation->View());
}

void BookMgrSettingsContentViewController::initViewForiPad()
{
    m_popoverSize = pf::MakeSize(kTabletWidth, kTabletHeight);
    TakeBackground();
    auto root = MakeRoot();
    HoldRoot(root);
    // From platform 7 on the popover is shorter than the root's view, which
    // keeps its full height under the popover's edge.
    if (ContentModernPlatform()) {
        // Only the reported popover height shrinks, from 392 to 340, so the lowest 52 points of
        // the root's view lie beyond it.
        m_popoverSize = pf::MakeSize(kTabletWidth, kModernTabletHeight);
        root->View()->SetFrame(pf::MakeRect(0, 0, kTabletWidth, kTabletHeight));
    }
}

void BookMgrSettingsContentViewController::initViewForiPhone()
{
    // The handlers capture a bare this, so a weak pointer to the controller goes with each. It is
    // filled only when a shared_ptr owns the object, as init() arranges.
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    m_presentMail = pf::CNotificationCenter::Default().Observe(
        SettingViewController::kPresentMailNotification, nullptr,
        [this](const pf::CNotification& notification) { presentMailView(notification); }, weak);
    m_dismissMail = pf::CNotificationCenter::Default().Observe(
        SettingViewController::kDismissMailNotification, nullptr,
        [this](const pf::CNotification&) { dismissMailView(); }, weak);
    TakeBackground();
    View()->SetUserInteractionEnabled(true);
    HoldRoot(MakeRoot());
    const bool tall = pf::CurrentDevice().IsTallPhone();
    const pf::ViewPtr& stack = m_navigation->View();
    stack->SetFrame(tall ? pf::MakeRect(0, 0, 320, 480) : pf::MakeRect(0, -20, 320, 480));
    // Replaces the frame just set: a tall phone ends with y 20 and height 568, another with y 20
    // and height 480.
    if (ContentModernPlatform())
        stack->SetFrame(pf::MakeRect(0, 20, 320, tall ? 568 : 480));
}

void BookMgrSettingsContentViewController::presentMailView(const pf::CNotification& notification)
{
    // Only this container's root's composer: the post names it as sender.
    const auto root = settingViewController();
    if (!root || !root->mailComposer() || notification.sender != root->mailComposer().get())
        return;
    PresentViewController(root->mailComposer(), true);
}

void BookMgrSettingsContentViewController::dismissMailView()
{
    // A dismiss notice that arrives with nothing presented is ignored.
    if (PresentedViewController() != nullptr)
        DismissViewController(true);
}
