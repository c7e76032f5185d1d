// A web page of the store: an HTML entry of a catalogue, shown under the
// store's title bar with Back and the bookshelf button, or (bar status YES)
// a page shown on its own with a Done button, as the Cloud payment page is.
// A loading overlay stays until the first load finishes. Only http and
// https addresses are loaded.
#pragma once

#include "Classes/BookStore/Screens/BookStoreHeaderView.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Platform/System/WebView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

class BookStoreHtmlsViewController;

// Told when the user is done with a page shown on its own.
class BookStoreHtmlViewControllerDelegate {
public:
    virtual ~BookStoreHtmlViewControllerDelegate() = default;
    virtual void doneViewHtml(BookStoreHtmlsViewController& /*page*/) {}
};

class BookStoreHtmlsViewController : public pf::CViewController,
                                     public pf::IWebViewDelegate,
                                     public BookStoreHeaderViewDelegate {
public:
    // The height of the page's own bar over the web view (bar status YES).
    static constexpr double kOwnBarHeight = 58;

    explicit BookStoreHtmlsViewController(bool barStatus);
    static std::shared_ptr<BookStoreHtmlsViewController> initWithBarStatus(bool barStatus)
    {
        return std::make_shared<BookStoreHtmlsViewController>(barStatus);
    }
    ~BookStoreHtmlsViewController() override;

    // Whether an address may be loaded: http and https only.
    static bool isLoadableAddress(std::string_view url);

    bool htmlNavgationBarStaus() const { return m_htmlNavgationBarStaus; }
    pf::CWebView* webView() const { return m_webView.get(); }
    // Loads the address into the web view when it may be loaded; false
    // (nothing loaded) otherwise.
    bool loadAddress(const std::u16string& url);
    // The loading overlay, until the first load finishes.
    pf::CView* activityIndicator() const { return m_activityIndicator.get(); }
    BookStoreHeaderView* headerView() const { return m_headerView.get(); }

    // Loaded when the view is built.
    const std::u16string& webRequestUrl() const { return m_webRequestUrl; }
    void setWebRequestUrl(std::u16string url) { m_webRequestUrl = std::move(url); }
    const std::u16string& htmlFile() const { return m_htmlFile; }
    void setHtmlFile(std::u16string url) { m_htmlFile = std::move(url); }

    // Neither is kept alive.
    BookStoreHtmlViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(BookStoreHtmlViewControllerDelegate* delegate) { m_delegate = delegate; }
    BookStoreNavigationViewControllerBackDelegate* navDelegate() const { return m_navDelegate; }
    void setNavDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_navDelegate = delegate; }

    // The title bar.
    void leftButtonClicked() override;
    void rightButtonClicked() override;
    // Done: the page is dismissed and the delegate told, once.
    void doingDone();

    // The web view.
    bool ShouldStartLoad(pf::CWebView& view, const pf::CUrlRequest& request, pf::ENavigationType type) override;
    void DidFinishLoad(pf::CWebView& view) override;

    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }
    void WillRotateToInterfaceOrientation(pf::EInterfaceOrientation orientation, double duration) override;

    const char* ClassName() const override { return "BookStoreHtmlsViewController"; }

protected:
    void LoadView() override;
    virtual void initHeaderView();

private:
    bool m_htmlNavgationBarStaus = false;
    bool m_done = false;
    std::shared_ptr<pf::CWebView> m_webView;
    pf::ViewPtr m_activityIndicator;
    std::shared_ptr<BookStoreHeaderView> m_headerView;
    std::u16string m_webRequestUrl;
    std::u16string m_htmlFile;
    BookStoreHtmlViewControllerDelegate* m_delegate = nullptr;
    BookStoreNavigationViewControllerBackDelegate* m_navDelegate = nullptr;
};
