/*
 * Shows one of several child controllers above a tab bar and passes appearance and rotation calls
 * on to it. A tap on the bar and a selection in code both go through Select, which swaps the views
 * and tells both children; PlaceSelected then brings the bar and the content in line with
 * m_selected. The children can be set before or after the view is loaded, since LoadView and
 * SetViewControllers both fill the bar. Each child points back here through m_tabBar, which must
 * be cleared when it leaves.
 */
#include "Platform/Views/TabBarController.h"

#include <algorithm>

namespace pf {

// Turns a tapped item into an index by comparing item pointers, then selects with fromBar true so
// that the controller's delegate is asked. An item that belongs to no child is ignored.
class CTabBarController::CBarDelegate : public ITabBarDelegate {
public:
    explicit CBarDelegate(CTabBarController& owner) : m_owner(owner) {}
    void DidSelectItem(CTabBar&, CTabBarItem& item) override
    {
        const auto& list = m_owner.m_controllers;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->TabBarItem().get() == &item) {
                m_owner.Select(int(i), true);
                return;
            }
        }
    }

private:
    CTabBarController& m_owner; // owns this delegate
};

// The back pointers are raw and the children may outlive this object through other owners.
CTabBarController::~CTabBarController()
{
    for (const auto& controller : m_controllers) {
        controller->m_tabBar = nullptr;
    }
}

void CTabBarController::LoadView()
{
    auto view = CView::Create(MakeRect(0, 0, 320, 480));
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    m_bar = CTabBar::Create(MakeRect(0, 480 - CTabBar::kHeight, 320, CTabBar::kHeight));
    m_bar->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
    m_barDelegate = std::make_shared<CBarDelegate>(*this);
    m_bar->SetDelegate(m_barDelegate);
    view->AddSubview(m_bar);
    // Has to come before PlaceSelected, which does nothing until the view is loaded.
    SetView(view);
    std::vector<TabBarItemPtr> items;
    for (const auto& controller : m_controllers) {
        items.push_back(controller->TabBarItem());
    }
    m_bar->SetItems(std::move(items));
    PlaceSelected();
}

void CTabBarController::SetViewControllers(std::vector<std::shared_ptr<CViewController>> controllers)
{
    for (const auto& controller : m_controllers) {
        controller->m_tabBar = nullptr;
        // A child's view is taken out only if it still sits in this controller's view; one that
        // has been moved elsewhere stays there.
        if (controller->IsViewLoaded() &&
            controller->View()->Superview() == (IsViewLoaded() ? View().get() : nullptr)) {
            controller->View()->RemoveFromSuperview();
        }
    }
    // Drops null entries and children that belong to another tab bar controller, so that no child
    // ends up with two owners.
    std::erase_if(controllers, [this](const auto& c) { return !c || (c->m_tabBar && c->m_tabBar != this); });
    m_controllers = std::move(controllers);
    for (const auto& controller : m_controllers) {
        controller->m_tabBar = this;
    }
    m_selected = m_controllers.empty() ? -1 : 0;
    if (IsViewLoaded()) {
        std::vector<TabBarItemPtr> items;
        for (const auto& controller : m_controllers) {
            items.push_back(controller->TabBarItem());
        }
        m_bar->SetItems(std::move(items));
        PlaceSelected();
    }
}

CViewController* CTabBarController::SelectedViewController() const
{
    return m_selected >= 0 && m_selected < int(m_controllers.size()) ? m_controllers[size_t(m_selected)].get()
                                                                     : nullptr;
}

void CTabBarController::SetSelectedIndex(int index) { Select(index, false); }

void CTabBarController::Select(int index, bool fromBar)
{
    if (index < 0 || index >= int(m_controllers.size())) {
        return;
    }
    // A shared copy keeps the child alive if a delegate or appearance call replaces the list
    // meanwhile.
    const auto coming = m_controllers[size_t(index)];
    const auto delegate = m_delegate.lock();
    if (fromBar && delegate && !delegate->ShouldSelectViewController(*this, *coming)) {
        // The bar shows the old selection again.
        if (auto* current = SelectedViewController(); current && m_bar) {
            m_bar->SetSelectedItem(current->TabBarItem().get());
        }
        return;
    }
    // Choosing the tab already selected swaps nothing and sends no appearance calls, but a tap on
    // it still reaches DidSelectViewController below.
    if (index != m_selected) {
        const auto leaving = SelectedViewController() ? m_controllers[size_t(m_selected)] : nullptr;
        const bool visible = m_appeared;
        if (leaving && visible) {
            leaving->ViewWillDisappear(false);
        }
        // Set before PlaceSelected, which reads it to find the new content; the leaving child was
        // fetched above, while the old index still held.
        m_selected = index;
        if (visible) {
            coming->ViewWillAppear(false);
        }
        if (leaving && leaving->IsViewLoaded()) {
            leaving->View()->RemoveFromSuperview();
        }
        PlaceSelected();
        if (leaving && visible) {
            leaving->ViewDidDisappear(false);
        }
        if (visible) {
            coming->ViewDidAppear(false);
        }
    }
    if (fromBar && delegate) {
        delegate->DidSelectViewController(*this, *coming);
    }
}

void CTabBarController::PlaceSelected()
{
    auto* selected = SelectedViewController();
    if (!IsViewLoaded() || !m_bar) {
        return;
    }
    m_bar->SetSelectedItem(selected ? selected->TabBarItem().get() : nullptr);
    if (!selected) {
        return;
    }
    const ViewPtr& container = View();
    const CSize size = container->Bounds().size;
    const ViewPtr& content = selected->View();
    content->SetFrame(MakeRect(0, 0, size.width, std::max(0.0, size.height - CTabBar::kHeight)));
    if (content->Superview() != container.get()) {
        // Below the bar, so the content cannot cover it.
        container->InsertSubviewBelow(content, m_bar.get());
    }
}

void CTabBarController::ViewWillAppear(bool animated)
{
    if (auto* s = SelectedViewController()) {
        s->ViewWillAppear(animated);
    }
}

void CTabBarController::ViewDidAppear(bool animated)
{
    // From here until ViewDidDisappear, Select sends appearance calls to the children; outside
    // that span it switches them silently.
    m_appeared = true;
    if (auto* s = SelectedViewController()) {
        s->ViewDidAppear(animated);
    }
}

void CTabBarController::ViewWillDisappear(bool animated)
{
    if (auto* s = SelectedViewController()) {
        s->ViewWillDisappear(animated);
    }
}

void CTabBarController::ViewDidDisappear(bool animated)
{
    m_appeared = false;
    if (auto* s = SelectedViewController()) {
        s->ViewDidDisappear(animated);
    }
}

unsigned CTabBarController::SupportedInterfaceOrientations()
{
    auto* s = SelectedViewController();
    return s ? s->SupportedInterfaceOrientations() : CViewController::SupportedInterfaceOrientations();
}

bool CTabBarController::ShouldAutorotate()
{
    auto* s = SelectedViewController();
    return s ? s->ShouldAutorotate() : true;
}

void CTabBarController::WillRotateToInterfaceOrientation(EInterfaceOrientation orientation, double duration)
{
    if (auto* s = SelectedViewController()) {
        s->WillRotateToInterfaceOrientation(orientation, duration);
    }
}

void CTabBarController::DidRotateFromInterfaceOrientation(EInterfaceOrientation from)
{
    if (auto* s = SelectedViewController()) {
        // The child's stored orientation is brought up to date first, so that it is already in
        // place when the callback runs.
        s->m_orientation = InterfaceOrientation();
        s->DidRotateFromInterfaceOrientation(from);
    }
}

} // namespace pf
