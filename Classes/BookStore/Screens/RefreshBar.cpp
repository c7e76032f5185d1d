/*
 * Follows a scroll view's drag to decide when to ask the delegate for more, and shows that state
 * with a label and a spinner. Scrolling moves the status between idle, armed and no-more; letting
 * go past the limit starts the load and opens the bottom inset. The owner must then call
 * dataSourceDidLoad, which closes the inset and passes the end on to the delegate after the
 * closing time.
 */
#include "Classes/BookStore/Screens/RefreshBar.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Animation.h"

RefreshBar::RefreshBar(const pf::CRect& frame) : pf::CView(frame)
{
    SetBackgroundColor(std::nullopt);
    m_refreshText = pf::CLabel::Create(pf::MakeRect(40, 20, 200, 30));
    m_refreshText->SetText(pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_GETMORE_BOOKS"));
    m_refreshText->SetTextColor(pf::MakeColor(0, 0, 0, 1));
    m_refreshText->SetBackgroundColor(std::nullopt);
    m_refreshText->SetFont(pf::CFont::SystemFont(20));
    m_refreshText->SetHidden(true);
    m_indicator = pf::CActivityIndicatorView::Create(pf::EActivityIndicatorStyle::kGray);
    m_indicator->SetFrame(pf::MakeRect(20, 10, 20, 20));
    // Both sit on the height of the bar's centre as its creation frame puts
    // it, measured in the bar's own coordinates.
    const pf::CPoint centre = Center();
    m_indicator->SetCenter(pf::MakePoint(30, centre.y));
    m_refreshText->SetCenter(pf::MakePoint(double(centre.x) + 20, centre.y));
    AddSubview(m_refreshText);
    AddSubview(m_indicator);
}

// A status outside the four named ones is stored too, with no visible change.
void RefreshBar::setStatus(int status)
{
    m_status = status;
    if (status == kStatusLoading) {
        m_indicator->StartAnimating();
        m_refreshText->SetHidden(false);
    } else if (status == kStatusIdle || status == kStatusNoMore) {
        m_indicator->StopAnimating();
        m_refreshText->SetHidden(true);
    }
}

// The visible bottom edge less the content's height: a view 400 high at offset 650 over content of
// 1000 gives 50, which is past the limit of 40. Exactly 40 does not count.
float RefreshBar::barOffsetY(const pf::CScrollView& scrollView)
{
    return float(double(scrollView.Frame().size.height) + scrollView.ContentOffset().y -
                 scrollView.ContentSize().height);
}

bool RefreshBar::isPullUpEnd(const pf::CScrollView& scrollView) { return barOffsetY(scrollView) > kMaxPullUpOffsetY; }

void RefreshBar::scrollViewDidScroll(pf::CScrollView& scrollView)
{
    // Scrolling that no finger drives, such as the coasting after a release, leaves the status
    // alone.
    if (!scrollView.IsDragging())
        return;
    const auto delegate = Delegate();
    if (delegate && !delegate->hasMoreData()) {
        setStatus(kStatusNoMore);
    } else {
        // While a load runs neither branch below applies, so the loading status survives further
        // drags. Arming needs the idle status first, so after no-more the pull must drop back
        // under the limit once.
        const bool loading = delegate && delegate->isDataSourceLoading();
        const bool pulled = isPullUpEnd(scrollView);
        if (!pulled && !loading)
            setStatus(kStatusIdle);
        else if (m_status == kStatusIdle && pulled && !loading)
            setStatus(kStatusArmed);
    }
    if (scrollView.ContentInset().bottom != 0)
        scrollView.SetContentInset(pf::CEdgeInsets{});
}

void RefreshBar::scrollViewDidEndDragging(pf::CScrollView& scrollView)
{
    const auto delegate = Delegate();
    // The release is judged by the pull distance and the delegate's answers, not by the armed
    // status.
    if (!delegate || delegate->isDataSourceLoading() || !isPullUpEnd(scrollView))
        return;
    if (!delegate->hasMoreData()) {
        setStatus(kStatusNoMore);
        return;
    }
    delegate->beginDataSourceLoading(*this);
    setStatus(kStatusLoading);
    const float bottom = pf::CurrentDevice().IsTablet() ? 80 : 40;
    // Held weakly so that a pending animation does not keep a closed list's scroll view alive.
    std::weak_ptr<pf::CView> scroll = scrollView.weak_from_this();
    pf::AnimateWithDuration(kOpenDuration, 0, [scroll, bottom] {
        if (const auto view = std::static_pointer_cast<pf::CScrollView>(scroll.lock())) {
            pf::CEdgeInsets inset = view->ContentInset();
            inset.bottom = bottom;
            view->SetContentInset(inset);
        }
    });
}

void RefreshBar::dataSourceDidLoad(pf::CScrollView& scrollView)
{
    std::weak_ptr<pf::CView> scroll = scrollView.weak_from_this();
    pf::AnimateWithDuration(kCloseDuration, 0, [scroll] {
        if (const auto view = std::static_pointer_cast<pf::CScrollView>(scroll.lock()))
            view->SetContentInset(pf::CEdgeInsets{});
    });
    // The spinner stops at once, while the delegate is told after kCloseDuration, when the inset
    // has had time to close.
    setStatus(kStatusIdle);
    const std::weak_ptr<pf::CView> self = weak_from_this();
    const auto tell = [self] {
        if (const auto bar = std::static_pointer_cast<RefreshBar>(self.lock()))
            bar->endDataSourceLoading();
    };
    // Without a main run loop there is nothing to wait on, so the delegate is told immediately.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->PerformAfter(kCloseDuration, this, "endDataSourceLoading", tell, weak_from_this());
    else
        tell();
}

void RefreshBar::endDataSourceLoading()
{
    if (const auto delegate = Delegate())
        delegate->endDataSourceLoading(*this);
}
