#include "Classes/Settings/FontListController.h"

#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/FontCatalog.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ORVIA_UNITY_ID {

namespace {

// Every slot's four messages, written to a shared log as
// "NAME:message(arguments)".
#define ORVIA_RECORD_FONT_SLOT(changed, deleted, done, addFonts)                                                       \
    void changed(const std::u16string& n, const std::u16string& p) override                                            \
    {                                                                                                                  \
        Note(#changed "(" + pf::ToUTF8(n) + "," + pf::ToUTF8(p) + ")");                                                \
    }                                                                                                                  \
    void deleted(const std::u16string& p) override { Note(#deleted "(" + pf::ToUTF8(p) + ")"); }                       \
    void done() override { Note(#done); }                                                                              \
    void addFonts(FontListController& list) override { Note(#addFonts + std::string(&list == asked ? "(list)" : "")); }

class SlotRecorder : public VELMFontListCnDelegate,
                     public VELMFontListEnDelegate,
                     public TXTFontListDelegate,
                     public PDFFontListDelegate,
                     public EPUBFontListCnDelegate,
                     public EPUBFontListEnDelegate {
public:
    SlotRecorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    std::string name;
    std::vector<std::string>* log;
    const FontListController* asked = nullptr;
    void Note(const std::string& call) { log->push_back(name + ":" + call); }
    ORVIA_RECORD_FONT_SLOT(velmDefaultFontCnChanged, velmDefaultFontCnDeleted, velmDefaultFontCnDone,
                           popWifiTransferViewForVELMFontCn)
    ORVIA_RECORD_FONT_SLOT(velmDefaultFontEnChanged, velmDefaultFontEnDeleted, velmDefaultFontEnDone,
                           popWifiTransferViewForVELMFontEn)
    ORVIA_RECORD_FONT_SLOT(txtFontChanged, txtFontDeleted, txtFontDone, popWifiTransferForTXTFont)
    ORVIA_RECORD_FONT_SLOT(pdfDefaultFontChanged, pdfDefaultFontDeleted, pdfDefaultFontDone,
                           popWifiTransferViewForPDFFont)
    ORVIA_RECORD_FONT_SLOT(ePubDefaultFontCnChanged, ePubDefaultFontCnDeleted, ePubDefaultFontCnDone,
                           popWifiTransferViewForEPubFontCn)
    ORVIA_RECORD_FONT_SLOT(ePubDefaultFontEnChanged, ePubDefaultFontEnDeleted, ePubDefaultFontEnDone,
                           popWifiTransferViewForEPubFontEn)
};
#undef ORVIA_RECORD_FONT_SLOT

class FontListTest : public SettingsFixture {
protected:
    FontListTest() : loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    ~FontListTest() override
    {
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }

    static std::string FontsDir() { return Documents() + "/Resources/Fonts"; }
    static std::string PutFont(const std::string& name, const std::string& bytes = "not really a font")
    {
        std::filesystem::create_directories(FontsDir());
        std::ofstream(FontsDir() + "/" + name, std::ios::binary) << bytes;
        return FontsDir() + "/" + name;
    }

    // A list of the slot with both receivers set for every slot (the slot
    // picks its pair), shown in a window so that its rows are cells.
    std::shared_ptr<FontListController> Show(int32_t slot, const std::u16string& current)
    {
        auto list = std::make_shared<FontListController>();
        list->setCallerID(slot);
        list->setInputFontName(current);
        list->setDelegateDataSourceForVELMCn(root);
        list->setDelegateParentControllerForVELMCn(parent);
        list->setDelegateDataSourceForVELMEn(root);
        list->setDelegateParentControllerForVELMEn(parent);
        list->setDelegateDataSourceForTXT(root);
        list->setDelegateParentControllerForTXT(parent);
        list->setDelegateDataSourceForPDF(root);
        list->setDelegateParentControllerForPDF(parent);
        list->setDelegateDataSourceForEPubCn(root);
        list->setDelegateParentControllerForEPubCn(parent);
        list->setDelegateDataSourceForEPubEn(root);
        list->setDelegateParentControllerForEPubEn(parent);
        root->asked = list.get();
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
        window->AddSubview(list->View());
        window->LayoutIfNeeded();
        return list;
    }
    // The rows in view that carry the check mark.
    static std::vector<pf::CIndexPath> Marked(FontListController& list)
    {
        std::vector<pf::CIndexPath> rows;
        for (const auto& [path, cell] : list.tableView()->VisibleCells()) {
            const auto* settings = dynamic_cast<const PublicSettingsCell*>(cell.get());
            const auto* picture =
                settings ? dynamic_cast<const pf::CImageView*>(settings->accessoryView().get()) : nullptr;
            if (picture && picture->Image())
                rows.push_back(path);
        }
        return rows;
    }
    static std::vector<std::u16string> UserLabels(FontListController& list)
    {
        std::vector<std::u16string> labels;
        for (int row = 0; row < list.NumberOfRows(*list.tableView(), FontListController::kUserSection); ++row) {
            const auto cell = list.CellForRow(*list.tableView(), {FontListController::kUserSection, row});
            labels.push_back(cell->TextLabel().Text());
        }
        return labels;
    }
    void Tap(FontListController& list, pf::CIndexPath path) { list.DidSelectRow(*list.tableView(), path); }
    void Delete(FontListController& list, pf::CIndexPath path)
    {
        list.CommitEditingStyle(*list.tableView(), pf::ETableViewCellEditingStyle::kDelete, path);
    }
    // The system row shown under that name, scrolled into view.
    static std::optional<pf::CIndexPath> SystemRowNamed(FontListController& list, const std::u16string& name)
    {
        const auto& fonts = list.systemFontsArray();
        for (size_t i = 0; i < fonts.size(); ++i) {
            if (fonts[i]->displayName() != name)
                continue;
            const pf::CIndexPath path{FontListController::kSystemSection, int(i)};
            list.tableView()->ScrollToRow(path, pf::ETableViewScrollPosition::kMiddle, false);
            list.tableView()->LayoutIfNeeded();
            return path;
        }
        return std::nullopt;
    }

    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::vector<std::string> log;
    std::shared_ptr<SlotRecorder> root = std::make_shared<SlotRecorder>("root", &log);
    std::shared_ptr<SlotRecorder> parent = std::make_shared<SlotRecorder>("parent", &log);
    std::shared_ptr<pf::CWindow> window;
};

constexpr pf::CIndexPath kDefaultRow{FontListController::kUserSection, 0};

} // namespace

// Each slot's pair of receivers and its four messages: a choice to the data
// source then the parent; a deletion to the data source and, for the VELM
// and EPUB slots only, the parent; Done and the font upload to the data
// source alone. Any other slot sends nothing.
TEST_F(FontListTest, SlotsRouteChoiceDeletionDoneAndAddFonts)
{
    const struct {
        int32_t slot;
        const char* changed;
        const char* deleted;
        bool parentHearsDeletion;
        const char* done;
        const char* addFonts;
    } cases[] = {
        {0, "velmDefaultFontCnChanged", "velmDefaultFontCnDeleted", true, "velmDefaultFontCnDone",
         "popWifiTransferViewForVELMFontCn"},
        {1, "velmDefaultFontEnChanged", "velmDefaultFontEnDeleted", true, "velmDefaultFontEnDone",
         "popWifiTransferViewForVELMFontEn"},
        {2, "txtFontChanged", "txtFontDeleted", false, "txtFontDone", "popWifiTransferForTXTFont"},
        {3, "pdfDefaultFontChanged", "pdfDefaultFontDeleted", false, "pdfDefaultFontDone",
         "popWifiTransferViewForPDFFont"},
        {4, "ePubDefaultFontCnChanged", "ePubDefaultFontCnDeleted", true, "ePubDefaultFontCnDone",
         "popWifiTransferViewForEPubFontCn"},
        {5, "ePubDefaultFontEnChanged", "ePubDefaultFontEnDeleted", true, "ePubDefaultFontEnDone",
         "popWifiTransferViewForEPubFontEn"},
        {7, nullptr, nullptr, false, nullptr, nullptr},
    };
    PutFont("Alpha.ttf");
    PutFont("Beta.ttf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        log.clear();
        auto list = Show(c.slot, u"");
        const std::string dir = FontsDir();
        Tap(*list, {FontListController::kUserSection, 1});
        Delete(*list, {FontListController::kUserSection, 2});
        list->doneButtonClicked();
        list->actionAddFont();
        std::vector<std::string> expected;
        if (c.changed) {
            const std::string chosen = std::string(c.changed) + "(Alpha," + dir + "/Alpha.ttf)";
            const std::string gone = std::string(c.deleted) + "(" + dir + "/Beta.ttf)";
            expected = {"root:" + chosen, "parent:" + chosen, "root:" + gone};
            if (c.parentHearsDeletion)
                expected.push_back("parent:" + gone);
            expected.push_back(std::string("root:") + c.done);
            expected.push_back(std::string("root:") + c.addFonts + "(list)");
        }
        EXPECT_EQ(log, expected);
        // The deleted file is gone for the next slot too: put it back.
        PutFont("Beta.ttf");
    }
}

// The user folder (made when missing) lists the default entry, then the
// files whose extension is ttf or ttc in any case, in the folder's order; a
// folder named like a font, other extensions and a link's target outside
// stay as they are, the link itself is listed.
TEST_F(FontListTest, UserFolderListsTtfAndTtcOnly)
{
    EXPECT_FALSE(pf::CFileManager::Exists(FontsDir()));
    {
        auto empty = Show(FontListController::kTXT, u"");
        EXPECT_TRUE(pf::CFileManager::Exists(FontsDir()));
        EXPECT_EQ(empty->fontsArray(), std::vector<std::u16string>{u""});
        EXPECT_EQ(empty->fontDirPath(), pf::FromUTF8(FontsDir()));
    }
    PutFont("Upper.TTF");
    PutFont("pair.ttc");
    PutFont("open.otf");
    PutFont("notes.txt");
    std::filesystem::create_directories(FontsDir() + "/folder.ttf");
    const std::string outside = folder.WriteFile("outside.ttf", "x");
    std::filesystem::create_symlink(outside, FontsDir() + "/link.ttf");
    auto list = Show(FontListController::kTXT, u"");
    EXPECT_EQ(list->fontsArray(), (std::vector<std::u16string>{u"", u"Upper.TTF", u"link.ttf", u"pair.ttc"}));
    EXPECT_EQ(UserLabels(*list),
              (std::vector<std::u16string>{SettingUtilities::localized(u"STRING_SETTING_READING_FONT_DEFAULT"),
                                           u"Upper", u"link", u"pair"}));
    // A font that came in meanwhile shows when the list reads the folder again.
    PutFont("late.ttf");
    list->refreshFontList();
    EXPECT_EQ(list->fontsArray().size(), 5u);
    // Deleting the link takes the link, never the file it points to.
    Delete(*list, {FontListController::kUserSection, 3});
    EXPECT_FALSE(std::filesystem::is_symlink(FontsDir() + "/link.ttf"));
    EXPECT_TRUE(pf::CFileManager::Exists(outside));
}

// The check mark: the default entry for an empty current name; a user font
// by its label; an installed family by its display name (no user row
// marked then); nothing for a name no row has. The marked row and the
// default entry cannot be deleted.
TEST_F(FontListTest, MarksFollowTheCurrentFont)
{
    PutFont("Alpha.ttf");
    PutFont("Beta.ttf");
    {
        auto list = Show(FontListController::kVELMCn, u"");
        EXPECT_TRUE(list->isUserFont());
        EXPECT_EQ(Marked(*list), std::vector<pf::CIndexPath>{kDefaultRow});
        EXPECT_EQ(list->lastIndexPath(), kDefaultRow);
        EXPECT_FALSE(list->canEditRow(kDefaultRow));
        EXPECT_TRUE(list->canEditRow({FontListController::kUserSection, 1}));
        EXPECT_FALSE(list->canEditRow({FontListController::kAddFontSection, 0}));
    }
    {
        auto list = Show(FontListController::kVELMCn, u"Beta");
        const pf::CIndexPath beta{FontListController::kUserSection, 2};
        EXPECT_EQ(Marked(*list), std::vector<pf::CIndexPath>{beta});
        EXPECT_FALSE(list->canEditRow(beta));
        EXPECT_FALSE(list->canEditRow(kDefaultRow));
        EXPECT_TRUE(list->canEditRow({FontListController::kUserSection, 1}));
    }
    {
        auto probe = Show(FontListController::kVELMCn, u"");
        ASSERT_FALSE(probe->systemFontsArray().empty()) << "the machine has installed families";
        const std::u16string family = *probe->systemFontsArray().back()->displayName();
        auto list = Show(FontListController::kVELMCn, family);
        EXPECT_FALSE(list->isUserFont());
        const std::optional<pf::CIndexPath> row = SystemRowNamed(*list, family);
        ASSERT_TRUE(row);
        EXPECT_EQ(Marked(*list), std::vector<pf::CIndexPath>{*row});
        EXPECT_EQ(list->lastIndexPath(), row);
        EXPECT_FALSE(list->canEditRow(kDefaultRow));
        EXPECT_TRUE(list->canEditRow({FontListController::kUserSection, 1}));
        EXPECT_TRUE(list->canEditRow({FontListController::kUserSection, 2}));
    }
    {
        auto list = Show(FontListController::kVELMCn, u"No Such Font");
        EXPECT_TRUE(Marked(*list).empty());
        EXPECT_FALSE(list->lastIndexPath());
        // The first choice marks its row and clears nothing.
        Tap(*list, {FontListController::kUserSection, 1});
        EXPECT_EQ(list->lastIndexPath(), (pf::CIndexPath{FontListController::kUserSection, 1}));
        EXPECT_EQ(log.size(), 2u);
    }
}

// Deleting above the marked row moves the mark up with it, so the marked
// font is still the one that cannot be deleted and whose re-choice sends
// nothing; a file already gone still loses its row and tells the receivers.
TEST_F(FontListTest, DeletionKeepsTheMarkOnItsFont)
{
    PutFont("Alpha.ttf");
    PutFont("Beta.ttf");
    PutFont("Gamma.ttf");
    auto list = Show(FontListController::kEPUBCn, u"Gamma");
    ASSERT_EQ(list->lastIndexPath(), (pf::CIndexPath{FontListController::kUserSection, 3}));
    Delete(*list, {FontListController::kUserSection, 1});
    EXPECT_FALSE(pf::CFileManager::Exists(FontsDir() + "/Alpha.ttf"));
    EXPECT_EQ(list->fontsArray(), (std::vector<std::u16string>{u"", u"Beta.ttf", u"Gamma.ttf"}));
    EXPECT_EQ(list->lastIndexPath(), (pf::CIndexPath{FontListController::kUserSection, 2}));
    EXPECT_FALSE(list->canEditRow({FontListController::kUserSection, 2}));
    log.clear();
    Tap(*list, {FontListController::kUserSection, 2});
    EXPECT_TRUE(log.empty()) << "the marked font chosen again";
    // The marked row refuses a deletion that reaches it anyway.
    Delete(*list, {FontListController::kUserSection, 2});
    EXPECT_TRUE(pf::CFileManager::Exists(FontsDir() + "/Gamma.ttf"));
    EXPECT_TRUE(log.empty());

    std::filesystem::remove(FontsDir() + "/Beta.ttf");
    Delete(*list, {FontListController::kUserSection, 1});
    EXPECT_EQ(list->fontsArray(), (std::vector<std::u16string>{u"", u"Gamma.ttf"}));
    const std::string gone = "ePubDefaultFontCnDeleted(" + FontsDir() + "/Beta.ttf)";
    EXPECT_EQ(log, (std::vector<std::string>{"root:" + gone, "parent:" + gone}));
}

// On a tablet the choice reaches the receivers one second after the touch,
// also when the list has been closed meanwhile; on a phone at once.
TEST_F(FontListTest, TabletSendsTheChoiceOneSecondLater)
{
    PutFont("Alpha.ttf");
    UseDevice(pf::EDeviceProfile::kTablet);
    auto list = Show(FontListController::kPDF, u"");
    Tap(*list, {FontListController::kUserSection, 1});
    EXPECT_EQ(list->inputFontName(), u"Alpha");
    list.reset();
    window.reset();
    loop.RunFor(0.9);
    EXPECT_TRUE(log.empty());
    loop.RunFor(0.2);
    const std::string chosen = "pdfDefaultFontChanged(Alpha," + FontsDir() + "/Alpha.ttf)";
    EXPECT_EQ(log, (std::vector<std::string>{"root:" + chosen, "parent:" + chosen}));
}

// The installed families: each a face that is no symbol face and has a
// Chinese or an English full name, Chinese-named faces first, each group by
// name, drawn in its own face at 14 points; a choice sends the display name
// and the face's file.
TEST_F(FontListTest, SystemSectionOffersNamedFacesSorted)
{
    auto list = Show(FontListController::kTXT, u"");
    const auto& fonts = list->systemFontsArray();
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(list->NumberOfSections(*list->tableView()), 3);
    EXPECT_EQ(list->TitleForHeader(*list->tableView(), FontListController::kSystemSection),
              SettingUtilities::localized(u"STRING_SETTING_FONT_SYSTEM"));
    EXPECT_EQ(list->TitleForHeader(*list->tableView(), FontListController::kUserSection),
              SettingUtilities::localized(u"STRING_SETTING_FONT_USER"));
    for (size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_FALSE(fonts[i]->isSymbol());
        EXPECT_TRUE(fonts[i]->hasChnFontInfo() || fonts[i]->hasEngFontInfo());
        if (i > 0) {
            EXPECT_LE(fonts[i - 1]->compare(*fonts[i]), 0) << i;
        }
    }
    const pf::CIndexPath first{FontListController::kSystemSection, 0};
    list->tableView()->ScrollToRow(first, pf::ETableViewScrollPosition::kMiddle, false);
    list->tableView()->LayoutIfNeeded();
    const pf::CTableViewCell* cell = list->tableView()->CellForRow(first);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(const_cast<pf::CTableViewCell*>(cell)->TextLabel().Style().font.PointSize(), 14);
    EXPECT_EQ(const_cast<pf::CTableViewCell*>(cell)->TextLabel().Style().font.Name(),
              pf::ToUTF8(fonts[0]->uiFontName().value_or(u"")));
    Tap(*list, first);
    const std::string chosen =
        "txtFontChanged(" + pf::ToUTF8(*fonts[0]->displayName()) + "," + pf::ToUTF8(*fonts[0]->path()) + ")";
    EXPECT_EQ(log, (std::vector<std::string>{"root:" + chosen, "parent:" + chosen}));
    EXPECT_FALSE(list->isUserFont());
    // Back to a user font: the mark moves to the user section.
    Tap(*list, kDefaultRow);
    EXPECT_TRUE(list->isUserFont());
    EXPECT_EQ(log.back(), "parent:txtFontChanged(,)");
}

// The add-font row's button asks the slot's data source for the upload;
// the view going away drops the lists and marks, which the next view
// reads again.
TEST_F(FontListTest, AddFontButtonAndUnload)
{
    PutFont("Alpha.ttf");
    auto list = Show(FontListController::kVELMEn, u"");
    auto* cell = list->tableView()->CellForRow({FontListController::kAddFontSection, 0});
    ASSERT_NE(cell, nullptr);
    pf::CButton* button = nullptr;
    for (const auto& sub : cell->Subviews())
        if (auto* b = dynamic_cast<pf::CButton*>(sub.get()))
            button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->CurrentTitle(), SettingUtilities::localized(u"STRING_SETTING_READING_ADD_FONT"));
    // Made 322 wide over a 320 row, it keeps its margins as the row takes
    // the grouped table's width.
    EXPECT_EQ(button->Frame(), pf::MakeRect(-1, -1, cell->Bounds().size.width + 2, 46));
    button->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_EQ(log, std::vector<std::string>{"root:popWifiTransferViewForVELMFontEn(list)"});
    list->viewDidUnload();
    EXPECT_TRUE(list->fontsArray().empty());
    EXPECT_TRUE(list->systemFontsArray().empty());
    EXPECT_FALSE(list->lastIndexPath());
    window->AddSubview(list->View());
    window->LayoutIfNeeded();
    EXPECT_EQ(list->fontsArray().size(), 2u);
    EXPECT_FALSE(list->systemFontsArray().empty());
}

// The frame on both devices: a tablet's popover without Done, a phone's
// Done and its table at 65 from platform 7 on, else at 45.
TEST_F(FontListTest, FramesOnPhoneAndTablet)
{
    const struct {
        pf::EDeviceProfile device;
        double coreFoundation;
        pf::CRect table;
        bool done;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, 847.2, pf::MakeRect(0, 45, 290, 334), false},
        {pf::EDeviceProfile::kPhone, 847.2, pf::MakeRect(0, 65, 320, 415), true},
        {pf::EDeviceProfile::kPhone, 793.0, pf::MakeRect(0, 45, 320, 435), true},
    };
    for (const auto& c : cases) {
        pf::CDeviceFacts device = pf::DeviceProfile(c.device);
        device.coreFoundationVersion = c.coreFoundation;
        pf::SetCurrentDevice(device);
        auto list = std::make_shared<FontListController>();
        list->View();
        EXPECT_EQ(list->tableView()->Frame(), c.table) << c.coreFoundation;
        EXPECT_EQ(list->doneButton() != nullptr, c.done);
        EXPECT_EQ(list->titleLabel()->Text(), SettingUtilities::localized(u"STRING_SETTING_READING_FONT_CHS"));
        EXPECT_EQ(list->contentSizeForViewInPopover(), c.done ? pf::CSize{} : pf::MakeSize(290, 344));
    }
}

// A hostile folder: 2,000 files, a name of 255 bytes, a name that is no
// UTF-8, a font file that is no font. The list opens with all of them; a
// deletion takes the very file of its row, also the one whose name is no
// UTF-8, and nothing outside the folder.
TEST_F(FontListTest, HostileUserFolder)
{
    std::filesystem::create_directories(FontsDir());
    for (int i = 0; i < 2000; ++i)
        std::ofstream(FontsDir() + "/f" + std::to_string(10000 + i) + ".ttf") << "";
    const std::string longName = std::string(251, 'n') + ".ttf";
    PutFont(longName);
    const std::string odd = std::string("\xff\xfe-odd") + ".ttf";
    PutFont(odd);
    auto list = Show(FontListController::kTXT, u"");
    ASSERT_EQ(list->fontsArray().size(), 2003u);
    const auto& names = list->fontsArray();
    const auto at = std::find(names.begin(), names.end(), pf::FromUTF8(odd));
    ASSERT_NE(at, names.end());
    const int row = int(at - names.begin());
    Delete(*list, {FontListController::kUserSection, row});
    EXPECT_FALSE(std::filesystem::exists(FontsDir() + "/" + odd));
    EXPECT_TRUE(std::filesystem::exists(FontsDir() + "/" + longName));
    EXPECT_EQ(list->fontsArray().size(), 2002u);
}

} // namespace ORVIA_UNITY_ID
