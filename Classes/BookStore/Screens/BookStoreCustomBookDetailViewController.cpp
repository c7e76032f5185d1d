/*
 * Extends the shared detail screen with a format label, a web view for the summary and a table of
 * links. LoadView places these by the frames the base class has laid out, and ViewDidLoad then
 * wires the delegates and copies the entry from the list cell's body. The cell stays the partner
 * of the screen: a download started here is shown on the button and mirrored on the cell, and its
 * end comes back through didDownloadBook or parseError. A tapped link becomes a screen through
 * makeLinkList, which each store supplies.
 */
#include "Classes/BookStore/Screens/BookStoreCustomBookDetailViewController.h"

#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/DRMParse.h"
#include "Classes/BookStore/DownloadSession.h"
#include "Classes/BookStore/Screens/BookStoreShuCangCell.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

namespace {

std::u16string CustomDetailLocalized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

} // namespace

std::shared_ptr<CustomStoreItemInformation> BookStoreCustomBookDetailViewController::record() const
{
    // The cell may be missing or of another kind; both cases give null, and callers have to check
    // for it.
    const auto* body = dynamic_cast<const CustomStoreBookListBody*>(bookBody().get());
    return body ? body->bookInfo() : nullptr;
}

void BookStoreCustomBookDetailViewController::LoadView()
{
    // The base class comes first because the frames of its ISBN label and summary text view are
    // read below.
    BookStoreBookDetailViewController::LoadView();
    const pf::CRect bounds = View()->Bounds();
    const bool tablet = pf::CurrentDevice().IsTablet();
    m_labelFormat = std::make_shared<pf::CLabel>(m_labelISBN->Frame());
    m_labelFormat->SetFont(pf::CFont::SystemFont(13));
    View()->AddSubview(m_labelFormat);
    m_webAbstract = pf::CWebView::Create(m_textViewAbstract->Frame());
    // The web view takes the frame of the base's plain text view, which is hidden but still serves
    // as the measure for the links below.
    m_textViewAbstract->SetHidden(true);
    View()->AddSubview(m_webAbstract);
    // The links fill what is left under the summary, but never less than 44 points. A summary at y
    // 200 with height 300 puts them at 510; a view 540 high leaves 30, which is raised to 44, so
    // the table then runs past the bottom edge.
    const double linksTop = m_textViewAbstract->Frame().origin.y + m_textViewAbstract->Frame().size.height + 10;
    m_tableLink = pf::CTableView::Create(
        pf::MakeRect(0, linksTop, bounds.size.width, std::max(44.0, bounds.size.height - linksTop)));
    m_tableLink->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    View()->AddSubview(m_tableLink);
    (void)tablet;
}

void BookStoreCustomBookDetailViewController::ViewDidLoad()
{
    BookStoreBookDetailViewController::ViewDidLoad();
    if (pf::CNavigationController* nav = NavigationController())
        nav->SetNavigationBarHidden(true);
    const auto self = std::static_pointer_cast<BookStoreCustomBookDetailViewController>(shared_from_this());
    m_headerView = BookStoreHeaderView::initWithTitle(CustomDetailLocalized(u"STRING_BACK"),
                                                      CustomDetailLocalized(u"BOOKLIST_BOOK_DETAIL"),
                                                      CustomDetailLocalized(u"STRING_BACKTO_BOOKSHELF"));
    m_headerView->setDelegate(std::static_pointer_cast<BookStoreHeaderViewDelegate>(self));
    View()->AddSubview(m_headerView);
    m_tableLink->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    m_tableLink->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    // fillFromCell appends to this list without emptying it, so it has to be cleared before that
    // call.
    m_arrayLinks.clear();
    m_webAbstract->SetBackgroundColor(pf::MakeColor255(255, 255, 255));
    initButtonTitle();
    fillFromCell();
}

void BookStoreCustomBookDetailViewController::initButtonTitle()
{
    titleButtonForState(*bookButton(), buttonReadShowStatus());
}

void BookStoreCustomBookDetailViewController::fillFromCell()
{
    BookListBody* cell = bookBody().get();
    const auto item = record();
    if (!cell || !item)
        return;
    // A visible progress bar on the cell is the sign of a running download. If followDownload()
    // declines it, the screen falls back to the button with the cell's state.
    const bool running = cell->progressView() && !cell->progressView()->IsHidden();
    if (running && followDownload()) {
        // Progress and button exclude each other: one is hidden whenever the other is shown.
        m_progressDownload->SetHidden(false);
        m_progressDownload->SetProgress(cell->progressView()->Progress());
        bookButton()->SetHidden(true);
    } else {
        m_progressDownload->SetHidden(true);
        setButtonReadShowStatus(cell->buttonReadShowStatus);
        bookButton()->SetHidden(false);
        initButtonTitle();
    }
    SetTitle(item->strTitle.value_or(u""));
    m_labelTitle->SetText(item->strTitle.value_or(u""));
    m_labelFormat->SetText(cell->bookPublish() ? cell->bookPublish()->Text() : std::u16string());
    m_labelCreator->SetText(item->strAuthor.value_or(u""));
    const std::u16string content = item->strContent.value_or(u"");
    if (content.empty())
        m_webAbstract->SetHidden(true);
    else
        m_webAbstract->LoadHTMLString(pf::ToUTF8(content), "");
    // Null links are dropped here, which lets the table methods dereference the entries without a
    // check.
    for (const auto& link : item->arrayLinks) {
        if (link)
            m_arrayLinks.push_back(link);
    }
    m_tableLink->ReloadData();
    // The entry's own cover address is preferred; the picture already in the cell is the fallback.
    if (item->strCoverUrl && !item->strCoverUrl->empty())
        setCover(item->strCoverUrl);
    else if (cell->bookCover())
        m_imageCover->SetImage(cell->bookCover()->Image());
}

void BookStoreCustomBookDetailViewController::onActionButton()
{
    // Only the read state is handled here. The method is virtual, so that a store can start its
    // download in the other state, for instance through startPlainDownload.
    if (buttonReadShowStatus() != BookListBody::kStateRead)
        return;
    showState(BookListBody::kStateRead, false);
    mirrorOnCell(BookListBody::kStateRead, false);
    // The status is set before the pop, so that it is in place when the closing of the detail is
    // acted upon.
    setBackStaus(kBackOpenBook);
    if (pf::CNavigationController* nav = NavigationController())
        nav->Pop(true);
}

void BookStoreCustomBookDetailViewController::startPlainDownload(const std::shared_ptr<BookStoreBaseProtocol>& client,
                                                                 int32_t sessionType)
{
    const auto item = record();
    // Leaving before any state is touched keeps the button usable when there is no client or
    // parser.
    if (!client || !client->drmParse())
        return;
    showState(BookListBody::kStateDownload, true);
    mirrorOnCell(BookListBody::kStateDownload, true);
    // The session is registered, and the parser given its identifier and type, before the address
    // is handed over below; what the parser reports can then be matched to this book.
    BookStoreDownloadingSessions::getCurrentDownloadSessions().addDownloadSession(
        strIdentifier(), sessionType, DownloadSession::kDownloadDirect, client, downloadDelegate());
    DRMParse& handler = *client->drmParse();
    handler.setStrIdentifier(strIdentifier());
    handler.setFiletype(m_filetype);
    // The library's record of this book keeps the entry's title and author,
    // as a download from the list does.
    if (item) {
        BookStoreBookTemporaryInfo& pending = BookStoreBookTemporaryInfo::getBookTemporaryInfo();
        // This record is shared, so it is reset before it is filled; otherwise fields of an
        // earlier book would remain. The parser keeps it straight away, before another download
        // can refill it.
        pending.resetBookTemporaryInfo();
        pending.setTitle(item->strTitle);
        pending.setAuthor(item->strAuthor);
        handler.keepBookTemporaryInfo();
    }
    handler.HandleTriggerAgentFromString(m_strUrl);
    setBackStaus(kBackDownloading);
}

void BookStoreCustomBookDetailViewController::didDownloadBook(const std::u16string& path)
{
    // The cell may be gone by now; the button turns to read either way.
    if (bookBody())
        bookBody()->strBookPath = path;
    showState(BookListBody::kStateRead, false);
}

// Returns the button to its download state with nothing running, so that another try is possible.
void BookStoreCustomBookDetailViewController::parseError() { showState(BookListBody::kStateDownload, false); }

void BookStoreCustomBookDetailViewController::leftButtonClicked()
{
    if (pf::CNavigationController* nav = NavigationController())
        nav->Pop(true);
}

// ---- the link table ----

std::u16string BookStoreCustomBookDetailViewController::TitleForHeader(pf::CTableView&, int)
{
    return pf::CurrentDevice().IsTablet() ? CustomDetailLocalized(u"STRING_LINK") : std::u16string();
}

int BookStoreCustomBookDetailViewController::NumberOfRows(pf::CTableView&, int) { return int(m_arrayLinks.size()); }

std::shared_ptr<pf::CTableViewCell> BookStoreCustomBookDetailViewController::CellForRow(pf::CTableView& table,
                                                                                        const pf::CIndexPath& path)
{
    // One identifier serves all rows here, since the text is set again each time a cell is reused.
    auto cell = std::dynamic_pointer_cast<BookStoreShuCangCell>(table.DequeueReusableCell("Cell"));
    if (!cell)
        cell = BookStoreShuCangCell::initWithStyle(pf::ETableViewCellStyle::kSubtitle, "Cell");
    if (path.row >= 0 && size_t(path.row) < m_arrayLinks.size())
        cell->TextLabel().SetText(m_arrayLinks[size_t(path.row)]->strTitle.value_or(u""));
    cell->accessory = pf::ETableViewCellAccessory::kDisclosureIndicator;
    return cell;
}

void BookStoreCustomBookDetailViewController::DidSelectRow(pf::CTableView&, const pf::CIndexPath& path)
{
    if (path.row < 0 || size_t(path.row) >= m_arrayLinks.size())
        return;
    const CustomStoreLinkInformation& link = *m_arrayLinks[size_t(path.row)];
    std::shared_ptr<pf::CViewController> list = makeLinkList(link);
    if (!list)
        return;
    list->View();
    // The push uses the navigation controller handed over by the cell, whereas closing this screen
    // uses the one that contains it.
    if (pf::CNavigationController* nav = navController())
        nav->Push(list, true);
}
