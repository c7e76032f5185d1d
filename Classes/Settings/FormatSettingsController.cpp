/*
 * Turns the rows a format screen describes in Sections() into table cells, value texts and opened
 * screens. The table calls and the lookups build that list anew, check the index path against it
 * and run the row's value or open function on the root's current setting data. Stored values pass
 * through the key functions and then localisation, while font texts are shown as they are. Screens
 * opened from here get the root as data source and this screen as parent, so the root has to be
 * set before rows can show values or open anything. MakeFormatSettingsController does that wiring
 * for the four document types.
 */
#include "Classes/Settings/FormatSettingsController.h"

#include "Classes/Settings/EPubSettingsController.h"
#include "Classes/Settings/FontListController.h"
#include "Classes/Settings/OptionScreenController.h"
#include "Classes/Settings/PDFSettingsController.h"
#include "Classes/Settings/SettingScreenChrome.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/TXTSettingsController.h"
#include "Classes/Settings/VELMSettingsController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Navigation.h"

#include <cmath>

namespace {

// A phone's background is made for the 480-point screen unless the screen
// is the 568-point one.
constexpr double kTallPhoneHeight = 568;
constexpr double kPhoneHeight = 480;
// Heights are floating-point numbers, so a screen counts as the tall one when it differs by less
// than this instead of by exact equality.
constexpr double kScreenHeightTolerance = 0.000001;

// The key of a value among a list of exact values, in order.
template <class Value, size_t N>
std::optional<std::u16string> KeyOfValue(Value value, const std::pair<Value, const char16_t*> (&keys)[N])
{
    // The match is exact, also for floats. That works because the listed spacings (0.5, 1.25, 1.5
    // and whole numbers) have exact binary forms; a stored 1.2 matches nothing and gives none
    // rather than the nearest entry.
    for (const auto& [known, key] : keys)
        if (value == known)
            return std::u16string(key);
    return std::nullopt;
}

} // namespace

std::optional<std::u16string> CFormatSettingsController::LineSpacingKey(float value, bool booksOwn)
{
    static const std::pair<float, const char16_t*> kKeys[] = {
        {1.0f, u"STRING_SETTING_READING_LINESPACING_1_0"},
        {1.25f, u"STRING_SETTING_READING_LINESPACING_1_25"},
        {1.5f, u"STRING_SETTING_READING_LINESPACING_1_5"},
        {2.0f, u"STRING_SETTING_READING_LINESPACING_2_0"},
    };
    // The book's own value is accepted only from formats that pass booksOwn; without the flag it
    // is looked up in the table like any other number.
    if (booksOwn && value == kBookOwnSpacing)
        return u"STRING_SETTING_READING_RESERVED";
    return KeyOfValue(value, kKeys);
}

std::optional<std::u16string> CFormatSettingsController::ParaSpacingKey(float value, bool booksOwn)
{
    // These steps differ from the line spacings: 0.0 and 0.5 are valid here, while 1.25 is not and
    // gives none.
    static const std::pair<float, const char16_t*> kKeys[] = {
        {0.0f, u"STRING_SETTING_READING_PARASPACING_0_0"}, {0.5f, u"STRING_SETTING_READING_PARASPACING_0_5"},
        {1.0f, u"STRING_SETTING_READING_PARASPACING_1_0"}, {1.5f, u"STRING_SETTING_READING_PARASPACING_1_5"},
        {2.0f, u"STRING_SETTING_READING_PARASPACING_2_0"},
    };
    if (booksOwn && value == kBookOwnSpacing)
        return u"STRING_SETTING_READING_RESERVED";
    return KeyOfValue(value, kKeys);
}

std::optional<std::u16string> CFormatSettingsController::AlignKey(int32_t value, bool booksOwn)
{
    static const std::pair<int32_t, const char16_t*> kKeys[] = {
        {0, u"STRING_SETTING_READING_ALIGN_LEFT"},
        {1, u"STRING_SETTING_READING_ALIGN_CENTER"},
        {2, u"STRING_SETTING_READING_ALIGN_RIGHT"},
        {3, u"STRING_SETTING_READING_ALIGN_JUSTIFY"},
    };
    // Alignment 4 has no entry in the table, so with booksOwn false it gives none and the row's
    // value stays blank.
    if (booksOwn && value == 4)
        return u"STRING_SETTING_READING_RESERVED";
    return KeyOfValue(value, kKeys);
}

std::u16string CFormatSettingsController::FirstLineIndentKey(int32_t value)
{
    // There is no unknown case here: 0, 2 or a negative number all give the two-character text,
    // which is why the result is not optional.
    return value == 1 ? u"STRING_SETTING_READING_RESERVED" : u"STRING_SETTING_READING_FIRST_LINE_INDENT_TWO";
}

std::optional<std::u16string> CFormatSettingsController::BlankLineKey(int32_t value)
{
    static const std::pair<int32_t, const char16_t*> kKeys[] = {
        {0, u"STRING_SETTING_READING_BLANKLINE_STRATEGY_COPY"},
        {1, u"STRING_SETTING_READING_BLANKLINE_STRATEGY_SINGLE"},
        {2, u"STRING_SETTING_READING_BLANKLINE_STRATEGY_IGNOREALL"},
    };
    return KeyOfValue(value, kKeys);
}

std::optional<std::u16string> CFormatSettingsController::HyphenationKey(int32_t value)
{
    // The numbers double as row indexes: OpenHyphenation marks the row with the stored value, so 2
    // is both the German text here and row 2 there.
    static const std::pair<int32_t, const char16_t*> kKeys[] = {
        {0, u"STRING_SETTING_READING_HYPHENATION_NONE"},
        {1, u"STRING_SETTING_READING_HYPHENATION_ENGLISH"},
        {2, u"STRING_SETTING_READING_HYPHENATION_GERMAN"},
        {3, u"STRING_SETTING_READING_HYPHENATION_AUTO"},
    };
    return KeyOfValue(value, kKeys);
}

std::u16string CFormatSettingsController::FontText(const DefaultFontSettingData& font)
{
    // The result is finished text, not a key, so a row using it must leave valueIsKey false or the
    // font's name would be looked up as a key.
    if (!font.fontName.empty())
        return font.fontName;
    if (!font.fontPath.empty()) {
        const size_t slash = font.fontPath.rfind(u'/');
        std::u16string file = slash == std::u16string::npos ? font.fontPath : font.fontPath.substr(slash + 1);
        // Only the last extension goes: "Fonts/My.Song.ttf" becomes "My.Song.ttf" and then
        // "My.Song". A dot in first place is kept, so ".ttf" stays ".ttf" instead of becoming
        // empty.
        const size_t dot = file.rfind(u'.');
        if (dot != std::u16string::npos && dot > 0)
            file.resize(dot);
        return file;
    }
    return SettingUtilities::localized(u"STRING_SETTING_READING_FONT_DEFAULT");
}

void CFormatSettingsController::ViewDidLoad()
{
    pf::CViewController::ViewDidLoad();
    // The table has to exist first, since the chrome built below takes it as an argument.
    m_tableView = MakeSettingScreenTable(*this);
    const pf::ViewPtr& view = View();
    const pf::CDeviceFacts device = pf::CurrentDevice();
    // On a 568-point screen the view's own height is used; every other height, 667 for example,
    // falls back to 480.
    const double height = std::fabs(device.screenHeight - kTallPhoneHeight) < kScreenHeightTolerance
                              ? double(view->Frame().size.height)
                              : kPhoneHeight;
    // Both button callbacks hold a plain this, so they rely on the screen being alive when they
    // run. The Done callback reaches the concrete format's override.
    CSettingScreenChrome chrome = BuildSettingScreenChrome(
        *this, m_tableView, TitleKey(), [this] { backToPrevious(); }, [this] { doneButtonClicked(); }, height);
    m_titleLabel = std::move(chrome.titleLabel);
    m_backButton = std::move(chrome.backButton);
    m_doneButton = std::move(chrome.doneButton);
    m_background = std::move(chrome.background);
    m_popoverSize = chrome.popoverSize;
}

void CFormatSettingsController::ViewWillAppear(bool animated)
{
    pf::CViewController::ViewWillAppear(animated);
    reloadRows();
}

void CFormatSettingsController::reloadRows()
{
    // The table is null until ViewDidLoad has made it. Skipping the reload before then loses
    // nothing, because ViewWillAppear reloads the rows anyway.
    if (m_tableView)
        m_tableView->ReloadData();
}

void CFormatSettingsController::backToPrevious()
{
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
}

// The list is built again for each table call, so its shape has to stay the same between reloads;
// otherwise a path could come to mean another row.
int CFormatSettingsController::NumberOfSections(pf::CTableView&) { return int(Sections().size()); }

int CFormatSettingsController::NumberOfRows(pf::CTableView&, int section)
{
    const std::vector<std::vector<CRow>> sections = Sections();
    return section >= 0 && size_t(section) < sections.size() ? int(sections[size_t(section)].size()) : 0;
}

std::u16string CFormatSettingsController::TitleForFooter(pf::CTableView&, int section)
{
    const std::u16string key = FooterKey(section);
    // An empty key means no footer and is not looked up.
    return key.empty() ? std::u16string() : SettingUtilities::localized(key);
}

std::optional<std::u16string> CFormatSettingsController::ValueTextOfRow(const pf::CIndexPath& path) const
{
    // Sections() is not const, but this method is. Only the row's value function is called below,
    // never its open function.
    auto& self = const_cast<CFormatSettingsController&>(*this);
    const std::vector<std::vector<CRow>> sections = self.Sections();
    // Without a root there is no model to read, so even a valid row has no text.
    if (!m_root || path.section < 0 || size_t(path.section) >= sections.size() || path.row < 0 ||
        size_t(path.row) >= sections[size_t(path.section)].size())
        return std::nullopt;
    const CRow& row = sections[size_t(path.section)][size_t(path.row)];
    const std::optional<std::u16string> value = row.value(*m_root->settingData());
    // An unknown stored value and a font's text both return here, the first as none and the second
    // unchanged; only keys go on to localisation.
    if (!value || !row.valueIsKey)
        return value;
    return SettingUtilities::localized(*value);
}

std::shared_ptr<pf::CTableViewCell> CFormatSettingsController::CellForRow(pf::CTableView& table,
                                                                          const pf::CIndexPath& path)
{
    const std::vector<std::vector<CRow>> sections = Sections();
    // A path outside the list gets a plain empty cell, so the table always receives a cell and
    // never null.
    if (path.section < 0 || size_t(path.section) >= sections.size() || path.row < 0 ||
        size_t(path.row) >= sections[size_t(path.section)].size())
        return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
    const CRow& row = sections[size_t(path.section)][size_t(path.row)];
    auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(table.DequeueReusableCell(row.identifier));
    if (!cell) {
        const std::string language = SettingUtilities::firstLanguage();
        // The style is fixed when the cell is created, so the language is asked only here. With
        // "ja", a kEnglishOrJapanese row puts its value under the label and a kEnglish row keeps
        // it at the right. A reused cell keeps its style, so rows that share an identifier should
        // share their subtitle setting too.
        const bool under = (row.subtitle == ESubtitle::kEnglish && language == "en") ||
                           (row.subtitle == ESubtitle::kEnglishOrJapanese && (language == "en" || language == "ja"));
        cell = PublicSettingsCell::initWithStyle(
            under ? pf::ETableViewCellStyle::kSubtitle : pf::ETableViewCellStyle::kValue1, row.identifier);
    }
    // From here on everything is set on new and reused cells alike, since a reused cell may still
    // carry another row's position and texts.
    cell->backgroundView().setPosition(row.position);
    cell->selectedBackgroundView().setPosition(row.position);
    cell->selectedBackgroundView().setIsSelectBackgroundView(true);
    cell->TextLabel().SetText(SettingUtilities::localized(row.labelKey));
    cell->setAccssoryView(PublicSettingsCell::kAccessoryArrow);
    // A missing value is written as an empty string, which also clears what a reused cell showed
    // before.
    if (pf::CLabel* detail = cell->DetailTextLabel())
        detail->SetText(ValueTextOfRow(path).value_or(std::u16string()));
    if (!pf::CurrentDevice().IsTablet())
        cell->backgroundView().SetNeedsDisplay();
    cell->SetBackgroundColor(pf::ClearColor());
    return cell;
}

std::shared_ptr<pf::CViewController> CFormatSettingsController::ScreenForRow(const pf::CIndexPath& path)
{
    const std::vector<std::vector<CRow>> sections = Sections();
    if (!m_root || path.section < 0 || size_t(path.section) >= sections.size() || path.row < 0 ||
        size_t(path.row) >= sections[size_t(path.section)].size())
        return nullptr;
    // The open function gets the settings as they are at the tap, so the new screen starts from
    // the current value.
    return sections[size_t(path.section)][size_t(path.row)].open(*m_root->settingData());
}

void CFormatSettingsController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    if (auto screen = ScreenForRow(path)) {
        if (pf::CNavigationController* navigation = NavigationController())
            navigation->Push(screen, true);
    }
    // Runs even when no screen was opened, so the row does not stay highlighted.
    table.DeselectRow(path);
}

void CFormatSettingsController::MarkOption(COptionScreenController& screen, const char16_t* titleKey,
                                           std::optional<int> row)
{
    screen.SetTitle(SettingUtilities::localized(titleKey));
    // The mark is a row of section 0, so option screens marked this way need their choices in that
    // section.
    if (row)
        screen.setLastIndexPath(pf::CIndexPath{0, *row});
}

std::shared_ptr<pf::CViewController> CFormatSettingsController::OpenHyphenation(int32_t callId,
                                                                                const BookSettingData& settings)
{
    auto screen = std::make_shared<HyphenationOptionController>();
    screen->setCallId(callId);
    screen->setDelegateDataSource(m_root);
    // Self() uses shared_from_this(), so this screen must already be owned by a shared pointer. It
    // gives an empty pointer when the concrete screen does not adopt the protocol.
    screen->setDelegateParentController(Self<HyphenationOptionDelegate>());
    MarkOption(*screen, u"STRING_SETTING_READING_HYPHENATION", settings.hyphenationLanguage);
    return screen;
}

std::shared_ptr<pf::CViewController> CFormatSettingsController::OpenFontList(int32_t slot,
                                                                             const DefaultFontSettingData& font)
{
    auto list = std::make_shared<FontListController>();
    list->SetTitle(SettingUtilities::localized(u"STRING_SETTING_READING_FONT_CHS"));
    list->setCallerID(slot);
    // The six slot protocols are unrelated classes, so each slot needs its own pair of setters.
    // The root converts directly and so must derive from all six; this screen is cast at run time,
    // and a format screen needs to adopt only the protocols of the slots it opens.
    switch (slot) {
    case FontListController::kVELMCn:
        list->setDelegateDataSourceForVELMCn(m_root);
        list->setDelegateParentControllerForVELMCn(Self<VELMFontListCnDelegate>());
        break;
    case FontListController::kVELMEn:
        list->setDelegateDataSourceForVELMEn(m_root);
        list->setDelegateParentControllerForVELMEn(Self<VELMFontListEnDelegate>());
        break;
    case FontListController::kTXT:
        list->setDelegateDataSourceForTXT(m_root);
        list->setDelegateParentControllerForTXT(Self<TXTFontListDelegate>());
        break;
    case FontListController::kPDF:
        list->setDelegateDataSourceForPDF(m_root);
        list->setDelegateParentControllerForPDF(Self<PDFFontListDelegate>());
        break;
    case FontListController::kEPUBCn:
        list->setDelegateDataSourceForEPubCn(m_root);
        list->setDelegateParentControllerForEPubCn(Self<EPUBFontListCnDelegate>());
        break;
    case FontListController::kEPUBEn:
        list->setDelegateDataSourceForEPubEn(m_root);
        list->setDelegateParentControllerForEPubEn(Self<EPUBFontListEnDelegate>());
        break;
    default:
        break;
    }
    list->setInputFontName(font.fontName);
    return list;
}

std::shared_ptr<CFormatSettingsController>
MakeFormatSettingsController(int32_t docType, const std::shared_ptr<SettingViewController>& root)
{
    std::shared_ptr<CFormatSettingsController> screen;
    switch (docType) {
    case 0: {
        // The concrete type is kept in a local variable because setDelegateParentController
        // belongs to the CFormatSettingsWith template and cannot be reached through the common
        // base pointer.
        auto made = std::make_shared<VELMSettingsController>();
        made->setDelegateParentController(root);
        screen = made;
        break;
    }
    case 1: {
        auto made = std::make_shared<PDFSettingsController>();
        made->setDelegateParentController(root);
        screen = made;
        break;
    }
    case 2: {
        auto made = std::make_shared<TXTSettingsController>();
        made->setDelegateParentController(root);
        screen = made;
        break;
    }
    case 3: {
        auto made = std::make_shared<EPubSettingsController>();
        made->setDelegateParentController(root);
        screen = made;
        break;
    }
    // Leaves before the shared setup below, which would otherwise use a null screen.
    default:
        return nullptr;
    }
    screen->SetTitle(SettingUtilities::localized(screen->TitleKey()));
    // From here the screen keeps the root alive, while its Done receiver is only a weak pointer. A
    // root that held the screen in a shared pointer of its own would make a cycle, and neither
    // would be freed.
    screen->setSettingViewController(root);
    return screen;
}
