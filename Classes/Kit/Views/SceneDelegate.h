// What the reading views ask of the document controller and tell it, and
// what a page group asks of the reading view that fills it. The views hold
// both delegates weakly.
//
// Threads: every call is made on the main thread except isNeedLoadingPage,
// getNextPageDatafrom, getPreviousPageDatafrom and loadPageImages, which the
// page-load queue's worker makes with copies of descriptors that no view
// holds; the controller answers those without touching any view.
#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <memory>
#include <string>

class CMKDocEngine;
class CMKDocPageData;
class CMKDocPageGroupView;

// A neighbour page group's pages, prepared off the main thread: the
// descriptors are copies taken for this load, the images the controller's
// renders of them. The reading view hands the result to its group on the
// main thread.
struct CMKPageImageLoad {
    std::shared_ptr<CMKDocPageData> left;
    // Null under the one-page layouts.
    std::shared_ptr<CMKDocPageData> right;
    int nViewLayout = 0;
    int nDocFormat = 0;
    // Filled by the controller; an empty image leaves its page blank.
    pf::CImage leftImage;
    pf::CImage rightImage;
};

class CMKSceneDelegate {
public:
    virtual ~CMKSceneDelegate() = default;

    // 0 fixed layout, 1 reflow.
    virtual int getDocStrategy() { return 0; }
    virtual bool isShowWhiteSeperate() { return false; }
    // Whether the book goes on after the current group.
    virtual bool canPageNext() { return false; }
    virtual bool canPageNextfrom(CMKDocPageGroupView&) { return false; }
    virtual bool canPagePreviousfrom(CMKDocPageGroupView&) { return false; }
    // The neighbouring descriptor, or null (also for a null argument). Any
    // thread; the answer is the caller's.
    virtual std::shared_ptr<CMKDocPageData> getNextPageDatafrom(const std::shared_ptr<CMKDocPageData>&)
    {
        return nullptr;
    }
    virtual std::shared_ptr<CMKDocPageData> getPreviousPageDatafrom(const std::shared_ptr<CMKDocPageData>&)
    {
        return nullptr;
    }
    // Sets the group's cell rectangles from its pages' sizes
    // (CMKDocPageGroupView::setBaseRectfromSize).
    virtual void setPageCellFrame(CMKDocPageGroupView&) {}
    // Records the group's descriptors under "Current", "Previous" or "Next".
    virtual void setPageData(CMKDocPageGroupView&, const std::string& /*tag*/) {}
    // Whether queued page work is still wanted (any thread).
    virtual bool isNeedLoadingPage(const std::shared_ptr<void>& /*target*/) { return true; }
    // Renders the pages of a load at their descriptors' rcPage sizes (the
    // page-load queue's thread).
    virtual void loadPageImages(CMKPageImageLoad&) {}
    // The group now shows its pages (the controller's pass over them).
    virtual void toNextDocPage(bool /*load*/, CMKDocPageGroupView&) {}
    virtual void toPreviousDocPage(bool /*load*/, CMKDocPageGroupView&) {}

    // The brightness swipe: shown at once, then kept.
    virtual void setLightDegree(float) {}
    virtual void saveLightDegree(float) {}

    // Page turning: 0 none, 1 page curl, 2 slide.
    virtual int getPageAnimationType() { return 0; }
    virtual void alreadyLastPage() {}
    virtual void alreadyFirstPage() {}
    virtual void updatePageNumber() {}
    virtual void didDraggedCleanOperation() {}
    virtual void didScrollPageRect() {}
    // Answered by calling the view's didDraggedResetEdgeView.
    virtual void dragScrolledPage() {}
    virtual void resetDragStatus() {}

    // The open book's engine, for the screens over the reading view (the
    // annotation list); null when none is open.
    virtual std::shared_ptr<CMKDocEngine> getDocEngine() { return nullptr; }
};

// The reading view that fills a page group with a neighbour page.
class CMKDocPageGroupViewDelegate {
public:
    virtual ~CMKDocPageGroupViewDelegate() = default;
    // getData: the group's descriptors are still to be computed.
    virtual void loadNextPage(CMKDocPageGroupView& group, bool getData) = 0;
    virtual void loadPreviousPage(CMKDocPageGroupView& group, bool getData) = 0;
};
