// Action sheets: a menu of buttons from the bottom of a view (or, on
// tablets, from a rectangle). The destructive button comes first, then the
// others, then the cancel button last. Headless, a shown sheet waits in the
// list of visible sheets until a button is chosen or it is dismissed.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace pf {

class CActionSheet;
class CView;

// Every method has a default that does nothing.
class IActionSheetDelegate {
public:
    virtual ~IActionSheetDelegate() = default;
    virtual void ClickedButtonAtIndex(CActionSheet&, int /*index*/) {}
    virtual void WillDismissWithButtonIndex(CActionSheet&, int /*index*/) {}
    virtual void DidDismissWithButtonIndex(CActionSheet&, int /*index*/) {}
};

class CActionSheet : public std::enable_shared_from_this<CActionSheet> {
public:
    // Empty titles add no cancel or destructive button.
    static std::shared_ptr<CActionSheet> Create(std::u16string title, std::weak_ptr<IActionSheetDelegate> delegate,
                                                std::u16string cancelTitle, std::u16string destructiveTitle,
                                                std::vector<std::u16string> otherTitles);

    const std::u16string& Title() const { return m_title; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    int NumberOfButtons() const { return int(m_buttons.size()); }
    // -1 when there is none.
    int CancelButtonIndex() const { return m_cancel; }
    int DestructiveButtonIndex() const { return m_destructive; }
    int FirstOtherButtonIndex() const { return m_firstOther; }
    std::u16string ButtonTitleAt(int index) const;

    bool IsVisible() const { return m_visible; }
    // Where it was shown from, in that view's bounds (its bottom edge for
    // ShowInView).
    CView* ShownFrom() const { return m_view.lock().get(); }
    CRect ShownFromRect() const { return m_rect; }
    void ShowInView(CView& view);
    void ShowFromRect(const CRect& rect, CView& view, bool animated);
    // Clicked, will dismiss, did dismiss. An index out of range, or a sheet
    // not shown, does nothing.
    void ChooseButton(int index);
    // Dismissed in code: will and did dismiss, without a click.
    void Dismiss(int index);

    // The sheets shown and not yet dismissed, oldest first.
    static std::vector<std::shared_ptr<CActionSheet>> VisibleSheets();

private:
    CActionSheet() = default;
    void Show(const CRect& rect, CView& view);

    std::u16string m_title;
    std::weak_ptr<IActionSheetDelegate> m_delegate;
    std::vector<std::u16string> m_buttons;
    int m_cancel = -1;
    int m_destructive = -1;
    int m_firstOther = -1;
    int m_tag = 0;
    bool m_visible = false;
    std::weak_ptr<CView> m_view;
    CRect m_rect;
};

} // namespace pf
