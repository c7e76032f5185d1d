// The reading views: the fixed-layout view shows a book in its own page
// layout, the reflow view (ReadingReflowDocView.h) reflowed pages. On top of
// the document view they add the zoom limits, the page numbers of a page
// group's two sides, the placing of page and sharp part images, a cache of
// one previous and one next page group prepared off screen, and the page
// turns by tap, drag, fling, slide and curl.
//
// Everything runs on the main thread but the preload's rendering: a
// preload takes copies of the descriptors it needs when it is queued, has
// the controller render them on the page-load queue's worker, and posts
// the result back to the main loop, where it is placed into its group
// unless that group has gone.
#pragma once

#include "Classes/Kit/Core/Operation.h"
#include "Classes/Kit/Views/DocView.h"

#include <map>
#include <memory>
#include <string>

struct CMKPageLoadJob;

class CMKReadingFixedDocView : public CMKDocView, public CMKDocPageGroupViewDelegate {
public:
    // Turn statuses.
    static constexpr int kTurnPrevious = 0;
    static constexpr int kTurnNext = 1;
    static constexpr int kTurnNone = 2;
    static constexpr int kTurnAreaScroll = 3;

    explicit CMKReadingFixedDocView(const pf::CRect& frame);
    ~CMKReadingFixedDocView() override;
    static std::shared_ptr<CMKReadingFixedDocView> initWithFrame(const pf::CRect& frame);

    int turnstatus = kTurnNone;
    float maxZoomScale() const { return _maxZoomScale; }
    bool tiledPage() const { return bTiledPage; }

    void initLayout() override;
    void initFixedLayout();
    void initFlowLayout();
    void resetZoomScale() override;
    virtual void resetScrollViewSize(const pf::CRect& rect);
    void setToFitViewLayout() override;
    void setViewScale(double scale);
    int setPageCustomLayoutPageNumber(int page, const pf::CRect& rect) override;
    void setImageViewImage(const pf::CImage& left, const pf::CImage& right) override;
    void setPartViewImage(const pf::CImage& left, const pf::CImage& right) override;
    virtual void setCellViewBackground(CMKDocPageGroupView& group);
    void setNextReadingPageCellView(CMKDocPageGroupView& group);
    void setPreviousReadingPageCellView(CMKDocPageGroupView& group);
    void layoutNextPage(CMKDocPageGroupView& group) override;
    void layoutPreviousPage(CMKDocPageGroupView& group) override;
    std::shared_ptr<CMKDocPageGroupView> createNextPageView() override;
    std::shared_ptr<CMKDocPageGroupView> createPreviousPageView() override;
    // The group filled at once on this (the main) thread.
    void loadNextPage(CMKDocPageGroupView& group, bool getData) override;
    void loadPreviousPage(CMKDocPageGroupView& group, bool getData) override;
    std::shared_ptr<CMKDocPageGroupView> getNextPageView() const override { return nextPage; }
    std::shared_ptr<CMKDocPageGroupView> getPreviousPageView() const override { return previousPage; }
    pf::COperationQueue* getPageLoadingQueue() const { return _loadPageQueue.get(); }
    // Whether the pages beside the one shown are loaded ahead for a turn (on
    // unless told otherwise). A process that shows one page and ends, as the
    // headless one-shot read does, turns it off before the book opens: the
    // page shown is drawn all the same, and no render of a page never shown
    // competes with it for the document.
    static void setLoadsNeighboursAhead(bool on);
    // Whether queued page work for the target is still wanted.
    bool isNeedLoading(const std::shared_ptr<void>& target);
    void waitingOperation() override;
    void clearCachePages();
    void clearImageView() override;
    void setEdgeViewImage();
    bool getSelectInfoByPoint(const pf::CPoint& point, int* pageNumber, pf::CPoint* hitStart, pf::CRect* rect);
    void scrollViewWillBeginZooming() override;
    void scrollViewDidEndZooming() override;

    // Page turning.
    void scrollToNextPage();
    void scrollToPreviousPage();
    // The end of a page curl, with the values it carried ("scrollHorizontalPage"
    // or "scrollVerticalPage" to "pageNext" or "pagePrevious").
    void animationDidStop(const std::map<std::string, std::string>& values, bool finished);
    bool scrollViewByArea(int area) override;
    void titleHorizontalFixedNextPage() override;
    void titleHorizontalFixedPreviousPage() override;
    void titleVerticalFixedNextPage() override;
    void titleVerticalFixedPreviousPage() override;
    void foldHorizontalNextPage();
    void foldHorizontalPreviousPage();
    void foldVerticalNextPage();
    void foldVerticalPreviousPage();
    void didDraggedHorizontalFixedNextPage();
    void didDraggedHorizontalFixedPreviousPage();
    void didDraggedVerticalFixedNextPage();
    void didDraggedVerticalFixedPreviousPage();
    void didDraggedResetEdgeView();
    void didCanceledDraggedPages() override;
    void tilePages();
    void scrollViewWillBeginDragging() override;
    void scrollViewDidEndDragging(bool decelerate) override;
    void scrollViewWillBeginDecelerating() override;
    void scrollViewDidEndDecelerating() override;
    void scrollViewDidEndScrollingAnimation() override;

    const char* ClassName() const override { return "CMKReadingFixedDocView"; }

protected:
    // The reflow view computes a neighbour's descriptors in the preload.
    virtual bool PreloadComputesData() const { return false; }
    void QueuePageLoad(const std::shared_ptr<CMKDocPageGroupView>& group, bool next);
    std::shared_ptr<CMKPageLoadJob> MakePageLoad(const std::shared_ptr<CMKDocPageGroupView>& group, bool next,
                                                 bool getData);
    friend struct CMKPageLoadJob;
    void ApplyPageLoad(CMKDocPageGroupView& group, CMKPageLoadJob& job);
    std::shared_ptr<CMKDocPageGroupView> NewNeighbourGroup();
    // The page views' background and the column separator of a group about
    // to be filled.
    void PrepareCellView(CMKDocPageGroupView& group);
    // Whether a preload for the group is queued or running.
    bool IsLoading(const CMKDocPageGroupView& group) const;
    // The zoom factor, or 1 when it is not a usable one.
    double Scale() const;
    pf::CRect ZoomedFrame(const CMKDocPageGroupView& group) const
    {
        return getZoomedFrameFromOriginal(group.rcCellOriginal());
    }

    std::shared_ptr<CMKDocPageGroupView> previousPage;
    std::shared_ptr<CMKDocPageGroupView> nextPage;
    float _maxZoomScale = 4.0f;
    bool bTiledPage = false;
    // Set while a flushed backlog's groups are queued again.
    bool m_requeueing = false;

private:
    // Page turning helpers (ReadingPageTurning.cpp).
    static bool IsReady(const std::shared_ptr<CMKDocPageGroupView>& group);
    bool HorizontalPaging() const;
    bool VerticalPaging() const;
    void PlaceBeside(const std::shared_ptr<CMKDocPageGroupView>& group, int tag);
    void Fold(bool vertical, bool next);
    void Commit(bool vertical, bool next);
    void StartCurl(bool vertical, bool next);
    void ScrollToPage(bool next);
    void DragEndedSlowly();
    void AfterCommit();
};
