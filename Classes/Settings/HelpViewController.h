// The help: full-screen pictures the user swipes through, shown over the
// whole library at the first start and from the settings. Three pictures,
// then an empty fourth page: moving onto it fades the help out and closes
// it, after which the library reopens the book recorded for reopening; a
// close area on each picture closes it at once. Only the page in view and
// its neighbours have page objects, reused as the user swipes.
//
// The help belongs to the settings floor, below the library; it reaches the
// library screen through the host the library screen names once
// (HelpViewControllerHost).
//
// Main thread only.
#pragma once

#include "Classes/Settings/HelpDetailViewController.h"
#include "Platform/Views/Controls/PageControl.h"
#include "Platform/Views/ScrollView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

class HelpViewControllerHost {
public:
    virtual ~HelpViewControllerHost() = default;
    virtual void setIsShowingHelpview(bool on) = 0;
    // The library screen lets go of its help screen.
    virtual void clearHelpViewcontroller() = 0;
    virtual void opentheOppointedBook() = 0;
};

class HelpViewController : public pf::CViewController, public pf::IScrollViewDelegate {
public:
    static constexpr int kPageCount = 4;
    static constexpr double kFadeOut = 0.3;
    // How far a tablet's offset moves per page when it turns (1024 - 768).
    static constexpr double kTurnShift = 256;

    // The library screen that shows the help; none: the help tells no one.
    static void setHost(std::weak_ptr<HelpViewControllerHost> host);

    // A new help screen, sized for the device; the host is told it shows.
    static std::shared_ptr<HelpViewController> init();

    // Page objects for the pages in and next to the view; orientation
    // 0 (none) means the current one.
    void tilePagesWithOrentation(std::optional<pf::EInterfaceOrientation> orientation);
    bool isDisplayingPageForIndex(int index) const;
    std::shared_ptr<HelpDetailViewController> dequeueRecycledPage();
    void configurePage(HelpDetailViewController& page, int index, std::optional<pf::EInterfaceOrientation> orientation);
    // A tablet turned: the same page kept in view in the new orientation.
    void resizeViewFrame(pf::EInterfaceOrientation orientation);
    // The view goes, the host forgets the help, reopens the last book and
    // is told the help is gone. Only the first call acts.
    void closeHelp();
    bool isClosed() const { return m_closed; }
    void didReceiveMemoryWarning() { m_recycledPages.clear(); }

    // ---- scrolling ----
    void DidScroll(pf::CScrollView& scroll) override;
    void DidEndDecelerating(pf::CScrollView& scroll) override;

    const std::shared_ptr<pf::CScrollView>& helpScrollerview() const { return m_helpScrollerview; }
    const std::shared_ptr<pf::CPageControl>& pageControl() const { return m_pageControl; }
    const std::vector<std::shared_ptr<HelpDetailViewController>>& visiblePages() const { return m_visiblePages; }
    const std::vector<std::shared_ptr<HelpDetailViewController>>& recycledPages() const { return m_recycledPages; }
    int curPage() const { return m_curPage; }
    // The page object showing a picture index; null when none does.
    HelpDetailViewController* visiblePageForIndex(int index) const;

    const char* ClassName() const override { return "HelpViewController"; }

protected:
    void LoadView() override;

private:
    void PlacePageControl();

    std::shared_ptr<pf::CScrollView> m_helpScrollerview;
    std::shared_ptr<pf::CPageControl> m_pageControl;
    std::vector<std::shared_ptr<HelpDetailViewController>> m_recycledPages;
    std::vector<std::shared_ptr<HelpDetailViewController>> m_visiblePages;
    int m_pageCount = kPageCount;
    int m_curPage = 0;
    bool m_closed = false;
};
