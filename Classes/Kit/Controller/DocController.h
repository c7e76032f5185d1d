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
// Taps, the edit menu's annotation actions, the annotation pass and events,
// the annotation list and video are in DocControllerTaps.cpp,
// DocControllerAnnotation.cpp and DocControllerAnnPass.cpp; a pass asked
// for off the main thread (a neighbour group prepared on the page-load
// queue) is posted to the main thread and never waited for, since the main
// thread may itself be waiting for that queue (a reflow zoom's end, the
// scene's teardown).
//
// Before the scene closes the engine it calls shutDown: from then on no
// queued work goes ahead (isNeedLoading answers NO), both queues are
// emptied and their running operations waited for, so no render can reach
// a closed engine.
#pragma once

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Annotation/Views/AnnotationControllerDelegate.h"
#include "Classes/Annotation/Views/GotoAnnotationDelegate.h"
#include "Classes/Kit/Controller/DocControllerDelegate.h"
#include "Classes/Kit/Core/BookCropsInfo.h"
#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Core/Operation.h"
#include "Classes/Kit/Views/SceneDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/ScrollView.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

class CMKAnnotationController;
class CMKDocEngine;
class CMKDocPageView;
class CMKMovieController;
class AnnotationViewController;
class CMKReadingFixedDocView;
class CMKSelectionController;
struct CMKSharpRender;

class CMKDocController : public CMKSceneDelegate,
                         public pf::IScrollViewDelegate,
                         public CMKOperationDelegate,
                         public CMKAnnotationControllerDelegate,
                         public GotoAnnotationDelegate,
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

    // ---- taps and video ----
    bool isIngoreSingleTap() const { return _isIgnoringSingleTap; }
    bool isControllerIgnoreTap() const { return _isMenuWillHide; }
    void setControllerIgnoreTap() { _isMenuWillHide = false; }
    // A tap at a point of the scene view on a video of a VELM page plays
    // it; true when the tap was taken.
    virtual bool hitTestDocPageObject(const pf::CPoint& point);
    // True when the tap belongs to a selection, an open note or is the one
    // swallowed after a drag or an edit-menu change.
    virtual bool hitOnText(const pf::CPoint& point);
    // A long press in the scene view: the word under it is selected and the
    // text menu shown, or the menu for empty space.
    virtual void longTap(const pf::CPoint& point);
    virtual void pausePlayVideo();
    virtual void stopPlayVideo();
    // The video on show, or null.
    CMKMovieController* movieController() const { return _movieController.get(); }
    // The edit menu's will-hide and did-hide notices.
    void menuWillHidden() { _isMenuWillHide = true; }
    void menuDidHidden() { _isIgnoringSingleTap = false; }
    bool bOpenNote() const { return m_bOpenNote; }
    // The text selection, made with the controller.
    CMKSelectionController& selectionController();

    // ---- the edit menu ----
    // Whether the responder may show the item's action: only while the
    // delegate's responder view is first responder.
    bool canPerformAction(const std::string& action);
    // Carries out one of the kit's menu actions; false for those the
    // application carries out (share, search) and unknown ones.
    bool performMenuAction(const std::string& action);
    void noteMenuItem();
    void highlightMenuItem();
    void underlineMenuItem();
    void crosslineMenuItem();
    void drawMenuItem();
    void showMainMenuOnText(const pf::CPoint& point);
    void showMainMenuOnSpace(const pf::CPoint& point);
    std::shared_ptr<std::u16string> getSelectText();
    pf::CRect getMenuShowRect(bool* down, bool onText);
    pf::CRect getMenuRectfromArray(const std::vector<pf::CRect>& rects, bool* down);
    void setAnnotationVisibility(bool on);
    void setAnnotationEnabled(bool on);
    void setSelectionEnabled(bool on);
    void setCopyEnabled(bool on);
    void setSharedEnabled(bool on);
    void setSearchingEnabled(bool on);

    // ---- the annotation pass ----
    // The pass over the visible groups, 0.05 s from now (a burst of calls
    // makes one pass).
    virtual void showPagesAnnInfo();
    void drawAnnDelayed();
    // The page's annotations from the engine, shown in it. Off the main
    // thread the pass is posted there (see the top of this file).
    virtual void showAnnotationOnDocPageView(CMKDocPageView* view);
    void getPagesAnnoInfoByDocPage(CMKDocPageView* view);
    void drawPagesAnnInfoByDocPage(CMKDocPageView* view, const CMKAnnotationObjectArray& objects);
    // A show request: "object" (the annotation), "view" (its page view)
    // and "key" (the page view's key the pass used). A request whose view
    // has left the view tree shows nothing.
    void showAnnObjectWithView(const pf::CValue& request);
    void showAnnObject(const std::shared_ptr<CMKAnnotationObject>& object, CMKDocPageView* view);
    // The editing controller, or null before the first annotation shown.
    CMKAnnotationController* annotationController() const { return _annotationController.get(); }
    static constexpr double kAnnotationPassDelay = 0.05;

    // ---- annotation events (the editing controller's delegate) ----
    void insertAnnObject(const std::shared_ptr<CMKAnnotationObject>& object);
    void updateAnnObjectData(const std::shared_ptr<CMKAnnotationObject>& object);
    void updateAnnObject(AnnotationView& view) override;
    void deleteAnnObject(AnnotationView& view) override;
    void doneAnnOjectWithView(AnnotationView& view) override;
    pf::CRect openNoteBegin(AnnNoteView& view) override;
    void openNoteEnd(AnnNoteView& view) override;
    void closingNoteBegin(AnnNoteView& view) override;
    void deleteNote(AnnNoteView& view) override;
    void touchPencilBegan(AnnPencilView& view) override;
    void touchPencilEnd(AnnPencilView& view) override;
    void cancelEditMenu(bool cancel) override;
    void didShowEditMenu(AnnotationView&) override {}
    bool isShowEditMenu() override { return true; }
    bool isNeedHandleCrossPageAnnot() override;
    pf::CView* getShowMenuView() override;
    pf::CRect getEditMenuRect(const std::vector<pf::CRect>& rects, bool* bDown) override;
    pf::CRect getInitNoteRect(pf::CView* view) override;
    bool getNotePosition(const std::shared_ptr<CMKAnnotationObject>& note, pf::CView* view,
                         const pf::CValue& dictionary) override;
    void shareMenu(AnnotationView& view) override;

    // ---- the annotation list ----
    // Null for TXT and EPUB books; else a new list the caller owns.
    std::shared_ptr<AnnotationViewController> getAnnotationViewController();
    std::shared_ptr<CMKAnnotationObjects> getAnnotationsByPageNumber(int32_t page) override;
    std::vector<int32_t> getAnnotatedPageNumbers() override;
    void annotationViewController(AnnotationViewController& list,
                                  const std::shared_ptr<CMKAnnotationObject>& annotationObject) override;
    void deleteAnnotation(const std::shared_ptr<CMKAnnotationObject>& object) override;
    void popAnnotationViewController(AnnotationViewController& list) override;
    // The engine, for the screens over the reading view.
    std::shared_ptr<CMKDocEngine> getDocEngine() override { return Engine(); }

protected:
    virtual void clearSelectionsOrAnns();
    virtual void removeSelections();
    virtual void removeAnnotationViews();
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
    CMKAnnotationController& AnnotationController();
    // A new text mark from the selection, with the style of its kind.
    void MakeTextMark(const std::shared_ptr<CMKAnnTextBlockObject>& object);
    void ShowOnMain(const std::shared_ptr<CMKAnnotationObject>& object, CMKDocPageView* view);
    void ObserveMenu();

    std::map<std::string, CPageSlots> _docDocViewPageData;
    std::shared_ptr<CMKSelectionController> _selectionController;
    bool _bZoomToRect = false;
    std::unique_ptr<pf::COperationQueue> _drawPartPageQueue;
    double _dZoomToRectScale = 1.0;
    bool _isIgnoringSingleTap = false;
    bool _isMenuWillHide = false;
    bool m_bOpenNote = false;
    std::shared_ptr<CMKAnnotationController> _annotationController;
    std::unique_ptr<CMKMovieController> _movieController;
    // The edit menu's hide notices.
    pf::CObserverToken m_menuWillHide;
    pf::CObserverToken m_menuDidHide;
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
