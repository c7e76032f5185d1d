/*
 * Lays out one book of a store row and keeps its cover, texts and button in step with the cover
 * request and the download queue. Each initLayout finds or makes the tagged subviews and resets
 * them, then either leaves the progress bar up for a running download or sets the button for the
 * state, and ends in initContent. One body serves many books in turn, so cover answers and
 * download reports are matched to the current record before they are stored in it. The body must
 * already be owned by a shared_ptr when it is laid out.
 */
#include "Classes/BookStore/Screens/BookListBody.h"

#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/DRMParse.h"
#include "Classes/BookStore/Screens/BookStoreBookMangerViewController.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/NavigationBar.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ViewController.h"

#include <array>
#include <vector>

namespace {

// Indexed by the value of EDetailKind, so the size 4 has to grow with that enum. A kind without a
// maker holds an empty function, which ShowDetail takes as nothing to open.
std::array<BookListBody::DetailScreenMaker, 4>& BodyDetailMakers()
{
    static std::array<BookListBody::DetailScreenMaker, 4> makers;
    return makers;
}

std::u16string BodyLocalized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

// The action button's x and width by the first preferred language: the
// longer words of English and Japanese need wider buttons.
void BodyButtonColumns(double width, bool phone, double& x, double& buttonWidth)
{
    // For a phone body 320 wide, "en" gives x 237 and width 75, "ja" gives 210 and 100, and the
    // rest give 237 and 63. An empty language list also takes the last case.
    const std::vector<std::string> languages = pf::CurrentDevice().languages;
    const std::string first = languages.empty() ? std::string() : languages.front();
    if (first == "en") {
        x = phone ? width - 83 : width - 120;
        buttonWidth = phone ? 75 : 100;
    } else if (first == "ja") {
        x = phone ? width - 110 : width - 120;
        buttonWidth = 100;
    } else {
        x = width - 83;
        buttonWidth = 63;
    }
}

} // namespace

void BookListBody::setDetailScreenMaker(EDetailKind kind, DetailScreenMaker maker)
{
    // The makers are shared by the whole process; a second call for a kind replaces the first.
    BodyDetailMakers()[static_cast<size_t>(kind)] = std::move(maker);
}

BookListBody::BookListBody(const pf::CRect& frame) : pf::CView(frame) {}

BookListBody::~BookListBody()
{
    // The connection holds a bare pointer to this body as its delegate, so it is stopped and
    // detached before the body's members go.
    if (m_connection) {
        m_connection->cancel();
        m_connection->setDelegate(nullptr);
    }
}

pf::CColor BookListBody::OrangeTitleColor() { return pf::MakeColor(1, 0.5, 0); }

pf::CColor BookListBody::ReadTitleColor() { return pf::MakeColor(0.2667, 0.2667, 0.2667); }

template <class T>
std::shared_ptr<T> BookListBody::FindOrMake(int tag, const std::function<std::shared_ptr<T>()>& make)
{
    // Both the tag and the type must match, otherwise a new view is made. The maker runs only
    // then, so whatever it sets up, such as the click action, is done once, while the settings
    // made after the call are repeated for every row.
    for (const pf::ViewPtr& view : Subviews()) {
        if (view->Tag() == tag) {
            if (auto found = std::dynamic_pointer_cast<T>(view))
                return found;
        }
    }
    std::shared_ptr<T> made = make();
    made->SetTag(tag);
    AddSubview(made);
    return made;
}

void BookListBody::initLayout()
{
    const pf::CRect bounds = Bounds();
    const double W = bounds.size.width, H = bounds.size.height;
    // The button and the bar start at H - m and are m - t high, so they end t above the bottom: 30
    // high with a gap of 15 on a phone body, 30 with a gap of 25 otherwise.
    const double m = iphoneBody ? 45 : 55;
    const double t = iphoneBody ? 15 : 25;
    SetBackgroundColor(bgcolorDefault ? pf::MakeColor255(250, 250, 250) : pf::WhiteColor());

    const pf::CRect cover = pf::MakeRect(20, t, 75, 100);
    m_bookCover = FindOrMake<pf::CImageView>(kTagCover, [] { return std::make_shared<pf::CImageView>(pf::CRect{}); });
    m_bookCover->SetFrame(cover);
    // Clears the previous book's picture. setCover returns early while a picture is shown, so
    // without this a reused body would keep the old cover.
    m_bookCover->SetImage(pf::CImage());

    const double x = cover.origin.x + 85;
    const double titleY = iphoneBody ? 20 : 30;
    const auto label = [] { return pf::CLabel::Create(); };
    m_bookTitle = FindOrMake<pf::CLabel>(kTagTitle, label);
    m_bookTitle->SetFrame(pf::MakeRect(x, titleY, W - x - 20, 25));
    m_bookTitle->SetNumberOfLines(0);
    m_bookTitle->SetFont(pf::CFont::BoldSystemFont(18));
    m_bookTitle->SetBackgroundColor(pf::ClearColor());
    m_bookTitle->SetTextColor(pf::BlackColor());
    m_bookAuthor = FindOrMake<pf::CLabel>(kTagAuthor, label);
    m_bookAuthor->SetFrame(pf::MakeRect(x, titleY + 43, W - x - 18, 20));
    m_bookAuthor->SetBackgroundColor(pf::ClearColor());
    m_bookPublish = FindOrMake<pf::CLabel>(kTagPublish, label);
    // Ends at W - 83, where the progress bar begins, so the third line does not run under it.
    m_bookPublish->SetFrame(pf::MakeRect(x, titleY + 43 + 30, W - x - 83, 20));
    m_bookPublish->SetBackgroundColor(pf::ClearColor());

    m_bookCoverHighlight = FindOrMake<pf::CImageView>(kTagCoverHighlight, [] {
        return std::make_shared<pf::CImageView>(pf::CImage::Named("BookBodyHighlight2.0.png"));
    });
    m_bookCoverHighlight->SetFrame(
        pf::MakeRect(cover.origin.x - 2, cover.origin.y - 2, cover.size.width + 2, cover.size.height + 4));

    m_waittingView = FindOrMake<pf::CActivityIndicatorView>(
        kTagWaitting, [] { return std::make_shared<pf::CActivityIndicatorView>(pf::EActivityIndicatorStyle::kGray); });
    m_waittingView->SetFrame(pf::MakeRect(cover.origin.x + (cover.size.width - 20) / 2,
                                          cover.origin.y + (cover.size.height - 20) / 2, 20, 20));
    m_waittingView->SetHidden(false);

    // Handed to the buttons as a weak pointer, because the body owns them and a strong one kept
    // there would be a cycle.
    const std::weak_ptr<void> self = weak_from_this();
    // Removal goes by address, and the bases of this class can have different ones; the cast fixes
    // the view's address as the key.
    const void* selfKey = static_cast<const pf::CView*>(this);
    m_clickView = FindOrMake<pf::CButton>(kTagClick, [&] {
        auto button = pf::CButton::Create();
        button->SetBackgroundColor(pf::ClearColor());
        button->AddTarget(self, pf::kControlEventTouchUpInside, [this](pf::CControl&) { actionDetail(); });
        return button;
    });
    m_clickView->SetFrame(pf::MakeRect(0, 0, W, H));

    m_progressView = FindOrMake<pf::CProgressView>(kTagProgress, [] {
        auto bar = pf::CProgressView::Create();
        bar->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
        bar->SetProgress(0);
        return bar;
    });
    m_progressView->SetFrame(pf::MakeRect(W - 83, H - m, 63, m - t));
    m_progressView->SetHidden(false);

    m_actionButton = FindOrMake<pf::CButton>(kTagAction, [] {
        auto button = pf::CButton::Create();
        button->SetFont(pf::CFont::BoldSystemFont(14));
        button->SetBackgroundImage(pf::CImage::Named("BookStoreBookListButton.png"), pf::kControlStateNormal);
        button->SetBackgroundColor(pf::ClearColor());
        button->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
        return button;
    });
    double buttonX = 0, buttonWidth = 0;
    BodyButtonColumns(W, iphoneBody, buttonX, buttonWidth);
    m_actionButton->SetFrame(pf::MakeRect(buttonX, H - m, buttonWidth, m - t));
    m_actionButton->SetHidden(false);
    // The read state replaces this colour in ApplyState; state 0 has no case there and keeps it.
    m_actionButton->SetTitleColor(OrangeTitleColor(), pf::kControlStateNormal);

    // More than a question: in BookListBodyOf it also makes this body the delegate of the running
    // download. The state is not applied in that case; ShowButtonState does it when the download
    // ends.
    if (showProgressBar()) {
        m_actionButton->SetHidden(true);
    } else {
        ApplyState(buttonReadShowStatus);
        // One action however often the body is laid out again.
        m_actionButton->RemoveTarget(selfKey, pf::kControlEventTouchUpInside);
        m_actionButton->AddTarget(self, pf::kControlEventTouchUpInside, [this](pf::CControl&) { onClickButton(); });
        m_progressView->SetHidden(true);
    }
    SetNeedsDisplay();
    // Comes last, so a store body's override finds all the subviews in place and can change what
    // was set above.
    initContent();
}

// Changes only the title and its colour. Visibility, the action and buttonReadShowStatus are left
// to the callers, and a state without a case leaves the button as it is.
void BookListBody::ApplyState(int state)
{
    switch (state) {
    case kStateDownload:
        m_actionButton->SetTitle(BodyLocalized(u"BOOK_STORE_DOWNLOAD"), pf::kControlStateNormal);
        m_actionButton->SetTitleColor(OrangeTitleColor(), pf::kControlStateNormal);
        break;
    case kStateRead:
        m_actionButton->SetTitle(BodyLocalized(u"BOOK_STORE_READING"), pf::kControlStateNormal);
        m_actionButton->SetTitleColor(ReadTitleColor(), pf::kControlStateNormal);
        break;
    case kStateBuy:
        m_actionButton->SetTitle(BodyLocalized(u"STRING_BUY"), pf::kControlStateNormal);
        m_actionButton->SetTitleColor(OrangeTitleColor(), pf::kControlStateNormal);
        break;
    default:
        break;
    }
}

void BookListBody::onClickButton()
{
    // The base acts on the read state only; download and buy do nothing here unless a store body
    // overrides the method.
    if (buttonReadShowStatus == kStateRead && m_navDelegate)
        m_navDelegate->openBookfromPath(strBookPath);
}

std::shared_ptr<DRMParseDelegate> BookListBody::AsDownloadDelegate()
{
    // Shares ownership with the body while pointing at its delegate base, so a holder of the
    // result keeps the whole body alive. shared_from_this needs a body already owned by a
    // shared_ptr.
    return std::shared_ptr<DRMParseDelegate>(shared_from_this(), static_cast<DRMParseDelegate*>(this));
}

bool BookListBody::FollowRunningDownload()
{
    const StoreText identifier = recordIdentifier();
    if (!identifier)
        return false;
    // The queue is asked by the normalised name, the same form IsOwnDownload compares, so the raw
    // identifier must not be passed.
    return BookStoreDownloadingSessions::getCurrentDownloadSessions().setDelegate(
        DRMParse::normalizeFileName(*identifier), AsDownloadDelegate());
}

void BookListBody::ShowDownloading()
{
    if (m_actionButton)
        m_actionButton->SetHidden(true);
    if (m_progressView) {
        // The bar is reused between books and may still show an earlier download's progress.
        m_progressView->SetProgress(0);
        m_progressView->SetHidden(false);
    }
}

void BookListBody::ShowButtonState(int state)
{
    // Stored before the button is checked, so a state set before the first layout is kept and
    // initLayout applies it.
    buttonReadShowStatus = state;
    if (m_progressView)
        m_progressView->SetHidden(true);
    if (!m_actionButton)
        return;
    m_actionButton->SetHidden(false);
    ApplyState(state);
    const void* selfKey = static_cast<const pf::CView*>(this);
    // A body laid out during a download did not get its action from initLayout, so it is bound
    // here. Removing it first keeps one tap from running onClickButton twice when it was bound
    // already.
    m_actionButton->RemoveTarget(selfKey, pf::kControlEventTouchUpInside);
    m_actionButton->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside,
                              [this](pf::CControl&) { onClickButton(); });
}

// Gate for the download callbacks: a body reused for another row may still hear of the earlier
// book. When either identifier is absent, the report is treated as another book's and dropped.
bool BookListBody::IsOwnDownload(const DRMParse& handler) const
{
    const StoreText identifier = recordIdentifier();
    if (!identifier || !handler.strIdentifier())
        return false;
    // A restarted download's handler holds the queue's form of the
    // identifier, a fresh one the store's.
    return DRMParse::normalizeFileName(*handler.strIdentifier()) == DRMParse::normalizeFileName(*identifier);
}

void BookListBody::updateDownloadProgress(DRMParse& handler, float progress)
{
    if (!IsOwnDownload(handler))
        return;
    // Kept in the record as well as in the bar, so the value stays with the book when the body
    // moves on to another row.
    setRecordProgress(progress);
    if (m_progressView)
        m_progressView->SetProgress(progress);
}

void BookListBody::didDownloadBook(DRMParse& handler, const std::u16string&)
{
    if (!IsOwnDownload(handler))
        return;
    // The state is set before changeToRead, so an override of that hook sees the read state and
    // can still adjust the button.
    ShowButtonState(kStateRead);
    changeToRead();
}

void BookListBody::downloadError(DRMParse& handler, const std::u16string&)
{
    // Any failure returns to the download state, whatever the state was before, so that the book
    // can be tried again.
    if (IsOwnDownload(handler))
        ShowButtonState(kStateDownload);
}

void BookListBody::parseError(DRMParse& handler, const std::u16string&)
{
    if (IsOwnDownload(handler))
        ShowButtonState(kStateDownload);
}

void BookListBody::TakeLibraryPath()
{
    // Starts empty, so if the lookup writes no path, the record and the body both lose the one
    // they had and an earlier row's file cannot be opened from this row.
    std::u16string path;
    BookStoreBookMangerViewController::isBookExist(recordIdentifier(), &path);
    setRecordBookPath(path);
    strBookPath = path;
}

// ---- cover ----

void BookListBody::ShowDefaultCover()
{
    if (m_waittingView) {
        m_waittingView->StopAnimating();
        m_waittingView->SetHidden(true);
    }
    // The default picture goes to the view only, not to the record, so ShowRecordCoverOrFetch does
    // not mistake it for a held cover later.
    if (m_bookCover)
        m_bookCover->SetImage(pf::CImage::Named(kDefaultCoverName));
    if (m_bookCoverHighlight)
        m_bookCoverHighlight->SetHidden(false);
}

void BookListBody::ShowRecordCoverOrFetch()
{
    // Needs initLayout first, as the views are used here without a null check. A missing picture
    // and an empty one both lead to the request.
    if (const std::shared_ptr<pf::CImage> held = recordCover(); held && *held) {
        m_waittingView->StopAnimating();
        m_waittingView->SetHidden(true);
        m_bookCover->SetImage(*held);
        return;
    }
    m_bookCoverHighlight->SetHidden(true);
    m_waittingView->StartAnimating();
    setCover(recordCoverUrl());
}

void BookListBody::setCover(const StoreText& url)
{
    if (!url || url->empty()) {
        ShowDefaultCover();
        return;
    }
    // A picture already in the view means there is nothing to ask; initLayout empties the view for
    // each row.
    if (m_bookCover && m_bookCover->Image())
        return;
    auto connection = std::make_unique<NetConnection>();
    // The cover's address is whole, so it is given as the host and the request part stays empty.
    connection->setStrHost(*url);
    connection->setStrRequest(std::u16string());
    connection->setDelegate(this);
    connection->setMaxAnswerSize(kMaxCoverBytes);
    if (m_connection && m_connection->loading())
        m_connection->cancel();
    m_connection = std::move(connection);
    // Recorded before sending, because downloadDidFinish compares it with the shown record's URL
    // to recognise the answer.
    m_coverRequestUrl = *url;
    m_connection->sendRequestByGET();
}

pf::CImage BookListBody::CoverFromAnswer(const std::string& body)
{
    // The byte limit is checked before decoding and the pixel limit after it, when the dimensions
    // are known. An answer of exactly 8388608 bytes is still decoded; one byte more is not.
    if (body.empty() || body.size() > kMaxCoverBytes)
        return pf::CImage();
    pf::CImage image = pf::CImage::FromData(body.data(), body.size());
    if (!image || !pf::IsAcceptableImageSize(image.PixelWidth(), image.PixelHeight()))
        return pf::CImage();
    return image;
}

void BookListBody::downloadDidFinish(pf::CHttpRequest& request)
{
    if (m_waittingView) {
        m_waittingView->StopAnimating();
        m_waittingView->SetHidden(true);
    }
    // The body may have been laid out for another book meanwhile: only an
    // answer for the shown record's cover is taken.
    const StoreText url = recordCoverUrl();
    if (!url || *url != m_coverRequestUrl)
        return;
    const pf::CImage image = CoverFromAnswer(request.ResponseBody());
    if (!image) {
        // Leaves the record without a cover, so a later layout asks for it again.
        setRecordCover(nullptr);
        ShowDefaultCover();
        return;
    }
    // Held by the record from now on, so laying this book out again shows the picture without a
    // request.
    setRecordCover(std::make_shared<pf::CImage>(image));
    if (m_bookCover)
        m_bookCover->SetImage(image);
    if (m_bookCoverHighlight)
        m_bookCoverHighlight->SetHidden(false);
}

void BookListBody::didFailWithError(NetConnection&, const pf::CHttpError&) { ShowDefaultCover(); }

std::u16string BookListBody::getPlistPathfromBookPath(const std::u16string& path)
{
    return BookSrcData::getPlistPathfromBookPath(path);
}

std::u16string BookListBody::getFileNameByExt(const std::u16string& path)
{
    return BookSrcData::getFileNameByExt(path).value_or(std::u16string());
}

void BookListBody::saveCoverImage(const std::u16string& path)
{
    // The queue reaches the body that started the download; reused since
    // for another book, it shows that book's cover, which must not become
    // this one's.
    const StoreText identifier = recordIdentifier();
    const std::optional<std::u16string> own =
        identifier ? DRMParse::SafeFileName(*identifier) : std::optional<std::u16string>();
    const std::u16string name = getFileNameByExt(path);
    // The file must be named by the identifier, one dot and an extension without dots. With own as
    // "12", "12.epub" matches; "123.epub" fails at the third character and "12.a.epub" fails on
    // its second dot.
    const bool ownBook = own && name.size() > own->size() && name.compare(0, own->size(), *own) == 0 &&
                         name[own->size()] == u'.' && name.find(u'.', own->size() + 1) == std::u16string::npos;
    pf::CImage image = ownBook && m_bookCover ? m_bookCover->Image() : pf::CImage();
    if (!image)
        image = pf::CImage::Named("DefaultCover.png");
    std::vector<uint8_t> jpeg;
    // If no picture is found or the encoding fails, nothing is written and an existing cover file
    // stays.
    if (!image || pf::EncodeJPEG(image, 1.0, &jpeg) != 0)
        return;
    getPlistPathfromBookPath(path);
    // The string only carries bytes here; passing the length keeps the zero bytes inside the JPEG.
    pf::WriteFileAtomically(pf::ToUTF8(BookSrcData::coverPathOfBook(path)),
                            std::string(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
}

// ---- texts ----

void BookListBody::SetLineText(pf::CLabel& label, const StoreText& text, const pf::CFont& font,
                               const std::optional<pf::CColor>& color, bool truncate)
{
    // Starts from the label's present style, so without a colour or truncate the earlier colour,
    // alignment and line break remain.
    pf::CTextStyle style = label.Style();
    style.font = font;
    if (color)
        style.color = *color;
    if (truncate) {
        style.alignment = pf::ETextAlignment::kLeft;
        style.lineBreak = pf::ELineBreakMode::kTruncateTail;
    }
    // Removes the marks an earlier search row left on the reused label.
    style.runs.clear();
    label.SetStyle(style);
    label.SetText(text.value_or(std::u16string()));
}

void BookListBody::MarkFirstOccurrence(pf::CLabel& label, const StoreText& words)
{
    // Cleared first, so empty words or a text without them leave the label plain.
    label.SetTextRuns({});
    if (!words || words->empty())
        return;
    // The match is exact, including case. Searching "Sea" in "The Sea, the Sea" gives start 4 and
    // length 3; the second occurrence stays plain. The label must have its final text by now,
    // since SetLineText clears the runs.
    const size_t at = label.Text().find(*words);
    if (at == std::u16string::npos)
        return;
    pf::CTextRun run;
    run.start = at;
    run.length = words->size();
    run.color = OrangeTitleColor();
    label.SetTextRuns({run});
}

void BookListBody::MarkBookSearch()
{
    // Checking the title is enough for all three labels, as initLayout makes them together. The
    // searching flag is not looked at here, so the caller has to decide whether marks are wanted.
    if (!currentSearchInfo || !m_bookTitle)
        return;
    const StoreText& words = currentSearchInfo->searchText;
    switch (currentSearchInfo->searchType) {
    case kSearchTitle:
        MarkFirstOccurrence(*m_bookTitle, words);
        break;
    case kSearchAuthor:
        MarkFirstOccurrence(*m_bookAuthor, words);
        break;
    case kSearchPublisher:
        MarkFirstOccurrence(*m_bookPublish, words);
        break;
    case kSearchAll:
        // Each field in turn; the shared search record keeps its type, so
        // the next row is marked the same way.
        MarkFirstOccurrence(*m_bookAuthor, words);
        MarkFirstOccurrence(*m_bookTitle, words);
        MarkFirstOccurrence(*m_bookPublish, words);
        break;
    // kSearchAbstract ends here: none of the three lines shows the abstract, so their marks are
    // cleared.
    default:
        m_bookTitle->SetTextRuns({});
        m_bookAuthor->SetTextRuns({});
        m_bookPublish->SetTextRuns({});
        break;
    }
}

// ---- detail ----

void BookListBody::ShowDetail(EDetailKind kind, bool presentOnTablet, const std::u16string& phoneTitle,
                              const pf::CColor* tabletBarTint)
{
    const DetailScreenMaker& maker = BodyDetailMakers()[static_cast<size_t>(kind)];
    if (!maker || !m_navController)
        return;
    const std::shared_ptr<pf::CViewController> detail = maker(*this);
    if (!detail)
        return;
    // The bar tint applies only to the sheet and phoneTitle only to a pushed screen, which
    // includes a tablet when presentOnTablet is false.
    if (presentOnTablet && pf::CurrentDevice().IsTablet()) {
        auto sheet = pf::CNavigationController::Create(detail);
        if (tabletBarTint && sheet->NavigationBar())
            sheet->NavigationBar()->SetTintColor(*tabletBarTint);
        sheet->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
        m_navController->PresentViewController(sheet, true);
        return;
    }
    if (!phoneTitle.empty())
        detail->SetTitle(phoneTitle);
    m_navController->Push(detail, true);
}

// ---- separators ----

void BookListBody::Draw(pf::CGraphicsContext& context, const pf::CRect& rect)
{
    pf::CView::Draw(context, rect);
    const pf::CRect b = Bounds();
    context.SetLineWidth(2);
    context.SetStrokeColor(pf::MakeColor(0.816, 0.816, 0.816));
    context.BeginPath();
    // The last body has no line at its right edge; the bottom line is drawn for every body.
    if (!lastView) {
        context.MoveToPoint(b.size.width, 0);
        context.AddLineToPoint(b.size.width, b.size.height);
    }
    context.MoveToPoint(0, b.size.height);
    context.AddLineToPoint(b.size.width, b.size.height);
    context.StrokePath();
}
