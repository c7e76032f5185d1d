/*
 * Lists the fonts a reader can choose: a default entry with the font files of the user folder,
 * then the usable system faces. One chosen name and a flag for the group it belongs to decide
 * which row is marked, and the marked row's path is remembered when its cell is drawn or tapped. A
 * tap, a deletion, Done and the add button each go to the receivers of the slot named by the
 * caller ID, the data source before the parent. The caller ID and the chosen name must be set
 * before the view loads, since loading scans the fonts and compares names.
 */
#include "Classes/Settings/FontListController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingScreenChrome.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"
#include "Platform/Views/Navigation.h"

#include <algorithm>

namespace {

constexpr double kAddFontTitleSize = 17;

// The extension a font file of the user folder must have, in any case.
bool IsListedFontName(const std::string& name)
{
    // A name without a dot, or with its last dot in front such as ".ttf", is refused. "Song.TTC"
    // yields "ttc" and passes.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = name.substr(dot + 1);
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which the bytes of a non-ASCII name can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "ttf" || extension == "ttc";
}

// The slot's pair gets the message: the data source, then (when asked) the
// parent. A slot the list does not know gets nothing.
template <class Slot, class Call>
void TellFontSlot(const Slot& slot, bool alsoParent, Call&& call)
{
    // Locking keeps the receiver alive during its call. The parent is locked only afterwards, so
    // one that goes away while the data source works is skipped.
    if (auto d = slot.dataSource.lock())
        call(*d);
    if (!alsoParent)
        return;
    if (auto p = slot.parent.lock())
        call(*p);
}

} // namespace

// The name a font file is shown and chosen by: "Song.ttf" gives "Song" and "A.B.ttf" gives "A.B".
// FontOfRow and the check mark both use it, so they have to keep cutting names the same way.
std::u16string FontListController::LabelOf(const std::u16string& fileName)
{
    const size_t dot = fileName.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

void FontListController::ViewDidLoad()
{
    pf::CViewController::ViewDidLoad();
    // Assumed true until the system scan inside refreshFontList finds the chosen name among the
    // system faces, so it has to be set before that call.
    m_isUserFont = true;
    m_tableView = MakeSettingScreenTable(*this);
    m_tableView->allowsSwipeToDelete = true;
    refreshFontList();
    const pf::ViewPtr& view = View();
    CSettingScreenChrome chrome = BuildSettingScreenChrome(
        *this, m_tableView, u"STRING_SETTING_READING_FONT_CHS", [this] { backToPrevious(); },
        [this] { doneButtonClicked(); }, double(view->Frame().size.height));
    m_titleLabel = std::move(chrome.titleLabel);
    m_backButton = std::move(chrome.backButton);
    m_doneButton = std::move(chrome.doneButton);
    m_background = std::move(chrome.background);
    m_popoverSize = chrome.popoverSize;
}

// Reads the user folder again, making it first if needed, and rebuilds the user rows from nothing.
// Font files added while the list is open appear once this runs again.
void FontListController::refreshFontList()
{
    const std::string resources = ORGloble::getDocumentsPath() + "/Resources";
    if (!pf::CFileManager::Exists(resources))
        pf::CFileManager::MakeFolder(resources, true);
    const std::string folder = resources + "/Fonts";
    if (!pf::CFileManager::Exists(folder))
        pf::CFileManager::MakeFolder(folder, true);
    m_fontFolder = folder;
    m_fontDirPath = pf::FromUTF8(folder);

    // Entry 0 is empty and stands for the default font. Both arrays start with it and grow
    // together, so one row number serves both: two font files make three entries, with the files
    // at rows 1 and 2.
    m_fontsArray.assign(1, std::u16string());
    m_fileNames.assign(1, std::string());
    std::vector<std::string> names;
    // An unreadable folder leaves the default entry alone.
    pf::CFileManager::List(folder, names);
    for (const std::string& name : names) {
        if (!IsListedFontName(name))
            continue;
        // A folder named like a font is no font, and deleting its row must
        // not take a whole tree with it.
        pf::CFileAttributes attributes;
        // A nonzero result means the attributes could not be read, and such an entry is left out
        // as well.
        if (pf::CFileManager::Attributes(folder + "/" + name, attributes) != 0 || attributes.isFolder)
            continue;
        m_fontsArray.push_back(pf::FromUTF8(name));
        // The name is kept as the folder gave it beside the converted text, because deletion opens
        // the file by these bytes.
        m_fileNames.push_back(name);
    }
    // The system faces are scanned once and kept, so a later refresh reads only the folder.
    if (!m_systemFontsBuilt)
        initSysFonts();
    // The table does not exist before the view loads or after it is unloaded; the arrays are still
    // filled then.
    if (m_tableView)
        m_tableView->ReloadData();
}

// Makes a face for each family in the catalogue, keeps those that can show Chinese or Latin text,
// and notes whether the chosen name is one of them all.
void FontListController::initSysFonts()
{
    if (m_systemFontsBuilt && !m_systemFontsArray.empty())
        return;
    // Set before the scan, so a scan that finds no usable face still counts as done for
    // refreshFontList.
    m_systemFontsBuilt = true;
    m_systemFontsArray.clear();
    const pf::CFontCatalog& catalog = pf::CFontCatalog::Shared();
    const std::map<std::string, std::string>& files = catalog.Names();
    for (const std::string& family : catalog.FamilyNames()) {
        if (catalog.FontNamesForFamily(family).empty())
            continue;
        const pf::CFont font = pf::CFont::Named(family, pf::CFont::kSystemFontSize);
        if (!font.IsKnownName())
            continue;
        // The catalogue maps PostScript names to files. A face without an entry there is still
        // made, with an empty path.
        const auto file = files.find(font.PostScriptName());
        const ZFont::Text path = file == files.end() ? ZFont::Text() : ZFont::Text(pf::FromUTF8(file->second));
        const std::shared_ptr<ZFont> face = ZFont::fontWithUIFont(&font, path);
        if (!face)
            continue;
        // Symbol faces are left out, and so are faces with neither Chinese nor Latin font
        // information.
        if (!face->isSymbol() && (face->hasChnFontInfo() || face->hasEngFontInfo()))
            m_systemFontsArray.push_back(face);
        // Tested for each face made, whether or not it was listed. A face without a display name
        // compares unequal even to an empty chosen name, so the default choice stays with the user
        // group.
        if (face->displayName() == m_inputFontName)
            m_isUserFont = false;
    }
    // The sort is stable, so faces that compare equal stay in the catalogue's order.
    std::stable_sort(
        m_systemFontsArray.begin(), m_systemFontsArray.end(),
        [](const std::shared_ptr<ZFont>& a, const std::shared_ptr<ZFont>& b) { return a->compare(*b) < 0; });
}

// The system group is last, so leaving it out when it is empty does not renumber the add-font and
// user groups.
int FontListController::NumberOfSections(pf::CTableView&) { return m_systemFontsArray.empty() ? 2 : 3; }

int FontListController::NumberOfRows(pf::CTableView&, int section)
{
    switch (section) {
    case kAddFontSection:
        return 1;
    case kUserSection:
        // The count includes the default entry, so after a refresh this group has at least one
        // row.
        return int(m_fontsArray.size());
    case kSystemSection:
        return int(m_systemFontsArray.size());
    default:
        return 0;
    }
}

std::u16string FontListController::TitleForHeader(pf::CTableView&, int section)
{
    if (section == kUserSection)
        return SettingUtilities::localized(u"STRING_SETTING_FONT_USER");
    if (section == kSystemSection && !m_systemFontsArray.empty())
        return SettingUtilities::localized(u"STRING_SETTING_FONT_SYSTEM");
    return {};
}

// The bounds are checked here because the two row builders index their arrays directly; a path
// outside them gets a plain empty cell.
std::shared_ptr<pf::CTableViewCell> FontListController::CellForRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    if (path.section == kAddFontSection)
        return CellForAddButton(table);
    if (path.section == kUserSection && path.row >= 0 && size_t(path.row) < m_fontsArray.size())
        return CellForFontName(table, path.row);
    if (path.section == kSystemSection && path.row >= 0 && size_t(path.row) < m_systemFontsArray.size())
        return CellForSystemFontName(table, path.row);
    return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
}

std::shared_ptr<pf::CTableViewCell> FontListController::CellForAddButton(pf::CTableView& table)
{
    // A reused cell already has its button and title. Setting it up again would lay a second
    // button over the first.
    if (auto reused = table.DequeueReusableCell(kAddFontCell))
        return reused;
    auto cell = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, kAddFontCell);
    auto button = pf::CButton::Create(pf::MakeRect(-1, -1, 322, 46));
    button->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    button->SetBackgroundColor(pf::ClearColor());
    button->SetFont(pf::CFont::BoldSystemFont(kAddFontTitleSize));
    button->SetTitleColor(SettingUtilities::settingBrown(), pf::kControlStateNormal);
    button->SetTitle(SettingUtilities::localized(u"STRING_SETTING_READING_ADD_FONT"), pf::kControlStateNormal);
    // The cell's button holds the controller only weakly, so the table and its cells do not keep
    // the screen alive.
    button->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside, [this](pf::CControl&) { actionAddFont(); });
    cell->AddSubview(button);
    cell->backgroundView().setPosition(UACellBackgroundView::kPositionSingle);
    return cell;
}

namespace {

// A row's place in its group: alone, first, last or between.
int32_t FontRowGroupPosition(int row, size_t count)
{
    // The single row is tested first because it is also both first and last. With three rows, 0, 1
    // and 2 become top, middle and bottom; with two there is no middle.
    if (count == 1)
        return UACellBackgroundView::kPositionSingle;
    if (row == 0)
        return UACellBackgroundView::kPositionTop;
    if (size_t(row) + 1 == count)
        return UACellBackgroundView::kPositionBottom;
    return UACellBackgroundView::kPositionMiddle;
}

std::shared_ptr<PublicSettingsCell> FontRowCell(pf::CTableView& table, const char* identifier)
{
    // Null when the table has no cell to reuse or the cell is of another class; a new one is made
    // in both cases.
    auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(table.DequeueReusableCell(identifier));
    return cell ? cell : PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, identifier);
}

} // namespace

// Fills in everything that depends on the row each time, since a reused cell still carries the
// text, background and mark of the row it showed before.
std::shared_ptr<pf::CTableViewCell> FontListController::CellForFontName(pf::CTableView& table, int row)
{
    auto cell = FontRowCell(table, kUserFontCell);
    const int32_t position = FontRowGroupPosition(row, m_fontsArray.size());
    cell->backgroundView().setPosition(position);
    cell->selectedBackgroundView().setIsSelectBackgroundView(true);
    cell->selectedBackgroundView().setPosition(position);
    const std::u16string& entry = m_fontsArray[size_t(row)];
    const std::u16string label =
        entry.empty() ? SettingUtilities::localized(u"STRING_SETTING_READING_FONT_DEFAULT") : LabelOf(entry);
    cell->TextLabel().SetText(label);
    cell->TextLabel().SetFont(pf::CFont::BoldSystemFont(15));
    bool marked = false;
    // An empty chosen name marks the default row. Otherwise the name is compared with the label,
    // so "Song" marks "Song.ttf", and the entry test keeps a font that shares the default row's
    // wording from marking that row.
    if (m_isUserFont)
        marked = m_inputFontName.empty() ? entry.empty() : !entry.empty() && m_inputFontName == label;
    cell->setAccssoryView(marked ? PublicSettingsCell::kAccessoryCheckMark : PublicSettingsCell::kAccessoryNone);
    // A choice made before the list opened becomes a known row here, when its cell is drawn.
    // DidSelectRow needs it to clear the old mark, and canEditRow to protect the font in use.
    if (marked)
        m_lastIndexPath = pf::CIndexPath{kUserSection, row};
    return cell;
}

std::shared_ptr<pf::CTableViewCell> FontListController::CellForSystemFontName(pf::CTableView& table, int row)
{
    auto cell = FontRowCell(table, kSystemFontCell);
    const int32_t position = FontRowGroupPosition(row, m_systemFontsArray.size());
    cell->backgroundView().setPosition(position);
    if (position != UACellBackgroundView::kPositionSingle) {
        cell->selectedBackgroundView().setIsSelectBackgroundView(true);
        cell->selectedBackgroundView().setPosition(position);
    }
    ZFont& face = *m_systemFontsArray[size_t(row)];
    // The text shown has a fallback for a face without a display name, while the mark below
    // compares the display name itself, which is what FontOfRow hands out as the choice.
    const std::u16string name = face.getNotNullDisplayName();
    cell->TextLabel().SetText(name);
    // Each family's name is shown in its own face.
    cell->TextLabel().SetFont(pf::CFont::Named(pf::ToUTF8(face.uiFontName().value_or(name)), kSystemNameSize));
    // Needs the flag as well as the name, so a user font that shares its name with a system face
    // does not give two groups a mark.
    const bool marked = !m_isUserFont && !m_inputFontName.empty() && face.displayName() == m_inputFontName;
    cell->setAccssoryView(marked ? PublicSettingsCell::kAccessoryCheckMark : PublicSettingsCell::kAccessoryNone);
    if (marked)
        m_lastIndexPath = pf::CIndexPath{kSystemSection, row};
    return cell;
}

// Turns a row into what the receivers get: a user row "Song.ttf" gives the name "Song" and the
// full path of the file. Row 0 of the user group, and a path outside both lists, give an empty
// name and path, which mean the default font.
FontListController::CFontChoice FontListController::FontOfRow(const pf::CIndexPath& path) const
{
    if (path.section == kUserSection && path.row > 0 && size_t(path.row) < m_fontsArray.size()) {
        const std::u16string& entry = m_fontsArray[size_t(path.row)];
        return {LabelOf(entry), m_fontDirPath + u"/" + entry};
    }
    if (path.section == kSystemSection && path.row >= 0 && size_t(path.row) < m_systemFontsArray.size()) {
        ZFont& face = *m_systemFontsArray[size_t(path.row)];
        return {face.displayName().value_or(std::u16string()), face.path().value_or(std::u16string())};
    }
    // The default entry.
    return {};
}

void FontListController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    // The add-font row acts through its button alone.
    const bool fontRow = path.section == kUserSection || path.section == kSystemSection;
    // Tapping the row that is already marked sends nothing; it only loses its highlight.
    if (fontRow && (!m_lastIndexPath || *m_lastIndexPath != path)) {
        if (auto* cell = dynamic_cast<PublicSettingsCell*>(table.CellForRow(path)))
            cell->setAccssoryView(PublicSettingsCell::kAccessoryCheckMark);
        if (m_lastIndexPath) {
            // The old row may have no cell at the moment. The cast then gives null, and the row
            // comes back without a mark because the chosen name has changed.
            if (auto* old = dynamic_cast<PublicSettingsCell*>(table.CellForRow(*m_lastIndexPath)))
                old->setAccssoryView(PublicSettingsCell::kAccessoryNone);
        }
        // The choice is recorded before the receivers hear of it, so cells drawn during the
        // tablet's delay already show the new mark.
        m_lastIndexPath = path;
        m_isUserFont = path.section == kUserSection;
        const CFontChoice choice = FontOfRow(path);
        m_inputFontName = choice.name;
        if (pf::CurrentDevice().IsTablet()) {
            // The receivers hear of it once the popover's check mark has been
            // seen; the list is kept until then, also when it is closed.
            const auto self = std::static_pointer_cast<FontListController>(shared_from_this());
            // The choice is copied into the delayed call, so another tap within the delay does not
            // alter it but schedules a message of its own.
            if (pf::CRunLoop* loop = pf::MainRunLoop())
                loop->After(kTabletChoiceDelay, [self, choice] { self->didSelectedFont(choice.name, choice.path); });
        } else {
            didSelectedFont(choice.name, choice.path);
        }
    }
    table.DeselectRow(path);
}

// Passes the choice to both receivers of the caller's slot. The data source comes first, so a
// parent that reloads its rows, as the EPUB screen does, reads the settings after the data source
// has handled the change.
void FontListController::didSelectedFont(const std::u16string& name, const std::u16string& path)
{
    switch (m_callerID) {
    case kVELMCn:
        TellFontSlot(m_velmCn, true, [&](VELMFontListCnDelegate& d) { d.velmDefaultFontCnChanged(name, path); });
        break;
    case kVELMEn:
        TellFontSlot(m_velmEn, true, [&](VELMFontListEnDelegate& d) { d.velmDefaultFontEnChanged(name, path); });
        break;
    case kTXT:
        TellFontSlot(m_txt, true, [&](TXTFontListDelegate& d) { d.txtFontChanged(name, path); });
        break;
    case kPDF:
        TellFontSlot(m_pdf, true, [&](PDFFontListDelegate& d) { d.pdfDefaultFontChanged(name, path); });
        break;
    case kEPUBCn:
        TellFontSlot(m_epubCn, true, [&](EPUBFontListCnDelegate& d) { d.ePubDefaultFontCnChanged(name, path); });
        break;
    case kEPUBEn:
        TellFontSlot(m_epubEn, true, [&](EPUBFontListEnDelegate& d) { d.ePubDefaultFontEnChanged(name, path); });
        break;
    default:
        break;
    }
}

// Takes the full path of the removed file, not its label, which does not say whether it was a ttf
// or a ttc.
void FontListController::SendDeleted(const std::u16string& path)
{
    // The TXT and PDF screens read their rows again when they show.
    switch (m_callerID) {
    case kVELMCn:
        TellFontSlot(m_velmCn, true, [&](VELMFontListCnDelegate& d) { d.velmDefaultFontCnDeleted(path); });
        break;
    case kVELMEn:
        TellFontSlot(m_velmEn, true, [&](VELMFontListEnDelegate& d) { d.velmDefaultFontEnDeleted(path); });
        break;
    case kTXT:
        TellFontSlot(m_txt, false, [&](TXTFontListDelegate& d) { d.txtFontDeleted(path); });
        break;
    case kPDF:
        TellFontSlot(m_pdf, false, [&](PDFFontListDelegate& d) { d.pdfDefaultFontDeleted(path); });
        break;
    case kEPUBCn:
        TellFontSlot(m_epubCn, true, [&](EPUBFontListCnDelegate& d) { d.ePubDefaultFontCnDeleted(path); });
        break;
    case kEPUBEn:
        TellFontSlot(m_epubEn, true, [&](EPUBFontListEnDelegate& d) { d.ePubDefaultFontEnDeleted(path); });
        break;
    default:
        break;
    }
}

// Goes to the data source alone; the parent's screen takes no part in closing the settings, and
// the EPUB screen's own handlers for it are empty.
void FontListController::doneButtonClicked()
{
    switch (m_callerID) {
    case kVELMCn:
        TellFontSlot(m_velmCn, false, [](VELMFontListCnDelegate& d) { d.velmDefaultFontCnDone(); });
        break;
    case kVELMEn:
        TellFontSlot(m_velmEn, false, [](VELMFontListEnDelegate& d) { d.velmDefaultFontEnDone(); });
        break;
    case kTXT:
        TellFontSlot(m_txt, false, [](TXTFontListDelegate& d) { d.txtFontDone(); });
        break;
    case kPDF:
        TellFontSlot(m_pdf, false, [](PDFFontListDelegate& d) { d.pdfDefaultFontDone(); });
        break;
    case kEPUBCn:
        TellFontSlot(m_epubCn, false, [](EPUBFontListCnDelegate& d) { d.ePubDefaultFontCnDone(); });
        break;
    case kEPUBEn:
        TellFontSlot(m_epubEn, false, [](EPUBFontListEnDelegate& d) { d.ePubDefaultFontEnDone(); });
        break;
    default:
        break;
    }
}

// Hands this list to the data source with the request, so the receiver knows which list asked for
// a font.
void FontListController::actionAddFont()
{
    switch (m_callerID) {
    case kVELMCn:
        TellFontSlot(m_velmCn, false, [this](VELMFontListCnDelegate& d) { d.popWifiTransferViewForVELMFontCn(*this); });
        break;
    case kVELMEn:
        TellFontSlot(m_velmEn, false, [this](VELMFontListEnDelegate& d) { d.popWifiTransferViewForVELMFontEn(*this); });
        break;
    case kTXT:
        TellFontSlot(m_txt, false, [this](TXTFontListDelegate& d) { d.popWifiTransferForTXTFont(*this); });
        break;
    case kPDF:
        TellFontSlot(m_pdf, false, [this](PDFFontListDelegate& d) { d.popWifiTransferViewForPDFFont(*this); });
        break;
    case kEPUBCn:
        TellFontSlot(m_epubCn, false, [this](EPUBFontListCnDelegate& d) { d.popWifiTransferViewForEPubFontCn(*this); });
        break;
    case kEPUBEn:
        TellFontSlot(m_epubEn, false, [this](EPUBFontListEnDelegate& d) { d.popWifiTransferViewForEPubFontEn(*this); });
        break;
    default:
        break;
    }
}

// Row 0 is the default entry and has no file, and the marked row is the font in use, so neither
// can be deleted. The system group is excluded by its section.
bool FontListController::canEditRow(const pf::CIndexPath& path) const
{
    return path.section == kUserSection && path.row >= 1 && size_t(path.row) < m_fontsArray.size() &&
           (!m_lastIndexPath || *m_lastIndexPath != path);
}

pf::ETableViewCellEditingStyle FontListController::EditingStyleForRow(pf::CTableView&, const pf::CIndexPath& path)
{
    return canEditRow(path) ? pf::ETableViewCellEditingStyle::kDelete : pf::ETableViewCellEditingStyle::kNone;
}

void FontListController::CommitEditingStyle(pf::CTableView& table, pf::ETableViewCellEditingStyle style,
                                            const pf::CIndexPath& path)
{
    // Checked again at the moment of deletion, because the marked row may have changed since the
    // delete button was offered.
    if (style != pf::ETableViewCellEditingStyle::kDelete || !canEditRow(path))
        return;
    // Rows below the deleted one move up: with the mark on row 5, deleting row 2 leaves it on row
    // 4. The two cannot be equal, as canEditRow refuses the marked row.
    if (m_lastIndexPath && m_lastIndexPath->section == kUserSection && m_lastIndexPath->row > path.row)
        --m_lastIndexPath->row;
    const size_t index = size_t(path.row);
    // Built before the entry is erased, since the receivers are told of the path at the end.
    const std::u16string fullPath = m_fontDirPath + u"/" + m_fontsArray[index];
    // The entry's own bytes: a link goes, never what it points to; a file
    // already gone still loses its row.
    const std::string file = m_fontFolder + "/" + m_fileNames[index];
    pf::CFileAttributes attributes;
    if (pf::CFileManager::Attributes(file, attributes) == 0 && !attributes.isFolder)
        pf::CFileManager::Remove(file);
    // Both arrays lose the same index, or later rows would delete the wrong file. They shrink
    // before the table drops its row, because its row count is taken from m_fontsArray.
    m_fontsArray.erase(m_fontsArray.begin() + std::ptrdiff_t(index));
    m_fileNames.erase(m_fileNames.begin() + std::ptrdiff_t(index));
    table.DeleteRows({path});
    SendDeleted(fullPath);
}

void FontListController::backToPrevious()
{
    // Without a navigation controller there is nothing to go back to and the tap has no effect.
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
}

// Releases the view with all the state that loading builds, so the next ViewDidLoad starts afresh.
void FontListController::viewDidUnload()
{
    if (!IsViewLoaded())
        return;
    View()->RemoveFromSuperview();
    SetView(nullptr);
    m_tableView.reset();
    m_titleLabel.reset();
    m_backButton.reset();
    m_doneButton.reset();
    m_background.reset();
    // The remembered row is meaningless once the arrays are cleared; drawing the marked cell sets
    // it again.
    m_lastIndexPath.reset();
    m_fontsArray.clear();
    m_fileNames.clear();
    m_fontDirPath.clear();
    m_fontFolder.clear();
    // The chosen name goes too, so it has to be given again before the next load; an empty name
    // marks the default entry.
    m_inputFontName.clear();
    m_systemFontsArray.clear();
    // Cleared together with the faces, so the next refresh scans the system fonts again and sets
    // the group of the chosen name anew.
    m_systemFontsBuilt = false;
}
