#include "Platform/Views/Navigation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

namespace pf {

std::shared_ptr<CNavigationController> CNavigationController::Create(const std::shared_ptr<CViewController>& root)
{
    auto nav = std::make_shared<CNavigationController>();
    if (root && !root->m_navigation) {
        root->m_navigation = nav.get();
        nav->m_stack.push_back(root);
    }
    return nav;
}

CNavigationController::~CNavigationController()
{
    for (const auto& controller : m_stack) {
        controller->m_navigation = nullptr;
    }
}

void CNavigationController::LoadView()
{
    auto view = CView::Create(MakeRect(0, 0, 320, 480));
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    m_bar = CView::Create(MakeRect(0, 0, 320, kBarHeight));
    m_bar->SetBackgroundColor(MakeColor255(247, 247, 247));
    m_bar->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    m_bar->SetHidden(m_barHidden);
    view->AddSubview(m_bar);
    SetView(view);
    PlaceTop();
}

void CNavigationController::SetNavigationBarHidden(bool hidden)
{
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
    auto finish = [from, to, animated, weak = weak_from_this()] {
        if (from && from->IsViewLoaded()) {
            // Unless it is the top again, its view leaves the container.
            auto self = std::static_pointer_cast<CNavigationController>(weak.lock());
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
    if (!controller || controller->m_navigation) {
        return;
    }
    auto from = m_stack.empty() ? nullptr : m_stack.back();
    controller->m_navigation = this;
    m_stack.push_back(controller);
    Show(from, controller, animated);
}

std::shared_ptr<CViewController> CNavigationController::Pop(bool animated)
{
    if (m_stack.size() < 2) {
        return nullptr;
    }
    auto popped = m_stack.back();
    m_stack.pop_back();
    popped->m_navigation = nullptr;
    Show(popped, m_stack.back(), animated);
    return popped;
}

void CNavigationController::PopToRoot(bool animated)
{
    if (m_stack.size() < 2) {
        return;
    }
    auto top = m_stack.back();
    for (size_t i = 1; i < m_stack.size(); ++i) {
        m_stack[i]->m_navigation = nullptr;
    }
    m_stack.resize(1);
    Show(top, m_stack.front(), animated);
}

void CNavigationController::ViewWillAppear(bool animated)
{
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
