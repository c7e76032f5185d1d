/*
 * Holds the state of one shared menu and announces its changes as notifications; nothing here
 * draws. SetMenuVisible posts the will notice, flips the state, then posts the did notice at once
 * or after the fade. Choose hides the menu before it hands the action to the caller.
 */
#include "Platform/Views/EditMenu.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

namespace pf {

CEditMenu& CEditMenu::Shared()
{
    static CEditMenu menu;
    return menu;
}

void CEditMenu::SetTargetRect(const CRect& rect, const CView& view) { m_target = view.ConvertRectTo(rect, nullptr); }

std::vector<CMenuItem> CEditMenu::VisibleItems() const
{
    std::vector<CMenuItem> shown;
    const CView* responder = CView::FirstResponder();
    for (const CMenuItem& item : m_items) {
        const bool can =
            m_canPerform ? m_canPerform(item.action) : !responder || responder->CanPerformAction(item.action);
        if (can) {
            shown.push_back(item);
        }
    }
    return shown;
}

void CEditMenu::SetMenuVisible(bool visible, bool animated)
{
    if (visible == m_visible || (visible && VisibleItems().empty())) {
        return;
    }
    CNotificationCenter& center = CNotificationCenter::Default();
    center.Post(visible ? kWillShow : kWillHide, this);
    m_visible = visible;
    // A later change supersedes the fade in progress: its did notice is
    // not sent.
    const unsigned generation = ++m_generation;
    // If an animated show takes generation 1 and a hide follows 0.1 s later with generation 2, the
    // show's callback finds 1 != 2 and posts nothing.
    auto did = [this, visible, generation] {
        if (generation == m_generation) {
            CNotificationCenter::Default().Post(visible ? kDidShow : kDidHide, this);
        }
    };
    CRunLoop* loop = MainRunLoop();
    if (animated && loop) {
        loop->After(kFadeDuration, did);
    } else {
        did();
    }
}

void CEditMenu::Choose(size_t index, const std::function<void(const std::string&)>& perform)
{
    // Copied before hiding: index counts this filtered list, not m_items, and the copy stays valid
    // whatever observers of the hide notices do to the items.
    const std::vector<CMenuItem> shown = VisibleItems();
    if (!m_visible || index >= shown.size()) {
        return;
    }
    SetMenuVisible(false, false);
    if (perform) {
        perform(shown[index].action);
    }
}

} // namespace pf
