/*
 * Shows the help as pages in a paging scroll view with dots, and tells a host when it opens and
 * closes. Once LoadView has built the views, a scroll event rounds the offset to a page, brings
 * the page objects up to date and, near the end, starts the fade. Page objects move between a
 * visible and a recycled list, and tilePagesWithOrentation does the moving. A tap on a close area
 * and the end of scrolling after the fade both end in closeHelp.
 */
#include "Classes/Settings/HelpViewController.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Application.h"

#include <algorithm>
#include <cmath>

namespace {

// One host serves all help screens; it is held weakly, so the help does not keep it alive, and a
// host that is gone counts as none.
std::weak_ptr<HelpViewControllerHost>& HelpHost()
{
    static std::weak_ptr<HelpViewControllerHost> host;
    return host;
}

bool HelpModernPlatform() { return pf::CurrentDevice().coreFoundationVersion > 793.0; }

bool HelpOnTallPhone()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    return !device.IsTablet() && std::fabs(device.screenHeight - 568.0) < 0.000001;
}

pf::CSize HelpScreenSize(pf::EInterfaceOrientation orientation)
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const double w = device.screenWidth, h = device.screenHeight;
    return pf::IsLandscape(orientation) ? pf::MakeSize(std::max(w, h), std::min(w, h))
                                        : pf::MakeSize(std::min(w, h), std::max(w, h));
}

// The scroll view's size: the screen in the orientation, less the status
// bar on a phone.
pf::CSize HelpScrollSize(pf::EInterfaceOrientation orientation)
{
    pf::CSize size = HelpScreenSize(orientation);
    if (!pf::CurrentDevice().IsTablet())
        size.height -= 20;
    return size;
}

} // namespace

void HelpViewController::setHost(std::weak_ptr<HelpViewControllerHost> host) { HelpHost() = std::move(host); }

std::shared_ptr<HelpViewController> HelpViewController::init()
{
    auto help = std::make_shared<HelpViewController>();
    if (const auto host = HelpHost().lock())
        host->setIsShowingHelpview(true);
    return help;
}

void HelpViewController::LoadView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const pf::EInterfaceOrientation orientation = pf::CApplication::Shared().StatusBarOrientation();
    const double top = HelpModernPlatform() ? 20 : 0;
    pf::CRect frame;
    if (device.IsTablet())
        frame = pf::IsLandscape(orientation) ? pf::MakeRect(0, top, 1024, 748) : pf::MakeRect(0, top, 768, 1004);
    else
        frame = pf::MakeRect(0, 20, 320, HelpOnTallPhone() ? 548 : 460);
    auto view = pf::CView::Create(frame);
    view->SetBackgroundColor(pf::ClearColor());
    SetView(view);
    m_pageCount = kPageCount;
    const pf::CSize size = HelpScrollSize(orientation);
    m_helpScrollerview = pf::CScrollView::Create(pf::MakeRect(0, 0, size.width, size.height));
    m_helpScrollerview->pagingEnabled = true;
    m_helpScrollerview->SetBackgroundColor(pf::ClearColor());
    // Four pages of 320 make the content 1280 wide on a phone; the dots count one page fewer, as
    // the empty page has none.
    m_helpScrollerview->SetContentSize(pf::MakeSize(m_pageCount * double(size.width), size.height));
    m_helpScrollerview->SetDelegate(std::static_pointer_cast<HelpViewController>(shared_from_this()));
    view->AddSubview(m_helpScrollerview);
    m_pageControl = pf::CPageControl::Create();
    m_pageControl->SetNumberOfPages(m_pageCount - 1);
    m_pageControl->SetCurrentPage(0);
    PlacePageControl();
    view->AddSubview(m_pageControl);
    // Page objects of an earlier load would hang in the former scroll view, and tiling would take
    // them as already shown, so both lists start empty.
    m_recycledPages.clear();
    m_visiblePages.clear();
    tilePagesWithOrentation(std::nullopt);
}

void HelpViewController::PlacePageControl()
{
    // The dots centred at half the width (a tablet in landscape: half the
    // height) and nine tenths of the height of the scroll view.
    const pf::CSize size = m_helpScrollerview->Frame().size;
    const bool tabletLandscape =
        pf::CurrentDevice().IsTablet() && pf::IsLandscape(pf::CApplication::Shared().StatusBarOrientation());
    const double x = tabletLandscape ? double(size.height) / 2 : double(size.width) / 2;
    const double y = double(size.height) * 0.9;
    constexpr double kWidth = 80, kHeight = 20;
    // A scroll view of 320 by 548 puts the dots' frame at 120, 493.2; a landscape tablet's 1024 by
    // 768 puts it at 344, 691.2.
    m_pageControl->SetFrame(pf::MakeRect(x - kWidth / 2, y, kWidth, kHeight));
}

// ---- pages ----

bool HelpViewController::isDisplayingPageForIndex(int index) const { return visiblePageForIndex(index) != nullptr; }

HelpDetailViewController* HelpViewController::visiblePageForIndex(int index) const
{
    for (const auto& page : m_visiblePages)
        if (page->_pageIndex == index)
            return page.get();
    return nullptr;
}

std::shared_ptr<HelpDetailViewController> HelpViewController::dequeueRecycledPage()
{
    if (m_recycledPages.empty())
        return nullptr;
    auto page = m_recycledPages.back();
    m_recycledPages.pop_back();
    return page;
}

void HelpViewController::configurePage(HelpDetailViewController& page, int index,
                                       std::optional<pf::EInterfaceOrientation> orientation)
{
    page.updateHelpViewDetail(index, orientation);
}

// Keeps the pages in view plus one on each side: at width 320 and offset 320, first and last are
// both 1, so pages 0 to 2 stay. Pages outside the range are recycled before missing ones are made,
// so that one call can reuse them.
void HelpViewController::tilePagesWithOrentation(std::optional<pf::EInterfaceOrientation> orientation)
{
    const pf::CRect bounds = m_helpScrollerview->Bounds();
    const double width = bounds.size.width;
    if (width <= 0)
        return;
    const int first = int(std::floor(pf::MinX(bounds) / width));
    // Less 1, because the right edge belongs to the next page: 640 / 320 would count page 2, while
    // 639 / 320 gives 1.
    const int last = int(std::floor((pf::MaxX(bounds) - 1) / width));
    // The empty last page never gets a page object.
    const int from = std::max(first - 1, 0);
    const int to = std::min(last + 1, m_pageCount - 2);
    for (auto it = m_visiblePages.begin(); it != m_visiblePages.end();) {
        const int index = (*it)->_pageIndex;
        if (index < from || index > to) {
            if ((*it)->IsViewLoaded())
                (*it)->View()->RemoveFromSuperview();
            m_recycledPages.push_back(*it);
            it = m_visiblePages.erase(it);
        } else {
            ++it;
        }
    }
    const std::weak_ptr<HelpViewController> self = std::static_pointer_cast<HelpViewController>(shared_from_this());
    for (int i = from; i <= to; ++i) {
        if (isDisplayingPageForIndex(i))
            continue;
        std::shared_ptr<HelpDetailViewController> page = dequeueRecycledPage();
        if (!page)
            page = HelpDetailViewController::initWithPageNumber(i);
        page->setHelp(self);
        // Set before configurePage, which leads to the close area being placed by _pageIndex; a
        // reused page still carries its former index here.
        page->_pageIndex = i;
        page->View()->SetFrame(pf::MakeRect(i * width, 0, width, bounds.size.height));
        m_helpScrollerview->AddSubview(page->View());
        configurePage(*page, i, orientation);
        m_visiblePages.push_back(page);
    }
}

// ---- scrolling ----

void HelpViewController::DidScroll(pf::CScrollView& scroll)
{
    const double width = scroll.Bounds().size.width;
    if (width <= 0)
        return;
    const double x = scroll.ContentOffset().x;
    // Rounds to the nearest page, a half going up: at width 320, offset 150 gives 0, while 160 and
    // 170 give 1.
    m_curPage = int(std::floor((x - width / 2) / width)) + 1;
    tilePagesWithOrentation(std::nullopt);
    m_pageControl->SetCurrentPage(m_curPage);
    // With four pages of 320 the limit is 1280 - 480 = 800, halfway between page 2 at 640 and the
    // empty page at 960.
    if (x > double(scroll.ContentSize().width) - 1.5 * width) {
        // Onto the empty last page: the help fades away, and closes when
        // the scrolling stops.
        pf::CView* scrollView = m_helpScrollerview.get();
        pf::CView* dots = m_pageControl.get();
        pf::AnimateWithDuration(kFadeOut, 0, [scrollView, dots] {
            scrollView->SetAlpha(0);
            dots->SetAlpha(0);
        });
    }
}

void HelpViewController::DidEndDecelerating(pf::CScrollView& scroll)
{
    // Alpha 0 is the mark DidScroll leaves when it starts the fade; a scroll that stops without it
    // leaves the help open.
    if (scroll.Alpha() == 0)
        closeHelp();
}

void HelpViewController::resizeViewFrame(pf::EInterfaceOrientation orientation)
{
    View();
    const pf::CSize screen = HelpScreenSize(orientation);
    const double top = HelpModernPlatform() ? 20 : 0;
    // Only a tablet turns the help; a phone's keeps its frame.
    if (pf::CurrentDevice().IsTablet())
        View()->SetFrame(pf::MakeRect(0, top, screen.width, screen.height - 20));
    const pf::CSize size = HelpScrollSize(orientation);
    // Read before the frame and the content size change, since either could move the offset.
    const pf::CPoint offset = m_helpScrollerview->ContentOffset();
    m_helpScrollerview->SetFrame(pf::MakeRect(0, 0, size.width, size.height));
    m_helpScrollerview->SetContentSize(pf::MakeSize(m_pageCount * double(size.width), size.height));
    // On a tablet, page 2 turned to landscape goes from 1536 to 1536 + 2 × 256 = 2048 = 2 × 1024,
    // and back the same way. The sum relies on the former orientation having been the other one.
    const double shift = kTurnShift * m_curPage;
    m_helpScrollerview->SetContentOffset(
        pf::MakePoint(pf::IsLandscape(orientation) ? offset.x + shift : offset.x - shift, 0));
    const double x = pf::IsLandscape(orientation) ? double(size.height) / 2 : double(size.width) / 2;
    m_pageControl->SetFrame(pf::MakeRect(x - 40, double(size.height) * 0.9, 80, 20));
    // All page objects are dropped: tiling skips indexes already shown, so pages kept here would
    // stay at the old size with the old picture.
    for (const auto& page : m_visiblePages)
        if (page->IsViewLoaded())
            page->View()->RemoveFromSuperview();
    m_visiblePages.clear();
    m_recycledPages.clear();
    tilePagesWithOrentation(orientation);
}

void HelpViewController::closeHelp()
{
    // A tap on a close area and the end of scrolling can both arrive; the flag is set before the
    // host is called, so a call back into here returns at once.
    if (m_closed)
        return;
    m_closed = true;
    // Held to the end: the host lets go of its reference on the way.
    const auto keep = shared_from_this();
    if (IsViewLoaded())
        View()->RemoveFromSuperview();
    const auto host = HelpHost().lock();
    if (!host)
        return;
    // The host forgets the help first, and its showing state stays on until the book has been
    // asked for.
    host->clearHelpViewcontroller();
    host->opentheOppointedBook();
    host->setIsShowingHelpview(false);
}
