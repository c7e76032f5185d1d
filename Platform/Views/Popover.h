// A popover: a controller's view in a panel pointing with an arrow at a
// rectangle, over the window. A touch outside it (not in a passthrough
// view) asks the delegate and dismisses it, telling the delegate after; a
// dismissal in code tells no one. Touches in passthrough views go through
// to them with the popover left up.
#pragma once

#include "Platform/Views/Controls/BarButtonItem.h"
#include "Platform/Views/ScrollView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace pf {

class CPopoverController;

constexpr unsigned kPopoverArrowUp = 1;
constexpr unsigned kPopoverArrowDown = 2;
constexpr unsigned kPopoverArrowLeft = 4;
constexpr unsigned kPopoverArrowRight = 8;
constexpr unsigned kPopoverArrowAny = 15;

// How the panel is drawn around its content. The background (a rounded
// white sheet) sits inside the panel's edge by the background margins; the
// content sits inside the background by the content margins (which may be
// negative to let the content cover the sheet's edge). The arrow pictures
// point up and down at the anchor, the arrow margin further from it; a
// picture that is missing from the bundle draws no arrow. The caps say how
// the pictures stretch.
struct CPopoverAppearance {
    CEdgeInsets backgroundMargins;
    int backgroundLeftCap = 0;
    int backgroundTopCap = 0;
    CEdgeInsets contentMargins;
    double arrowMargin = 0;
    std::string upArrowImage;
    std::string downArrowImage;
};

class IPopoverControllerDelegate {
public:
    virtual ~IPopoverControllerDelegate() = default;
    virtual bool ShouldDismissPopover(CPopoverController&) { return true; }
    virtual void DidDismissPopover(CPopoverController&) {}
};

class CPopoverController : public std::enable_shared_from_this<CPopoverController> {
public:
    // The gap the arrow takes between the anchor and the panel.
    static constexpr double kArrowSize = 13;

    static std::shared_ptr<CPopoverController> Create(std::shared_ptr<CViewController> content);
    ~CPopoverController();

    CViewController* ContentViewController() const { return m_content.get(); }
    void SetDelegate(std::weak_ptr<IPopoverControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    // 0 by 0: the content view's size.
    CSize PopoverContentSize() const { return m_contentSize; }
    void SetPopoverContentSize(const CSize& size) { m_contentSize = size; }
    void SetPassthroughViews(std::vector<std::weak_ptr<CView>> views) { m_passthrough = std::move(views); }
    // Takes effect at the next presentation (a popover that is up is laid
    // out again by presenting it again).
    void SetAppearance(CPopoverAppearance appearance) { m_appearance = std::move(appearance); }
    const CPopoverAppearance& Appearance() const { return m_appearance; }
    // A popover made once and reused takes each presentation's content; one
    // that is up keeps what it shows.
    void SetContentViewController(std::shared_ptr<CViewController> content)
    {
        if (!IsPopoverVisible())
            m_content = std::move(content);
    }

    // The rectangle in the view's bounds; the panel goes where an allowed
    // arrow lets it fit best in the window (below first, then above, right,
    // left). A popover that is up moves to the new anchor.
    void PresentFromRect(const CRect& rect, CView& view, unsigned arrowDirections, bool animated);
    // Anchored at the view a bar made for the item.
    void PresentFromBarButtonItem(const CBarButtonItem& item, unsigned arrowDirections, bool animated);
    bool IsPopoverVisible() const { return m_panel != nullptr; }
    void Dismiss(bool animated);
    // Where the panel is, in the window, and which way its arrow points
    // (0 when it is not up).
    CRect PanelFrame() const;
    unsigned ArrowDirection() const { return m_arrow; }
    // The content's frame in the window (empty when it is not up).
    CRect ContentFrame() const;
    // The arrow picture's view while one is drawn, else null.
    CView* ArrowView() const { return m_arrowView.get(); }
    // The sheet drawn behind the content, in the window (empty when it is
    // not up).
    CRect SheetFrame() const;

private:
    class CCatcher;
    CPopoverController() = default;
    void OutsideTouch();
    bool InPassthrough(CView& root, const CPoint& point) const;
    void PlaceArrow(CView& root, const CRect& anchor);

    std::shared_ptr<CViewController> m_content;
    std::weak_ptr<IPopoverControllerDelegate> m_delegate;
    CSize m_contentSize;
    std::vector<std::weak_ptr<CView>> m_passthrough;
    ViewPtr m_panel;
    ViewPtr m_catcher;
    ViewPtr m_background;
    ViewPtr m_arrowView;
    CPopoverAppearance m_appearance;
    unsigned m_arrow = 0;
};

} // namespace pf
