/*
 * Makes a controller's view on first use and runs modal presentation and rotation over it.
 * Presenting adds the other controller's view to the root of this view's tree, on top, and
 * dismissing takes it off again. Both work in two halves: state, frames and the "will" callbacks
 * are handled at once, while the "did" callbacks and the completion wait for the transition. The
 * presenter owns the presented controller, which points back only weakly, and rotation messages
 * pass down that chain.
 */
#include "Platform/Views/ViewController.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Window.h"

namespace pf {

namespace {
// Runs fn after the duration on the main run loop when animated, else now.
void AfterTransition(bool animated, double duration, std::function<void()> fn)
{
    // With no main run loop even an animated transition finishes at once, so the "did" callbacks
    // and the completion run before the caller returns.
    CRunLoop* loop = MainRunLoop();
    if (animated && loop) {
        loop->After(duration, std::move(fn));
    } else {
        fn();
    }
}
} // namespace

const ViewPtr& CViewController::View()
{
    // m_view is set before ViewDidLoad runs, so that hook may call View() without loading again.
    // An override of LoadView that calls View() before SetView would recurse. The plain view below
    // covers an override that set none.
    if (!m_view) {
        LoadView();
        if (!m_view) {
            m_view = CView::Create(MakeRect(0, 0, 320, 480));
        }
        ViewDidLoad();
    }
    return m_view;
}

void CViewController::LoadView()
{
    auto view = CView::Create(MakeRect(0, 0, 320, 480));
    view->SetBackgroundColor(WhiteColor());
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    SetView(view);
}

void CViewController::SetTitle(std::u16string title)
{
    m_title = std::move(title);
    // An item not made yet needs no update, as NavigationItem() builds it from m_title. A tab bar
    // item copies the title only when it is made, so later titles do not reach it.
    if (m_navigationItem) {
        m_navigationItem->title = m_title;
    }
}

const NavigationItemPtr& CViewController::NavigationItem()
{
    if (!m_navigationItem) {
        m_navigationItem = std::make_shared<CNavigationItem>(m_title);
    }
    return m_navigationItem;
}

const TabBarItemPtr& CViewController::TabBarItem()
{
    if (!m_tabBarItem) {
        m_tabBarItem = std::make_shared<CTabBarItem>();
        m_tabBarItem->title = m_title;
    }
    return m_tabBarItem;
}

unsigned CViewController::SupportedInterfaceOrientations()
{
    return CurrentDevice().IsTablet() ? kOrientationMaskAll : kOrientationMaskAllButUpsideDown;
}

void CViewController::SendWillRotate(EInterfaceOrientation orientation, double duration)
{
    WillRotateToInterfaceOrientation(orientation, duration);
    if (m_presented) {
        m_presented->SendWillRotate(orientation, duration);
    }
}

void CViewController::SendDidRotate(EInterfaceOrientation from, EInterfaceOrientation to)
{
    // Set before the hook, so InterfaceOrientation() already gives the new value there and the old
    // one comes only as the argument.
    m_orientation = to;
    DidRotateFromInterfaceOrientation(from);
    if (m_presented) {
        m_presented->SendDidRotate(from, to);
    }
}

void CViewController::PresentViewController(const std::shared_ptr<CViewController>& controller, bool animated,
                                            std::function<void()> completion)
{
    // A refused presentation returns without calling the completion.
    if (!controller || controller.get() == this || m_presented || !controller->m_presenting.expired()) {
        return;
    }
    const ViewPtr& own = View();
    // If this view has no superview, it is its own root and the presented view becomes its
    // subview.
    CView* host = own->Root();
    m_presented = controller;
    controller->m_presenting = weak_from_this();
    controller->m_orientation = m_orientation;
    const CRect area = host->Bounds();
    const bool sheet =
        controller->modalPresentationStyle == EModalPresentationStyle::kFormSheet && CurrentDevice().IsTablet();
    const ViewPtr& view = controller->View();
    if (sheet) {
        // Added before the presented view, so it lies between the sheet and everything else. In a
        // 768 x 1024 area at the origin the sheet's corner is at 384 - 270 = 114 and 512 - 310 =
        // 202.
        m_dimming = CView::Create(area);
        m_dimming->SetBackgroundColor(MakeColor(0, 0, 0, 0.4));
        m_dimming->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
        host->AddSubview(m_dimming);
        view->SetFrame(MakeRect(MidX(area) - kFormSheetWidth / 2, MidY(area) - kFormSheetHeight / 2, kFormSheetWidth,
                                kFormSheetHeight));
        view->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin |
                                  kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin);
    } else {
        view->SetFrame(area);
        view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    }
    host->AddSubview(view);
    // A form sheet leaves its presenter on screen: it neither disappears
    // nor appears again.
    if (!sheet) {
        ViewWillDisappear(animated);
    }
    controller->ViewWillAppear(animated);
    // Both controllers are held weakly, so either may go away during the transition; its steps are
    // then skipped, and the completion runs only if the presenter is left.
    AfterTransition(animated, kPresentationDuration,
                    [weak = weak_from_this(), presented = std::weak_ptr<CViewController>(controller), sheet, animated,
                     completion = std::move(completion)] {
                        const auto self = weak.lock();
                        const auto shown = presented.lock();
                        if (self && !sheet) {
                            self->ViewDidDisappear(animated);
                        }
                        // A dismissal during the transition has already cleared m_presented and
                        // run Uncover; hiding the views now would leave them hidden with nothing
                        // to show them again.
                        if (self && shown && !sheet && self->m_presented == shown) {
                            self->CoverBelow(*shown);
                        }
                        if (shown) {
                            shown->ViewDidAppear(animated);
                        }
                        if (completion && self) {
                            completion();
                        }
                    });
}

// A full-screen presentation takes the window: the views below it are hidden
// once it is up, so nothing draws or takes touches under it, and shown again
// as it goes.
void CViewController::CoverBelow(const CViewController& shown)
{
    if (!shown.IsViewLoaded() || !View()) {
        return;
    }
    CView* host = View()->Root();
    const CView* top = shown.m_view.get();
    for (const ViewPtr& view : host->Subviews()) {
        if (view.get() == top) {
            break;
        }
        // Views hidden beforehand are not recorded, so Uncover does not reveal them.
        if (!view->IsHidden()) {
            view->SetHidden(true);
            m_covered.push_back(view);
        }
    }
}

void CViewController::Uncover()
{
    for (const auto& weak : m_covered) {
        if (const ViewPtr view = weak.lock()) {
            view->SetHidden(false);
        }
    }
    m_covered.clear();
}

void CViewController::DismissViewController(bool animated, std::function<void()> completion)
{
    // The presenter does have m_presented set, so the forwarded call takes the path below. With no
    // presenter either, the completion is dropped.
    if (!m_presented) {
        if (const auto presenter = m_presenting.lock()) {
            presenter->DismissViewController(animated, std::move(completion));
        }
        return;
    }
    const std::shared_ptr<CViewController> presented = std::move(m_presented);
    m_presented.reset();
    presented->m_presenting.reset();
    // m_dimming exists only for a form sheet, so it tells which kind is ending, and must be read
    // before the move empties it.
    const bool sheet = m_dimming != nullptr;
    ViewPtr dimming = std::move(m_dimming);
    m_dimming.reset();
    presented->ViewWillDisappear(animated);
    if (!sheet) {
        // Done before the transition, so the presenter is already visible beneath when the
        // presented view is removed.
        Uncover();
        ViewWillAppear(animated);
    }
    // The presented controller is captured strongly here: m_presented has let go of it, and this
    // may be the last owner keeping it alive until ViewDidDisappear.
    AfterTransition(animated, kPresentationDuration,
                    [weak = weak_from_this(), presented, dimming, sheet, animated, completion = std::move(completion)] {
                        if (presented->IsViewLoaded()) {
                            presented->View()->RemoveFromSuperview();
                        }
                        if (dimming) {
                            dimming->RemoveFromSuperview();
                        }
                        presented->ViewDidDisappear(animated);
                        const auto self = weak.lock();
                        if (self && !sheet) {
                            self->ViewDidAppear(animated);
                        }
                        if (completion && self) {
                            completion();
                        }
                    });
}

} // namespace pf
