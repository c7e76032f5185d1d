/*
 * Shows a stack of view controllers under a navigation bar, with the last one's view in place. The
 * stack decides: Push, Pop and PopToRoot change it and the controllers' m_navigation pointers
 * first, then SyncBar rebuilds the bar's items from it, and Show swaps the views and sends the
 * appearance calls. When the bar asks to pop an item, its delegate turns that into a Pop. Rotation
 * questions go to the shared hooks first and then to the top controller.
 */
#include "Platform/Views/Navigation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

namespace pf {

namespace {
CNavigationRotationHooks& RotationHooks()
{
    // One set serves all navigation controllers, so SetRotationHooks changes the answers for each
    // of them.
    static CNavigationRotationHooks hooks;
    return hooks;
}
} // namespace

void CNavigationController::SetRotationHooks(CNavigationRotationHooks hooks) { RotationHooks() = std::move(hooks); }

// The back button pops the stack; the stack, not the bar, decides.
class CNavigationController::CBarDelegate : public INavigationBarDelegate {
public:
    explicit CBarDelegate(CNavigationController& nav) : m_nav(nav) {}
    bool ShouldPopItem(CNavigationBar&, CNavigationItem&) override
    {
        // While SyncBar sets the items the stack is already right, so the bar may go ahead; a Pop
        // here would take off a second controller.
        if (m_nav.m_syncing) {
            return true;
        }
        m_nav.Pop(true);
        // Pop has already given the bar its new items through SyncBar, so the bar must not remove
        // one itself.
        return false;
    }

private:
    CNavigationController& m_nav; // owns this delegate
};

std::shared_ptr<CNavigationController> CNavigationController::Create(const std::shared_ptr<CViewController>& root)
{
    auto nav = std::make_shared<CNavigationController>();
    nav->InitWithRoot(root);
    return nav;
}

void CNavigationController::InitWithRoot(const std::shared_ptr<CViewController>& root)
{
    // A null root, or one that already belongs to a navigation controller, leaves the stack empty.
    if (root && !root->m_navigation && m_stack.empty()) {
        root->m_navigation = this;
        m_stack.push_back(root);
    }
}

CNavigationController::~CNavigationController()
{
    for (const auto& controller : m_stack) {
        // Controllers are shared and may outlive this object, while their pointer back to it is a
        // plain one.
        controller->m_navigation = nullptr;
    }
}

void CNavigationController::LoadView()
{
    auto view = CView::Create(MakeRect(0, 0, 320, 480));
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    m_bar = CNavigationBar::Create(MakeRect(0, 0, 320, kBarHeight));
    m_barDelegate = std::make_shared<CBarDelegate>(*this);
    m_bar->SetDelegate(m_barDelegate);
    m_bar->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    m_bar->SetHidden(m_barHidden);
    view->AddSubview(m_bar);
    // Set before PlaceTop, which does nothing until the view is loaded. SyncBar is needed here
    // too, because controllers pushed before the bar existed were skipped.
    SetView(view);
    SyncBar();
    PlaceTop();
}

// The bar shows one item per controller on the stack.
void CNavigationController::SyncBar()
{
    if (!m_bar) {
        return;
    }
    std::vector<NavigationItemPtr> items;
    for (const auto& controller : m_stack) {
        items.push_back(controller->NavigationItem());
    }
    m_syncing = true;
    m_bar->SetItems(std::move(items));
    m_syncing = false;
}

unsigned CNavigationController::SupportedInterfaceOrientations()
{
    if (const auto& hook = RotationHooks().supportedOrientations) {
        // A hook may give an empty answer to decline; the top controller then decides, or the base
        // class when the stack is empty.
        if (const auto mask = hook(*this)) {
            return *mask;
        }
    }
    auto* top = TopViewController();
    return top ? top->SupportedInterfaceOrientations() : CViewController::SupportedInterfaceOrientations();
}

bool CNavigationController::ShouldAutorotate()
{
    if (const auto& hook = RotationHooks().shouldAutorotate) {
        if (const auto answer = hook(*this)) {
            return *answer;
        }
    }
    auto* top = TopViewController();
    return top ? top->ShouldAutorotate() : true;
}

void CNavigationController::WillRotateToInterfaceOrientation(EInterfaceOrientation orientation, double duration)
{
    if (const auto& hook = RotationHooks().willRotate) {
        hook(*this, orientation, duration);
    }
    if (auto* top = TopViewController()) {
        top->WillRotateToInterfaceOrientation(orientation, duration);
    }
}

void CNavigationController::DidRotateFromInterfaceOrientation(EInterfaceOrientation from)
{
    if (auto* top = TopViewController()) {
        // Stored before the callback, so the controller already knows its new orientation there.
        top->m_orientation = InterfaceOrientation();
        top->DidRotateFromInterfaceOrientation(from);
    }
}

void CNavigationController::SetNavigationBarHidden(bool hidden)
{
    // Remembered even before the view is loaded; LoadView applies it to the bar later.
    m_barHidden = hidden;
    if (IsViewLoaded()) {
        m_bar->SetHidden(hidden);
        PlaceTop();
    }
}

// The top controller's view fills the space under the bar.
void CNavigationController::PlaceTop()
{
    if (!IsViewLoaded() || m_stack.empty()) {
        return;
    }
    const ViewPtr& container = View();
    const CSize size = container->Bounds().size;
    const double top = m_barHidden ? 0 : kBarHeight;
    const ViewPtr& content = m_stack.back()->View();
    content->SetFrame(MakeRect(0, top, size.width, size.height - top));
    // A view already in the container only gets a new frame; a new one goes below the bar, which
    // stays on top.
    if (content->Superview() != container.get()) {
        container->InsertSubviewBelow(content, m_bar.get());
    }
}

void CNavigationController::Show(const std::shared_ptr<CViewController>& from,
                                 const std::shared_ptr<CViewController>& to, bool animated)
{
    if (from) {
        from->ViewWillDisappear(animated);
    }
    // The coming view is loaded and in place before it hears it will appear.
    if (IsViewLoaded()) {
        PlaceTop();
    }
    if (to) {
        to->ViewWillAppear(animated);
    }
    // The callback holds both controllers so they last through the transition, but this object
    // only weakly; if it is gone by then, the old view is still taken out.
    auto finish = [from, to, animated, weak = weak_from_this()] {
        if (from && from->IsViewLoaded()) {
            // Unless it is the top again, its view leaves the container.
            auto self = std::static_pointer_cast<CNavigationController>(weak.lock());
            // Push B over A and pop it before the transition ends: the push's callback runs with A
            // as from, but A is the top again, so its view must stay.
            if (!self || self->TopViewController() != from.get()) {
                from->View()->RemoveFromSuperview();
            }
        }
        if (from) {
            from->ViewDidDisappear(animated);
        }
        if (to) {
            to->ViewDidAppear(animated);
        }
    };
    CRunLoop* loop = MainRunLoop();
    if (animated && loop) {
        loop->After(kTransitionDuration, finish);
    } else {
        finish();
    }
}

void CNavigationController::Push(const std::shared_ptr<CViewController>& controller, bool animated)
{
    // Also keeps a controller from being on the stack twice, since its m_navigation is set while
    // it is there.
    if (!controller || controller->m_navigation) {
        return;
    }
    auto from = m_stack.empty() ? nullptr : m_stack.back();
    controller->m_navigation = this;
    controller->m_orientation = InterfaceOrientation();
    m_stack.push_back(controller);
    SyncBar();
    Show(from, controller, animated);
}

std::shared_ptr<CViewController> CNavigationController::Pop(bool animated)
{
    // The root stays: with one controller or none there is nothing to pop.
    if (m_stack.size() < 2) {
        return nullptr;
    }
    auto popped = m_stack.back();
    m_stack.pop_back();
    // Cleared at once, so the controller can be pushed again without waiting for the transition.
    popped->m_navigation = nullptr;
    SyncBar();
    Show(popped, m_stack.back(), animated);
    return popped;
}

void CNavigationController::PopToRoot(bool animated)
{
    if (m_stack.size() < 2) {
        return;
    }
    auto top = m_stack.back();
    // With A, B and C on the stack, B and C are both released, but only C was showing, so Show
    // runs from C to A and B gets no appearance calls.
    for (size_t i = 1; i < m_stack.size(); ++i) {
        m_stack[i]->m_navigation = nullptr;
    }
    m_stack.resize(1);
    SyncBar();
    Show(top, m_stack.front(), animated);
}

void CNavigationController::ViewWillAppear(bool animated)
{
    // Passes on the appearance of the whole navigation controller, as the three methods below do;
    // changes within the stack are reported by Show instead.
    if (auto* top = TopViewController()) {
        top->ViewWillAppear(animated);
    }
}

void CNavigationController::ViewDidAppear(bool animated)
{
    if (auto* top = TopViewController()) {
        top->ViewDidAppear(animated);
    }
}

void CNavigationController::ViewWillDisappear(bool animated)
{
    if (auto* top = TopViewController()) {
        top->ViewWillDisappear(animated);
    }
}

void CNavigationController::ViewDidDisappear(bool animated)
{
    if (auto* top = TopViewController()) {
        top->ViewDidDisappear(animated);
    }
}

} // namespace pf
