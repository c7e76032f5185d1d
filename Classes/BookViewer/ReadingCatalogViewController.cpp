/*
 * Shows one level of a book's outline as a table and, for TXT books, runs the cycle of generating,
 * following and clearing that outline. The handlers change m_outlinesArray, m_status and m_process
 * and then reload the table, whose row methods read them back. Generation is asked of the
 * delegate, while progress and the end come in as notifications. The delegate's document type
 * picks the kind of row. A nested level is another controller of this class with the same
 * delegate, pushed on the navigation controller.
 */
#include "Classes/BookViewer/ReadingCatalogViewController.h"

#include "Classes/BookViewer/CatalogViewGeneratingCell.h"
#include "Classes/BookViewer/ReadingControlsStyle.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Navigation.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace readingcontrols;

namespace {

constexpr int32_t kTxtType = 2;
constexpr int32_t kEpubType = 3;

pf::CColor LightGrey() { return pf::MakeColor(0.67, 0.67, 0.67); }

// A stretchable picture of the bundle filling a frame.
pf::ViewPtr Piece(const char* name, const pf::CRect& frame)
{
    auto view = std::make_shared<pf::CImageView>(frame);
    view->SetImage(pf::CImage::Named(name).Stretchable(10, 10));
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    return view;
}

// A missing title, or one that is not text, reads as an empty string, so the row is still shown.
std::u16string EntryTitle(const pf::CValue& entry)
{
    const pf::CValue value = entry.Get(u"title");
    const std::u16string* title = value.TextValue();
    return title ? *title : std::u16string();
}

bool EntryHasChild(const pf::CValue& entry) { return entry.Get(u"hasChild").AsBool(); }

} // namespace

ReadingCatalogViewController::ReadingCatalogViewController() = default;

// The notification handlers hold a bare this, so they are removed before the members go.
ReadingCatalogViewController::~ReadingCatalogViewController() { viewDidUnload(); }

std::shared_ptr<ReadingCatalogViewController> ReadingCatalogViewController::init()
{
    return std::make_shared<ReadingCatalogViewController>();
}

void ReadingCatalogViewController::setOutlinesArray(const pf::CValue& entries)
{
    // Keeps m_outlinesArray an array whatever the delegate hands over, so counting and indexing it
    // need no check of its kind.
    m_outlinesArray = entries.Kind() == pf::EValueKind::kArray ? entries : pf::CValue::Array();
}

int ReadingCatalogViewController::EntryCount() const
{
    // Rows are counted in int; a larger count is capped at INT32_MAX instead of turning negative
    // in the cast.
    const size_t count = m_outlinesArray.Count();
    return count > size_t(INT32_MAX) ? INT32_MAX : int(count);
}

pf::CValue ReadingCatalogViewController::EntryAt(int row) const
{
    // A row outside the list gives a default value instead of reaching past the array's end.
    return row >= 0 && row < EntryCount() ? m_outlinesArray.At(size_t(row)) : pf::CValue();
}

int32_t ReadingCatalogViewController::DocType() const
{
    auto d = delegate.lock();
    // With the delegate gone the type is -1, which matches neither TXT nor EPUB, so CellForRow
    // falls to the common rows.
    return d ? d->getDocType() : -1;
}

int32_t ReadingCatalogViewController::RowPosition(int row, int count)
{
    // The single row is tested first because row 0 of 1 is both first and last. With 3 entries,
    // rows 0, 1 and 2 give 1, 3 and 2.
    if (count == 1)
        return 0;
    if (row == 0)
        return 1;
    return row == count - 1 ? 2 : 3;
}

std::u16string ReadingCatalogViewController::PageText(const pf::CValue& entry)
{
    const int64_t page = entry.Get(u"page").AsInteger();
    // The range check comes before the cast to int below, so a page above INT32_MAX gives an empty
    // text and not a wrapped number. Page 12 gives 12 between the two localized parts, page 0
    // gives nothing.
    if (page < 1 || page > INT32_MAX)
        return {};
    return pf::Format(u"%@%d%@", {Localized(u"STRING_PAGE_PRE"), int(page), Localized(u"STRING_PAGE_END")});
}

void ReadingCatalogViewController::BuildArtwork()
{
    if (!IsOverlayMode())
        return;
    const pf::CRect bounds = View()->Bounds();
    if (IsTablet()) {
        m_backgroundView = SettingUtilities::sharedInstance().getCatalogBackgroundImageView();
    } else {
        const double h = bounds.size.height;
        m_backgroundView = pf::CView::Create(bounds);
        m_backgroundView->SetBackgroundColor(std::nullopt);
        m_backgroundView->AddSubview(Piece("BookView_SettingTop.png", pf::MakeRect(0, 0, 320, 65)));
        m_backgroundView->AddSubview(Piece("BookView_SettingMiddle.png", pf::MakeRect(0, 65, 320, h - 90)));
        m_backgroundView->AddSubview(Piece("BookView_SettingsBottom.png", pf::MakeRect(0, h - 45, 320, 45)));
    }
    // Index 0 puts the backdrop beneath the title, the buttons and the table, which sit on the
    // same view.
    View()->InsertSubviewAt(m_backgroundView, 0);
}

void ReadingCatalogViewController::LoadView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    auto view = pf::CView::Create(device.IsTablet() ? pf::MakeRect(0, 0, 290, 388)
                                                    : pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    // The list fills whatever holds it: the navigation controller first
    // places it at its own first size, then takes the contents box's.
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    SetView(view);
}

void ReadingCatalogViewController::ViewDidLoad()
{
    const pf::ViewPtr& view = View();
    view->SetBackgroundColor(std::nullopt);
    BuildArtwork();
    // The blocks below capture a bare this and a weak pointer goes along with them. A shared
    // pointer held by the blocks would keep the controller alive through its own buttons.
    const std::weak_ptr<void> owner = weak_from_this();
    m_completingObserver = pf::CNotificationCenter::Default().Observe(
        kCompletingNotification, nullptr, [this](const pf::CNotification& n) { completeGeneratingOutline(n); }, owner);
    m_processingObserver = pf::CNotificationCenter::Default().Observe(
        kProcessingNotification, nullptr, [this](const pf::CNotification& n) { processingOutline(n); }, owner);

    // On a phone, overlay mode moves the whole top bar 20 points down: the title from 0 to 20, the
    // buttons from 8 to 28 and, in PlaceTable, the table from 46 to 66. Tablets keep one layout.
    const bool tablet = IsTablet(), overlay = IsOverlayMode();
    // Centred in the tablet's 290 points: 80 + 130 + 80. The phone's frame below does the same for
    // a width of 320: 95 + 130 + 95.
    m_titleLabel = pf::CLabel::Create(pf::MakeRect(80, 0, 130, 44));
    m_titleLabel->SetFont(pf::CFont::BoldSystemFont(17));
    m_titleLabel->SetTextColor(TextBrown());
    m_titleLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_titleLabel->SetBackgroundColor(std::nullopt);
    m_titleLabel->SetText(Title());
    if (!tablet) {
        m_titleLabel->SetFrame(pf::MakeRect(95, overlay ? 20 : 0, 130, 45));
        m_titleLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                          pf::kAutoresizingFlexibleBottomMargin);
    }
    view->AddSubview(m_titleLabel);

    m_backButton = BarButton(u"STRING_BACK", pf::MakeRect(10, !tablet && overlay ? 28 : 8, 53, 31));
    m_backButton->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { backToPrevious(); });
    view->AddSubview(m_backButton);
    // Placed by switchCatalogStatus; until then they have no frame.
    m_generationButton = BarButton(u"STRING_GETBOOKCATALOG", pf::CRect{});
    m_clearButton = BarButton(u"STRING_CLEARBOOKCATALOG", pf::CRect{});
    m_generationButton->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { generateOutline(); });
    m_clearButton->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { clearOutline(); });
    view->AddSubview(m_generationButton);
    view->AddSubview(m_clearButton);

    // Made with an empty frame; PlaceTable sets the real one and needs m_tableView to exist by
    // then.
    m_tableView = pf::CTableView::Create(pf::CRect{}, pf::ETableViewStyle::kGrouped);
    m_tableView->SetBackgroundColor(std::nullopt);
    m_tableView->SetClipsToBounds(true);
    m_tableView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    PlaceTable();
    // The controller must already be held by a shared pointer here, as init() makes it, or
    // shared_from_this throws.
    auto self = std::static_pointer_cast<ReadingCatalogViewController>(shared_from_this());
    m_tableView->SetDataSource(self);
    m_tableView->SetTableDelegate(self);
    view->AddSubview(m_tableView);

    // Other types start with the kit's entries, at status 0 until a
    // completion arrives.
    if (DocType() == kTxtType)
        switchCatalogStatus();
    // Below kPlatform5 the list is scrolled to the current chapter here, once; from kPlatform5 on
    // ViewWillAppear does it at each appearance.
    if (PlatformNumber() < kPlatform5)
        scrolltoRow();
}

void ReadingCatalogViewController::PlaceTable()
{
    const pf::CRect b = View()->Bounds();
    if (IsTablet()) {
        // Ends at 45 + 298 = 343, just above the contents box's tab buttons, which start at 350 on
        // a tablet.
        m_tableView->SetFrame(pf::MakeRect(0, 45, 290, 298));
        m_tableView->SetContentInset(pf::CEdgeInsets{0, 0, -20, 0});
    } else if (IsOverlayMode()) {
        // Both phone layouts leave 46 points free at the bottom. In a view 568 high the table ends
        // at 522 either way: 66 + 456 in overlay mode, 46 + 476 without it.
        m_tableView->SetFrame(pf::MakeRect(0, 66, b.size.width, b.size.height - 112));
    } else {
        m_tableView->SetFrame(pf::MakeRect(0, 46, b.size.width, b.size.height - 92));
    }
}

void ReadingCatalogViewController::ViewWillAppear(bool)
{
    if (PlatformNumber() >= kPlatform5)
        scrolltoRow();
}

void ReadingCatalogViewController::scrolltoRow()
{
    auto d = delegate.lock();
    const std::optional<std::u16string> title = d ? d->getCurrentCatalogTitle() : std::nullopt;
    // Without a current title or without entries there is nothing to scroll to, and the table is
    // left as it is.
    if (!title || !m_tableView || EntryCount() == 0)
        return;
    // Titles are compared as text, so of several entries with the same title the first is taken.
    // If none matches, row 0 stays and the list goes to its top.
    int row = 0;
    for (int i = 0, n = EntryCount(); i < n; ++i) {
        if (EntryTitle(m_outlinesArray.At(size_t(i))) == *title) {
            row = i;
            break;
        }
    }
    // The reload comes first so that the table knows the present entries before it is asked to
    // scroll to one of them.
    m_tableView->ReloadData();
    m_tableView->ScrollToRow({0, row}, pf::ETableViewScrollPosition::kTop, false);
}

// Derives both the status and the visible button from the number of entries, so m_outlinesArray
// must be up to date before the call. It overwrites m_status, kGenerating included. Before the
// view has loaded there are no buttons, and the status is left alone too.
void ReadingCatalogViewController::switchCatalogStatus()
{
    if (!m_generationButton)
        return;
    const bool tablet = IsTablet(), japanese = IsJapanese();
    std::shared_ptr<pf::CButton> shown = m_generationButton, hidden = m_clearButton;
    if (EntryCount() > 0) {
        // With entries present the clear button is the one to show, so the two roles are
        // exchanged.
        std::swap(shown, hidden);
        m_status = kGenerated;
    } else {
        m_status = kNoCatalog;
    }
    hidden->SetHidden(true);
    shown->SetHidden(false);
    // The Japanese button is 20 points wider and starts 20 further left, so the right edge stays
    // put: 224 + 53 and 204 + 73 are both 277 on a tablet, 257 + 53 and 237 + 73 both 310 on a
    // phone.
    const double width = japanese ? 73 : 53;
    if (tablet) {
        shown->SetFrame(pf::MakeRect(japanese ? 204 : 224, 8, width, 31));
    } else {
        shown->SetFrame(pf::MakeRect(japanese ? 237 : 257, IsOverlayMode() ? 28 : 8, width, 31));
        shown->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    }
}

void ReadingCatalogViewController::generateOutline()
{
    // A second request is ignored while one is running; completeGeneratingOutline ends that state.
    if (m_status == kGenerating)
        return;
    // Set before the delegate is called: a completion that arrived within the call would otherwise
    // be overwritten and the list would stay at its progress row.
    m_status = kGenerating;
    if (auto d = delegate.lock())
        d->generateOutline();
    if (m_tableView)
        m_tableView->ReloadData();
}

void ReadingCatalogViewController::clearOutline()
{
    // Clearing is refused while generation runs, so the status stays kGenerating until the
    // completion arrives.
    if (m_status == kGenerating)
        return;
    m_status = kNoCatalog;
    if (auto d = delegate.lock())
        d->deleteOutline();
    // The list is emptied before switchCatalogStatus, which would otherwise still count the old
    // entries and go back to kGenerated.
    m_outlinesArray = pf::CValue::Array();
    switchCatalogStatus();
    if (m_tableView)
        m_tableView->ReloadData();
}

void ReadingCatalogViewController::processingOutline(const pf::CNotification& notification)
{
    const double progress = notification.userInfo.Get(kProcessKey).AsReal();
    // Held to 0..1 for the progress bar and the percentage: 1.5 becomes 1, -0.2 becomes 0.
    // Clamping lets a NaN through, hence the test for a finite number first.
    m_process = std::isfinite(progress) ? float(std::clamp(progress, 0.0, 1.0)) : 0.0f;
    if (m_tableView)
        m_tableView->ReloadData();
}

// Fetches the finished outline from the delegate; the notification itself carries nothing that is
// read here. A missing delegate counts as an empty outline.
void ReadingCatalogViewController::completeGeneratingOutline(const pf::CNotification&)
{
    m_status = kGenerated;
    auto d = delegate.lock();
    setOutlinesArray(d ? d->getOutline() : pf::CValue());
    if (EntryCount() > 0) {
        switchCatalogStatus();
    } else {
        // Generation ran but found nothing. Calling switchCatalogStatus here would set kNoCatalog
        // and offer generation again; keeping kGenerated with both buttons hidden makes
        // loadTXTtableView show the text for no outline instead.
        if (m_generationButton)
            m_generationButton->SetHidden(true);
        if (m_clearButton)
            m_clearButton->SetHidden(true);
    }
    if (m_tableView)
        m_tableView->ReloadData();
}

void ReadingCatalogViewController::back()
{
    if (auto d = delegate.lock())
        d->back();
}

void ReadingCatalogViewController::backToPrevious()
{
    pf::CNavigationController* navigation = NavigationController();
    // With fewer than two controllers on the stack this is the top level, and going back means
    // leaving the contents through the delegate. A nested level just returns to its parent list.
    if (!navigation || navigation->ViewControllers().size() < 2)
        back();
    else
        navigation->Pop(true);
}

void ReadingCatalogViewController::viewDidUnload()
{
    m_processingObserver.Remove();
    m_completingObserver.Remove();
}

void ReadingCatalogViewController::DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation)
{
    if (IsTablet() || !m_tableView)
        return;
    const pf::CRect b = View()->Bounds();
    m_tableView->SetFrame(pf::MakeRect(0, 46, b.size.width, b.size.height - 92));
    m_tableView->ReloadData();
}

// ---- rows ----

int ReadingCatalogViewController::NumberOfRows(pf::CTableView&, int)
{
    // While a TXT outline is being generated, the progress row replaces the whole list, even if
    // older entries are still held. loadTXTtableView makes its choice by the same status, and the
    // two must agree.
    if (m_status == kGenerating && DocType() == kTxtType)
        return 1;
    // An empty list still reports one row, which carries the message in place of entries.
    return EntryCount() == 0 ? 1 : EntryCount();
}

std::shared_ptr<pf::CTableViewCell> ReadingCatalogViewController::CellForRow(pf::CTableView& table,
                                                                             const pf::CIndexPath& path)
{
    std::shared_ptr<pf::CTableViewCell> cell;
    switch (DocType()) {
    case kTxtType:
        cell = loadTXTtableView(table, path);
        break;
    case kEpubType:
        cell = loadEPUBtableView(table, path);
        break;
    default:
        cell = loadCommontableView(table, path);
        break;
    }
    // Cleared for each kind of row, so the backdrop behind the table shows through.
    cell->SetBackgroundColor(std::nullopt);
    return cell;
}

std::shared_ptr<pf::CTableViewCell> ReadingCatalogViewController::loadTXTtableView(pf::CTableView& table,
                                                                                   const pf::CIndexPath& path)
{
    // Chapters are shown as ordinary entries. Otherwise the table has a single row, made below
    // from a generating cell in one of three states: progress, the hint to generate, or the text
    // for no outline.
    if (m_status != kGenerating && EntryCount() > 0)
        return EntryCell(table, path, "TxtCatalogViewCell", false);
    auto reused =
        std::dynamic_pointer_cast<CatalogViewGeneratingCell>(table.DequeueReusableCell("CatalogViewGeneratingCell"));
    auto cell = reused ? reused
                       : CatalogViewGeneratingCell::initWithStyle(pf::ETableViewCellStyle::kDefault,
                                                                  "CatalogViewGeneratingCell");
    // A dequeued cell may still carry an earlier state, so its position, accessory and text are
    // reset before the status is looked at.
    cell->setPosition(0);
    cell->setAccessoryView(nullptr);
    cell->selectionStyle = PublicSettingsCell::ESelectionStyle::kNone;
    cell->TextLabel().SetText(u"");
    if (m_status == kGenerating) {
        cell->labletitle().SetTextColor(TextBrown());
        // The bar takes the fraction and the text a percentage: 0.25 gives 25.
        cell->labletitle().SetText(
            pf::Format(Localized(u"STRING_WAITING_FOR_GENERATE_OUTLINE_INFO"), {double(m_process) * 100}));
        cell->process().SetHidden(false);
        cell->process().SetProgress(m_process);
        return cell;
    }
    cell->labletitle().SetTextColor(LightGrey());
    if (m_status == kNoCatalog) {
        cell->process().SetHidden(false);
        cell->process().SetProgress(0);
        cell->labletitle().SetText(Localized(u"STRING_GET_OUTLINE_INFO"));
    } else {
        // Reached with status kGenerated and no entries, so the bar is hidden and the message goes
        // to the cell's ordinary text label.
        cell->process().SetHidden(true);
        cell->labletitle().SetText(u"");
        cell->TextLabel().SetTextColor(pf::MakeColor(0.5, 0.5, 0.5));
        cell->TextLabel().SetText(Localized(u"STRING_NO_OUTLINE_INFO"));
    }
    return cell;
}

std::shared_ptr<pf::CTableViewCell> ReadingCatalogViewController::loadEPUBtableView(pf::CTableView& table,
                                                                                    const pf::CIndexPath& path)
{
    return EntryCell(table, path, "CatalogViewEPUBCell", false);
}

std::shared_ptr<pf::CTableViewCell> ReadingCatalogViewController::loadCommontableView(pf::CTableView& table,
                                                                                      const pf::CIndexPath& path)
{
    return EntryCell(table, path, "CatalogViewCommonCell", true);
}

std::shared_ptr<pf::CTableViewCell> ReadingCatalogViewController::EntryCell(pf::CTableView& table,
                                                                            const pf::CIndexPath& path,
                                                                            const std::string& identifier,
                                                                            bool withPages)
{
    // The identifier also tells the kind of row: the TXT one has the default style and no
    // disclosure button. As each identifier goes with one style, a reused cell has the labels its
    // row expects.
    const bool txt = identifier == "TxtCatalogViewCell";
    auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(table.DequeueReusableCell(identifier));
    if (!cell)
        cell = PublicSettingsCell::initWithStyle(
            txt ? pf::ETableViewCellStyle::kDefault : pf::ETableViewCellStyle::kSubtitle, identifier);
    // A reused cell may bring the disclosure button of its former row, which would then stand
    // beside an entry without children.
    cell->setAccessoryView(nullptr);
    cell->TextLabel().SetFont(pf::CFont::BoldSystemFont(16));
    const int count = EntryCount();
    if (count == 0) {
        cell->setPosition(0);
        cell->selectionStyle = PublicSettingsCell::ESelectionStyle::kNone;
        cell->TextLabel().SetTextColor(LightGrey());
        cell->TextLabel().SetText(Localized(u"STRING_NO_OUTLINE_INFO"));
        // The detail label may be null, and on a reused cell it may still hold a page text.
        if (cell->DetailTextLabel())
            cell->DetailTextLabel()->SetText(u"");
        return cell;
    }
    const pf::CValue entry = EntryAt(path.row);
    cell->setPosition(RowPosition(path.row, count));
    cell->selectionStyle = PublicSettingsCell::ESelectionStyle::kBlue;
    cell->TextLabel().SetTextColor(TextBrown());
    cell->TextLabel().SetText(EntryTitle(entry));
    if (!txt && EntryHasChild(entry)) {
        auto button = pf::CButton::Create(pf::MakeRect(0, 0, kAccessorySide, kAccessorySide));
        button->SetImage(pf::CImage::Named("BookView_CatalogSection.png"), pf::kControlStateNormal);
        button->SetImage(pf::CImage::Named("BookView_CatalogSectionClick.png"), pf::kControlStateHighlighted);
        // The button is given no row number; accessoryButtonTapped finds the row from the button's
        // place at the time of the tap.
        button->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside,
                          [this](pf::CControl& c) { accessoryButtonTapped(static_cast<pf::CButton&>(c)); });
        cell->setAccessoryView(button);
    }
    // Written even when it is empty, so that a reused cell does not keep the page of another
    // entry.
    if (pf::CLabel* detail = cell->DetailTextLabel())
        detail->SetText(withPages ? PageText(entry) : std::u16string());
    return cell;
}

void ReadingCatalogViewController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    // The entry count alone is not enough: generateOutline keeps the old entries, so a tap on the
    // progress row would otherwise jump to the first of them.
    const bool txtWaiting = DocType() == kTxtType && m_status == kGenerating;
    if (EntryCount() > 0 && !txtWaiting) {
        const pf::CValue entry = EntryAt(path.row);
        if (auto d = delegate.lock())
            d->didSelectPage(entry);
    }
    table.DeselectRow(path);
}

void ReadingCatalogViewController::accessoryButtonTapped(pf::CButton& button)
{
    if (!m_tableView)
        return;
    const pf::CRect b = button.Bounds();
    // The centre is converted to the table's coordinates, in which rows are looked up. A point on
    // no row opens nothing.
    const pf::CPoint centre = button.ConvertPointTo(pf::MakePoint(pf::MidX(b), pf::MidY(b)), m_tableView.get());
    pf::CIndexPath path;
    if (m_tableView->IndexPathForPoint(centre, &path))
        accessoryButtonTappedForRow(path);
}

void ReadingCatalogViewController::accessoryButtonTappedForRow(const pf::CIndexPath& path)
{
    const pf::CValue entry = EntryAt(path.row);
    if (EntryHasChild(entry)) {
        // Each level is its own list, made only when opened.
        auto nested = ReadingCatalogViewController::init();
        // Delegate, title and entries are set before the push, because the nested list reads them
        // as its view loads. Sharing the delegate makes a choice at any depth reach the same
        // receiver.
        nested->delegate = delegate;
        nested->SetTitle(EntryTitle(entry));
        nested->setOutlinesArray(entry.Get(u"children"));
        if (pf::CNavigationController* navigation = NavigationController())
            navigation->Push(nested, true);
    }
    if (m_tableView)
        m_tableView->DeselectRow(path);
}
