/*
 * Lists the fonts a slot can use, or sets a slot's font, by driving the settings controllers
 * without a screen. A listing takes the current font from --current or from the upgraded settings,
 * asks a FontListController for its cells and prints a line for each row it reads. Setting a font
 * first turns the given text into a name and a path, if need be through those same rows, and then
 * passes them to a controller whose delegates are all the settings root.
 */
#include "tools/library/LibraryFontsCommand.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/FontListController.h"
#include "Classes/Settings/SettingDataUpgrade.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Controls/ImageView.h"
#include "tools/common/ExitStatus.h"

#include <charconv>
#include <filesystem>

namespace {

struct FontsArgs {
    std::string home;
    int slot = FontListController::kTXT;
    // Tells `--current ""` apart from no --current at all; only the second makes the command read
    // the settings.
    bool hasCurrent = false;
    std::string current;
};

int FontsUsage(std::FILE* err, const std::string& message)
{
    std::fprintf(err,
                 "orvia library fonts: %s\nusage: orvia library [--home DIR] fonts [--slot 0-5] [--current NAME]\n",
                 message.c_str());
    return kExitUsage;
}

// Takes the whole text or nothing: for "3x" parsing stops at the "x", so at differs from end and
// the result is false. The slot may already be overwritten when it fails, so callers must not use
// it then.
bool ParseSlot(const std::string& text, int& slot)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, slot);
    return error == std::errc() && at == end && slot >= FontListController::kVELMCn &&
           slot <= FontListController::kEPUBEn;
}

// The word "fonts" is accepted once; a second one, or any other bare word, is reported as an
// unknown option. As a value it is fine: `fonts --current fonts` asks for a font of that name.
bool ParseFontsArgs(const std::vector<std::string>& args, FontsArgs& o, std::string& why)
{
    bool sawVerb = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool valued = a == "--home" || a == "--slot" || a == "--current";
        // Checked once for all three options, which is what makes each ++i below valid.
        if (valued && i + 1 >= args.size()) {
            why = a + " needs a value";
            return false;
        }
        if (a == "--home") {
            o.home = args[++i];
        } else if (a == "--slot") {
            if (!ParseSlot(args[++i], o.slot)) {
                why = "--slot takes 0 to 5";
                return false;
            }
        } else if (a == "--current") {
            o.current = args[++i];
            o.hasCurrent = true;
        } else if (!sawVerb && a == "fonts") {
            sawVerb = true;
        } else {
            why = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// The slot's stored font.
const DefaultFontSettingData& StoredFont(const BookSettingData& s, int slot)
{
    // The reference returned points into s, so s must outlive it. The default case serves the TXT
    // slot and any number without a case of its own.
    switch (slot) {
    case FontListController::kVELMCn:
        return *s.velmData->defaultFontCn;
    case FontListController::kVELMEn:
        return *s.velmData->defaultFontEn;
    case FontListController::kPDF:
        return *s.pdfData->defaultFont;
    case FontListController::kEPUBCn:
        return *s.epubData->defaultFontCn;
    case FontListController::kEPUBEn:
        return *s.epubData->defaultFontEn;
    default:
        return *s.txtData->defaultFont;
    }
}

struct CFontListLine {
    int section = 0;
    std::u16string shown;
    FontListController::CFontChoice choice;
    bool marked = false;
};

// The rows of the slot's list as its screen builds their cells.
std::vector<CFontListLine> FontListLines(int slot, const std::u16string& current)
{
    auto list = std::make_shared<FontListController>();
    // The slot and the current font are set before the refresh and before any row is asked for,
    // since the rows and the mark depend on them.
    list->setCallerID(slot);
    list->setInputFontName(current);
    list->refreshFontList();
    auto table = pf::CTableView::Create(pf::MakeRect(0, 0, 320, 480), pf::ETableViewStyle::kGrouped);
    std::vector<CFontListLine> lines;
    const int sections = list->NumberOfSections(*table);
    // Starts at the user fonts, so a section numbered below that one gives no lines.
    for (int section = FontListController::kUserSection; section < sections; ++section) {
        const int rows = list->NumberOfRows(*table, section);
        for (int row = 0; row < rows; ++row) {
            const pf::CIndexPath path{section, row};
            const auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(list->CellForRow(*table, path));
            if (!cell)
                continue;
            // A row is marked when its accessory is an image view that holds an image. No
            // accessory, another kind of view or an empty image view all leave it unmarked.
            const auto* mark = dynamic_cast<const pf::CImageView*>(cell->accessoryView().get());
            lines.push_back({section, cell->TextLabel().Text(), list->FontOfRow(path), mark && mark->Image()});
        }
    }
    return lines;
}

// Text a line of output can carry: no TAB or line break of a font's name.
std::string LineText(const std::u16string& text)
{
    std::string out = pf::ToUTF8(text);
    // Each of these characters becomes one space, so "A\tB" turns into "A B". Going byte by byte
    // is sound in UTF-8, where these values never occur inside a longer character.
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

} // namespace

// Steps over the values of the three options, so `--slot 3 fonts` gives true and the "3" is not
// mistaken for the verb.
bool IsLibraryFontsVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home" || args[i] == "--slot" || args[i] == "--current") {
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        return args[i] == "fonts";
    }
    return false;
}

int RunLibraryFonts(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    FontsArgs o;
    std::string why;
    if (!ParseFontsArgs(args, o, why))
        return FontsUsage(err, why);
    pf::CAppContainer container;
    if (container.Open(o.home, &why) != 0) {
        std::fprintf(err, "orvia library fonts: the container %s cannot be made: %s\n",
                     pf::CAppContainer::ResolveHome(o.home).c_str(), why.c_str());
        return kExitFailed;
    }
    // Has to be done before the settings and the font list are read, as neither call below is
    // given the container.
    ORGloble::setContainerHome(container.Home());
    std::u16string current = pf::FromUTF8(o.current);
    if (!o.hasCurrent) {
        // The launch's step first: the slot's font as the settings hold it.
        SettingDataUpgrade().upgrade();
        // Made after the upgrade so that it sees the upgraded settings. The name is copied into
        // current, which outlives this object.
        const SettingViewController root;
        current = StoredFont(*root.settingData(), o.slot).fontName;
    }
    for (const CFontListLine& line : FontListLines(o.slot, current))
        std::fprintf(out, "%s\t%s\t%s%s\n", line.section == FontListController::kUserSection ? "user" : "system",
                     LineText(line.shown).c_str(), LineText(line.choice.path).c_str(), line.marked ? "\t*" : "");
    return kExitDone;
}

// Reads the choice in a fixed order: the default entry, then an existing file, then a name in the
// slot's list. A file in the working directory therefore wins over a listed font of the same name.
// On false, why is set and no font has been selected.
bool ApplyFontThroughRoot(const std::shared_ptr<SettingViewController>& root, int slot, const std::string& choice,
                          std::string& why)
{
    // Without this test StoredFont would treat an unknown slot as the TXT one.
    if (slot < FontListController::kVELMCn || slot > FontListController::kEPUBEn) {
        why = "--set-font takes a slot from 0 to 5";
        return false;
    }
    FontListController::CFontChoice chosen;
    bool isFolder = false;
    if (choice.empty() || choice == "default") {
        // The default entry: "" and "".
    } else if (pf::CFileManager::Exists(choice, &isFolder) && !isFolder) {
        std::error_code ec;
        // With "f/Song.ttf" in the working directory "/w", the name becomes "Song" and the path
        // "/w/f/Song.ttf", so the stored path does not depend on where the command was run. The
        // error code form does not throw on a file system error.
        const std::filesystem::path file = std::filesystem::absolute(choice, ec);
        chosen.name = pf::FromUTF8(file.stem().string());
        chosen.path = pf::FromUTF8(file.string());
    } else {
        bool found = false;
        for (const CFontListLine& line : FontListLines(slot, StoredFont(*root->settingData(), slot).fontName)) {
            // Compares with the cell's own text, not the LineText form that a listing prints. If
            // two rows show the same name, the first is taken.
            if (line.shown == pf::FromUTF8(choice)) {
                chosen = line.choice;
                found = true;
                break;
            }
        }
        if (!found) {
            why = "no font '" + choice + "' in the font list";
            return false;
        }
    }
    auto list = std::make_shared<FontListController>();
    list->setCallerID(slot);
    // The root is the delegate for all six slots, so nothing has to be chosen here; the caller ID
    // tells the controller which slot is meant. All of this must be set before didSelectedFont,
    // which gets only the name and the path.
    list->setDelegateDataSourceForVELMCn(root);
    list->setDelegateDataSourceForVELMEn(root);
    list->setDelegateDataSourceForTXT(root);
    list->setDelegateDataSourceForPDF(root);
    list->setDelegateDataSourceForEPubCn(root);
    list->setDelegateDataSourceForEPubEn(root);
    list->didSelectedFont(chosen.name, chosen.path);
    return true;
}
