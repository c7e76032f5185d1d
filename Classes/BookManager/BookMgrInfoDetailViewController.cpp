/*
 * Builds the detail screen in two passes: LoadView creates the cover and the labels at fixed
 * frames, then ViewDidLoad adds the localized captions, the title and the two buttons. The book's
 * values stay empty until generateBookInfoDetail hands the whole screen to the delegate, which can
 * write into the public labels. Cover pictures come in through setBookCoverImage, which makes the
 * frame around the cover on first use. The book path has to be set before the view loads, because
 * ViewDidLoad arranges the filling only when a path is present.
 */
#include "Classes/BookManager/BookMgrInfoDetailViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Navigation.h"

namespace {

std::u16string DetailText(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

// The layout: the cover at the top left, title, author and publisher beside
// it, then a caption and a value per row.
constexpr double kRowTop = 222;
// Row i starts at 222 + i * 30: the sixth row (i = 5) starts at 372 and, being 22 high, ends at
// 394, clear of the read button at 405.
constexpr double kRowStep = 30;
constexpr double kCaptionX = 20, kCaptionWidth = 110;
// Captions end at 20 + 110 = 130, four points before the values, and the values end at 304 within
// the 320-point layout.
constexpr double kValueX = 134, kValueWidth = 170;

// The cap differs because both buttons stretch the same picture to different heights: 20 for the
// 30-point close button, 24 for the 44-point read button.
std::shared_ptr<pf::CButton> DetailButton(const pf::CRect& frame, int topCap, const std::u16string& title,
                                          double fontSize)
{
    auto button = pf::CButton::Create(frame);
    button->SetBackgroundImage(pf::CImage::Named("CloseBtn.png").Stretchable(6, topCap), pf::kControlStateNormal);
    button->SetTitle(title, pf::kControlStateNormal);
    button->SetTitleColor(pf::WhiteColor(), pf::kControlStateNormal);
    button->SetFont(pf::CFont::BoldSystemFont(fontSize));
    return button;
}

} // namespace

BookMgrInfoDetailViewController::BookMgrInfoDetailViewController(std::string nibName) : m_nibName(std::move(nibName)) {}

BookMgrInfoDetailViewController::~BookMgrInfoDetailViewController()
{
    m_bookPath.reset();
    // Takes back a filling that is still queued under this object's address. The run loop may be
    // null, as in ViewDidLoad.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this);
}

// The screen must be owned by a shared_ptr, since ViewDidLoad calls shared_from_this; a screen
// built on the stack would fail there.
std::shared_ptr<BookMgrInfoDetailViewController>
BookMgrInfoDetailViewController::initWithNibName(const std::string& nibName)
{
    return std::make_shared<BookMgrInfoDetailViewController>(nibName);
}

// Adds the label to View(), so LoadView has to call SetView before its first use. The caption flag
// picks the bold brown style, otherwise the plain darker one.
std::shared_ptr<pf::CLabel> BookMgrInfoDetailViewController::AddLabel(const pf::CRect& frame, bool caption)
{
    auto label = pf::CLabel::Create(frame);
    label->SetBackgroundColor(std::nullopt);
    label->SetFont(caption ? pf::CFont::BoldSystemFont(14) : pf::CFont::SystemFont(14));
    label->SetTextColor(caption ? pf::MakeColor255(122, 83, 45) : pf::MakeColor255(60, 40, 25));
    View()->AddSubview(label);
    return label;
}

// The layout file's part: the cover frame and the labels.
void BookMgrInfoDetailViewController::LoadView()
{
    auto view = pf::CView::Create(pf::MakeRect(0, 0, 320, 460));
    view->SetBackgroundColor(pf::MakeColor255(235, 230, 226));
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    SetView(view);
    bookCover = std::make_shared<pf::CImageView>(pf::MakeRect(20, 60, 105, 140));
    bookCover->SetContentMode(pf::EContentMode::kScaleToFill);
    view->AddSubview(bookCover);
    bookNameContent = AddLabel(pf::MakeRect(kValueX, 60, kValueWidth, 44), false);
    bookNameContent->SetFont(pf::CFont::BoldSystemFont(16));
    bookNameContent->SetNumberOfLines(2);
    bookAuthorContent = AddLabel(pf::MakeRect(kValueX, 110, kValueWidth, 22), false);
    bookPublisherContent = AddLabel(pf::MakeRect(kValueX, 136, kValueWidth, 22), false);
    // Fills both label members of one row through references, so that a caption and its value
    // share the same height on screen.
    const auto row = [this](int i, std::shared_ptr<pf::CLabel>& caption, std::shared_ptr<pf::CLabel>& value) {
        caption = AddLabel(pf::MakeRect(kCaptionX, kRowTop + i * kRowStep, kCaptionWidth, 22), true);
        value = AddLabel(pf::MakeRect(kValueX, kRowTop + i * kRowStep, kValueWidth, 22), false);
    };
    row(0, bookTotalNoTitle, bookTotalNoContent);
    row(1, bookFormatTitle, bookFormatContent);
    row(2, bookSizeTitle, bookSizeContent);
    row(3, bookAddedTimeTitle, bookAddedTimeContent);
    row(4, bookReadedTimeTitle, bookReadedTimeContent);
    row(5, bookKaiBenTitle, bookKaiBenContent);
}

void BookMgrInfoDetailViewController::ViewDidLoad()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    titleLabel = pf::CLabel::Create(pf::MakeRect(0, 0, 320, 44));
    titleLabel->SetBackgroundColor(std::nullopt);
    titleLabel->SetFont(pf::CFont::BoldSystemFont(20));
    titleLabel->SetTextColor(pf::WhiteColor());
    titleLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    titleLabel->SetText(DetailText(u"STRING_BOOKMGR_DETAIL"));
    titleLabel->SetShadow(pf::BlackColor(), pf::MakeSize(0, -1));
    pf::CNavigationController* navigation = NavigationController();
    if (tablet) {
        // On tablets the title belongs to the navigation item and the bar is refreshed to take it
        // up; elsewhere it is an ordinary subview across the top 44 points, above the cover at 60.
        NavigationItem()->titleView = titleLabel;
        if (navigation && navigation->NavigationBar())
            navigation->NavigationBar()->Refresh();
    } else
        View()->AddSubview(titleLabel);

    bookTotalNoTitle->SetText(DetailText(u"STRING_BOOKMGR_DETAIL_TOTALNUMBER"));
    bookFormatTitle->SetText(DetailText(u"STRING_BOOKMGR_DETAIL_FILEFORMAT"));
    bookSizeTitle->SetText(DetailText(u"STRING_BOOKMGR_DETAIL_FILESIZE"));
    bookAddedTimeTitle->SetText(DetailText(u"STRING_BOOKMGR_DETAIL_ADDEDTIME"));
    bookReadedTimeTitle->SetText(DetailText(u"STRING_BOOKMGR_DETAIL_LASTREADEDTIME"));

    // The button handlers and the delayed filling hold this weak pointer, so none of them keeps
    // the screen alive after it is closed.
    const std::weak_ptr<BookMgrInfoDetailViewController> weak =
        std::static_pointer_cast<BookMgrInfoDetailViewController>(shared_from_this());
    closeButton = DetailButton(pf::MakeRect(10, 8, 50, 30), 20, DetailText(u"STRING_CLOSE"), 15);
    closeButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->backToBookMgr();
    });
    // A tablet without a navigation bar falls back to the screen's own view, so that there is
    // still a way to close it.
    if (tablet && navigation && navigation->NavigationBar())
        navigation->NavigationBar()->AddSubview(closeButton);
    else
        View()->AddSubview(closeButton);

    // With the view at x = 0 the read button spans 200 to 312, leaving 8 points to the right edge
    // of the 320-point layout.
    const double x = View()->Frame().origin.x;
    m_readingBook = DetailButton(pf::MakeRect(x + 200, 405, 112, 44), 24, DetailText(u"BOOK_STORE_READING"), 20);
    m_readingBook->SetAutoresizingMask(pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
    m_readingBook->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->clickReading();
    });
    // Starts hidden; code outside reaches the button through readingBook() to show it.
    m_readingBook->SetHidden(true);
    View()->AddSubview(m_readingBook);

    if (!m_bookPath)
        return;
    // The request is queued under this, which is the key the destructor cancels by. Without a main
    // run loop the filling happens at once instead of after the delay.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->PerformAfter(
            kFillDelay, this, "generateBookInfoDetail",
            [weak] {
                if (const auto self = weak.lock())
                    self->generateBookInfoDetail();
            },
            weak);
    else
        generateBookInfoDetail();
}

// Does nothing once the delegate is gone, and the value labels then keep what they had.
void BookMgrInfoDetailViewController::generateBookInfoDetail()
{
    if (const auto delegate = m_detailDelegate.lock())
        delegate->showDetails(*this);
}

void BookMgrInfoDetailViewController::setSubLayer()
{
    // The frame is built once; later covers reuse it. Before the view has loaded there is no cover
    // to size it from, so nothing is made.
    if (m_subLayer || !bookCover)
        return;
    const pf::CSize size = bookCover->Bounds().size;
    m_subLayer = pf::CView::Create(pf::MakeRect(-2, -2, size.width + 4, size.height + 4));
    m_subLayer->SetBorderColor(pf::MakeColor255(224, 202, 182));
    m_subLayer->SetBorderWidth(2);
    m_subLayer->SetCornerRadius(1.5);
    m_subLayer->SetUserInteractionEnabled(false);
    const pf::CSize frame = m_subLayer->Bounds().size;
    // Lies half a point outside the frame on each side: for the 105 by 140 cover the frame is 109
    // by 144 at -2, and the outline 110 by 145 at -2.5.
    auto outline = pf::CView::Create(pf::MakeRect(-2.5, -2.5, frame.width + 1, frame.height + 1));
    outline->SetBorderColor(pf::MakeColor(0.667, 0.667, 0.667));
    outline->SetBorderWidth(0.5);
    outline->SetCornerRadius(2);
    outline->SetUserInteractionEnabled(false);
    bookCover->SetBorderColor(pf::MakeColor(0.667, 0.667, 0.667));
    bookCover->SetBorderWidth(0.5);
    bookCover->SetCornerRadius(1);
    // The outline goes in first so that the frame and the pictures inside it lie on top.
    bookCover->AddSubview(outline);
    bookCover->AddSubview(m_subLayer);
}

void BookMgrInfoDetailViewController::setBookCoverImage(const pf::CImage& image)
{
    // Makes sure the view is loaded, since setSubLayer returns early without bookCover and the
    // picture would then be dropped.
    View();
    setSubLayer();
    if (!m_subLayer)
        return;
    auto picture = std::make_shared<pf::CImageView>(m_subLayer->Bounds());
    picture->SetImage(image);
    picture->SetCornerRadius(1);
    picture->SetClipsToBounds(true);
    picture->SetUserInteractionEnabled(false);
    m_subLayer->AddSubview(picture);
}

// Leaves opening the book, and whatever becomes of this screen, to the delegate.
void BookMgrInfoDetailViewController::clickReading()
{
    if (const auto delegate = m_detailDelegate.lock())
        delegate->doClickReading(*this);
}

void BookMgrInfoDetailViewController::backToBookMgr()
{
    // Presented inside a navigation controller: the stack goes as one.
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->DismissViewController(true);
    else
        DismissViewController(true);
}
