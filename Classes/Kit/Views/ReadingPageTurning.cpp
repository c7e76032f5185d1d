// Page turning of the reading views: the cached neighbour is brought into
// the tree (beside the current group for a slide or drag, under it for a
// curl), the view moves, and the turn is committed or cancelled.
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Animation.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds between the start of a slide and didDraggedResetEdgeView, which reads the resting offset
// to choose which way to commit. If the slide set off by setOffsetAnimation took longer than this,
// the decision would be made on an offset still part of the way there.
constexpr double kTurnResetDelay = 0.5;
constexpr double kTurnCurlDuration = 0.35;
constexpr float kTurnCurlEnd = 0.99f;
constexpr const char* kTurnHorizontalKey = "scrollHorizontalPage";
constexpr const char* kTurnVerticalKey = "scrollVerticalPage";
constexpr const char* kTurnNextValue = "pageNext";
constexpr const char* kTurnPreviousValue = "pagePrevious";
// How far left of the content a drag may rest and still count as on it.
constexpr double kTurnLeftSlack = -5;

double TurnRight(const pf::CRect& r) { return double(r.origin.x) + r.size.width; }
double TurnBottom(const pf::CRect& r) { return double(r.origin.y) + r.size.height; }

} // namespace

// A reflowed neighbour whose pages the preload has not computed yet cannot
// be shown: a turn to it waits for the next tap.
bool CMKReadingFixedDocView::IsReady(const std::shared_ptr<CMKDocPageGroupView>& group)
{
    return group && group->leftData();
}

// Horizontal paging wins when both settings are on, because VerticalPaging asks for it to be off.
// Both can be false at once, and callers treat that case differently: ScrollToPage turns at once
// along the horizontal axis, tilePages places nothing, and the drag code measures along the
// vertical axis.
bool CMKReadingFixedDocView::HorizontalPaging() const
{
    return CMKSettingData::sharedSetting()->bEnableHorizontalPage();
}

bool CMKReadingFixedDocView::VerticalPaging() const
{
    const auto settings = CMKSettingData::sharedSetting();
    return !settings->bEnableHorizontalPage() && settings->bEnableVerticalPage();
}

// ---- tiling ----

void CMKReadingFixedDocView::titleHorizontalFixedNextPage()
{
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m)
        return;
    // The tag lookup makes repeated calls harmless while the user scrolls: once the neighbour is
    // in the tree it is found here and only unhidden, so it is neither added nor placed a second
    // time.
    CMKDocPageGroupView* r = getRightReadingPageView();
    if (!r && IsReady(nextPage)) {
        nextPage->SetTag(kMKPageGroupRight);
        AddSubview(nextPage);
        // From here until the next drag begins, reaching the end of the cache is not reported as
        // the end of the book. Commit empties nextPage after a turn, and without this flag that
        // empty slot would read as "no more pages".
        bTiledPage = true;
        const pf::CRect z = ZoomedFrame(*nextPage);
        // The neighbour keeps its own zoomed margin beyond the gap. With the current group ending
        // at 800, a gap of 20 and a zoomed origin of 10, it starts at 830. The content is then
        // widened to its right edge so that the view can scroll onto it.
        const pf::CRect frame = pf::MakeRect(double(z.origin.x) + TurnRight(m->Frame()) + nDisOfTwoPage, z.origin.y,
                                             z.size.width, z.size.height);
        nextPage->SetFrame(frame);
        nextPage->zoomToFitScale(Scale());
        SetContentSize(pf::MakeSize(TurnRight(nextPage->Frame()), ContentSize().height));
    }
    if (r)
        r->SetHidden(false);
    m->SetHidden(false);
    if (!nextPage && !bTiledPage) {
        if (const auto delegate = Delegate())
            delegate->alreadyLastPage();
    }
}

void CMKReadingFixedDocView::titleHorizontalFixedPreviousPage()
{
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m)
        return;
    CMKDocPageGroupView* l = getLeftReadingPageView();
    CMKDocPageGroupView* r = getRightReadingPageView();
    // Taken before anything is added or resized, so the shift below is applied to the position the
    // reader was actually at.
    const pf::CPoint offset = ContentOffset();
    if (!l && IsReady(previousPage)) {
        previousPage->SetTag(kMKPageGroupLeft);
        AddSubview(previousPage);
        bTiledPage = true;
        previousPage->SetFrame(ZoomedFrame(*previousPage));
        previousPage->zoomToFitScale(Scale());
        const pf::CRect lf = previousPage->Frame();
        // The previous group takes the start of the content, so everything already there moves
        // right by its right edge plus the gap. The offset moves by the same amount, which keeps
        // the visible page still. With an edge of 800 and a gap of 20 the shift is 820, and an
        // offset of -5 becomes 815.
        const double shift = TurnRight(lf) + nDisOfTwoPage;
        const pf::CRect mz = ZoomedFrame(*m);
        // The new place is worked out from the zoomed original frame, not from the current one, so
        // a shift left by earlier tiling is not added again. The right group follows, measured
        // from the current group's new right edge, and must therefore be placed after it.
        m->SetFrame(pf::MakeRect(mz.origin.x + shift, mz.origin.y, mz.size.width, mz.size.height));
        if (r) {
            const pf::CRect rz = ZoomedFrame(*r);
            r->SetFrame(pf::MakeRect(double(rz.origin.x) + TurnRight(m->Frame()) + nDisOfTwoPage, rz.origin.y,
                                     rz.size.width, rz.size.height));
            SetContentSize(pf::MakeSize(TurnRight(r->Frame()), ContentSize().height));
        } else {
            SetContentSize(pf::MakeSize(TurnRight(m->Frame()), ContentSize().height));
        }
        SetContentOffset(pf::MakePoint(offset.x + shift, offset.y));
    }
    if (l)
        l->SetHidden(false);
    if (r)
        r->SetHidden(false);
    m->SetHidden(false);
    if (!previousPage && !bTiledPage) {
        if (const auto delegate = Delegate())
            delegate->alreadyFirstPage();
    }
}

void CMKReadingFixedDocView::titleVerticalFixedNextPage()
{
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m)
        return;
    CMKDocPageGroupView* d = getDownReadingPageView();
    if (!d && IsReady(nextPage)) {
        nextPage->SetTag(kMKPageGroupDown);
        AddSubview(nextPage);
        bTiledPage = true;
        const pf::CRect z = ZoomedFrame(*nextPage);
        // Same placing as for the right neighbour, but along y: the top is the current group's
        // bottom edge plus the gap plus the group's own zoomed top margin, and only the content
        // height grows.
        nextPage->SetFrame(pf::MakeRect(z.origin.x, double(z.origin.y) + TurnBottom(m->Frame()) + nDisOfTwoPage,
                                        z.size.width, z.size.height));
        nextPage->zoomToFitScale(Scale());
        SetContentSize(pf::MakeSize(ContentSize().width, TurnBottom(nextPage->Frame())));
    }
    if (d)
        d->SetHidden(false);
    m->SetHidden(false);
    if (!nextPage && !bTiledPage) {
        if (const auto delegate = Delegate())
            delegate->alreadyLastPage();
    }
}

void CMKReadingFixedDocView::titleVerticalFixedPreviousPage()
{
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m)
        return;
    CMKDocPageGroupView* u = getUpReadingPageView();
    CMKDocPageGroupView* d = getDownReadingPageView();
    const pf::CPoint offset = ContentOffset();
    if (!u && IsReady(previousPage)) {
        previousPage->SetTag(kMKPageGroupUp);
        AddSubview(previousPage);
        bTiledPage = true;
        previousPage->SetFrame(ZoomedFrame(*previousPage));
        previousPage->zoomToFitScale(Scale());
        // The vertical twin of the shift for a left neighbour: the current group, the one below it
        // and the offset all move down by the same distance, so nothing jumps on screen when the
        // page above is put in.
        const double shift = TurnBottom(previousPage->Frame()) + nDisOfTwoPage;
        const pf::CRect mz = ZoomedFrame(*m);
        m->SetFrame(pf::MakeRect(mz.origin.x, mz.origin.y + shift, mz.size.width, mz.size.height));
        if (d) {
            const pf::CRect dz = ZoomedFrame(*d);
            d->SetFrame(pf::MakeRect(dz.origin.x, double(dz.origin.y) + TurnBottom(m->Frame()) + nDisOfTwoPage,
                                     dz.size.width, dz.size.height));
            SetContentSize(pf::MakeSize(ContentSize().width, TurnBottom(d->Frame())));
        } else {
            SetContentSize(pf::MakeSize(ContentSize().width, TurnBottom(m->Frame())));
        }
        SetContentOffset(pf::MakePoint(offset.x, offset.y + shift));
    }
    if (u)
        u->SetHidden(false);
    if (d)
        d->SetHidden(false);
    m->SetHidden(false);
    if (!previousPage && !bTiledPage) {
        if (const auto delegate = Delegate())
            delegate->alreadyFirstPage();
    }
}

// ---- folding, for the curl ----

void CMKReadingFixedDocView::Fold(bool vertical, bool next)
{
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m)
        return;
    const int tag =
        next ? (vertical ? kMKPageGroupDown : kMKPageGroupRight) : (vertical ? kMKPageGroupUp : kMKPageGroupLeft);
    const std::shared_ptr<CMKDocPageGroupView>& cache = next ? nextPage : previousPage;
    CMKDocPageGroupView* old = GroupWithTag(tag);
    if (!old && IsReady(cache)) {
        cache->SetTag(tag);
        InsertSubviewBelow(cache, m);
        cache->SetFrame(ZoomedFrame(*cache));
        bTiledPage = true;
        cache->zoomToFitScale(Scale());
        SetContentSize(pf::MakeSize(TurnRight(cache->Frame()), ContentSize().height));
    }
    if (old)
        old->SetHidden(false);
    m->SetHidden(false);
    if (!cache && !bTiledPage) {
        if (const auto delegate = Delegate())
            next ? delegate->alreadyLastPage() : delegate->alreadyFirstPage();
    }
}

void CMKReadingFixedDocView::foldHorizontalNextPage() { Fold(false, true); }
void CMKReadingFixedDocView::foldHorizontalPreviousPage() { Fold(false, false); }
void CMKReadingFixedDocView::foldVerticalNextPage() { Fold(true, true); }
void CMKReadingFixedDocView::foldVerticalPreviousPage() { Fold(true, false); }

// ---- committing ----

void CMKReadingFixedDocView::Commit(bool vertical, bool next)
{
    const int towards =
        next ? (vertical ? kMKPageGroupDown : kMKPageGroupRight) : (vertical ? kMKPageGroupUp : kMKPageGroupLeft);
    const int behind =
        next ? (vertical ? kMKPageGroupUp : kMKPageGroupLeft) : (vertical ? kMKPageGroupDown : kMKPageGroupRight);
    const std::shared_ptr<CMKDocPageGroupView> incoming = SharedGroupWithTag(towards);
    const std::shared_ptr<CMKDocPageGroupView> current = SharedGroupWithTag(kMKPageGroupCurrent);
    if (!incoming || !current)
        return;
    removePartView();
    // Looked up before the retagging below. Once the current group carries the same tag, this
    // search could return the page just left instead of the old neighbour on that side.
    const std::shared_ptr<CMKDocPageGroupView> other = SharedGroupWithTag(behind);
    incoming->SetTag(kMKPageGroupCurrent);
    current->SetTag(behind);
    // The incoming group drops any tiling shift and returns to its own zoomed frame, and the
    // content shrinks to that group alone. The next turn's tiling starts from this layout.
    incoming->SetFrame(ZoomedFrame(*incoming));
    incoming->zoomToFitScale(Scale());
    const pf::CPoint offset = ContentOffset();
    if (vertical)
        SetContentSize(pf::MakeSize(ContentSize().width, TurnBottom(incoming->Frame())));
    else
        SetContentSize(pf::MakeSize(TurnRight(incoming->Frame()), ContentSize().height));
    // Only a forward turn needs its offset reset, because the next page was laid out after the
    // current one and now starts the content. A previous page was already at its final frame, so
    // the offset is still right: 300 before the commit shows the same part of it afterwards.
    if (next)
        SetContentOffset(vertical ? pf::MakePoint(offset.x, 0) : pf::MakePoint(0, offset.y));
    current->RemoveFromSuperview();
    if (other)
        other->RemoveFromSuperview();
    incoming->SetHidden(false);
    // StartCurl hid this group. It is about to serve as a cached neighbour, and the tiling methods
    // do not unhide a group they have just added, so left hidden it would come back as a blank
    // page.
    current->SetHidden(false);
    // The page left becomes the cache behind; the one turned to is the
    // tree's now.
    if (next) {
        previousPage = current;
        nextPage.reset();
    } else {
        nextPage = current;
        previousPage.reset();
    }
    if (const auto delegate = Delegate()) {
        delegate->updatePageNumber();
        delegate->didDraggedCleanOperation();
    }
}

void CMKReadingFixedDocView::didDraggedHorizontalFixedNextPage() { Commit(false, true); }
void CMKReadingFixedDocView::didDraggedHorizontalFixedPreviousPage() { Commit(false, false); }
void CMKReadingFixedDocView::didDraggedVerticalFixedNextPage() { Commit(true, true); }
void CMKReadingFixedDocView::didDraggedVerticalFixedPreviousPage() { Commit(true, false); }

// ---- programmatic turns ----

void CMKReadingFixedDocView::StartCurl(bool vertical, bool next)
{
    const std::shared_ptr<CMKDocPageGroupView> m = SharedGroupWithTag(kMKPageGroupCurrent);
    if (!m)
        return;
    AddOffsetCount(1);
    SetUserInteractionEnabled(false);
    scrollEnabled = false;
    pf::CTransition curl;
    curl.type = "pageCurl";
    curl.duration = kTurnCurlDuration;
    curl.endProgress = kTurnCurlEnd;
    // The curl turns from the right for the next page and from the left for
    // the previous one, whichever way the pages scroll.
    curl.subtype = next ? pf::kTransitionFromRight : pf::kTransitionFromLeft;
    const std::map<std::string, std::string> values = {
        {vertical ? kTurnVerticalKey : kTurnHorizontalKey, next ? kTurnNextValue : kTurnPreviousValue}};
    // The callback holds the view weakly, so a view destroyed during the curl is not kept alive by
    // it and the turn is simply dropped.
    std::weak_ptr<pf::CView> weak = weak_from_this();
    pf::AddTransition(m, curl, [weak, values](bool finished) {
        if (const auto self = std::static_pointer_cast<CMKReadingFixedDocView>(weak.lock()))
            self->animationDidStop(values, finished);
    });
    // Uncovers the neighbour beneath. Commit shows this group again once it has become the cache.
    m->SetHidden(true);
}

void CMKReadingFixedDocView::ScrollToPage(bool next)
{
    const auto delegate = Delegate();
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!delegate || !m)
        return;
    // 1 curls, 2 slides with an animation, and 0 jumps straight to the new page. The curl branch
    // commits from animationDidStop, the other two through didDraggedResetEdgeView.
    const int k = delegate->getPageAnimationType();
    const bool horizontal = HorizontalPaging(), vertical = VerticalPaging();
    const double g = nDisOfTwoPage;
    // At the book's edge the controller hears of it; a neighbour still
    // being computed only drops the tap.
    auto edge = [&] {
        if (next ? nextPage : previousPage)
            return;
        next ? delegate->alreadyLastPage() : delegate->alreadyFirstPage();
    };
    if (!horizontal && !vertical) {
        next ? titleHorizontalFixedNextPage() : titleHorizontalFixedPreviousPage();
        CMKDocPageGroupView* n = next ? getRightReadingPageView() : getLeftReadingPageView();
        if (!n) {
            edge();
            return;
        }
        m = getCurrentReadingPageView();
        // Read after the tiling, which moves both the frames and the offset when a previous page
        // is put in. A previous page is entered at its far end: with its right edge at 800 and a
        // view 500 wide the offset is 300, while a page only 400 wide gives 0 instead of -100.
        const pf::CPoint o = ContentOffset();
        SetContentOffset(next ? pf::MakePoint(TurnRight(m->Frame()) + g, o.y)
                              : pf::MakePoint(std::max(TurnRight(n->Frame()) - rcInitFrame.size.width, 0.0), o.y));
        // Committed directly, since didDraggedResetEdgeView commits only when horizontal or
        // vertical paging is on, and in this branch neither is.
        next ? didDraggedHorizontalFixedNextPage() : didDraggedHorizontalFixedPreviousPage();
        setEdgeViewImage();
        delegate->didScrollPageRect();
        return;
    }
    if (k == 1) {
        Fold(vertical, next);
        const int tag =
            next ? (vertical ? kMKPageGroupDown : kMKPageGroupRight) : (vertical ? kMKPageGroupUp : kMKPageGroupLeft);
        if (GroupWithTag(tag))
            StartCurl(vertical, next);
        else
            edge();
        return;
    }
    if (next && k != 0 && k != 2)
        return;
    if (vertical)
        next ? titleVerticalFixedNextPage() : titleVerticalFixedPreviousPage();
    else
        next ? titleHorizontalFixedNextPage() : titleHorizontalFixedPreviousPage();
    CMKDocPageGroupView* n = next ? (vertical ? getDownReadingPageView() : getRightReadingPageView())
                                  : (vertical ? getUpReadingPageView() : getLeftReadingPageView());
    if (!n) {
        edge();
        return;
    }
    m = getCurrentReadingPageView();
    const pf::CPoint o = ContentOffset();
    pf::CPoint target;
    if (next)
        target =
            vertical ? pf::MakePoint(o.x, TurnBottom(m->Frame()) + g) : pf::MakePoint(TurnRight(m->Frame()) + g, o.y);
    else
        target = vertical ? pf::MakePoint(o.x, std::max(TurnBottom(n->Frame()) - rcInitFrame.size.height, 0.0))
                          : pf::MakePoint(std::max(TurnRight(n->Frame()) - rcInitFrame.size.width, 0.0), o.y);
    if (k == 2) {
        setOffsetAnimation(target);
        std::weak_ptr<pf::CView> weak = weak_from_this();
        auto reset = [weak] {
            if (const auto self = std::static_pointer_cast<CMKReadingFixedDocView>(weak.lock()))
                self->didDraggedResetEdgeView();
        };
        if (pf::CRunLoop* loop = pf::MainRunLoop())
            loop->PerformAfter(kTurnResetDelay, this, "didDraggedResetEdgeView", reset, weak);
        else
            reset();
        return;
    }
    // The jump leaves the offset on the neighbour, and the reset then commits from it. With the
    // current group at 0 to 800, a gap of 20 and a view 500 wide, a next turn jumps to 820, whose
    // far edge of 1320 is past the current group, so the next page is taken.
    SetContentOffset(target);
    didDraggedResetEdgeView();
}

void CMKReadingFixedDocView::scrollToNextPage() { ScrollToPage(true); }
void CMKReadingFixedDocView::scrollToPreviousPage() { ScrollToPage(false); }

// Finishes a curl. Input is restored before the values are checked, so unrecognised values cannot
// leave the view locked. The finished flag is ignored: by then the current group is already
// hidden, so an interrupted curl commits just as a complete one does.
void CMKReadingFixedDocView::animationDidStop(const std::map<std::string, std::string>& values, bool)
{
    SetUserInteractionEnabled(true);
    scrollEnabled = true;
    bool vertical = false;
    auto it = values.find(kTurnHorizontalKey);
    if (it == values.end()) {
        it = values.find(kTurnVerticalKey);
        if (it == values.end())
            return;
        vertical = true;
    }
    const bool next = it->second == kTurnNextValue;
    if (!next && it->second != kTurnPreviousValue)
        return;
    AddOffsetCount(-1);
    Commit(vertical, next);
    setEdgeViewImage();
}

// ---- taps ----

bool CMKReadingFixedDocView::scrollViewByArea(int area)
{
    // Any status but kTurnNone makes scrollViewDidEndScrollingAnimation call the delegate. With
    // kTurnNone it would run didCanceledDraggedPages and take the neighbours out of the tree.
    turnstatus = kTurnAreaScroll;
    const auto settings = CMKSettingData::sharedSetting();
    pf::CRect step;
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (nViewLayout >= 0 && nViewLayout <= 3 && m)
        step = ScrollToNextRectObject::getNextRect(m->Frame(), area, ContentOffset(), rcInitFrame);
    // A step with a width means the page still has a part to show in that direction, so the tap
    // scrolls within it. Only when no step is left does the tap turn the page. The result is false
    // when the tap has been dealt with here and true when the caller may still use it.
    if (step.size.width != 0) {
        if (!(settings->bDirectionReverse() && (area == 0 || area == 1))) {
            setOffsetAnimation(step.origin);
            if (const auto delegate = Delegate())
                delegate->didScrollPageRect();
        }
        return false;
    }
    if (settings->bEnableVerticalPage()) {
        // With vertical paging on, area 3 goes forward and area 2 back. In the other modes area 1
        // goes forward and area 0 back, except that bEnablePageLelf makes area 0 go forward too
        // and layout 1 ignores it.
        if (area == 3)
            scrollToNextPage();
        else if (area == 2)
            scrollToPreviousPage();
        else
            return true;
        return false;
    }
    if (area == 1) {
        scrollToNextPage();
    } else if (area == 0) {
        if (nViewLayout == 1)
            return false;
        settings->bEnablePageLelf() ? scrollToNextPage() : scrollToPreviousPage();
    } else {
        return settings->bEnableHorizontalPage();
    }
    return false;
}

// ---- deciding after a movement ----

void CMKReadingFixedDocView::didDraggedResetEdgeView()
{
    // tilePages does nothing while this is set, so the offset and size changes made by a commit
    // cannot bring in another neighbour.
    bDraggedEnd = true;
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    const double g = nDisOfTwoPage;
    if (m && (HorizontalPaging() || VerticalPaging())) {
        const bool vertical = VerticalPaging();
        CMKDocPageGroupView* before = vertical ? getUpReadingPageView() : getLeftReadingPageView();
        CMKDocPageGroupView* after = vertical ? getDownReadingPageView() : getRightReadingPageView();
        const double x = vertical ? ContentOffset().y : ContentOffset().x;
        const double w = vertical ? rcInitFrame.size.height : rcInitFrame.size.width;
        const double end = vertical ? TurnBottom(m->Frame()) : TurnRight(m->Frame());
        // Offsets run along the paging axis. An offset from just before the content's start up to
        // the current group's far edge selects the previous page when one is tiled. For example,
        // with the previous group at 0 to 800 and the current one at 820 to 1620, an offset of 300
        // goes back.
        const bool backOnIt = x >= kTurnLeftSlack && x < end;
        if (before && after) {
            if (backOnIt)
                Commit(vertical, false);
            else if (x + w > end + g)
                Commit(vertical, true);
        } else if (after) {
            if (x + w >= end)
                Commit(vertical, true);
        } else if (before && backOnIt) {
            Commit(vertical, false);
        }
    }
    setEdgeViewImage();
    if (const auto delegate = Delegate())
        delegate->didScrollPageRect();
}

// Undoes the tiling after a drag that did not turn the page. The current group returns to its own
// frame, and the offset loses the shift added for a previous group: with its edge at 800 and a gap
// of 20, 820 becomes 0. The neighbours leave the tree last because their frames are needed for
// this. The caches still hold them for the next drag.
void CMKReadingFixedDocView::didCanceledDraggedPages()
{
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m || !(HorizontalPaging() || VerticalPaging()))
        return;
    const bool vertical = VerticalPaging();
    const double g = nDisOfTwoPage;
    m->SetFrame(ZoomedFrame(*m));
    m->zoomToFitScale(Scale());
    CMKDocPageGroupView* before = vertical ? getUpReadingPageView() : getLeftReadingPageView();
    CMKDocPageGroupView* after = vertical ? getDownReadingPageView() : getRightReadingPageView();
    const pf::CPoint o = ContentOffset();
    if (before) {
        SetContentOffset(vertical ? pf::MakePoint(o.x, o.y - (TurnBottom(before->Frame()) + g))
                                  : pf::MakePoint(o.x - (TurnRight(before->Frame()) + g), o.y));
    }
    SetContentSize(vertical ? pf::MakeSize(ContentSize().width, TurnBottom(m->Frame()))
                            : pf::MakeSize(TurnRight(m->Frame()), ContentSize().height));
    if (after)
        after->RemoveFromSuperview();
    if (before)
        before->RemoveFromSuperview();
}

void CMKReadingFixedDocView::tilePages()
{
    if (bBeganZooming) {
        centerImage();
        return;
    }
    if (bDraggedEnd)
        return;
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m)
        return;
    const pf::CRect z = ZoomedFrame(*m);
    const pf::CPoint o = ContentOffset();
    const double g = nDisOfTwoPage;
    if (HorizontalPaging()) {
        // The view's size is the lower limit, so a short page does not pull in its neighbour while
        // at rest. A page ending at 400 in a view of 500 gives 500, and tiling starts once the
        // offset passes 0. A page ending at 800 with a gap of 20 gives 820, reached past an offset
        // of 320.
        const double e = std::max(TurnRight(z) + g, double(rcInitFrame.size.width));
        if (o.x < 0)
            titleHorizontalFixedPreviousPage();
        else if (e < double(o.x) + rcInitFrame.size.width)
            titleHorizontalFixedNextPage();
    } else if (VerticalPaging()) {
        const double e = std::max(TurnBottom(z) + g, double(rcInitFrame.size.height));
        if (o.y < 0)
            titleVerticalFixedPreviousPage();
        else if (e < double(o.y) + rcInitFrame.size.height)
            titleVerticalFixedNextPage();
    }
    if ((m = getCurrentReadingPageView()) != nullptr)
        m->setRcCellOriginal(m->rcCellOriginal());
}

// ---- drag paging ----

void CMKReadingFixedDocView::scrollViewWillBeginDragging()
{
    CMKDocView::scrollViewWillBeginDragging();
    // Lets this drag report the first or last page again, which the tiling methods hold back once
    // a neighbour has been placed.
    bTiledPage = false;
    if (const auto delegate = Delegate())
        delegate->resetDragStatus();
}

void CMKReadingFixedDocView::scrollViewDidEndDragging(bool decelerate)
{
    CMKDocView::scrollViewDidEndDragging(decelerate);
    if (decelerate) {
        // The lift was a fling, so scrollViewWillBeginDecelerating chooses the target instead of
        // DragEndedSlowly.
        bounces = false;
        return;
    }
    DragEndedSlowly();
}

void CMKReadingFixedDocView::DragEndedSlowly()
{
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m)
        return;
    const bool vertical = !HorizontalPaging();
    CMKDocPageGroupView* before = vertical ? getUpReadingPageView() : getLeftReadingPageView();
    CMKDocPageGroupView* after = vertical ? getDownReadingPageView() : getRightReadingPageView();
    // Positions along the paging axis.
    auto pos = [vertical](const pf::CRect& r) { return double(vertical ? r.origin.y : r.origin.x); };
    auto len = [vertical](const pf::CRect& r) { return double(vertical ? r.size.height : r.size.width); };
    const double x = vertical ? ContentOffset().y : ContentOffset().x;
    const double w = vertical ? rcInitFrame.size.height : rcInitFrame.size.width;
    const double g = nDisOfTwoPage;
    // A slow drag turns the page only when more than a quarter of the view has gone over to the
    // neighbour. With a view of 400 this is 100: a next group starting at 820 is taken once the
    // offset passes 520, and a previous group ending at 800 once it falls below 700.
    const int q = static_cast<int>((vertical ? Frame().size.height : Frame().size.width) * 0.25);
    double target = 0;
    if (before && x < pos(before->Frame()) + len(before->Frame()) + g) {
        const double end = pos(before->Frame()) + len(before->Frame());
        if (end > x + q) {
            turnstatus = kTurnPrevious;
            // A previous page longer than the view is entered at its end, a shorter one at the
            // start of the content.
            target = len(before->Frame()) < w ? 0 : end - w;
        } else {
            turnstatus = kTurnNone;
            target = end + g;
        }
    } else if (after && x + w > pos(after->Frame())) {
        const double mEnd = pos(m->Frame()) + len(m->Frame());
        if (x + w > pos(after->Frame()) + q) {
            turnstatus = kTurnNext;
            target = len(after->Frame()) < w ? mEnd + g : pos(after->Frame());
        } else {
            turnstatus = kTurnNone;
            // Goes back to the current group: to its end if it is longer than the view, otherwise
            // to its start, which lies after the previous group and the gap when one is tiled.
            target = len(m->Frame()) > w ? mEnd - w : before ? pos(before->Frame()) + len(before->Frame()) + g : 0;
        }
    } else {
        return;
    }
    const pf::CPoint o = ContentOffset();
    setOffsetAnimation(vertical ? pf::MakePoint(o.x, target) : pf::MakePoint(target, o.y));
}

// The fling version of DragEndedSlowly. There is no quarter threshold here: any part of a
// neighbour in view is enough to turn, and the previous one is tested first. With no neighbour in
// view the glide goes on within the page.
void CMKReadingFixedDocView::scrollViewWillBeginDecelerating()
{
    CMKDocView::scrollViewWillBeginDecelerating();
    CMKDocPageGroupView* m = getCurrentReadingPageView();
    if (!m)
        return;
    const bool vertical = !HorizontalPaging();
    CMKDocPageGroupView* before = vertical ? getUpReadingPageView() : getLeftReadingPageView();
    CMKDocPageGroupView* after = vertical ? getDownReadingPageView() : getRightReadingPageView();
    const pf::CPoint o = ContentOffset();
    const double x = vertical ? o.y : o.x;
    const double w = vertical ? rcInitFrame.size.height : rcInitFrame.size.width;
    const double g = nDisOfTwoPage;
    auto pos = [vertical](const pf::CRect& r) { return double(vertical ? r.origin.y : r.origin.x); };
    auto len = [vertical](const pf::CRect& r) { return double(vertical ? r.size.height : r.size.width); };
    double target = 0;
    if (before && x < pos(before->Frame()) + len(before->Frame()) + g) {
        turnstatus = kTurnPrevious;
        const double end = pos(before->Frame()) + len(before->Frame());
        target = len(before->Frame()) < w ? 0 : end - w;
    } else if (after && pos(after->Frame()) < x + w) {
        turnstatus = kTurnNext;
        target = len(after->Frame()) < w ? pos(m->Frame()) + len(m->Frame()) + g : pos(after->Frame());
    } else {
        turnstatus = kTurnNone;
        return;
    }
    // The glide stops where it is; the turn takes over.
    SetContentOffset(o);
    setOffsetAnimation(vertical ? pf::MakePoint(o.x, target) : pf::MakePoint(target, o.y));
}

void CMKReadingFixedDocView::scrollViewDidEndDecelerating()
{
    CMKDocView::scrollViewDidEndDecelerating();
    if (const auto delegate = Delegate())
        delegate->resetDragStatus();
}

void CMKReadingFixedDocView::scrollViewDidEndScrollingAnimation()
{
    // The status was set before the animation began, by the drag, the fling or the tap that
    // started it. None means the view slid back to the current page, so the neighbours are taken
    // out again.
    if (turnstatus == kTurnNone) {
        didCanceledDraggedPages();
        return;
    }
    if (const auto delegate = Delegate())
        delegate->dragScrolledPage();
}
