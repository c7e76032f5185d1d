// The paged scroll view under both reading views: it holds the page groups
// by tag, the view rectangle, zoom factor and page layout, converts points
// between the screen and the page images, works out which part of a zoomed
// page shows, runs the brightness swipe, owns the page-load queue and runs
// and counts the content-offset animations. Only the reading views
// (ReadingFixedDocView.h) are made; they fill the hooks declared here.
//
// Main thread only, but for the work the reading views put on the
// page-load queue.
#pragma once

#include "Classes/Kit/Views/DocPageView.h"
#include "Classes/Kit/Views/SceneDelegate.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Views/ScrollView.h"

#include <memory>
#include <string>

// Tags of the page groups in a reading view.
constexpr int kMKPageGroupUp = 100024;
constexpr int kMKPageGroupDown = 100025;
constexpr int kMKPageGroupCurrent = 100026;
constexpr int kMKPageGroupLeft = 100027;
constexpr int kMKPageGroupRight = 100028;

class CMKScrollView : public pf::CScrollView {
public:
    explicit CMKScrollView(const pf::CRect& frame) : pf::CScrollView(frame) {}
};

class CMKDocView : public CMKScrollView {
public:
    explicit CMKDocView(const pf::CRect& frame);
    ~CMKDocView() override;

    // The controller: page data, page turns, brightness.
    std::weak_ptr<CMKSceneDelegate> readingDocDelegate;
    int nViewLayout = 0;
    int nDocFormat = 0;
    pf::CRect rcInitFrame;
    double dScale = 1.0;
    pf::CPoint ptOffset;
    pf::CPoint ptWhenDragging;
    bool bDrawPart = false;
    bool bBeganZooming = false;
    bool bDraggedEnd = false;
    int nDisOfTwoPage = 0;
    bool bHorizontalTurnPage = false;
    bool bVerticalTurnPage = false;
    bool bLockedPageDirection = false;

    // Creation and layout.
    virtual void setImageViewScaleView();
    virtual void initLayout();
    void setLayout(int layout);
    int getLayout() const { return nViewLayout; }
    virtual void layoutPreviousPage(CMKDocPageGroupView& group);
    virtual void layoutNextPage(CMKDocPageGroupView& group);
    void resetImageViewScaleFrame();
    virtual void clearImageView();

    // Page groups and page views.
    CMKDocPageGroupView* getCurrentReadingPageView() const { return GroupWithTag(kMKPageGroupCurrent); }
    CMKDocPageGroupView* getLeftReadingPageView() const { return GroupWithTag(kMKPageGroupLeft); }
    CMKDocPageGroupView* getRightReadingPageView() const { return GroupWithTag(kMKPageGroupRight); }
    CMKDocPageGroupView* getUpReadingPageView() const { return GroupWithTag(kMKPageGroupUp); }
    CMKDocPageGroupView* getDownReadingPageView() const { return GroupWithTag(kMKPageGroupDown); }
    CMKDocPageGroupView* getAnimationView() const { return getCurrentReadingPageView(); }
    CMKDocPageView* getImageViewFirst() const;
    CMKDocPageView* getImageViewSecond() const;
    pf::CRect getImageViewFirstRect() const;
    pf::CRect getImageViewSecondRect() const;
    CMKDocPageView* getImageViewByNumber(int pageNumber) const;
    pf::CRect getRectFromPageNumber(int pageNumber) const;
    CMKDocPageView* getImageViewByReflowPos(CMKDocPageGroupView* group, int para, int elem) const;
    void setIsDrawPart();
    void removePartView();
    void setNextReadingPageCellView(CMKDocPageGroupView& group);
    void setPreviousReadingPageCellView(CMKDocPageGroupView& group);

    // Coordinates.
    pf::CPoint convertPointFromSuperView(const pf::CPoint& point) const;
    int getPageNumberfromAnimationViewPoint(const pf::CPoint& point) const;
    int getPageNumberfromPoint(const pf::CPoint& point) const;
    CMKDocPageView* getReadingDocPageByAniPoint(const pf::CPoint& point) const;
    pf::CRect getZoomedFrameFromOriginal(const pf::CRect& rect) const;
    pf::CRect getIntialDocPageRect() const;
    pf::CRect getKeepZoomedDocPageRect() const;
    bool getIsZooming() const { return bBeganZooming; }

    // Zoom, scroll and animation.
    void zoomToRectByScale(float scale);
    void zoomToRectBydoubleTap(const pf::CPoint& point, float width, float height);
    void setOffsetAnimation(const pf::CPoint& point);
    void endAnimation();
    int getOffsestCount() const { return _offsetCount; }
    void setLockedPosition();
    void disableHorizontalDragging();
    void centerImage();
    void setDrawPartStatus();
    void setDrawPartRect();
    void clearEdgeImage();
    void updateTurnPageStatus();

    // Scroll notifications, forwarded by the controller.
    virtual void scrollViewWillBeginZooming();
    virtual void scrollViewDidEndZooming();
    virtual void scrollViewWillBeginDragging();
    virtual void scrollViewDidEndDragging(bool decelerate);
    virtual void scrollViewWillBeginDecelerating();
    virtual void scrollViewDidEndDecelerating();
    virtual void scrollViewDidEndScrollingAnimation() {}

    // The brightness swipe: one finger's touches in this view's bounds
    // (touchCount: the fingers down).
    void touchesBegan(const pf::CPoint& point, int touchCount);
    void touchesMoved(const pf::CPoint& point, int touchCount);
    void touchesEnded();
    void touchesCancelled() {}
    float newLightDegree() const { return fNewLightDegree; }

    // The device's model name from the platform's machine identifier.
    static std::string deviceString();

    // Hooks the reading views replace.
    virtual void resetZoomScale() {}
    virtual void setToFitViewLayout() {}
    virtual void waitingOperation() {}
    virtual void didCanceledDraggedPages() {}
    virtual void setImageViewImage(const pf::CImage&, const pf::CImage&) {}
    virtual void setPartViewImage(const pf::CImage&, const pf::CImage&) {}
    virtual void titleHorizontalFixedNextPage() {}
    virtual void titleHorizontalFixedPreviousPage() {}
    virtual void titleVerticalFixedNextPage() {}
    virtual void titleVerticalFixedPreviousPage() {}
    void isLockPageDirection(bool) {}
    virtual std::shared_ptr<CMKDocPageGroupView> createNextPageView() { return nullptr; }
    virtual std::shared_ptr<CMKDocPageGroupView> createPreviousPageView() { return nullptr; }
    virtual std::shared_ptr<CMKDocPageGroupView> getNextPageView() const { return nullptr; }
    virtual std::shared_ptr<CMKDocPageGroupView> getPreviousPageView() const { return nullptr; }
    virtual bool scrollViewByArea(int /*area*/) { return false; }
    virtual int setPageCustomLayoutPageNumber(int /*page*/, const pf::CRect& /*rect*/) { return 1; }

    const char* ClassName() const override { return "CMKDocView"; }

protected:
    // Makes the recognizers (the scroll view's and the brightness watch);
    // the reading views' Create calls it once the view is shared.
    void InitDocView();
    std::shared_ptr<CMKSceneDelegate> Delegate() const { return readingDocDelegate.lock(); }
    CMKDocPageGroupView* GroupWithTag(int tag) const;
    std::shared_ptr<CMKDocPageGroupView> SharedGroupWithTag(int tag) const;
    // A curl counts as a running offset animation.
    void AddOffsetCount(int delta) { _offsetCount += delta; }
    bool IsTwoPages() const { return nViewLayout == 2 || nViewLayout == 3; }
    // The platform queue: one operation at a time.
    std::unique_ptr<pf::COperationQueue> _loadPageQueue;

private:
    int _offsetCount = 0;
    pf::CPoint ptGestureStart;
    float fNewLightDegree = 0;
};
