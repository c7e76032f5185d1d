// A web view without a browser engine (none runs headless): it records the
// requests and HTML it is asked to load, asks its delegate whether a load
// may start, and reports start, finish and failure as the caller scripts
// the navigation. Its picture shows the address it is on.
#pragma once

#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <string>
#include <vector>

namespace pf {

enum class EUrlCachePolicy { kUseProtocolCachePolicy = 0, kReloadIgnoringLocalCacheData = 1 };
enum class ENavigationType { kLinkClicked, kFormSubmitted, kBackForward, kReload, kFormResubmitted, kOther };

struct CUrlRequest {
    std::string url;
    EUrlCachePolicy cachePolicy = EUrlCachePolicy::kUseProtocolCachePolicy;
    double timeout = 60;
};

class CWebView;

class IWebViewDelegate {
public:
    virtual ~IWebViewDelegate() = default;
    virtual bool ShouldStartLoad(CWebView& /*view*/, const CUrlRequest& /*request*/, ENavigationType /*type*/)
    {
        return true;
    }
    virtual void DidStartLoad(CWebView& /*view*/) {}
    virtual void DidFinishLoad(CWebView& /*view*/) {}
    virtual void DidFailLoad(CWebView& /*view*/, const CHttpError& /*error*/) {}
};

class CWebView : public CView {
public:
    explicit CWebView(const CRect& frame = CRect{});
    static std::shared_ptr<CWebView> Create(const CRect& frame = CRect{}) { return std::make_shared<CWebView>(frame); }
    const char* ClassName() const override { return "CWebView"; }

    void SetDelegate(IWebViewDelegate* delegate) { m_delegate = delegate; }
    IWebViewDelegate* Delegate() const { return m_delegate; }
    void SetScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }
    bool ScalesPageToFit() const { return m_scalesPageToFit; }

    // Records the request and asks the delegate; a load it allows starts.
    void LoadRequest(const CUrlRequest& request);
    void LoadHTMLString(const std::string& html, const std::string& baseUrl);
    void StopLoading();

    // The navigation script: the page goes on to another address (a link,
    // a redirect), finishes or fails. Each asks and reports as a page would.
    void Navigate(const CUrlRequest& request, ENavigationType type);
    void FinishLoad();
    void FailLoad(const CHttpError& error);

    bool IsLoading() const { return m_loading; }
    // The address shown, and every request and HTML text asked for.
    const std::string& CurrentUrl() const { return m_currentUrl; }
    const std::vector<CUrlRequest>& Loads() const { return m_loads; }
    const std::vector<std::string>& HtmlLoads() const { return m_html; }

protected:
    void LayoutSubviews() override;

private:
    void Begin(const CUrlRequest& request, ENavigationType type);

    IWebViewDelegate* m_delegate = nullptr;
    bool m_scalesPageToFit = false;
    bool m_loading = false;
    std::string m_currentUrl;
    std::vector<CUrlRequest> m_loads;
    std::vector<std::string> m_html;
    std::shared_ptr<CLabel> m_label;
};

} // namespace pf
