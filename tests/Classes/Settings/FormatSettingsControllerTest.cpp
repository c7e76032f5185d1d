/*
 * Drives the four format screens (VELM, PDF, TXT, EPUB) as a user would: a fixture builds the
 * settings root, puts a format screen on its navigation stack in a 320 by 480 window, and the
 * tests tap rows and read back labels, marks, saved settings and forwarded calls. Two doubles
 * stand in for the root's receivers, one for the reading screen and one for the library, and the
 * root's caller number decides which of them hears a request. Most cases write straight into the
 * root's settings after opening, then either ask the screen to reload or tap a row, since a tap
 * configures the next screen from what is stored at that moment. The root, stack and window are
 * members of the fixture and are replaced by each opening, while the doubles live for a whole test
 * and keep their log until it is cleared. Device facts such as language and platform version are
 * set before a screen is built, because its cells and frames depend on them.
 */
#include "Classes/Settings/FormatSettingsController.h"

#include "Classes/Settings/EPubSettingsController.h"
#include "Classes/Settings/PDFSettingsController.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/TXTSettingsController.h"
#include "Classes/Settings/TextAlignOptionController.h"
#include "Classes/Settings/VELMSettingsController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace ORVIA_UNITY_ID {

namespace {

// The reading screen as the root forwards to it: the setters the format
// screens reach, and the upload and the closing.
class FormatReadingDouble : public SettingViewControllerForReadingDelegate {
public:
    // Holds the calls in the order they came, as text, so one comparison of vectors checks the
    // names, the arguments, the order and that nothing else was sent.
    std::vector<std::string> log;
    // Kept as a bare address and compared for identity only. It is never followed, so it does not
    // matter whether the screen still exists.
    const pf::CViewController* uploadOver = nullptr;
    uint64_t answeredSetters() const override { return kAllReadingSetters; }
    // Goes through a stream rather than std::to_string, so trailing zeros are dropped: 2.0f is
    // logged as "2" and not as "2.000000". Whole numbers such as an alignment type take the same
    // path and come out as plain digits.
    static std::string N(double v)
    {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    void setTXTLineSpacing(float v) override { log.push_back("setTXTLineSpacing(" + N(v) + ")"); }
    void setVELMLineSpacing(float v) override { log.push_back("setVELMLineSpacing(" + N(v) + ")"); }
    void setEPUBAlignType(int32_t v) override { log.push_back("setEPUBAlignType(" + N(v) + ")"); }
    // Name and path are joined by a comma without quoting. A slot set back to the default font,
    // with both texts empty, therefore reads "(,)", which is what the deletion test looks for.
    void setVELMDefaultFontCn(const std::u16string& n, const std::u16string& p) override
    {
        log.push_back("setVELMDefaultFontCn(" + pf::ToUTF8(n) + "," + pf::ToUTF8(p) + ")");
    }
    void setTXTDefaultFont(const std::u16string& n, const std::u16string& p) override
    {
        log.push_back("setTXTDefaultFont(" + pf::ToUTF8(n) + "," + pf::ToUTF8(p) + ")");
    }
    void dismissSettingViewController() override { log.push_back("dismissSettingViewController"); }
    void popWifiTransferView(pf::CViewController& presenter) override
    {
        uploadOver = &presenter;
        log.push_back("popWifiTransferView");
    }
};

// The receiver that hears the upload request when the root's caller number is 0. It remembers only
// the screen the upload should cover. Its closing call does nothing, so a Done that went here by
// mistake would be missing from the reading double's log.
class FormatLibraryDouble : public SettingViewControllerForBookMgrDelegate {
public:
    const pf::CViewController* uploadOver = nullptr;
    void dismissSettingViewController() override {}
    void clearAllHistory() override {}
    bool getHasBookHistoryRecord() override { return false; }
    void displayFileName(bool) override {}
    void popWifiTransferView(pf::CViewController& presenter) override { uploadOver = &presenter; }
};

class FormatSettingsTest : public SettingsFixture {
protected:
    // The loop is built from the clock, then both are registered for the whole process. Screens
    // opened by a test therefore run on virtual time and do not wait for the real clock.
    FormatSettingsTest() : loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    // The body of a destructor runs before the members are destroyed, so both registrations are
    // gone before the loop and the clock are. They are withdrawn in the reverse order of their
    // registration.
    ~FormatSettingsTest() override
    {
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    // Starts from the current device facts and replaces just the language list, so the device kind
    // and platform version stay as they were. The list ends up with a single entry, which makes
    // the given language the first one. Call it before Open, since Open lays out the cells.
    void UseLanguage(const std::string& language)
    {
        pf::CDeviceFacts device = pf::CurrentDevice();
        device.languages = {language};
        pf::SetCurrentDevice(device);
    }
    // The root over a book and the format screen of the type on its
    // navigation stack, shown in a window.
    std::shared_ptr<CFormatSettingsController> Open(int32_t docType)
    {
        // Each call replaces the root, the stack and the window of the call before. A test that
        // opens a second screen must take its settings from the new root, not from a reference
        // into the old one.
        root = std::make_shared<SettingViewController>();
        // Caller number 1 sends requests to the reading double and 0 sends them to the library
        // double. Both receivers are set here, so a test can switch between them by changing the
        // number alone.
        root->setNCallerId(1);
        root->setDelegate(reading);
        root->setDelegateForBookMgr(library);
        navigation = pf::CNavigationController::Create(root);
        // An unknown document type gives null. The test then gets null back before a push or a new
        // window, and its own assertion reports it.
        auto screen = MakeFormatSettingsController(docType, root);
        if (!screen)
            return nullptr;
        navigation->Push(screen, false);
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
        window->AddSubview(navigation->View());
        // The layout pass is what puts cells into the table. Without it Cell would find no cell
        // for the row and throw.
        window->LayoutIfNeeded();
        return screen;
    }
    // Throws when the row has no cell in view or when the cell is of another class. The test then
    // fails with a message instead of following a null pointer.
    static PublicSettingsCell& Cell(CFormatSettingsController& screen, pf::CIndexPath path)
    {
        auto* cell = dynamic_cast<PublicSettingsCell*>(screen.tableView()->CellForRow(path));
        if (!cell)
            throw std::runtime_error("no cell in view");
        return *cell;
    }
    // A missing label gives a marker text, not an empty one. Where a row is expected to show no
    // value, the comparison with the empty text thus also proves that the label itself exists.
    static std::u16string Detail(CFormatSettingsController& screen, pf::CIndexPath path)
    {
        pf::CLabel* detail = Cell(screen, path).DetailTextLabel();
        return detail ? detail->Text() : u"(no detail label)";
    }
    // Looks the key up at the time of the call, so the result follows the language set last.
    // Expected texts must be fetched after UseLanguage.
    static std::u16string L(const char16_t* key) { return SettingUtilities::localized(key); }

    // Must stay declared before the loop: members are built in the order of declaration, and the
    // loop's constructor takes the clock. On the way out the loop is destroyed first, while its
    // clock still exists.
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    // One double serves every Open of a test, so entries from an earlier screen are still in its
    // log when a second screen is opened. Tests clear the log before a step whose exact calls they
    // compare.
    std::shared_ptr<FormatReadingDouble> reading = std::make_shared<FormatReadingDouble>();
    std::shared_ptr<FormatLibraryDouble> library = std::make_shared<FormatLibraryDouble>();
    std::shared_ptr<SettingViewController> root;
    std::shared_ptr<pf::CNavigationController> navigation;
    std::shared_ptr<pf::CWindow> window;
};

// What one table row must look like. The position is one of the background constants, which
// depends on where the row stands in its section.
struct RowShape {
    pf::CIndexPath path;
    const char16_t* label;
    const char* identifier;
    int32_t position;
};

} // namespace

// Each screen's title, rows (label, cell identifier, background position,
// the arrow) and footers; a document type the root does not know opens
// nothing.
TEST_F(FormatSettingsTest, RowsOfEachScreen)
{
    // Short names to keep the table readable. The first row of a section takes T, the last B,
    // those between M, and a row alone in its section S. The seven TXT rows therefore read T, five
    // times M, then B, while the single PDF row is S.
    constexpr int32_t T = UACellBackgroundView::kPositionTop, M = UACellBackgroundView::kPositionMiddle,
                      B = UACellBackgroundView::kPositionBottom, S = UACellBackgroundView::kPositionSingle;
    const struct {
        int32_t docType;
        const char* className;
        const char16_t* title;
        std::vector<RowShape> rows;
        // One entry per section, so the length of this list is also the expected number of
        // sections. An empty text stands for a section without a footer.
        std::vector<const char16_t*> footers;
    } cases[] = {
        {0,
         "VELMSettingsController",
         u"STRING_SETTING_READING_VELM",
         {{{0, 0}, u"STRING_SETTING_VELM_DEFAULT_FONTCN", "ChsDefaultFontCell", T},
          {{0, 1}, u"STRING_SETTING_VELM_DEFAULT_FONTEN", "EngDefaultFontCell", B},
          {{1, 0}, u"STRING_SETTING_READING_REFLOWING_LINESPACING", "LineSpacingCell", T},
          {{1, 1}, u"STRING_SETTING_READING_REFLOWING_PARASPACING", "ParaSpacingCell", M},
          {{1, 2}, u"STRING_SETTING_READING_HYPHENATION", "HyphenationCell", B}},
         {u"STRING_SETTING_VELM_DEFAULT_FONT_TIP", u""}},
        {3,
         "EPubSettingsController",
         u"STRING_SETTING_READING_EPUB",
         {{{0, 0}, u"STRING_SETTING_VELM_DEFAULT_FONTCN", "ChsDefaultFontCell", T},
          {{0, 1}, u"STRING_SETTING_VELM_DEFAULT_FONTEN", "EngDefaultFontCell", B},
          {{1, 0}, u"STRING_SETTING_READING_ALIGN", "AlignCell", T},
          {{1, 1}, u"STRING_SETTING_READING_LINESPACING", "LineSpacingCell", M},
          {{1, 2}, u"STRING_SETTING_READING_PARASPACING", "ParaSpacingCell", M},
          {{1, 3}, u"STRING_SETTING_READING_FIRST_LINE_INDENT", "ParaHeadSpacingCell", M},
          {{1, 4}, u"STRING_SETTING_READING_HYPHENATION", "HyphenationCell", B}},
         {u"STRING_SETTING_VELM_DEFAULT_FONT_TIP", u""}},
        {2,
         "TXTSettingsController",
         u"STRING_SETTING_READING_TXT",
         {{{0, 0}, u"STRING_SETTING_READING_FONT_CHS", "ChsFontCell", T},
          {{0, 1}, u"STRING_SETTING_READING_ALIGN", "AlignCell", M},
          {{0, 2}, u"STRING_SETTING_READING_LINESPACING", "LineSpacingCell", M},
          {{0, 3}, u"STRING_SETTING_READING_PARASPACING", "ParaSpacingCell", M},
          {{0, 4}, u"STRING_SETTING_READING_BLANKLINE_STRATEGY", "BlankLineStrategyCell", M},
          {{0, 5}, u"STRING_SETTING_READING_FIRST_LINE_INDENT", "ParaHeadSpacingCell", M},
          {{0, 6}, u"STRING_SETTING_READING_HYPHENATION", "HyphenationCell", B}},
         {u""}},
        {1,
         "PDFSettingsController",
         u"STRING_SETTING_READING_PDF",
         {{{0, 0}, u"STRING_SETTING_PDF_DEFAULT_FONT", "DefaultFontCell", S}},
         {u"STRING_SETTING_PDF_DEFAULT_FONT_TIP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        auto screen = Open(c.docType);
        ASSERT_NE(screen, nullptr);
        EXPECT_STREQ(screen->ClassName(), c.className);
        EXPECT_EQ(screen->Title(), L(c.title));
        EXPECT_EQ(screen->titleLabel()->Text(), L(c.title));
        EXPECT_EQ(screen->settingViewController(), root);
        pf::CTableView& table = *screen->tableView();
        // This has to stop the test on a mismatch, because the loop below uses the table's section
        // number as an index into the footers.
        ASSERT_EQ(table.NumberOfSections(), int(c.footers.size()));
        int rows = 0;
        for (int section = 0; section < table.NumberOfSections(); ++section) {
            rows += table.NumberOfRows(section);
            const std::u16string footer = c.footers[size_t(section)];
            // An empty entry is compared as it is and not looked up as a key. Only a real key goes
            // through the string table.
            EXPECT_EQ(screen->TitleForFooter(table, section), footer.empty() ? footer : L(footer.c_str()));
        }
        // The loop below visits just the rows listed in the case, so an extra row in the table
        // would go unnoticed there. The sum over the sections catches it: VELM must give 2 + 3 =
        // 5, EPUB 2 + 5 = 7.
        EXPECT_EQ(rows, int(c.rows.size()));
        for (const RowShape& row : c.rows) {
            PublicSettingsCell& cell = Cell(*screen, row.path);
            EXPECT_EQ(cell.TextLabel().Text(), L(row.label)) << row.identifier;
            EXPECT_EQ(cell.ReuseIdentifier(), row.identifier);
            EXPECT_EQ(cell.backgroundView().position(), row.position) << row.identifier;
            EXPECT_EQ(cell.selectedBackgroundView().position(), row.position);
            EXPECT_TRUE(cell.selectedBackgroundView().isSelectBackgroundView());
            const auto* arrow = dynamic_cast<const pf::CImageView*>(cell.accessoryView().get());
            // Stops here when the accessory is missing or is not an image view, since the next
            // line reads its frame.
            ASSERT_NE(arrow, nullptr);
            EXPECT_EQ(arrow->Frame().size, pf::MakeSize(9, 13));
        }
    }
    // 4 and -1 lie just outside the known types 0 to 3. The root passed is the one left by the
    // last case, so the null answer comes from the type and not from a missing root.
    EXPECT_EQ(MakeFormatSettingsController(4, root), nullptr);
    EXPECT_EQ(MakeFormatSettingsController(-1, root), nullptr);
}

// The value text of each row for stored values, the edge values among
// them: a spacing no row stands for shows nothing, the book's own spacing
// and alignment only where the format keeps them, any indent but 1 is two
// characters; in English, Japanese (the English texts) and Chinese.
TEST_F(FormatSettingsTest, ValueTextsPerStoredValue)
{
    using D = BookSettingData&;
    const struct {
        const char* name;
        int32_t docType;
        pf::CIndexPath path;
        // Changes one stored value in the freshly opened root. The rest of the settings keep what
        // they held, and the row at the path is the one that shows the changed value.
        std::function<void(D)> store;
        const char16_t* key; // null: no value text
    } cases[] = {
        {"VELM line 1.25",
         0,
         {1, 0},
         [](D s) { s.velmData->lineSpacing = 1.25f; },
         u"STRING_SETTING_READING_LINESPACING_1_25"},
        {"VELM line 1.3", 0, {1, 0}, [](D s) { s.velmData->lineSpacing = 1.3f; }, nullptr},
        {"VELM line 100", 0, {1, 0}, [](D s) { s.velmData->lineSpacing = 100.0f; }, u"STRING_SETTING_READING_RESERVED"},
        {"VELM para 100", 0, {1, 1}, [](D s) { s.velmData->paraSpacing = 100.0f; }, u"STRING_SETTING_READING_RESERVED"},
        {"VELM para 0",
         0,
         {1, 1},
         [](D s) { s.velmData->paraSpacing = 0.0f; },
         u"STRING_SETTING_READING_PARASPACING_0_0"},
        {"VELM hyphenation 2",
         0,
         {1, 2},
         [](D s) { s.hyphenationLanguage = 2; },
         u"STRING_SETTING_READING_HYPHENATION_GERMAN"},
        {"VELM hyphenation 9", 0, {1, 2}, [](D s) { s.hyphenationLanguage = 9; }, nullptr},
        {"TXT line 100", 2, {0, 2}, [](D s) { s.txtData->lineSpacing = 100.0f; }, nullptr},
        {"TXT line 2.0",
         2,
         {0, 2},
         [](D s) { s.txtData->lineSpacing = 2.0f; },
         u"STRING_SETTING_READING_LINESPACING_2_0"},
        {"TXT para 100", 2, {0, 3}, [](D s) { s.txtData->paraSpacing = 100.0f; }, nullptr},
        {"TXT align 4", 2, {0, 1}, [](D s) { s.txtData->alignType = 4; }, nullptr},
        {"TXT align 3", 2, {0, 1}, [](D s) { s.txtData->alignType = 3; }, u"STRING_SETTING_READING_ALIGN_JUSTIFY"},
        {"TXT blank 1",
         2,
         {0, 4},
         [](D s) { s.txtData->blankLineStrategy = 1; },
         u"STRING_SETTING_READING_BLANKLINE_STRATEGY_SINGLE"},
        {"TXT blank 3", 2, {0, 4}, [](D s) { s.txtData->blankLineStrategy = 3; }, nullptr},
        {"TXT indent 1", 2, {0, 5}, [](D s) { s.txtData->firstLineIndentId = 1; }, u"STRING_SETTING_READING_RESERVED"},
        {"TXT indent 2",
         2,
         {0, 5},
         [](D s) { s.txtData->firstLineIndentId = 2; },
         u"STRING_SETTING_READING_FIRST_LINE_INDENT_TWO"},
        {"EPUB align 4", 3, {1, 0}, [](D s) { s.epubData->alignType = 4; }, u"STRING_SETTING_READING_RESERVED"},
        {"EPUB align 1", 3, {1, 0}, [](D s) { s.epubData->alignType = 1; }, u"STRING_SETTING_READING_ALIGN_CENTER"},
        {"EPUB line 100", 3, {1, 1}, [](D s) { s.epubData->lineSpacing = 100.0f; }, u"STRING_SETTING_READING_RESERVED"},
        {"EPUB indent 0",
         3,
         {1, 3},
         [](D s) { s.epubData->firstLineIndentId = 0; },
         u"STRING_SETTING_READING_FIRST_LINE_INDENT_TWO"},
        {"EPUB hyphenation 3",
         3,
         {1, 4},
         [](D s) { s.hyphenationLanguage = 3; },
         u"STRING_SETTING_READING_HYPHENATION_AUTO"},
    };
    for (const char* language : {"en", "ja", "zh-Hans"}) {
        UseLanguage(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + language);
            auto screen = Open(c.docType);
            // Writes into the fields directly, so the screen is not told. Its rows were already
            // laid out with the old value, and without the reload that follows the label would
            // still show it.
            c.store(*root->settingData());
            screen->reloadRows();
            // A case without a key expects the empty text. VELM line spacing 1.3 is one: no row
            // stands for it, while 1.25 has its own text.
            const std::u16string expected = c.key ? L(c.key) : u"";
            // Here a row without a value and a row with an empty value count as the same. The
            // check of the label on the next line then tells what the user really sees.
            EXPECT_EQ(screen->ValueTextOfRow(c.path).value_or(u""), expected);
            EXPECT_EQ(Detail(*screen, c.path), expected);
        }
    }
    // The loop above gets its expected texts from the same lookup the screens use, so it would
    // also pass if the language were ignored. Comparing one key with a literal Chinese text closes
    // that gap.
    UseLanguage("zh-Hans");
    EXPECT_EQ(L(u"STRING_SETTING_READING_ALIGN_CENTER"), u"居中") << "the Chinese table is the one read";
}

// A font row shows the font's name; without one its file's name without
// the extension; without either the default font's name.
TEST_F(FormatSettingsTest, FontValueTexts)
{
    // The name wins over the path, as "Song" does over kai.ttf. Otherwise the last part of the
    // path is used without its extension, whatever its case and with spaces kept: "My Font.TTF"
    // gives "My Font". A path with neither slash nor dot, "noext", is shown unchanged.
    const struct {
        std::u16string name, path, shown;
    } cases[] = {
        {u"Song", u"/any/where/kai.ttf", u"Song"},
        {u"", u"/Documents/Resources/Fonts/My Font.TTF", u"My Font"},
        {u"", u"noext", u"noext"},
        {u"", u"", L(u"STRING_SETTING_READING_FONT_DEFAULT")},
    };
    for (const auto& c : cases) {
        for (const int32_t docType : {0, 1, 2, 3}) {
            auto screen = Open(docType);
            BookSettingData& s = *root->settingData();
            // The list copies the pointers, not the fonts, so the writes reach the stored
            // settings. Filling all six slots alike lets the same loop serve the four document
            // types, whichever slot a row reads.
            for (const auto& font : {s.velmData->defaultFontCn, s.velmData->defaultFontEn, s.txtData->defaultFont,
                                     s.pdfData->defaultFont, s.epubData->defaultFontCn, s.epubData->defaultFontEn}) {
                font->fontName = c.name;
                font->fontPath = c.path;
            }
            screen->reloadRows();
            EXPECT_EQ(Detail(*screen, {0, 0}), c.shown) << docType;
            // Only VELM and EPUB have a second font row. In the TXT screen row 1 is the alignment,
            // and the PDF screen has a single row.
            if (docType == 0 || docType == 3) {
                EXPECT_EQ(Detail(*screen, {0, 1}), c.shown) << docType;
            }
        }
    }
}

// The value stands under the label for the VELM value rows only where the
// first language is exactly "en", for the VELM and EPUB font rows where it
// is "en" or "ja"; every other row, and every row in another language,
// shows it at the right.
TEST_F(FormatSettingsTest, CellStylesFollowTheFirstLanguage)
{
    const struct {
        int32_t docType;
        pf::CIndexPath path;
        // Whether the value stands under the label in English and in Japanese. The other two
        // languages tried have no column, because the value must be at the right for each of these
        // rows.
        bool en, ja;
    } rows[] = {
        {0, {0, 0}, true, true}, {0, {0, 1}, true, true},   {0, {1, 0}, true, false},  {0, {1, 2}, true, false},
        {3, {0, 0}, true, true}, {3, {1, 1}, false, false}, {2, {0, 0}, false, false}, {1, {0, 0}, false, false},
    };
    // "en-GB" is there to show that the language is compared as a whole: a test on the first two
    // letters would put values under the label for it too.
    for (const char* language : {"en", "ja", "zh-Hans", "en-GB"}) {
        UseLanguage(language);
        for (const auto& r : rows) {
            auto screen = Open(r.docType);
            // For VELM row {1, 0} this gives true in "en" and false in "ja", while font row {0, 0}
            // gives true in both. "zh-Hans" and "en-GB" fall through to false.
            const bool under = std::string(language) == "en" ? r.en : std::string(language) == "ja" ? r.ja : false;
            EXPECT_EQ(Cell(*screen, r.path).Style(),
                      under ? pf::ETableViewCellStyle::kSubtitle : pf::ETableViewCellStyle::kValue1)
                << language << " " << r.docType << " " << r.path.section << "," << r.path.row;
        }
    }
}

namespace {

// What an opened screen was given: its class, title, caller number, the
// marked row, and whether its pair of receivers is the root and the format
// screen.
struct OpenedCase {
    const char* name;
    int32_t docType;
    pf::CIndexPath path;
    // Applied to the root's settings after the format screen is open and before the tap, so the
    // opened screen has to pick the value up at the moment of the tap.
    std::function<void(BookSettingData&)> store;
    const char* className;
    const char16_t* title;
    // The number by which the opened screen knows who asked. Each class counts for itself: font
    // lists use 0 and 1 for VELM, 2 for TXT, 3 for PDF, 4 and 5 for EPUB, while line spacing uses
    // 0 for VELM, 1 for TXT and 2 for EPUB.
    int32_t caller;
    // The row the screen must hold as its last chosen one, with no value meaning no mark. It is
    // not compared for font lists, which are given the font's name instead.
    std::optional<int> marked;
    // Casts the opened screen to its own class by reference, which throws std::bad_cast if another
    // class was opened. It then checks that the receivers for this caller are the root and the
    // format screen.
    std::function<bool(pf::CViewController&, SettingViewController&, CFormatSettingsController&)> delegates;
};

// The stored receiver is a pointer to one interface and the object is known by another base, so
// their addresses cannot simply be compared. Casting the object to the receiver's type first makes
// both refer to the same part. An unset receiver gives false, so it cannot match a cast that
// failed and gave null.
template <class A, class B>
bool Same(const std::shared_ptr<A>& a, B& b)
{
    return a && a.get() == dynamic_cast<A*>(&b);
}

} // namespace

// Every screen a row opens, configured before it is pushed: title, caller
// number (callId for hyphenation), the root as data source and the format
// screen as parent through the caller's pair, the stored value's row marked
// (none for a spacing no row stands for, none shown for a row that does not
// exist).
TEST_F(FormatSettingsTest, OpenedScreensAreConfigured)
{
    using D = BookSettingData&;
    using V = pf::CViewController&;
    using R = SettingViewController&;
    using F = CFormatSettingsController&;
    const std::vector<OpenedCase> cases = {
        {"VELM font Cn",
         0,
         {0, 0},
         [](D s) { s.velmData->defaultFontCn->fontName = u"Song"; },
         "FontListController",
         u"STRING_SETTING_READING_FONT_CHS",
         0,
         std::nullopt,
         [](V v, R r, F f) {
             auto& l = dynamic_cast<FontListController&>(v);
             // Besides its own pair being set, the TXT source must be empty. Filling the receivers
             // of a second caller would fail here.
             return l.inputFontName() == u"Song" && Same(l.delegateDataSourceForVELMCn(), r) &&
                    Same(l.delegateParentControllerForVELMCn(), f) && !l.delegateDataSourceForTXT();
         }},
        {"VELM font En",
         0,
         {0, 1},
         [](D) {},
         "FontListController",
         u"STRING_SETTING_READING_FONT_CHS",
         1,
         std::nullopt,
         [](V v, R r, F f) {
             auto& l = dynamic_cast<FontListController&>(v);
             return l.inputFontName().empty() && Same(l.delegateDataSourceForVELMEn(), r) &&
                    Same(l.delegateParentControllerForVELMEn(), f);
         }},
        {"VELM line",
         0,
         {1, 0},
         [](D s) { s.velmData->lineSpacing = 100.0f; },
         "LineSpacingController",
         u"STRING_SETTING_READING_REFLOWING_LINESPACING",
         0,
         4,
         [](V v, R r, F f) {
             // A stored 100 is the book's own spacing and has row 4 in the VELM list. The same
             // number stored for TXT, further down, marks nothing, as that format has no such row.
             auto& o = dynamic_cast<LineSpacingController&>(v);
             return Same(o.delegateDataSourceForVELM(), r) && Same(o.delegateParentControllerForVELM(), f);
         }},
        {"VELM line 1.3",
         0,
         {1, 0},
         [](D s) { s.velmData->lineSpacing = 1.3f; },
         "LineSpacingController",
         u"STRING_SETTING_READING_REFLOWING_LINESPACING",
         0,
         std::nullopt,
         [](V, R, F) { return true; }},
        {"VELM para",
         0,
         {1, 1},
         [](D s) { s.velmData->paraSpacing = 100.0f; },
         "ParaSpacingController",
         u"STRING_SETTING_READING_REFLOWING_PARASPACING",
         0,
         5,
         [](V v, R r, F f) {
             // In the paragraph list the book's own spacing is row 5, one further down than in the
             // line spacing list. The two lists must not share one mapping from value to row.
             auto& o = dynamic_cast<ParaSpacingController&>(v);
             return Same(o.delegateDataSourceForVELM(), r) && Same(o.delegateParentControllerForVELM(), f);
         }},
        {"VELM hyphenation",
         0,
         {1, 2},
         [](D s) { s.hyphenationLanguage = 2; },
         "HyphenationOptionController",
         u"STRING_SETTING_READING_HYPHENATION",
         1,
         2,
         [](V v, R r, F f) {
             // The language number is used as the row number: 2 marks row 2 here, and the EPUB and
             // TXT cases do the same with 0 and 3. The receivers are a single pair without a
             // format in their names, so the caller number alone tells the formats apart.
             auto& o = dynamic_cast<HyphenationOptionController&>(v);
             return Same(o.delegateDataSource(), r) && Same(o.delegateParentController(), f);
         }},
        {"EPUB font Cn",
         3,
         {0, 0},
         [](D) {},
         "FontListController",
         u"STRING_SETTING_READING_FONT_CHS",
         4,
         std::nullopt,
         [](V v, R r, F f) {
             auto& l = dynamic_cast<FontListController&>(v);
             return Same(l.delegateDataSourceForEPubCn(), r) && Same(l.delegateParentControllerForEPubCn(), f);
         }},
        {"EPUB font En",
         3,
         {0, 1},
         [](D) {},
         "FontListController",
         u"STRING_SETTING_READING_FONT_CHS",
         5,
         std::nullopt,
         [](V v, R r, F f) {
             auto& l = dynamic_cast<FontListController&>(v);
             return Same(l.delegateDataSourceForEPubEn(), r) && Same(l.delegateParentControllerForEPubEn(), f);
         }},
        {"EPUB align 4",
         3,
         {1, 0},
         [](D s) { s.epubData->alignType = 4; },
         "TextAlignOptionController",
         u"STRING_SETTING_READING_ALIGN",
         1,
         4,
         [](V v, R r, F f) {
             auto& o = dynamic_cast<TextAlignOptionController&>(v);
             // The alignment screen has a pair for each of two formats. Opened from EPUB, it must
             // leave the TXT source unset.
             return Same(o.delegateDataSourceForEPUB(), r) && Same(o.delegateParentControllerForEPUB(), f) &&
                    !o.delegateDataSourceForTXT();
         }},
        {"EPUB line",
         3,
         {1, 1},
         [](D s) { s.epubData->lineSpacing = 1.5f; },
         "LineSpacingController",
         u"STRING_SETTING_READING_LINESPACING",
         2,
         2,
         [](V v, R r, F f) {
             // 1.5 marks row 2, counted from zero.
             auto& o = dynamic_cast<LineSpacingController&>(v);
             return Same(o.delegateDataSourceForEPUB(), r) && Same(o.delegateParentControllerForEPUB(), f);
         }},
        {"EPUB para",
         3,
         {1, 2},
         [](D s) { s.epubData->paraSpacing = 0.5f; },
         "ParaSpacingController",
         u"STRING_SETTING_READING_PARASPACING",
         2,
         1,
         [](V v, R r, F f) {
             auto& o = dynamic_cast<ParaSpacingController&>(v);
             return Same(o.delegateDataSourceForEPUB(), r) && Same(o.delegateParentControllerForEPUB(), f);
         }},
        {"EPUB indent",
         3,
         {1, 3},
         [](D s) { s.epubData->firstLineIndentId = 1; },
         "ParaHeadSpacingController",
         u"STRING_SETTING_READING_FIRST_LINE_INDENT",
         1,
         1,
         [](V v, R r, F f) {
             // The stored indent number is the row to mark: 1 marks row 1 here, and 0 marks row 0
             // in the TXT case.
             auto& o = dynamic_cast<ParaHeadSpacingController&>(v);
             return Same(o.delegateDataSourceForEPUB(), r) && Same(o.delegateParentControllerForEPUB(), f);
         }},
        {"EPUB hyphenation",
         3,
         {1, 4},
         [](D s) { s.hyphenationLanguage = 0; },
         "HyphenationOptionController",
         u"STRING_SETTING_READING_HYPHENATION",
         2,
         0,
         [](V, R, F) { return true; }},
        {"TXT font",
         2,
         {0, 0},
         [](D s) { s.txtData->defaultFont->fontName = u"Kai"; },
         "FontListController",
         u"STRING_SETTING_READING_FONT_CHS",
         2,
         std::nullopt,
         [](V v, R r, F f) {
             auto& l = dynamic_cast<FontListController&>(v);
             return l.inputFontName() == u"Kai" && Same(l.delegateDataSourceForTXT(), r) &&
                    Same(l.delegateParentControllerForTXT(), f);
         }},
        {"TXT align 4",
         2,
         {0, 1},
         [](D s) { s.txtData->alignType = 4; },
         "TextAlignOptionController",
         u"STRING_SETTING_READING_ALIGN",
         0,
         4,
         [](V v, R r, F f) {
             // The stored 4 is passed on as row 4 although the TXT list has just rows 0 to 3. The
             // mark is therefore held by the screen but no row shows it.
             auto& o = dynamic_cast<TextAlignOptionController&>(v);
             return Same(o.delegateDataSourceForTXT(), r) && Same(o.delegateParentControllerForTXT(), f);
         }},
        {"TXT line 100",
         2,
         {0, 2},
         [](D s) { s.txtData->lineSpacing = 100.0f; },
         "LineSpacingController",
         u"STRING_SETTING_READING_LINESPACING",
         1,
         std::nullopt,
         [](V v, R r, F f) {
             // The expected mark is none, not row 0. A fallback to the first row would tell the
             // user that a spacing is chosen which is not stored.
             auto& o = dynamic_cast<LineSpacingController&>(v);
             return Same(o.delegateDataSourceForTXT(), r) && Same(o.delegateParentControllerForTXT(), f);
         }},
        {"TXT para",
         2,
         {0, 3},
         [](D s) { s.txtData->paraSpacing = 2.0f; },
         "ParaSpacingController",
         u"STRING_SETTING_READING_PARASPACING",
         1,
         4,
         [](V v, R r, F f) {
             auto& o = dynamic_cast<ParaSpacingController&>(v);
             return Same(o.delegateDataSourceForTXT(), r) && Same(o.delegateParentControllerForTXT(), f);
         }},
        {"TXT blank",
         2,
         {0, 4},
         [](D s) { s.txtData->blankLineStrategy = 1; },
         "BlankLineStrategyController",
         u"STRING_SETTING_READING_BLANKLINE_STRATEGY",
         -1,
         1,
         [](V v, R r, F f) {
             auto& o = dynamic_cast<BlankLineStrategyController&>(v);
             return Same(o.delegateDataSource(), r) && Same(o.delegateParentController(), f);
         }},
        {"TXT indent",
         2,
         {0, 5},
         [](D s) { s.txtData->firstLineIndentId = 0; },
         "ParaHeadSpacingController",
         u"STRING_SETTING_READING_FIRST_LINE_INDENT",
         0,
         0,
         [](V v, R r, F f) {
             auto& o = dynamic_cast<ParaHeadSpacingController&>(v);
             return Same(o.delegateDataSourceForTXT(), r) && Same(o.delegateParentControllerForTXT(), f);
         }},
        {"TXT hyphenation",
         2,
         {0, 6},
         [](D s) { s.hyphenationLanguage = 3; },
         "HyphenationOptionController",
         u"STRING_SETTING_READING_HYPHENATION",
         0,
         3,
         [](V, R, F) { return true; }},
        {"PDF font",
         1,
         {0, 0},
         [](D) {},
         "FontListController",
         u"STRING_SETTING_READING_FONT_CHS",
         3,
         std::nullopt,
         [](V v, R r, F f) {
             auto& l = dynamic_cast<FontListController&>(v);
             return Same(l.delegateDataSourceForPDF(), r) && Same(l.delegateParentControllerForPDF(), f);
         }},
    };
    for (const OpenedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = Open(c.docType);
        // No reload is needed before the tap, because the opened screen is configured from the
        // settings and not from the text in the rows.
        c.store(*root->settingData());
        // Opened as a tap opens it: pushed on the format screen's stack.
        screen->DidSelectRow(*screen->tableView(), c.path);
        pf::CViewController* top = navigation->TopViewController();
        // If the tap pushed nothing, the format screen is still on top. Stopping here gives a
        // clear failure, where the casts in the case's own check would throw.
        ASSERT_NE(top, screen.get());
        EXPECT_STREQ(top->ClassName(), c.className);
        EXPECT_EQ(top->Title(), L(c.title));
        EXPECT_TRUE(c.delegates(*top, *root, *screen));
        if (auto* list = dynamic_cast<FontListController*>(top)) {
            EXPECT_EQ(list->callerID(), c.caller);
            // A font list takes the stored font by name, which the case's own check has covered
            // where it matters. The checks of a marked row below are for option screens.
            continue;
        }
        // The hyphenation screen keeps its caller number under a method of its own, so it is asked
        // before the spacing screens.
        if (auto* hyphenation = dynamic_cast<HyphenationOptionController*>(top)) {
            EXPECT_EQ(hyphenation->callId(), c.caller);
        } else if (auto* spacing = dynamic_cast<CSpacingOptionController*>(top)) {
            EXPECT_EQ(spacing->callerID(), c.caller);
        }
        auto* option = dynamic_cast<COptionScreenController*>(top);
        ASSERT_NE(option, nullptr);
        // Turns the path into an optional row so that no mark and a mark on row 0 stay distinct.
        // EPUB hyphenation 0 must give 0, while TXT line spacing 100 must give no value.
        EXPECT_EQ(option->lastIndexPath() ? std::optional<int>(option->lastIndexPath()->row) : std::nullopt, c.marked);
    }
}

// The alignment screen: four rows for the TXT screen, five for the EPUB
// one (the last the book's own); a tap goes to the caller's data source
// then its parent, Done to the data source; an unknown caller only moves
// the mark; the marked row sends nothing.
TEST_F(FormatSettingsTest, TextAlignOptionRowsAndRouting)
{
    // Answers both the TXT and the EPUB interface, so one object can sit in the slots of both
    // formats. Two recorders write to one shared log with their names in front, which shows who
    // was told and in what order.
    struct Recorder : TXTAlignOptionDelegate, EPUBAlignOptionDelegate {
        Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
        std::string name;
        std::vector<std::string>* log;
        void txtAlignOptionChanged(int32_t v) override { log->push_back(name + ":txt(" + std::to_string(v) + ")"); }
        void txtAlignOptionDone() override { log->push_back(name + ":txtDone"); }
        void ePubAlignOptionChanged(int32_t v) override { log->push_back(name + ":epub(" + std::to_string(v) + ")"); }
        void ePubAlignOptionDone() override { log->push_back(name + ":epubDone"); }
    };
    const struct {
        int32_t caller;
        size_t rows;
        // For caller 0 the tap on row 3 gives the two "txt(3)" entries, data before parent, and
        // Done adds "data:txtDone". The parent hears nothing of Done. Caller 7 leaves the log
        // empty.
        std::vector<std::string> heard;
    } cases[] = {
        {0, 4, {"data:txt(3)", "parent:txt(3)", "data:txtDone"}},
        {1, 5, {"data:epub(3)", "parent:epub(3)", "data:epubDone"}},
        {7, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        std::vector<std::string> log;
        auto data = std::make_shared<Recorder>("data", &log);
        auto parent = std::make_shared<Recorder>("parent", &log);
        auto screen = std::make_shared<TextAlignOptionController>();
        // Set before the view is first asked for, because the number of rows depends on it: four
        // for caller 0, five for 1 and 7.
        screen->setCallerID(c.caller);
        // The receivers of both formats are set whatever the caller is. A message sent to the
        // wrong pair then appears in the log and does not vanish.
        screen->setDelegateDataSourceForTXT(data);
        screen->setDelegateParentControllerForTXT(parent);
        screen->setDelegateDataSourceForEPUB(data);
        screen->setDelegateParentControllerForEPUB(parent);
        // Row 1 is marked beforehand so that the first tap below lands on the marked row.
        screen->setLastIndexPath(pf::CIndexPath{0, 1});
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
        window->AddSubview(screen->View());
        window->LayoutIfNeeded();
        ASSERT_EQ(screen->list().size(), c.rows);
        EXPECT_EQ(screen->list().back(),
                  L(c.rows == 5 ? u"STRING_SETTING_READING_RESERVED" : u"STRING_SETTING_READING_ALIGN_JUSTIFY"));
        EXPECT_EQ(screen->titleLabel()->Text(), L(u"STRING_SETTING_READING_ALIGN"));
        EXPECT_EQ(screen->tableView()->CellForRow({0, 0})->ReuseIdentifier(), "AlignOptionCell");
        // This tap has to come before the one on row 3. It checks that the log is still empty,
        // which could no longer be seen once a real change had been recorded.
        screen->DidSelectRow(*screen->tableView(), {0, 1});
        EXPECT_TRUE(log.empty()) << "the marked row";
        screen->DidSelectRow(*screen->tableView(), {0, 3});
        screen->doneButtonClicked();
        EXPECT_EQ(log, c.heard);
        // Holds for caller 7 as well: the mark moves from row 1 to row 3 even though nobody is
        // told.
        EXPECT_EQ(screen->lastIndexPath()->row, 3);
    }
}

// A change made in an opened screen reaches the root (stored, saved,
// forwarded to the book) before the format screen shows its rows again; a
// tap on the already marked alignment changes nothing.
TEST_F(FormatSettingsTest, ChangesReachTheRootThenTheRows)
{
    auto screen = Open(2);
    screen->DidSelectRow(*screen->tableView(), {0, 2});
    auto* spacing = dynamic_cast<LineSpacingController*>(navigation->TopViewController());
    ASSERT_NE(spacing, nullptr);
    // The pushed screen has to be laid out before its table is used for the next tap.
    window->LayoutIfNeeded();
    spacing->DidSelectRow(*spacing->tableView(), {0, 3});
    // Comparing the whole vector shows that the value was forwarded exactly once. Row 3 stands for
    // 2.0, which the double logs as "2".
    EXPECT_EQ(reading->log, std::vector<std::string>{"setTXTLineSpacing(2)"});
    EXPECT_FLOAT_EQ(Loaded()->txtData->lineSpacing, 2.0f);
    // Read while the spacing screen is still on top. The row must have been refreshed by the
    // change itself and not by the format screen showing again, which is checked after the pop.
    EXPECT_EQ(Detail(*screen, {0, 2}), L(u"STRING_SETTING_READING_LINESPACING_2_0"));
    // Back to the format screen: it shows the stored value.
    navigation->Pop(false);
    EXPECT_EQ(Detail(*screen, {0, 2}), L(u"STRING_SETTING_READING_LINESPACING_2_0"));

    auto epub = Open(3);
    // Must come before the tap below, so that the alignment screen opens with row 4 marked.
    root->settingData()->epubData->alignType = 4;
    epub->DidSelectRow(*epub->tableView(), {1, 0});
    auto* align = dynamic_cast<TextAlignOptionController*>(navigation->TopViewController());
    ASSERT_NE(align, nullptr);
    window->LayoutIfNeeded();
    // With the file removed, a save would have to create it again. The missing file, seen as -1
    // below, thus proves that the tap on the marked row wrote nothing.
    std::remove(SettingsFile().c_str());
    // The same double also served the TXT part above, and its entry is still in the log.
    reading->log.clear();
    align->DidSelectRow(*align->tableView(), {0, 4});
    EXPECT_TRUE(reading->log.empty());
    EXPECT_EQ(Mode(SettingsFile()), -1) << "nothing saved";
    // The counterpart to the tap before: an unmarked row does send its change, so the silence
    // above comes from the mark and not from a broken connection.
    align->DidSelectRow(*align->tableView(), {0, 2});
    EXPECT_EQ(reading->log, std::vector<std::string>{"setEPUBAlignType(2)"});
    EXPECT_EQ(Detail(*epub, {1, 0}), L(u"STRING_SETTING_READING_ALIGN_RIGHT"));
}

// A font chosen in the VELM Chinese list is stored, saved and forwarded
// before the VELM screen shows its new name; a user font deleted there
// that another slot uses sends that slot back to the default font; Done
// anywhere closes the settings; the add-font row asks the screen that
// opened the settings to show the upload over the list.
TEST_F(FormatSettingsTest, FontChoiceDeletionDoneAndUpload)
{
    const std::string fonts = Documents() + "/Resources/Fonts";
    std::filesystem::create_directories(fonts);
    // The stream is a temporary, so the file is closed and complete at the end of this statement.
    // It must exist before the list is opened, since the test taps it as row 1 of the user
    // section. The single letter in it is enough here, as the font is known by its file name.
    std::ofstream(fonts + "/Brush.ttf") << "x";
    const std::u16string brush = pf::FromUTF8(fonts + "/Brush.ttf");
    auto screen = Open(0);
    // Makes the TXT slot a second user of the same file, so that deleting it later has another
    // slot to reset.
    root->settingData()->txtData->defaultFont->fontName = u"Brush";
    root->settingData()->txtData->defaultFont->fontPath = brush;
    screen->DidSelectRow(*screen->tableView(), {0, 0});
    auto* list = dynamic_cast<FontListController*>(navigation->TopViewController());
    ASSERT_NE(list, nullptr);
    window->LayoutIfNeeded();
    // Row 0 of the user section is the default font and row 1 is Brush, the one file put into the
    // folder.
    list->DidSelectRow(*list->tableView(), {FontListController::kUserSection, 1});
    EXPECT_EQ(reading->log.front(), "setVELMDefaultFontCn(Brush," + pf::ToUTF8(brush) + ")");
    EXPECT_EQ(Loaded()->velmData->defaultFontCn->fontName, u"Brush");
    EXPECT_EQ(Detail(*screen, {0, 0}), u"Brush");

    // The default again, then Brush deleted: the TXT slot falls back.
    list->DidSelectRow(*list->tableView(), {FontListController::kUserSection, 0});
    reading->log.clear();
    list->CommitEditingStyle(*list->tableView(), pf::ETableViewCellEditingStyle::kDelete,
                             {FontListController::kUserSection, 1});
    // Name and path are both cleared, so the logged arguments are empty on either side of the
    // comma.
    EXPECT_EQ(reading->log, std::vector<std::string>{"setTXTDefaultFont(,)"});
    EXPECT_TRUE(Loaded()->txtData->defaultFont->fontPath.empty());
    EXPECT_EQ(Detail(*screen, {0, 0}), L(u"STRING_SETTING_READING_FONT_DEFAULT"));

    reading->log.clear();
    list->actionAddFont();
    // The upload must cover the font list, the screen the user is looking at, and not the format
    // screen beneath it.
    EXPECT_EQ(reading->uploadOver, list);
    // Switches the same root to the library as its caller. The next request must reach the other
    // double, still with the list as the screen to cover.
    root->setNCallerId(0);
    list->actionAddFont();
    EXPECT_EQ(library->uploadOver, list);
    // Back to the reading screen, since the Done calls below are looked for in its log.
    root->setNCallerId(1);

    reading->log.clear();
    list->doneButtonClicked();
    // The double only records the closing, so both screens are still there and Done can be pressed
    // on each in turn. Each press must give one entry.
    screen->doneButtonClicked();
    EXPECT_EQ(reading->log, (std::vector<std::string>{"dismissSettingViewController", "dismissSettingViewController"}));
}

// The TXT and PDF screens are not told of a deletion: they read their rows
// again when they show, so a deleted font does not stay on screen.
TEST_F(FormatSettingsTest, TxtAndPdfRowsAreReadAgainWhenShown)
{
    for (const int32_t docType : {1, 2}) {
        auto screen = Open(docType);
        BookSettingData& s = *root->settingData();
        auto& font = docType == 1 ? *s.pdfData->defaultFont : *s.txtData->defaultFont;
        font.fontName = u"Gone";
        screen->reloadRows();
        // Makes sure the old name is really on screen. Otherwise the final check could pass
        // without the rows ever having been read again.
        ASSERT_EQ(Detail(*screen, {0, 0}), u"Gone");
        screen->DidSelectRow(*screen->tableView(), {0, 0});
        // Clears the slot behind the screen's back, as a deletion would leave it. Nothing is
        // reloaded here on purpose: the new text must come from the format screen showing again
        // after the pop.
        font.fontName.clear();
        font.fontPath.clear();
        navigation->Pop(false);
        window->LayoutIfNeeded();
        EXPECT_EQ(Detail(*screen, {0, 0}), L(u"STRING_SETTING_READING_FONT_DEFAULT")) << docType;
    }
}

// The frame: a tablet's popover without Done, a phone's Done button and
// the table at 65 from platform 7 on, at 45 before.
TEST_F(FormatSettingsTest, FramesOnPhoneAndTablet)
{
    const struct {
        pf::EDeviceProfile device;
        // The version number that decides between the two layouts: 847.2 counts as platform 7,
        // 793.0 as older. On the phone the table reaches the bottom of a 480 high screen either
        // way, as 65 + 415 and 45 + 435 both give 480.
        double coreFoundation;
        pf::CRect table;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, 847.2, pf::MakeRect(0, 45, 290, 334)},
        {pf::EDeviceProfile::kPhone, 847.2, pf::MakeRect(0, 65, 320, 415)},
        {pf::EDeviceProfile::kPhone, 793.0, pf::MakeRect(0, 45, 320, 435)},
    };
    for (const auto& c : cases) {
        pf::CDeviceFacts device = pf::DeviceProfile(c.device);
        device.coreFoundationVersion = c.coreFoundation;
        // Has to be in place before the controllers are made. The facts come fresh from the
        // profile, so nothing is carried over from the case before except what is set here.
        pf::SetCurrentDevice(device);
        root = std::make_shared<SettingViewController>();
        auto screen = MakeFormatSettingsController(2, root);
        // Asking for the view is what builds it. This screen has no stack or window, so without
        // the call there would be no table to measure.
        screen->View();
        EXPECT_EQ(screen->tableView()->Frame(), c.table);
        // Compares two truth values, so it checks both directions: the button is missing on a
        // tablet and present on a phone.
        EXPECT_EQ(screen->doneButton() == nullptr, device.IsTablet());
        // A phone shows no popover and must report the zero size.
        EXPECT_EQ(screen->contentSizeForViewInPopover(), device.IsTablet() ? pf::MakeSize(290, 344) : pf::CSize{});
    }
}

} // namespace ORVIA_UNITY_ID
