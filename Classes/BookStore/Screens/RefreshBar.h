// The get-more bar at the end of a store list. Pulled up more than
// maxPullUpOffsetY past the end and let go, it asks its delegate for the next
// page and shows "STRING_BOOKSTORE_GETMORE_BOOKS" with a spinner, keeping
// itself in view by a bottom inset until the list reports the page. It
// never asks while a page is loading or when the delegate has no more.
// Main thread only.
#pragma once

#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/ScrollView.h"
#include "Platform/Views/View.h"

#include <memory>

class RefreshBar;

class RefreshBarDelegate {
public:
    virtual ~RefreshBarDelegate() = default;
    virtual void beginDataSourceLoading(RefreshBar& bar) = 0;
    virtual bool hasMoreData() = 0;
    virtual bool isDataSourceLoading() = 0;
    virtual void endDataSourceLoading(RefreshBar& bar) = 0;
};

class RefreshBar : public pf::CView {
public:
    enum : int { kStatusArmed = 0, kStatusLoading = 1, kStatusIdle = 2, kStatusNoMore = 3 };
    static constexpr float kMaxPullUpOffsetY = 40;
    // How long the bottom inset takes to open and to close, and the wait
    // after closing before the list is told.
    static constexpr double kOpenDuration = 0.2;
    static constexpr double kCloseDuration = 0.7;

    explicit RefreshBar(const pf::CRect& frame);
    static std::shared_ptr<RefreshBar> initWithFrame(const pf::CRect& frame)
    {
        return std::make_shared<RefreshBar>(frame);
    }

    // Not kept alive by the bar.
    void setDelegate(std::weak_ptr<RefreshBarDelegate> delegate) { m_delegate = std::move(delegate); }
    int status() const { return m_status; }
    // Loading shows the text and spins; idle and no-more hide and stop;
    // armed changes nothing visible. The value is kept in every case.
    void setStatus(int status);
    float maxPullUpOffsetY() const { return kMaxPullUpOffsetY; }
    pf::CLabel& refreshText() const { return *m_refreshText; }
    pf::CActivityIndicatorView& indicator() const { return *m_indicator; }

    // How far the content is pulled past its end.
    static float barOffsetY(const pf::CScrollView& scrollView);
    static bool isPullUpEnd(const pf::CScrollView& scrollView);

    // Forwarded by the list while its table scrolls and when the finger lifts.
    void scrollViewDidScroll(pf::CScrollView& scrollView);
    void scrollViewDidEndDragging(pf::CScrollView& scrollView);
    // The requested page arrived or failed: the inset closes, and the
    // delegate hears endDataSourceLoading once it has.
    void dataSourceDidLoad(pf::CScrollView& scrollView);
    void endDataSourceLoading();

    const char* ClassName() const override { return "RefreshBar"; }

private:
    std::shared_ptr<RefreshBarDelegate> Delegate() const { return m_delegate.lock(); }

    std::weak_ptr<RefreshBarDelegate> m_delegate;
    std::shared_ptr<pf::CLabel> m_refreshText;
    std::shared_ptr<pf::CActivityIndicatorView> m_indicator;
    int m_status = kStatusArmed;
};
