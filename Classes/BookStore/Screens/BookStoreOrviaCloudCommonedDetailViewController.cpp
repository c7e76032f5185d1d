/*
 * Runs the book detail that library-store and Cloud cells share. ViewDidLoad() hides the
 * navigation bar and adds a header of its own; fillFromRecord(), a separate step for subclasses,
 * then copies the record, the button and the download progress. The cell in bookBody() is the
 * source of these, so without a cell or a BookInformation record nothing is filled. The action
 * button responds only in the read state.
 */
#include "Classes/BookStore/Screens/BookStoreOrviaCloudCommonedDetailViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"

namespace {

std::u16string CommonedDetailLocalized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

} // namespace

std::shared_ptr<BookInformation> BookStoreOrviaCloudCommonedDetailViewController::record() const
{
    // The cast gives null both for an absent cell and for a cell with another record type, so
    // callers have one null case to test.
    const auto* body = dynamic_cast<const BookListBodyOf<BookInformation>*>(bookBody().get());
    return body ? body->bookInfo() : nullptr;
}

void BookStoreOrviaCloudCommonedDetailViewController::ViewDidLoad()
{
    BookStoreBookDetailViewController::ViewDidLoad();
    if (pf::CNavigationController* nav = NavigationController())
        nav->SetNavigationBarHidden(true);
    initHeader();
}

void BookStoreOrviaCloudCommonedDetailViewController::initHeader()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    // Only a phone whose coreFoundationVersion is above 793 gets its header moved down by 20; at
    // exactly 793, and on tablets, y stays 0.
    const double y = !tablet && device.coreFoundationVersion > 793 ? 20 : 0;
    m_header = std::make_shared<pf::CImageView>(tablet ? pf::MakeRect(0, 0, 768, 58) : pf::MakeRect(0, y, 568, 44));
    m_header->SetImage(pf::CImage::Named("Bookstore_BookStoreNavgationBar.png"));
    // The back button is a subview of this picture, so the picture has to take part in touch
    // handling for taps to reach it.
    m_header->SetUserInteractionEnabled(true);
    auto title = std::make_shared<pf::CLabel>(pf::MakeRect(230, 10, 80, 40));
    title->SetText(CommonedDetailLocalized(u"BOOKLIST_BOOK_DETAIL"));
    title->SetFont(pf::CFont::BoldSystemFont(20));
    title->SetTextColor(pf::MakeColor255(255, 255, 255));
    if (!tablet) {
        // On phones this replaces the position given above: the 80 by 40 label now spans x 120 to
        // 200, and 22 is half the header's height of 44.
        title->SetCenter(pf::MakePoint(160, 22));
        title->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    }
    m_header->AddSubview(title);
    const double height = m_header->Frame().size.height;
    m_backButton = pf::CButton::Create();
    // Centres the 30-high button vertically: y is 14 in the 58-high tablet header and 7 in the
    // 44-high phone header.
    m_backButton->SetFrame(pf::MakeRect(10, (height - 30) / 2, 50, 30));
    m_backButton->SetBackgroundImage(pf::CImage::Named(tablet ? "bookstorebutton.png" : "bookstoreback.png"),
                                     pf::kControlStateNormal);
    m_backButton->SetTitle(CommonedDetailLocalized(u"STRING_BACK"), pf::kControlStateNormal);
    m_backButton->SetFont(pf::CFont::SystemFont(14));
    m_backButton->SetTitleColor(pf::MakeColor255(0, 0, 0), pf::kControlStateNormal);
    m_backButton->SetTitleColor(pf::MakeColor255(255, 255, 255), pf::kControlStateHighlighted);
    // Weak because the controller owns the button; a strong reference kept by the button would
    // hold both alive.
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    m_backButton->AddTarget(weak, pf::kControlEventTouchUpInside, [this](pf::CControl&) { doingCancel(); });
    m_header->AddSubview(m_backButton);
    View()->AddSubview(m_header);
}

void BookStoreOrviaCloudCommonedDetailViewController::fillFromRecord()
{
    BookListBody* cell = bookBody().get();
    const auto book = record();
    if (!cell || !book)
        return;
    m_labelTitle->SetText(book->strTitle.value_or(u""));
    m_labelISBN->SetText(book->strISBN.value_or(u""));
    m_labelCreator->SetText(book->strCreator.value_or(u""));
    m_labelPublisher->SetText(book->strPublisher.value_or(u""));
    m_labelPublishDate->SetText(book->strPublishDate.value_or(u""));
    m_textViewAbstract->SetText(CommonedDetailLocalized(u"TWO_CHINESE_SPACE") + book->strAbstract.value_or(u""));
    // A valid cover already in the cell is reused and the activity indicator hidden; otherwise
    // setCover() gets the record's cover URL.
    if (cell->bookCover() && cell->bookCover()->Image().IsValid()) {
        m_imageCover->SetImage(cell->bookCover()->Image());
        m_activityIndicator->SetHidden(true);
    } else {
        setCover(book->strCoverUrl);
    }
    setButtonReadShowStatus(cell->buttonReadShowStatus);
    if (pf::CButton* button = cell->actionButton()) {
        m_bookButton->SetHidden(button->IsHidden());
        m_bookButton->SetTitle(button->CurrentTitle(), pf::kControlStateNormal);
    }
    // When a download is being followed, the bar starts from the cell's current progress instead
    // of from empty.
    if (followDownload()) {
        if (cell->progressView())
            m_progressDownload->SetProgress(cell->progressView()->Progress());
        m_progressDownload->SetHidden(false);
    }
}

void BookStoreOrviaCloudCommonedDetailViewController::onclickButton()
{
    if (buttonReadShowStatus() != BookListBody::kStateRead)
        return;
    // Set before closeDetail(), so the wish to open the book is already recorded when the screen
    // goes away.
    setBackStaus(kBackOpenBook);
    // Tablets drop the sheet at once; phones slide back.
    closeDetail(!pf::CurrentDevice().IsTablet());
}
