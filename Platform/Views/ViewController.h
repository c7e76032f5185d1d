// Controllers: a view made on first use, the appear and disappear callbacks
// their containers send, modal presentation, and rotation.
#pragma once

#include "Platform/Views/Controls/NavigationBar.h"
#include "Platform/Views/Controls/TabBar.h"
#include "Platform/Views/View.h"

#include <functional>
#include <memory>
#include <string>

namespace pf {

class CNavigationController;
class CTabBarController;
class CWindow;

// 1 portrait, 2 upside down, 3 and 4 the landscapes; masks are 1 << value.
enum class EInterfaceOrientation { kPortrait = 1, kPortraitUpsideDown = 2, kLandscapeRight = 3, kLandscapeLeft = 4 };
constexpr unsigned OrientationMask(EInterfaceOrientation o) { return 1u << static_cast<unsigned>(o); }
constexpr unsigned kOrientationMaskPortrait = 2;
constexpr unsigned kOrientationMaskAll = 30;
constexpr unsigned kOrientationMaskAllButUpsideDown = 26;
constexpr bool IsLandscape(EInterfaceOrientation o)
{
    return o == EInterfaceOrientation::kLandscapeLeft || o == EInterfaceOrientation::kLandscapeRight;
}

// Full screen covers the window and hides the presenter; a form sheet is a
// centred 540 x 620 panel over a dimmed presenter on tablets (full screen on
// phones).
enum class EModalPresentationStyle { kFullScreen, kFormSheet };

class CViewController : public std::enable_shared_from_this<CViewController> {
public:
    // How long animated presentations and rotations take.
    static constexpr double kPresentationDuration = 0.3;
    static constexpr double kFormSheetWidth = 540;
    static constexpr double kFormSheetHeight = 620;

    CViewController() = default;
    virtual ~CViewController() = default;
    CViewController(const CViewController&) = delete;
    CViewController& operator=(const CViewController&) = delete;

    // Loads the view the first time: LoadView, then ViewDidLoad.
    const ViewPtr& View();
    bool IsViewLoaded() const { return m_view != nullptr; }
    const std::u16string& Title() const { return m_title; }
    // Also the navigation item's title.
    void SetTitle(std::u16string title);
    // The navigation controller whose stack holds this one, or null.
    CNavigationController* NavigationController() const { return m_navigation; }
    CTabBarController* TabBarController() const { return m_tabBar; }
    // What a navigation bar shows while this controller is on top (made on
    // first use, titled with the title).
    const NavigationItemPtr& NavigationItem();
    // What a tab bar shows for this controller (made on first use).
    const TabBarItemPtr& TabBarItem();
    // A controller's own kind of item; a tab bar already showing the old one
    // keeps it until its controllers are set again.
    void SetTabBarItem(TabBarItemPtr item) { m_tabBarItem = std::move(item); }

    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewDidDisappear(bool /*animated*/) {}

    // Modal presentation over this controller's window. A controller that
    // presents one already, or one already presented, presents nothing.
    EModalPresentationStyle modalPresentationStyle = EModalPresentationStyle::kFullScreen;
    void PresentViewController(const std::shared_ptr<CViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presents, or, when it presents
    // nothing, itself from its presenter. Nothing presented: no effect.
    void DismissViewController(bool animated, std::function<void()> completion = {});
    CViewController* PresentedViewController() const { return m_presented.get(); }
    CViewController* PresentingViewController() const { return m_presenting.lock().get(); }

    // Rotation, asked of the window's root controller (containers ask
    // their top or selected child).
    virtual unsigned SupportedInterfaceOrientations();
    virtual bool ShouldAutorotate() { return true; }
    virtual void WillRotateToInterfaceOrientation(EInterfaceOrientation /*orientation*/, double /*duration*/) {}
    // Sent once the window has taken the new shape (the view's bounds are
    // the turned ones), before did-rotate: where a screen lays itself out
    // for the orientation.
    virtual void WillAnimateRotationToInterfaceOrientation(EInterfaceOrientation /*orientation*/, double /*duration*/)
    {
    }
    virtual void DidRotateFromInterfaceOrientation(EInterfaceOrientation /*from*/) {}
    EInterfaceOrientation InterfaceOrientation() const { return m_orientation; }

    // The class's name, as views have theirs: process-wide rules (which
    // screens may turn) tell controllers of classes above the platform
    // apart by it.
    virtual const char* ClassName() const { return "CViewController"; }
    // 0 dark status bar text, 1 light.
    virtual int PreferredStatusBarStyle() const { return 0; }

protected:
    // Makes the view: a plain white one of the screen's size unless
    // overridden (an override calls SetView).
    virtual void LoadView();
    virtual void ViewDidLoad() {}
    void SetView(ViewPtr view) { m_view = std::move(view); }

private:
    friend class CNavigationController;
    friend class CTabBarController;
    friend class CWindow;
    // Tells this controller and what it presents about a rotation.
    void SendWillRotate(EInterfaceOrientation orientation, double duration);
    void SendDidRotate(EInterfaceOrientation from, EInterfaceOrientation to);
    void CoverBelow(const CViewController& shown);
    void Uncover();

    ViewPtr m_view;
    std::u16string m_title;
    CNavigationController* m_navigation = nullptr;
    CTabBarController* m_tabBar = nullptr;
    NavigationItemPtr m_navigationItem;
    TabBarItemPtr m_tabBarItem;
    std::shared_ptr<CViewController> m_presented;
    std::weak_ptr<CViewController> m_presenting;
    ViewPtr m_dimming; // behind a form sheet
    // What a full-screen presentation covers, hidden while it is up.
    std::vector<std::weak_ptr<CView>> m_covered;
    EInterfaceOrientation m_orientation = EInterfaceOrientation::kPortrait;
};

} // namespace pf
