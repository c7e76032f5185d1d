/*
 * Shows one web page with the store's title bar over it and limits what the web view may open.
 * LoadView creates the web view, starts the address set beforehand, then adds the title bar and
 * the waiting overlay on top. isLoadableAddress is the one test for both loadAddress and
 * ShouldStartLoad, so the screen's own requests and the page's navigation obey the same rule. The
 * bar's buttons pop the screen or tell the navigation delegate, while doingDone dismisses it.
 */
#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"

#include "Classes/BookStore/Screens/StoreWaitingOverlay.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Navigation.h"

namespace {

std::u16string HtmlsLocalized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

} // namespace

BookStoreHtmlsViewController::BookStoreHtmlsViewController(bool barStatus) : m_htmlNavgationBarStaus(barStatus) {}

// The web view was given a bare pointer to this screen, so it is cleared in case the web view is
// still held elsewhere.
BookStoreHtmlsViewController::~BookStoreHtmlsViewController()
{
    if (m_webView)
        m_webView->SetDelegate(nullptr);
}

bool BookStoreHtmlsViewController::isLoadableAddress(std::string_view url)
{
    const auto startsWith = [&](std::string_view scheme) {
        if (url.size() < scheme.size())
            return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            // The cast matters because tolower is undefined for negative char values, which bytes
            // of non-ASCII text can be.
            if (char(std::tolower(static_cast<unsigned char>(url[i]))) != scheme[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

void BookStoreHtmlsViewController::LoadView()
{
    pf::CViewController::LoadView();
    const pf::ViewPtr& view = View();
    view->SetFrame(pf::MakeRect(0, 0, view->Frame().size.width, view->Frame().size.height));
    const double top = m_htmlNavgationBarStaus ? kOwnBarHeight : 0;
    m_webView = pf::CWebView::Create(pf::MakeRect(0, top, view->Bounds().size.width, view->Bounds().size.height));
    m_webView->SetDelegate(this);
    m_webView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    view->AddSubview(m_webView);
    // An address set after this point is not picked up here; loadAddress has to be called for it.
    if (!m_webRequestUrl.empty())
        loadAddress(m_webRequestUrl);
    initHeaderView();
    m_activityIndicator = MakeStoreWaitingOverlay(*view);
    view->AddSubview(m_activityIndicator);
}

void BookStoreHtmlsViewController::initHeaderView()
{
    m_headerView = BookStoreHeaderView::initWithTitle(HtmlsLocalized(u"STRING_BACK"), Title(),
                                                      HtmlsLocalized(u"STRING_BACKTO_BOOKSHELF"));
    m_headerView->setDelegate(std::static_pointer_cast<BookStoreHtmlsViewController>(shared_from_this()));
    View()->AddSubview(m_headerView);
}

bool BookStoreHtmlsViewController::loadAddress(const std::u16string& url)
{
    const std::string address = pf::ToUTF8(url);
    if (!m_webView || !isLoadableAddress(address))
        return false;
    m_webView->LoadRequest(pf::CUrlRequest{address});
    return true;
}

// Pages go only to the web: a script or a file address is never opened,
// whether asked for by the store or by a link in the page.
bool BookStoreHtmlsViewController::ShouldStartLoad(pf::CWebView&, const pf::CUrlRequest& request, pf::ENavigationType)
{
    return isLoadableAddress(request.url);
}

void BookStoreHtmlsViewController::DidFinishLoad(pf::CWebView&)
{
    // Later loads, such as a followed link, find the overlay gone and change nothing.
    if (!m_activityIndicator)
        return;
    m_activityIndicator->SetHidden(true);
    m_activityIndicator->RemoveFromSuperview();
    m_activityIndicator.reset();
}

// Nothing names a page to show after a rotation: the page shown stays.
void BookStoreHtmlsViewController::WillRotateToInterfaceOrientation(pf::EInterfaceOrientation, double)
{
    if (!m_htmlFile.empty())
        loadAddress(m_htmlFile);
}

void BookStoreHtmlsViewController::leftButtonClicked()
{
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
}

void BookStoreHtmlsViewController::rightButtonClicked()
{
    if (m_navDelegate)
        m_navDelegate->flipsideViewControllerDidFinish();
}

void BookStoreHtmlsViewController::doingDone()
{
    if (m_done)
        return;
    // Set before the dismissal, so a second call made while it runs returns at once.
    m_done = true;
    // Dismissing may release the last other owner; this reference keeps the screen valid until the
    // delegate has been told.
    const auto keep = shared_from_this();
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->DismissViewController(true);
    else
        DismissViewController(true);
    if (m_delegate)
        m_delegate->doneViewHtml(*this);
}
