/*
 * Builds a store book's detail screen and keeps its button, progress bar and cover in step with
 * two sources of events: the book's download in the shared queue and the screen's own cover
 * request. Queue events arrive through a relay that forwards them to the screen, which updates its
 * own views and, for progress, completion and parse errors, the list cell as well. The button
 * state is kept apart from the views, so it can change before they are loaded. Opening a book is
 * put off until the screen has disappeared.
 */
#include "Classes/BookStore/Screens/BookStoreBookDetailViewController.h"

#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/DRMParse.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Views/Alert.h"

namespace {

std::u16string DetailLocalized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

} // namespace

// The queue keeps its delegate alive; this one reaches the detail only
// while the detail lives, so a closed detail is let go and the download
// handed back to the cell.
class BookStoreBookDetailViewController::CDownloadRelay final : public DRMParseDelegate, public BookbodyDelegate {
public:
    void saveCoverImage(const std::u16string& path) override
    {
        if (m_detail)
            m_detail->saveCoverImage(path);
    }
    explicit CDownloadRelay(BookStoreBookDetailViewController& detail) : m_detail(&detail) {}
    // From here on the forwarders do nothing, so a queue that still holds the relay cannot reach a
    // destroyed screen.
    void detach() { m_detail = nullptr; }
    void updateDownloadProgress(DRMParse&, float progress) override
    {
        if (m_detail)
            m_detail->updateDownloadProgress(progress);
    }
    void didDownloadBook(DRMParse&, const std::u16string& path) override
    {
        if (m_detail)
            m_detail->didDownloadBook(path);
    }
    void downloadError(DRMParse&, const std::u16string&) override
    {
        if (m_detail)
            m_detail->downloadError();
    }
    void parseError(DRMParse&, const std::u16string&) override
    {
        if (m_detail)
            m_detail->parseError();
    }

private:
    // A plain pointer, null after detach. A shared one would form a cycle with the detail's
    // m_relay and keep both alive.
    BookStoreBookDetailViewController* m_detail;
};

// The relay takes a plain reference because no shared_ptr owns the object yet while its
// constructor runs, so weak_from_this would still be empty.
BookStoreBookDetailViewController::BookStoreBookDetailViewController()
    : m_relay(std::make_shared<CDownloadRelay>(*this))
{
}

BookStoreBookDetailViewController::~BookStoreBookDetailViewController()
{
    // Detached first, so that nothing the rest of the teardown sets off in the queue can come back
    // into this object.
    m_relay->detach();
    if (m_netSession) {
        // The connection holds a plain pointer to this screen; it is cleared before the cancel so
        // that cancelling cannot report to a screen being destroyed.
        m_netSession->setDelegate(nullptr);
        m_netSession->cancel();
    }
    // The list goes on showing a running download.
    if (m_bookBody && !m_strIdentifier.empty() && m_bookBody->showProgressBar()) {
        if (pf::CButton* button = m_bookBody->actionButton())
            button->SetHidden(true);
        if (pf::CProgressView* bar = m_bookBody->progressView())
            bar->SetHidden(false);
    }
}

std::shared_ptr<DRMParseDelegate> BookStoreBookDetailViewController::downloadDelegate() { return m_relay; }

// The queue is searched by the normalized file name, not the raw identifier. An empty identifier
// names no book and counts as no running download.
bool BookStoreBookDetailViewController::followDownload()
{
    if (m_strIdentifier.empty())
        return false;
    return BookStoreDownloadingSessions::getCurrentDownloadSessions().setDelegate(
        DRMParse::normalizeFileName(m_strIdentifier), m_relay);
}

// ---- the views ----

void BookStoreBookDetailViewController::LoadView()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    const double width = tablet ? 540 : 320;
    auto view = pf::CView::Create(pf::MakeRect(0, 0, width, tablet ? 620 : 480));
    view->SetBackgroundColor(pf::MakeColor255(255, 255, 255));
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    const double top = 64;
    m_imageCover = std::make_shared<pf::CImageView>(pf::MakeRect(15, top, 90, 120));
    m_activityIndicator = pf::CActivityIndicatorView::Create(pf::EActivityIndicatorStyle::kGray);
    m_activityIndicator->SetCenter(m_imageCover->Center());
    m_activityIndicator->SetHidden(true);
    // The text column starts 10 to the right of the cover (15 + 90 + 10 = 115) and keeps 10 free
    // at the right edge: 195 wide on a 320 screen, 415 on a 540 one.
    const double x = 115, w = width - x - 10;
    auto label = [&](double y, double size) {
        auto made = std::make_shared<pf::CLabel>(pf::MakeRect(x, y, w, 20));
        made->SetFont(pf::CFont::SystemFont(size));
        view->AddSubview(made);
        return made;
    };
    m_labelTitle = label(top, 16);
    m_labelCreator = label(top + 22, 13);
    m_labelPublisher = label(top + 42, 13);
    m_labelPublishDate = label(top + 62, 13);
    m_labelISBN = label(top + 82, 13);
    m_bookButton = pf::CButton::Create();
    m_bookButton->SetFrame(pf::MakeRect(x, top + 104, 90, 30));
    // The bar lies across the middle of the button's frame (button from top + 104 to top + 134,
    // bar from top + 116), so only one of the two may be visible at a time; showState keeps to
    // that.
    m_progressDownload = pf::CProgressView::Create(pf::MakeRect(x, top + 116, w, 9));
    m_progressDownload->SetHidden(true);
    m_textViewAbstract = pf::CTextView::Create(pf::MakeRect(10, top + 140, width - 20, tablet ? 200 : 120));
    view->AddSubview(m_imageCover);
    view->AddSubview(m_activityIndicator);
    view->AddSubview(m_bookButton);
    view->AddSubview(m_progressDownload);
    view->AddSubview(m_textViewAbstract);
    SetView(view);
}

void BookStoreBookDetailViewController::ViewDidLoad()
{
    m_bookButton->SetBackgroundImage(pf::CImage::Named(kButtonPicture).Stretchable(1, 1), pf::kControlStateNormal);
    // The handler is registered with a weak reference, so the button, which the screen owns, does
    // not keep the screen alive in turn.
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    m_bookButton->AddTarget(weak, pf::kControlEventTouchUpInside, [this](pf::CControl&) { onclickButton(); });
}

void BookStoreBookDetailViewController::titleButtonForState(pf::CButton& button, int state)
{
    if (state == BookListBody::kStateRead) {
        button.SetTitle(DetailLocalized(u"BOOK_STORE_READING"), pf::kControlStateNormal);
        button.SetTitleColor(pf::MakeColor255(68, 68, 68), pf::kControlStateNormal);
    } else if (state == BookListBody::kStateDownload) {
        button.SetTitle(DetailLocalized(u"BOOK_STORE_DOWNLOAD"), pf::kControlStateNormal);
    }
}

void BookStoreBookDetailViewController::showState(int state, bool downloading)
{
    // Stored before the view check, so a state reported while no view is loaded is still
    // remembered.
    m_buttonReadShowStatus = state;
    if (!IsViewLoaded())
        return;
    m_bookButton->SetHidden(downloading);
    // The bar is emptied only when a download starts. For example, showState(kStateDownload, true)
    // hides the button and shows the bar at 0, while a call with false leaves the old progress in
    // the hidden bar.
    m_progressDownload->SetHidden(!downloading);
    if (downloading)
        m_progressDownload->SetProgress(0);
    titleButtonForState(*m_bookButton, state);
}

void BookStoreBookDetailViewController::mirrorOnCell(int state, bool downloading)
{
    if (!m_bookBody)
        return;
    // The cell's state is set even when it has no button or bar at the moment; those are looked up
    // on each call and may be null.
    m_bookBody->buttonReadShowStatus = state;
    if (pf::CButton* button = m_bookBody->actionButton()) {
        button->SetHidden(downloading);
        titleButtonForState(*button, state);
    }
    if (pf::CProgressView* bar = m_bookBody->progressView()) {
        bar->SetHidden(!downloading);
        if (downloading)
            bar->SetProgress(0);
    }
}

// ---- the cover ----

void BookStoreBookDetailViewController::setCover(const StoreText& address)
{
    // Needs a loaded view. A valid picture of any origin, the default cover included, counts as
    // shown and stops a new request.
    if (m_imageCover->Image().IsValid()) {
        m_activityIndicator->SetHidden(true);
        return;
    }
    m_activityIndicator->StartAnimating();
    m_activityIndicator->SetHidden(false);
    if (m_netSession) {
        // A second call replaces the running request. The old one loses its delegate first, so its
        // cancellation cannot be taken for a failure of the new one.
        m_netSession->setDelegate(nullptr);
        m_netSession->cancel();
    }
    m_netSession = std::make_unique<NetConnection>();
    m_netSession->setDelegate(this);
    m_netSession->setStrHost(address);
    m_netSession->setStrRequest(u"");
    m_netSession->sendRequestByGET();
}

void BookStoreBookDetailViewController::downloadDidFinish(pf::CHttpRequest& request)
{
    m_activityIndicator->StopAnimating();
    m_activityIndicator->SetHidden(true);
    // An answer that does not decode to a picture ends like a failed request, with the default
    // cover.
    const pf::CImage cover = BookListBody::CoverFromAnswer(request.ResponseBody());
    m_imageCover->SetImage(cover.IsValid() ? cover : pf::CImage::Named(kDefaultCoverPicture));
}

void BookStoreBookDetailViewController::didFailWithError(NetConnection& connection, const pf::CHttpError& error)
{
    // The address of the connection tells the two cases apart: a failed cover request is settled
    // quietly with the default cover, while any other request brings the button back and shows an
    // alert.
    if (&connection == m_netSession.get()) {
        m_activityIndicator->StopAnimating();
        m_imageCover->SetImage(pf::CImage::Named(kDefaultCoverPicture));
        return;
    }
    m_progressDownload->SetHidden(true);
    m_bookButton->SetHidden(false);
    pf::CAlertView::Create(DetailLocalized(u"STRING_BOOKSTORE_NETERROR"), pf::FromUTF8(error.description), {},
                           DetailLocalized(u"BUTTON_OK"), {})
        ->Show();
}

// ---- the download ----

void BookStoreBookDetailViewController::updateDownloadProgress(float progress)
{
    // The views exist only after loading, but progress may come earlier; the cell's bar is updated
    // independently of that.
    if (IsViewLoaded())
        m_progressDownload->SetProgress(progress);
    if (m_bookBody && m_bookBody->progressView())
        m_bookBody->progressView()->SetProgress(progress);
}

void BookStoreBookDetailViewController::didDownloadBook(const std::u16string&)
{
    showState(BookListBody::kStateRead, false);
    mirrorOnCell(BookListBody::kStateRead, false);
}

void BookStoreBookDetailViewController::parseError()
{
    // Back to the download state on both sides, so the user can start again from the detail or
    // from the list.
    showState(BookListBody::kStateDownload, false);
    mirrorOnCell(BookListBody::kStateDownload, false);
}

void BookStoreBookDetailViewController::downloadError() { showState(BookListBody::kStateDownload, false); }

void BookStoreBookDetailViewController::saveCoverImage(const std::u16string& path)
{
    // Uses the cover on screen at this moment, which may be the default one if the request failed.
    // If there is no usable picture or the encoder returns anything but 0, no file is written.
    pf::CImage image = IsViewLoaded() ? m_imageCover->Image() : pf::CImage();
    if (!image.IsValid())
        image = pf::CImage::Named("DefaultCover.png");
    std::vector<uint8_t> jpeg;
    if (!image.IsValid() || pf::EncodeJPEG(image, 1.0, &jpeg) != 0)
        return;
    // The path passed in is the book's; the cover's own path is derived from it.
    pf::WriteFileAtomically(pf::ToUTF8(BookSrcData::coverPathOfBook(path)),
                            std::string(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
}

// ---- closing ----

void BookStoreBookDetailViewController::closeDetail(bool animated)
{
    pf::CNavigationController* nav = NavigationController();
    if (!nav)
        return;
    // A detail presented in a sheet of its own goes with the sheet.
    if (nav->ViewControllers().front().get() == this && nav->PresentingViewController()) {
        nav->DismissViewController(animated);
        return;
    }
    // Pop removes whatever is on top, so it is called only while that is this detail; another
    // screen above it, or a second call after closing, is left alone.
    if (nav->TopViewController() == this)
        nav->Pop(animated);
}

void BookStoreBookDetailViewController::doingCancel() { closeDetail(true); }

// Unlike closeDetail, this dismisses the whole presented container wherever the detail stands in
// its stack, and does nothing if the container was not presented.
void BookStoreBookDetailViewController::doingDone()
{
    if (pf::CNavigationController* nav = NavigationController(); nav && nav->PresentingViewController())
        nav->DismissViewController(true);
}

void BookStoreBookDetailViewController::backToBookStoreList()
{
    if (pf::CNavigationController* nav = NavigationController())
        nav->Pop(true);
}

// The screen does not close itself here; it only tells its delegate, which may be unset.
void BookStoreBookDetailViewController::backToShelf()
{
    if (m_navDelegate)
        m_navDelegate->flipsideViewControllerDidFinish();
}

void BookStoreBookDetailViewController::ViewDidDisappear(bool)
{
    if (m_backStaus != kBackOpenBook || !m_bookBody)
        return;
    // Reset before the book is opened, so a later disappearance does not open it again. Without a
    // cell the status stays as it is, because both the path and the delegate used here come from
    // the cell.
    m_backStaus = kBackNone;
    if (BookStoreNavigationViewControllerBackDelegate* delegate = m_bookBody->navDelegate())
        delegate->openBookfromPath(m_bookBody->strBookPath);
}
