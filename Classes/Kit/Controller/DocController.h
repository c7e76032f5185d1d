// The document controller: the one object between an open book's reading
// views and its engine. It keeps the descriptor of the page the reader is
// on and those the page groups show, asks the engine's current strategy for
// descriptors, sizes and images, draws the current group, redraws the
// visible part of a zoomed fixed page sharp once it rests, answers the
// scroll and zoom events of the reading view on show, and carries positions
// and bookmarks between the application and the engine.
//
// Threads. Everything runs on the main thread but two kinds of work:
// - the reading view's page-load queue renders neighbour pages through
//   loadPageImages, on copies of descriptors no view holds;
// - the drawing queue (one operation at a time; full draws at priority 0,
//   sharp redraws at 4, each request cancelling what is queued) renders
//   the sharp part images on copies and posts them to the main loop, where
//   they are shown only when the page moved less than 1 point meanwhile and
//   no newer request is queued. A full draw queued there runs on the main
//   loop, since it changes the view tree.
// Before the scene closes the engine it calls shutDown: from then on no
// queued work goes ahead (isNeedLoading answers NO), both queues are
// emptied and their running operations waited for, so no render can reach
// a closed engine.
#pragma once

#include "Classes/Kit/Controller/DocControllerDelegate.h"
#include "Classes/Kit/Core/BookCropsInfo.h"
#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Core/Operation.h"
#include "Classes/Kit/Views/SceneDelegate.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/ScrollView.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

class CMKDocEngine;
class CMKDocPageView;
class CMKReadingFixedDocView;
class CMKSelectionController;
struct CMKSharpRender;

class CMKDocController : public CMKSceneDelegate,
                         public pf::IScrollViewDelegate,
                         public CMKOperationDelegate,
                         public std::enable_shared_from_this<CMKDocController> {
public:
    // A group's descriptors as the controller last recorded them.
    struct CPageSlots {
        std::shared_ptr<CMKDocPageData> left;
        std::shared_ptr<CMKDocPageData> right;
    };

    // Seconds before a sharp redraw: after a scroll or a full draw, after a
    // zoom; and before the full redraw of a zoom without part drawing.
    static constexpr double kSettleDelay = 0.6;
    static constexpr double kZoomSettleDelay = 0.7;
    static constexpr double kScaleDrawDelay = 0.2;
    // A sharp image is shown only when the page moved less than this during
    // its render.
    static constexpr double kStillDistance = 1.0;

    static std::shared_ptr<CMKDocController> init();
    CMKDocController();
    ~CMKDocController() override;
    CMKDocController(const CMKDocController&) = delete;
    CMKDocController& operator=(const CMKDocController&) = delete;

    void setDelegate(const std::shared_ptr<CMKDocControllerDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<CMKDocControllerDelegate> delegate() const { return m_delegate.lock(); }
    const std::shared_ptr<CMKDocPageData>& currentDocPageData() const { return _currentDocPageData; }
    void setCurrentDocPageData(std::shared_ptr<CMKDocPageData> data) { _currentDocPageData = std::move(data); }

    // ---- page descriptors ----
    std::shared_ptr<CMKDocPageData> getPreviousPageDatafrom(const std::shared_ptr<CMKDocPageData>& data) override;
    std::shared_ptr<CMKDocPageData> getNextPageDatafrom(const std::shared_ptr<CMKDocPageData>& data) override;
    std::shared_ptr<CMKDocPageData> resetCurrentPageDatafrom(const std::shared_ptr<CMKDocPageData>& data);
    std::shared_ptr<CMKDocPageData> getResetPageData();
    void setCurrentPageData();
    void setPageData(CMKDocPageGroupView& group, const std::string& tag) override;
    // The recorded descriptors of "Current", "Previous" or "Next"; null when
    // none are.
    const CPageSlots* pageDataForTag(const std::string& tag) const;
    bool canPageNext() override;
    bool canPagePrevious();
    bool canPageNextfrom(CMKDocPageGroupView& group) override;
    bool canPagePreviousfrom(CMKDocPageGroupView& group) override;
    void setPageCellFrame(CMKDocPageGroupView& group) override;
    void updatePageNumber() override;
    // NO once the scene is closing: queued page work must not reach the
    // engine any more.
    bool isNeedLoading(const std::shared_ptr<void>& target) override;
    bool isNeedLoadingPage(const std::shared_ptr<void>& target) override { return isNeedLoading(target); }
    void loadPageImages(CMKPageImageLoad& load) override;

    // ---- drawing ----
    void drawPageImage();
    void toNextDocPageByClick(bool) { drawPageImage(); }
    void toPreviousDocPageByClick(bool) { drawPageImage(); }
    void toNextDocPage(bool load, CMKDocPageGroupView& group) override { setGroupViewImage(load, group); }
    void toPreviousDocPage(bool load, CMKDocPageGroupView& group) override { setGroupViewImage(load, group); }
    void setGroupViewImage(bool load, CMKDocPageGroupView& group);
    void drawScalePage();
    void delayDrawingFastMoving();
    // Marks the visible part of a zoomed fixed page and queues its render.
    void drawPartPageImage();
    // Sharp part images shown so far.
    int sharpImagesShown() const { return m_sharpShown; }
    void cancelDrawPartQueueOperation();
    void cleanCachePageData();
    void switchStrategy();
    int getDocStrategy() override;
    // Operations queued or running on the drawing queue.
    size_t drawingQueueCount() const;
    void waitForDrawingQueue();
    // The teardown before the engine closes (see the top of this file).
    void shutDown();
    bool isClosing() const { return m_closing.load(); }

    // ---- view set-up and behaviour ----
    void setViewlayout(const pf::CRect& rect, int layout);
    void setCanDragPage();
    void resetDragStatus() override { setCanDragPage(); }
    int getPageAnimationType() override;
    bool isShowWhiteSeperate() override;
    void alreadyLastPage() override;
    void alreadyFirstPage() override;
    void setLightDegree(float degree) override;
    void saveLightDegree(float degree) override;
    void didDraggedCleanOperation() override;
    void didScrollPageRect() override;
    void didScrolledPage();
    void dragScrolledPage() override { didScrolledPage(); }
    void didScroll();
    void doubleTap(const pf::CPoint& point);
    bool bZoomToRect() const { return _bZoomToRect; }
    double dZoomToRectScale() const { return _dZoomToRectScale; }

    // ---- the platform's scroll-view events of the active reading view ----
    std::shared_ptr<pf::CView> ViewForZooming(pf::CScrollView&) override;
    void WillBeginZooming(pf::CScrollView&, pf::CView*) override;
    void DidScroll(pf::CScrollView&) override;
    void DidEndZooming(pf::CScrollView&, pf::CView*, float scale) override { scrollViewDidEndZooming(scale); }
    void WillBeginDragging(pf::CScrollView&) override;
    void DidEndDragging(pf::CScrollView&, bool decelerate) override;
    void WillBeginDecelerating(pf::CScrollView&) override;
    void DidEndScrollingAnimation(pf::CScrollView&) override;
    void DidEndDecelerating(pf::CScrollView&) override;
    void scrollViewDidEndZooming(float scale);

    // ---- positions, bookmarks and page breaks ----
    void gotoPosition(const pf::CValue& position);
    void getCurrentPosition(const pf::CValue& position);
    void getPosfromPercent(float percent, const pf::CValue& position);
    void getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position);
    void highlightPosition(const pf::CValue& position);
    pf::CValue addBookMark();
    bool addBookMarkWhenReading();
    void deleteBookMark(int index);
    void startProcessPagesBreak();
    pf::CImage getPageImage(int page, pf::CSize size);
    pf::CRect getPageRect(int page, int cropsType);
    void setCropsInfo(CMKBookCropsInfo* info);

    // ---- taps, annotations, video and selection: filled by the issues
    //      that build them ----
    bool isIngoreSingleTap() const { return _isIgnoringSingleTap; }
    bool isControllerIgnoreTap() const { return _isMenuWillHide; }
    void setControllerIgnoreTap() { _isMenuWillHide = false; }
    virtual bool hitTestDocPageObject(const pf::CPoint&) { return false; }
    virtual bool hitOnText(const pf::CPoint&) { return false; }
    // A long press in the scene view: the word under it is selected and the
    // text menu shown, or the menu for empty space.
    virtual void longTap(const pf::CPoint& point);
    virtual void pausePlayVideo() {}
    // The text selection, made with the controller.
    CMKSelectionController& selectionController();

protected:
    virtual void stopPlayVideo() {}
    virtual void clearSelectionsOrAnns();
    virtual void removeSelections();
    virtual void removeAnnotationViews() {}
    virtual void showPagesAnnInfo() {}
    virtual void showAnnotationOnDocPageView(CMKDocPageView*) {}
    // The selection controller marks a found position.
    virtual void markPosition(const pf::CValue& position);

private:
    std::shared_ptr<CMKReadingFixedDocView> ActiveView() const;
    std::shared_ptr<CMKDocEngine> Engine() const;
    // The engine's descriptor for the action, owned.
    std::shared_ptr<CMKDocPageData> PageDataFrom(const std::shared_ptr<CMKDocPageData>& data, int32_t action) const;
    // The rectangle a group's pages are rendered into.
    pf::CRect PageRectFor(const CMKReadingFixedDocView& view, const CMKDocPageGroupView& group) const;
    // The settle rule: a sharp redraw once the page has rested.
    void ScheduleSettle(double delay);
    void QueueSharpRedraw();
    void PlaceSharpImages(const std::shared_ptr<CMKSharpRender>& job);
    void EndFixedZoom(CMKReadingFixedDocView& view, float scale);
    void EndReflowZoom(CMKReadingFixedDocView& view, CMKDocEngine& engine, float scale);
    // Paragraph and element index of the current descriptor: 0 and 0 for a
    // VELM book in fixed layout.
    void CurrentIndexes(CMKDocEngine& engine, int64_t* para, int64_t* elem);
    std::weak_ptr<void> Life() { return weak_from_this(); }

    std::map<std::string, CPageSlots> _docDocViewPageData;
    std::shared_ptr<CMKSelectionController> _selectionController;
    bool _bZoomToRect = false;
    std::unique_ptr<pf::COperationQueue> _drawPartPageQueue;
    double _dZoomToRectScale = 1.0;
    bool _isIgnoringSingleTap = false;
    bool _isMenuWillHide = false;
    std::weak_ptr<CMKDocControllerDelegate> m_delegate;
    std::shared_ptr<CMKDocPageData> _currentDocPageData;
    std::atomic<bool> m_closing{false};
    // Counts drawing requests: a render of an older one is stale.
    std::atomic<uint64_t> m_generation{0};
    int m_sharpShown = 0;
    // Set while the controller changes the zoom by code.
    bool m_zoomByCode = false;
    struct CZoomByCode {
        explicit CZoomByCode(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
        ~CZoomByCode() { m_flag = m_was; }
        CZoomByCode(const CZoomByCode&) = delete;
        CZoomByCode& operator=(const CZoomByCode&) = delete;
        bool& m_flag;
        bool m_was;
    };
};
