// Page views and page groups: what one screenful of a reading view shows.
// A page view is an image view with the rendered page and, over it, at most
// one sharper tile of the visible part of a zoomed page; a page group holds
// one page view, or two side by side with the reflow column separator
// between them, laid out against the reading view's rectangle and scaled by
// its zoom.
//
// The tree is the main thread's: the operations that the drawing and
// loading threads call (drawTitledLayerImage, setLayerZeroImage) only post
// their changes to the main run loop, and a change posted for a view that
// has gone by then does nothing.
#pragma once

#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Views/SceneDelegate.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"

#include <memory>
#include <mutex>
#include <optional>

class CMKDocPageView : public pf::CImageView {
public:
    explicit CMKDocPageView(const pf::CRect& frame);
    static std::shared_ptr<CMKDocPageView> initWithFrame(const pf::CRect& frame)
    {
        return std::make_shared<CMKDocPageView>(frame);
    }
    ~CMKDocPageView() override;

    // The page this view shows; null until the controller gives one.
    const std::shared_ptr<CMKDocPageData>& docPageData() const { return m_docPageData; }
    void setDocPageData(std::shared_ptr<CMKDocPageData> data) { m_docPageData = std::move(data); }
    int nDocFormat = 0;
    // The sharp tile over the page image, or null.
    CMKDocPageView* viewVisible() const { return m_viewVisible.get(); }

    // Made integral.
    void setFrame(const pf::CRect& frame);
    // The page image; a tile stays in front of it.
    void drawBackgroundImage(const pf::CImage& image);
    // Any thread: the tile is replaced on the main thread.
    void drawTitledLayerImage(const pf::CImage& image, const pf::CRect& rect);
    // Main thread: a new tile of the image at rect (this view's bounds).
    void drawTitledLayerImageOnMainThread(const pf::CImage& image, const pf::CRect& rect);
    void removePartView();
    // The text over a page whose image could not be made, or null.
    pf::CLabel* unreadableLabel() const { return m_unreadable.get(); }

    const char* ClassName() const override { return "CMKDocPageView"; }

private:
    void ShowUnreadable(bool unreadable);

    std::shared_ptr<CMKDocPageData> m_docPageData;
    std::shared_ptr<CMKDocPageView> m_viewVisible;
    std::shared_ptr<pf::CLabel> m_unreadable;
};

class CMKDocPageGroupView : public pf::CView {
public:
    explicit CMKDocPageGroupView(const pf::CRect& frame);
    static std::shared_ptr<CMKDocPageGroupView> initWithFrame(const pf::CRect& frame)
    {
        return std::make_shared<CMKDocPageGroupView>(frame);
    }
    ~CMKDocPageGroupView() override;

    CMKDocPageView* imageViewLeft() const { return m_left.get(); }
    CMKDocPageView* imageViewRight() const { return m_right.get(); }
    std::shared_ptr<CMKDocPageView> leftView() const { return m_left; }
    std::shared_ptr<CMKDocPageView> rightView() const { return m_right; }
    // The descriptors of the two page views, null where there is none.
    std::shared_ptr<CMKDocPageData> leftData() const { return m_left ? m_left->docPageData() : nullptr; }
    std::shared_ptr<CMKDocPageData> rightData() const { return m_right ? m_right->docPageData() : nullptr; }

    int nViewLayout() const { return m_nViewLayout; }
    int nDocFormat = 0;
    pf::CRect rcInitFrame;
    const pf::CRect& rcCellOriginal() const { return m_rcCellOriginal; }
    // Stored made integral.
    void setRcCellOriginal(const pf::CRect& rect);
    bool bSeperateWhite = false;
    std::weak_ptr<CMKDocPageGroupViewDelegate> cellViewDelegate;
    std::weak_ptr<CMKSceneDelegate> readingViewDelegate;
    pf::CImageView* seperatedImageView() const { return m_separator.get(); }
    // Main thread: whether the group's page images have been placed, and
    // the preload queued for it (a flushed backlog leaves groups to load
    // again).
    bool bPagesPlaced = false;
    std::weak_ptr<pf::COperation> loadOperation;

    // Page views for the layout code: 0 and 1 one page (1 fits the width),
    // 2 and 3 two pages.
    void setLayout(int layout);
    // The pages' sizes in view points; a size with a zero or non-finite
    // side takes the other page's.
    void setBaseRectfromSize(pf::CSize left, pf::CSize right);
    void zoomToFitScale(double scale);
    void setOtherDatafrom(const CMKDocPageGroupView& other);
    void setIsDrawPart(bool drawPart);
    // Any thread: the images are set on the main thread.
    void setLayerZeroImage(const pf::CImage& left, const pf::CImage& right);
    // Main thread: the same, at once.
    void setLayerZeroImageNow(const pf::CImage& left, const pf::CImage& right);
    void setSperatedImage(bool white);
    void removeSeperatedImageView();
    // The cell delegate fills the group (getData: its descriptors are still
    // to be computed).
    void loadNextPage(bool getData);
    void loadPreviousPage(bool getData);

    const char* ClassName() const override { return "CMKDocPageGroupView"; }

private:
    std::shared_ptr<CMKDocPageView> MakePageView(const pf::CRect& frame);

    std::shared_ptr<CMKDocPageView> m_left;
    std::shared_ptr<CMKDocPageView> m_right;
    std::shared_ptr<pf::CImageView> m_separator;
    int m_nViewLayout = 0;
    pf::CRect m_rcCellOriginal;
    // Kept for the layout's page loads on threads; nothing raises it.
    std::mutex m_conditionloadPages;
    bool m_isloadingPages = false;
};

// The step by which a tap on a border area moves the view through a zoomed
// page.
class ScrollToNextRectObject {
public:
    // page: the page group's frame; area 0 left, 1 right, 2 top, 3 bottom;
    // point: the content offset; window: the view rectangle. The next
    // offset as origin with the step as size, or the zero rectangle when no
    // room is left on that side.
    static pf::CRect getNextRect(const pf::CRect& page, int area, const pf::CPoint& point, const pf::CRect& window);
};
