// The settings root as a screen: its frame by context and device, the rows
// of its two sections, what a tap on each opens, the help and the feedback
// mail.
#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/Settings/FormatSettingsController.h"
#include "Classes/Settings/PublicSwitchSettingCell.h"
#include "Classes/Settings/SettingOthersAboutDetailController.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/SystemSettingsController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

#include <cmath>

namespace {

// The comparison is strict, so 793.0 itself counts as the older platform. The answer decides
// whether library rows get a grouped card, where the phone's reading table starts, and how the
// mail composer is shown and closed.
bool RootModernPlatform() { return pf::CurrentDevice().coreFoundationVersion > 793.0; }

// An equality test with a small tolerance for the floating-point height, not a minimum: a phone
// screen of any height other than 568 gives false, and tablets are ruled out first.
bool RootOnTallPhone()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    return !device.IsTablet() && std::fabs(device.screenHeight - 568.0) < 0.000001;
}

// A value's key among the keys of the values 0, 1, 2...; empty past them.
template <size_t N>
std::u16string RootKeyOfValue(int32_t value, const char16_t* const (&keys)[N])
{
    // N comes from the array, so adding a key widens the accepted range by itself. With the three
    // animation keys, 2 gives the slide key, while 3 or -1 gives an empty string instead of a read
    // outside the array.
    return value >= 0 && size_t(value) < N ? std::u16string(keys[value]) : std::u16string();
}

// The label key is localized when the cell is filled. The identifier is the reuse identifier, and
// it differs per row so that a switch cell is not handed back for a row that needs a plain one.
struct CRootGeneralRow {
    const char16_t* labelKey;
    const char* identifier;
};

// The general options in the tablet's order; row 1 is the column row for a
// reflowed book and the layout row for fixed pages.
constexpr CRootGeneralRow kRootGeneralRows[] = {
    {u"STRING_SETTING_PAGECURL", "PageAnimationCell"},
    {u"STRING_SETTING_COLUMNMODE", "ColumnModeCell"},
    {u"STRING_SETTING_VERTICAL_GESTURE", "VerticalGestureCell"},
    {u"STRING_SETTING_PRESSPAGELEFT", "PressPageLeftCell"},
    {u"STRING_SETTING_SHOWSTATUSBAR", "SettingShowStatusBarCell"},
    {u"STRING_SETTING_SCREENREMAINSLIT", "SettingScreenRemainsLitCell"},
};
// Takes the place of kRootGeneralRows[1] when the strategy is not 1. It has an identifier of its
// own, so the two variants of the row do not share reused cells.
constexpr CRootGeneralRow kRootLayoutRow = {u"STRING_SETTING_LANDSCAPE_PAGELAYOUT", "LandscapePageLayoutCell"};
// These are indexes into kRootGeneralRows. Reordering that table means changing them too, along
// with the case numbers in generalOptionDetailText and the phone list in generalOptionOfRow.
constexpr int kRootStatusBarOption = 4;
constexpr int kRootIdleTimeOption = 5;

// The order must match formatEntryKey: 0 VELM, 1 PDF, 2 TXT, 3 EPUB. ReadingCell asks for the key
// first and stops on null, so the empty string is not reached from there.
const char* RootFormatEntryIdentifier(int32_t docType)
{
    static const char* const kIdentifiers[] = {"VELMReadingEntryCell", "PDFReadingEntryCell", "TXTReadingEntryCell",
                                               "EPUBReadingEntryCell"};
    return docType >= 0 && docType < 4 ? kIdentifiers[docType] : "";
}

// RFC 6068: a header value keeps the unreserved characters and the
// delimiters allowed unescaped in a query; everything else, as UTF-8 bytes,
// becomes a percent escape.
std::string RootMailtoEscaped(std::string_view text, std::string_view alsoKept)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Plain char may be signed. Without the cast a byte such as 0xE9 would be negative, and
        // the shift below would index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        // The byte < 0x80 test means that no part of a multi-byte UTF-8 character is kept raw,
        // whatever alsoKept holds.
        if (unreserved || (byte < 0x80 && alsoKept.find(c) != std::string_view::npos)) {
            out += c;
            continue;
        }
        // The high four bits give the first digit and the low four the second: a space, 0x20,
        // gives 2 and 0, so "%20"; 0xE9 gives 14 and 9, so "%E9".
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

} // namespace

// ---- frame ----

void SettingViewController::ViewDidLoad()
{
    pf::CViewController::ViewDidLoad();
    const pf::ViewPtr& view = View();
    m_tableView = pf::CTableView::Create(view->Bounds(), pf::ETableViewStyle::kGrouped);
    // The table takes shared pointers to its two interfaces, so the screen must already be owned
    // by a shared_ptr when its view loads.
    const auto self = std::static_pointer_cast<SettingViewController>(shared_from_this());
    m_tableView->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    m_tableView->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    m_tableView->SetBackgroundColor(pf::ClearColor());
    view->SetBackgroundColor(pf::ClearColor());
    const std::u16string title = SettingUtilities::localized(u"STRING_SETTING");
    SetTitle(title);
    m_titleLabel = SettingUtilities::sharedInstance().getSettingTitleLabel();
    m_titleLabel->SetText(title);
    // Caller 0 is the library; any other value gets the reading layout. Either branch has to
    // create m_closeButton, because it is added to the view just below.
    if (m_nCallerId == 0)
        LayOutForLibrary();
    else
        LayOutForReading();
    // Later subviews lie over earlier ones, so the title and the close button stay above the table
    // where their frames meet.
    view->AddSubview(m_tableView);
    view->AddSubview(m_titleLabel);
    view->AddSubview(m_closeButton);
}

// Lays out the screen as opened from the library, with white title text and a text button for
// going back. The tablet branch also sets the popover size and returns before the phone's resizing
// frame.
void SettingViewController::LayOutForLibrary()
{
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    m_tableView->scrollEnabled = false;
    m_titleLabel->SetFrame(pf::MakeRect(80, 0, 160, 44));
    m_titleLabel->SetTextColor(pf::WhiteColor());
    m_titleLabel->SetShadow(pf::BlackColor(), pf::MakeSize(0, -1));
    m_closeButton = pf::CButton::Create(pf::MakeRect(10, 8, 53, 31));
    m_closeButton->SetBackgroundImage(pf::CImage::Named("CloseBtn.png").Stretchable(6, 10), pf::kControlStateNormal);
    m_closeButton->SetTitle(SettingUtilities::localized(u"STRING_BACK"), pf::kControlStateNormal);
    m_closeButton->SetTitleColor(pf::WhiteColor(), pf::kControlStateNormal);
    m_closeButton->SetFont(pf::CFont::BoldSystemFont(15));
    // The handler captures a bare this and the target is weak. A strong capture would form a
    // cycle, since the screen owns the button and the button its handler.
    m_closeButton->AddTarget(weak, pf::kControlEventTouchUpInside, [this](pf::CControl&) { backToPrevious(); });
    const pf::ViewPtr& view = View();
    if (pf::CurrentDevice().IsTablet()) {
        m_popoverSize = pf::MakeSize(320, 344);
        m_tableView->SetFrame(pf::MakeRect(0, 45, 320, 334));
        return;
    }
    // Taking off the 45 points above the table puts its bottom edge on the view's: a 480-point
    // view gives a 435-point table. The mask then lets the table follow later size changes.
    m_tableView->SetFrame(pf::MakeRect(0, 45, 320, double(view->Frame().size.height) - 45));
    m_tableView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
}

// Lays out the screen as opened over a book. Button and background come from the shared
// SettingUtilities artwork, and the background differs between tablet and phone.
void SettingViewController::LayOutForReading()
{
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    const SettingUtilities& artwork = SettingUtilities::sharedInstance();
    m_closeButton = artwork.getSettingButton();
    m_closeButton->AddTarget(weak, pf::kControlEventTouchUpInside, [this](pf::CControl&) { backToPrevious(); });
    const pf::ViewPtr& view = View();
    if (pf::CurrentDevice().IsTablet()) {
        pf::CRect frame = view->Frame();
        frame.size.width = 298;
        view->SetFrame(frame);
        m_popoverSize = pf::MakeSize(290, 344);
        m_tableView->SetFrame(pf::MakeRect(0, 45, 290, 334));
        m_background = artwork.getBackgroundImageView();
    } else {
        // The newer platform starts the table 20 points lower. The height is reduced by the same
        // value, so the bottom edge still meets the view's: at 568 points high, top 65 leaves 503.
        const double top = RootModernPlatform() ? 65 : 45;
        const double height = double(view->Frame().size.height);
        m_tableView->SetFrame(pf::MakeRect(0, top, 320, height - top));
        m_tableView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
        // Only the 568-point phone gets a background as high as its view; other phones get the
        // 480-point one.
        m_background = artwork.getBackgroundImageViewForiPhone(float(RootOnTallPhone() ? height : 480));
        m_background->SetTag(kPhoneBackgroundTag);
    }
    view->AddSubview(m_background);
    // The background goes behind everything else. It shows through because ViewDidLoad gave both
    // the view and the table a clear background.
    view->SendSubviewToBack(m_background.get());
}

void SettingViewController::ViewWillAppear(bool animated)
{
    pf::CViewController::ViewWillAppear(animated);
    ORAppState::setActiveScreen(shared_from_this(), ORAppState::kScreenSettings);
    // Reloading on each appearance refreshes the detail texts, so a value changed on a pushed
    // screen shows when the user comes back.
    reloadSettingsList();
}

// Reports to the reading screen only on a tablet. The caller must be exactly 1 here, whereas the
// layout and the rows treat any value but 0 as reading.
void SettingViewController::ViewWillDisappear(bool animated)
{
    pf::CViewController::ViewWillDisappear(animated);
    if (m_nCallerId == 1 && pf::CurrentDevice().IsTablet())
        if (auto reading = delegate())
            reading->resetSettingViewController(this);
}

// From the library the screen can rotate freely; the reading lock is consulted only when the
// settings were opened over a book.
bool SettingViewController::ShouldAutorotate() { return m_nCallerId == 0 || !settingData()->lockReadingScreen; }

// ---- rows ----

const char16_t* SettingViewController::formatEntryKey(int32_t docType)
{
    // Null for an unknown type is what hides the format section: NumberOfRows then reports 0 rows,
    // ReadingCell returns a blank cell and a tap does nothing.
    static const char16_t* const kKeys[] = {u"STRING_SETTING_READING_VELM", u"STRING_SETTING_READING_PDF",
                                            u"STRING_SETTING_READING_TXT", u"STRING_SETTING_READING_EPUB"};
    return docType >= 0 && docType < 4 ? kKeys[docType] : nullptr;
}

// Turns a visible row into an index into kRootGeneralRows, or -1 when there is no such row. It
// must agree with NumberOfRows, which repeats the same phone and strategy test to choose between 5
// and 6 rows.
int SettingViewController::generalOptionOfRow(int row) const
{
    const bool phoneReflow = !pf::CurrentDevice().IsTablet() && m_nCurrentStrategry == 1;
    if (phoneReflow) {
        // A phone with strategy 1 leaves out option 1, the column row, so later rows move up by
        // one: row 1 is option 2 and row 4 is option 5.
        static const int kPhoneRows[] = {0, 2, 3, 4, 5};
        return row >= 0 && row < 5 ? kPhoneRows[row] : -1;
    }
    return row >= 0 && row < 6 ? row : -1;
}

// Takes an option index, not a row, so callers go through generalOptionOfRow first. Option 4 has
// no case because the status bar row shows a switch instead of text.
std::u16string SettingViewController::generalOptionDetailText(int option) const
{
    const BookSettingData& s = *settingData();
    std::u16string key;
    switch (option) {
    case 0: {
        static const char16_t* const kKeys[] = {u"STRING_SETTING_PAGEANIMATION_NONE",
                                                u"STRING_SETTING_PAGEANIMATION_FLIP",
                                                u"STRING_SETTING_PAGEANIMATION_SLIDE"};
        key = RootKeyOfValue(s.pageAnimation, kKeys);
        break;
    }
    case 1:
        // Option 1 stands for two settings: strategy 1 shows the column mode, any other the
        // landscape page layout. ReadingCell applies the same test to pick the label, so the two
        // must change together.
        if (m_nCurrentStrategry == 1) {
            static const char16_t* const kKeys[] = {u"STRING_SETTING_COLUMNMODE_SINGLE",
                                                    u"STRING_SETTING_COLUMNMODE_DOUBLE"};
            key = RootKeyOfValue(s.columnMode, kKeys);
        } else {
            static const char16_t* const kKeys[] = {
                u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_SINGLE", u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_FITWIDTH",
                u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_DOUBLE", u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_DOUBLEWITHFRONT"};
            key = RootKeyOfValue(s.pageLayoutMode, kKeys);
        }
        break;
    case 2: {
        static const char16_t* const kKeys[] = {u"STRING_SETTING_GESTURE_IGNORE", u"STRING_SETTING_GESTURE_ADJUSTLIGHT",
                                                u"STRING_SETTING_GESTURE_TURNPAGE"};
        key = RootKeyOfValue(s.verticalGestureMode, kKeys);
        break;
    }
    case 3: {
        static const char16_t* const kKeys[] = {u"STRING_SETTING_PRESSPAGELEFT_PREVIOUS",
                                                u"STRING_SETTING_PRESSPAGELEFT_NEXT"};
        key = RootKeyOfValue(s.pressPageLeft, kKeys);
        break;
    }
    // The stored value is a position in this list, not the number at the end of a key: 0 picks the
    // key ending in 2, and 3 the one ending in 0.
    case 5: {
        static const char16_t* const kKeys[] = {u"STRING_SETTING_IDLETIME_2", u"STRING_SETTING_IDLETIME_4",
                                                u"STRING_SETTING_IDLETIME_6", u"STRING_SETTING_IDLETIME_0"};
        key = RootKeyOfValue(s.screenRemainsLit, kKeys);
        break;
    }
    default:
        break;
    }
    // A stored value outside its table leaves the key empty, and the row then shows no detail text
    // rather than a lookup of an empty key.
    return key.empty() ? key : SettingUtilities::localized(key);
}

// The counts must match what the cell methods can fill: one system row and three others for the
// library; for reading, the general options and one format row if the active document type is
// known.
int SettingViewController::NumberOfRows(pf::CTableView&, int section)
{
    if (m_nCallerId == 0)
        return section == 0 ? 1 : section == 1 ? 3 : 0;
    if (section == 0)
        return !pf::CurrentDevice().IsTablet() && m_nCurrentStrategry == 1 ? 5 : 6;
    if (section == 1)
        return formatEntryKey(m_nActiveDocType) ? 1 : 0;
    return 0;
}

std::shared_ptr<pf::CTableViewCell> SettingViewController::CellForRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    return m_nCallerId == 0 ? LibraryCell(table, path) : ReadingCell(table, path);
}

std::shared_ptr<pf::CTableViewCell> SettingViewController::LibraryCell(pf::CTableView& table,
                                                                       const pf::CIndexPath& path)
{
    struct CLibraryRow {
        const char16_t* labelKey;
        const char* identifier;
        int32_t position;
    };
    // Section 0 is this single row and section 1 the list below it. DidSelectLibraryRow switches
    // on the same row numbers, so a change of order has to be made in both places.
    static const CLibraryRow kSystem = {u"STRING_SETTING_SYSTEM", "SystemEntryCell",
                                        UACellBackgroundView::kPositionSingle};
    static const CLibraryRow kOthers[] = {
        {u"STRING_HELP", "HelpReadingEntryCell", UACellBackgroundView::kPositionTop},
        {u"STRING_SETTING_OTHERS_FEEDBACK", "FeedbackCell", UACellBackgroundView::kPositionMiddle},
        {u"STRING_SETTING_OTHERS_ABOUT", "OthersAboutEntryCell", UACellBackgroundView::kPositionBottom},
    };
    const CLibraryRow* row = nullptr;
    if (path.section == 0 && path.row == 0)
        row = &kSystem;
    else if (path.section == 1 && path.row >= 0 && path.row < 3)
        row = &kOthers[path.row];
    // A path outside the known rows still gets a blank cell, so the table is not handed a null
    // one.
    if (!row)
        return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
    // The cast gives null both when nothing could be dequeued and when the cell is of another
    // class; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(table.DequeueReusableCell(row->identifier));
    if (!cell)
        cell = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, row->identifier);
    const bool modern = RootModernPlatform();
    // Before platform 7 the rows are plain: no grouped card of their own.
    const int32_t position = modern ? row->position : UACellBackgroundView::kPositionNone;
    // Position, text and accessory are set on each call, since a reused cell still carries its
    // earlier state.
    cell->setPosition(position);
    cell->TextLabel().SetText(SettingUtilities::localized(row->labelKey));
    // Help is shown over the library rather than pushed, and on the older platform its row has no
    // arrow. The accessory is cleared explicitly in case the cell is a reused one.
    const bool help = path.section == 1 && path.row == 0;
    if (help && !modern)
        cell->setAccessoryView(nullptr);
    else
        cell->setAccssoryView(PublicSettingsCell::kAccessoryArrow);
    return cell;
}

std::shared_ptr<pf::CTableViewCell> SettingViewController::ReadingCell(pf::CTableView& table,
                                                                       const pf::CIndexPath& path)
{
    if (path.section == 1) {
        // The key is checked before the identifier is looked up, so both tables are read with a
        // type in the range 0 to 3.
        const char16_t* key = formatEntryKey(m_nActiveDocType);
        if (!key || path.row != 0)
            return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
        const char* identifier = RootFormatEntryIdentifier(m_nActiveDocType);
        auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(table.DequeueReusableCell(identifier));
        if (!cell)
            cell = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, identifier);
        cell->setPosition(UACellBackgroundView::kPositionSingle);
        cell->TextLabel().SetText(SettingUtilities::localized(key));
        cell->setAccssoryView(PublicSettingsCell::kAccessoryArrow);
        return cell;
    }
    const int option = path.section == 0 ? generalOptionOfRow(path.row) : -1;
    if (option < 0)
        return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
    const CRootGeneralRow& row = option == 1 && m_nCurrentStrategry != 1 ? kRootLayoutRow : kRootGeneralRows[option];
    // The position follows the option, not the row. Options 0 and 5 are first and last in both
    // lists, so the five-row phone list still closes with a bottom card at row 4.
    const int32_t position = option == 0                     ? UACellBackgroundView::kPositionTop
                             : option == kRootIdleTimeOption ? UACellBackgroundView::kPositionBottom
                                                             : UACellBackgroundView::kPositionMiddle;
    if (option == kRootStatusBarOption) {
        auto cell = std::dynamic_pointer_cast<PublicSwitchSettingCell>(table.DequeueReusableCell(row.identifier));
        if (!cell) {
            cell = PublicSwitchSettingCell::initWithStyle(pf::ETableViewCellStyle::kDefault, row.identifier);
            // The handler is attached only when the cell is made. The lines after this block run
            // again on each reuse.
            cell->switchControl().AddTarget(
                weak_from_this(), pf::kControlEventValueChanged,
                [this](pf::CControl& control) { toggleShowStatusBar(static_cast<const pf::CSwitch&>(control)); });
        }
        cell->setPosition(position);
        cell->selectionStyle = PublicSettingsCell::ESelectionStyle::kNone;
        cell->titleLabel().SetText(SettingUtilities::localized(row.labelKey));
        // The switch is set from the stored setting each time, without animation, so a reused cell
        // does not keep an old state.
        cell->switchControl().SetOn(settingData()->showStatusBar, false);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(table.DequeueReusableCell(row.identifier));
    if (!cell)
        cell = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kValue1, row.identifier);
    cell->setPosition(position);
    cell->TextLabel().SetText(SettingUtilities::localized(row.labelKey));
    // The detail label is reached through a pointer that may be null, so it is tested before the
    // text is set.
    if (pf::CLabel* detail = cell->DetailTextLabel())
        detail->SetText(generalOptionDetailText(option));
    cell->setAccssoryView(PublicSettingsCell::kAccessoryArrow);
    return cell;
}

// ---- taps ----

void SettingViewController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    if (m_nCallerId == 0)
        DidSelectLibraryRow(path);
    else
        selectCustomReadingFromTableView(table, path);
    // The highlight is cleared after the action, whether or not the tap opened anything.
    table.DeselectRow(path);
}

// The format row pushes its screen on this screen's own navigation controller, not through
// PushOnContentStack. Taps on general options go to separate tablet and phone handlers, which
// receive the visible row, not the option index.
void SettingViewController::selectCustomReadingFromTableView(pf::CTableView&, const pf::CIndexPath& path)
{
    if (path.section == 1) {
        const char16_t* key = formatEntryKey(m_nActiveDocType);
        if (!key || path.row != 0)
            return;
        auto screen = MakeFormatSettingsController(m_nActiveDocType,
                                                   std::static_pointer_cast<SettingViewController>(shared_from_this()));
        if (!screen)
            return;
        if (pf::CNavigationController* navigation = NavigationController())
            navigation->Push(screen, true);
        return;
    }
    if (path.section != 0)
        return;
    if (pf::CurrentDevice().IsTablet())
        didSelectedForiPad(path.row);
    else
        didSelectedForiPhone(path.row);
}

// Prefers the separate content stack when there is one and falls back to this screen's own
// controller. With neither, the tap has no effect.
void SettingViewController::PushOnContentStack(const std::shared_ptr<pf::CViewController>& screen)
{
    if (const auto navigation = settingContentNavigationController())
        navigation->Push(screen, true);
    else if (pf::CNavigationController* own = NavigationController())
        own->Push(screen, true);
}

void SettingViewController::DidSelectLibraryRow(const pf::CIndexPath& path)
{
    if (path.section == 0 && path.row == 0) {
        auto system = std::make_shared<SystemSettingsController>();
        // The root is handed over before the push, so it is in place when the pushed screen starts
        // to load and appear.
        system->setSettingViewController(std::static_pointer_cast<SettingViewController>(shared_from_this()));
        PushOnContentStack(system);
        return;
    }
    if (path.section != 1)
        return;
    switch (path.row) {
    case 0:
        showHelp();
        break;
    case 1:
        sendFeedback();
        break;
    case 2: {
        auto about = std::make_shared<SettingOthersAboutDetailController>();
        about->SetTitle(SettingUtilities::localized(u"STRING_SETTING_OTHERS_ABOUT"));
        PushOnContentStack(about);
        break;
    }
    default:
        break;
    }
}

// Closes in two steps: back() is scheduled after kBackDelay, and the reading delegate, if there is
// one, is told to dismiss at once. The delayed step holds a weak pointer, so it does nothing if
// the screen is gone by then.
void SettingViewController::backToPrevious()
{
    const std::weak_ptr<pf::CViewController> self = weak_from_this();
    auto later = [self] {
        if (auto root = self.lock())
            static_cast<SettingViewController&>(*root).back();
    };
    // Without a main run loop back() runs immediately, and so before the delegate call instead of
    // after it.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->After(kBackDelay, later);
    else
        later();
    if (auto reading = delegate())
        reading->dismissSettingViewController();
}

// ---- the help ----

void SettingViewController::showHelp()
{
    // Closing the settings may drop the last other owner of this screen; the local pointer keeps
    // it alive until the method ends.
    const auto keep = shared_from_this();
    const auto library = delegateForBookMgr();
    // The settings are closed before the help opens: on a tablet by the library, on a phone by the
    // delayed backToPrevious. The library pointer was fetched beforehand, so it does not depend on
    // the closing.
    if (pf::CurrentDevice().IsTablet()) {
        if (library)
            library->dismissSettingViewController();
    } else {
        backToPrevious();
    }
    if (!library)
        return;
    const std::shared_ptr<pf::CViewController> help = library->launchHelpViewController();
    if (!help)
        return;
    pf::CView* view = help->View().get();
    // The view must be transparent before the animation starts, or there would be nothing to fade.
    // The block holds a bare view pointer, valid only as long as the help screen lives, and help
    // itself is passed along as the last argument.
    view->SetAlpha(0);
    pf::AnimateWithDuration(
        kHelpFadeIn, 0, [view] { view->SetAlpha(1); }, {}, help);
}

// ---- the feedback mail ----

std::string SettingViewController::feedbackRecipient()
{
    return pf::ToUTF8(ORServices::value(ORServices::kSupportMail));
}

// Each part is escaped on its own, because escaping the whole URL would also escape its "?" and
// "&" separators. An "&" inside the subject becomes "%26" and so does not start a new field.
std::string SettingViewController::feedbackMailtoURL(const std::string& recipient)
{
    // The address keeps its "@"; a header value its query delimiters but
    // "&", "=" and "#", which would end it.
    return "mailto:" + RootMailtoEscaped(recipient, "@!$'()*+,;:") +
           "?subject=" + RootMailtoEscaped(kMailtoSubject, "!$'()*+,;:@") +
           "&body=" + RootMailtoEscaped(kMailtoBody, "!$'()*+,;:@");
}

// The in-app composer is used when the device can send mail; otherwise the message is handed to
// another application as a mailto URL.
void SettingViewController::sendFeedback()
{
    if (pf::CMailComposeViewController::CanSendMail())
        displayComposerSheet();
    else
        launchMailAppOnDevice();
}

void SettingViewController::popMailComposerSheet()
{
    // The member keeps the composer alive while it is on show. That matters on the notification
    // route, where only a bare pointer is posted.
    m_mailComposer = std::make_shared<pf::CMailComposeViewController>();
    m_mailComposer->SetMailComposeDelegate(this);
    m_mailComposer->SetSubject(kFeedbackSubject + pf::ToUTF8(pf::CBundle::Main().Version()));
    m_mailComposer->SetToRecipients({feedbackRecipient()});
    m_mailComposer->SetMessageBody("", false);
    const pf::CDeviceFacts device = pf::CurrentDevice();
    // On a newer phone the composer is presented by whoever observes the notification; elsewhere
    // this screen presents it. MailComposeDidFinish repeats this test to close it the same way, so
    // both must change together.
    if (!device.IsTablet() && RootModernPlatform())
        pf::CNotificationCenter::Default().Post(kPresentMailNotification, m_mailComposer.get());
    else
        PresentViewController(m_mailComposer, true);
    pf::CApplication::Shared().SetStatusBarStyle(pf::EStatusBarStyle::kBlackOpaque);
}

// The result is ignored: a sent, cancelled or failed mail closes the composer alike.
void SettingViewController::MailComposeDidFinish(pf::CMailComposeViewController& controller, pf::EMailComposeResult)
{
    // A second owner for the length of this method, so that neither the dismissal nor the reset
    // below destroys the composer while it is still being used here.
    const auto keep = m_mailComposer;
    const pf::CDeviceFacts device = pf::CurrentDevice();
    if (!device.IsTablet() && RootModernPlatform())
        pf::CNotificationCenter::Default().Post(kDismissMailNotification, nullptr);
    else if (controller.PresentingViewController() != nullptr)
        controller.DismissViewController(true);
    controller.SetMailComposeDelegate(nullptr);
    // The member is released only if it still refers to the composer that finished; one opened
    // since then stays.
    if (m_mailComposer.get() == &controller)
        m_mailComposer.reset();
}

// The fallback uses the same recipient as the composer, but its subject and body come from the
// mailto constants, with no version appended here.
void SettingViewController::launchMailAppOnDevice()
{
    // Nothing is reported when no application takes the URL.
    pf::CApplication::Shared().OpenURL(feedbackMailtoURL(feedbackRecipient()));
}
