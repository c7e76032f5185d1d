/*
 * Checks the settings screens that show a list of choices with one check mark, from their rows and
 * titles to frames, callbacks and navigation. A table of cases pairs each screen with a Maker,
 * which builds it around a Receivers object; the two recorders in there append to one log, so a
 * test sees who was told what and in which order. A test picks the device, builds the screen, may
 * mark a row, puts the view in a window so that cells exist, then taps and compares the log. The
 * current device is process-wide, so it has to be set before a view is built.
 */
#include "Classes/Settings/OptionScreenController.h"

#include "Classes/Settings/BlankLineStrategyController.h"
#include "Classes/Settings/ColumnModeOptionController.h"
#include "Classes/Settings/HorizontalGestureController.h"
#include "Classes/Settings/HyphenationOptionController.h"
#include "Classes/Settings/IdleTimeController.h"
#include "Classes/Settings/LineSpacingController.h"
#include "Classes/Settings/PageAnimationOptionController.h"
#include "Classes/Settings/PageLayoutOptionController.h"
#include "Classes/Settings/ParaHeadSpacingController.h"
#include "Classes/Settings/ParaSpacingController.h"
#include "Classes/Settings/PressPageLeftOptionController.h"
#include "Classes/Settings/ReadDirectionOptionController.h"
#include "Classes/Settings/SettingLineSpacingController.h"
#include "Classes/Settings/VerticalGestureController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace ORVIA_UNITY_ID {

namespace {

// Uses the stream's short form, so 1.25 gives "1.25" and 100 gives "100". std::to_string would
// give "1.250000", and the expected log entries would no longer match.
std::string Number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// Every option protocol, each call written to a shared log as
// "NAME:callback(value)".
#define ORVIA_RECORD_INT(changed, done)                                                                                \
    void changed(int32_t v) override { log->push_back(name + ":" #changed "(" + std::to_string(v) + ")"); }            \
    void done() override { log->push_back(name + ":" #done); }
// Differs from the integer macro in the value's type and in going through Number. The callback's
// own name is stringised into the entry, so txtLineSpacingChanged with 1.25 on root logs
// "root:txtLineSpacingChanged(1.25)".
#define ORVIA_RECORD_FLOAT(changed, done)                                                                              \
    void changed(float v) override { log->push_back(name + ":" #changed "(" + Number(v) + ")"); }                      \
    void done() override { log->push_back(name + ":" #done); }

// One class takes every role, so the same object can be set as any delegate of any screen. A call
// through the wrong protocol then still lands in the log, under a name that gives it away, instead
// of being lost.
class Recorder : public PageAnimationOptionDelegate,
                 public PageLayoutOptionDelegate,
                 public ColumnModeOptionDelegate,
                 public VerticalGestureOptionDelegate,
                 public HorizontalGestureOptionDelegate,
                 public PressPageLeftOptionDelegate,
                 public ReadDirectionOptionDelegate,
                 public HyphenationOptionDelegate,
                 public TXTBlankLineStrategyDelegate,
                 public IdleTimeOptionDelegate,
                 public VELMReflowingLineSpacingDelegate,
                 public TXTLineSpacingDelegate,
                 public EPUBLineSpacingDelegate,
                 public VELMReflowingParaSpacingDelegate,
                 public TXTParaSpacingDelegate,
                 public EPUBParaSpacingDelegate,
                 public TXTParaHeadSpacingDelegate,
                 public EPUBParaHeadSpacingDelegate,
                 public LineSpacingDelegate {
public:
    Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    std::string name;
    // Borrowed, not owned: the vector has to outlive the recorder and stay at the same address.
    std::vector<std::string>* log;
    ORVIA_RECORD_INT(pageAnimationOptionChanged, pageAnimationOptionDone)
    ORVIA_RECORD_INT(pageLayoutModeChanged, pageLayoutModeDone)
    ORVIA_RECORD_INT(columnModeOptionChanged, columnModeOptionDone)
    ORVIA_RECORD_INT(verticalGestureOptionChanged, verticalGestureOptionDone)
    ORVIA_RECORD_INT(horizontalGestureOptionChanged, horizontalGestureOptionDone)
    ORVIA_RECORD_INT(pressPageLeftOptionChanged, pressPageLeftOptionDone)
    ORVIA_RECORD_INT(readDirectionOptionChanged, readDirectionOptionDone)
    ORVIA_RECORD_INT(hyphenationOptionChanged, hyphenationOptionDone)
    ORVIA_RECORD_INT(txtBlankLineStrategyChanged, txtBlankLineStrategyDone)
    ORVIA_RECORD_INT(IdleTimeOptionChanged, IdleTimeOptionDone)
    ORVIA_RECORD_FLOAT(velmReflowingLineSpacingChanged, velmReflowingLineSpacingDone)
    ORVIA_RECORD_FLOAT(txtLineSpacingChanged, txtLineSpacingDone)
    ORVIA_RECORD_FLOAT(ePubLineSpacingChanged, ePubLineSpacingDone)
    ORVIA_RECORD_FLOAT(velmReflowingParaSpacingChanged, velmReflowingParaSpacingDone)
    ORVIA_RECORD_FLOAT(txtParaSpacingChanged, txtParaSpacingDone)
    ORVIA_RECORD_FLOAT(ePubParaSpacingChanged, ePubParaSpacingDone)
    ORVIA_RECORD_INT(txtParaHeadSpacingChanged, txtParaHeadSpacingDone)
    ORVIA_RECORD_INT(ePubParaHeadSpacingChanged, ePubParaHeadSpacingDone)
    ORVIA_RECORD_FLOAT(lineSpacingChanged, lineSpacingDone)
};

// The two receivers of a screen: the settings root ("root") and the
// screen that opened it ("parent").
struct Receivers {
    // Declared before the recorders, which take its address. Copying a Receivers would leave the
    // copy's recorders writing to the first object's log, so makers get it by reference.
    std::vector<std::string> log;
    std::shared_ptr<Recorder> root = std::make_shared<Recorder>("root", &log);
    std::shared_ptr<Recorder> parent = std::make_shared<Recorder>("parent", &log);
};

using Maker = std::function<std::shared_ptr<COptionScreenController>(Receivers&)>;

// Returns a factory and not a screen, so the static case table holds no screens and each run gets
// a new one with its own receivers. It fits the screens that have a single data source and parent
// pair.
template <class Screen>
Maker Plain()
{
    return [](Receivers& r) {
        auto screen = std::make_shared<Screen>();
        screen->setDelegateDataSource(r.root);
        screen->setDelegateParentController(r.parent);
        return screen;
    };
}

// A spacing screen opened by the format screen of the caller number, with
// the delegate pair of every format set (the routing picks one).
template <class Screen>
Maker Spacing(int32_t caller)
{
    // The caller is captured by value, because the returned maker lives on in a table after
    // Spacing has returned.
    return [caller](Receivers& r) {
        auto screen = std::make_shared<Screen>();
        screen->setCallerID(caller);
        // The first-line indent has no VELM format. With if constexpr the branch is dropped at
        // compile time for that screen, so it needs no such setters; a plain if would still have
        // to compile.
        if constexpr (!std::is_same_v<Screen, ParaHeadSpacingController>) {
            screen->setDelegateDataSourceForVELM(r.root);
            screen->setDelegateParentControllerForVELM(r.parent);
        }
        // With the same two receivers behind every format, the log shows which callback the caller
        // number led to. A screen that used a wrong pair would log that pair's callback name.
        screen->setDelegateDataSourceForTXT(r.root);
        screen->setDelegateParentControllerForTXT(r.parent);
        screen->setDelegateDataSourceForEPUB(r.root);
        screen->setDelegateParentControllerForEPUB(r.parent);
        return screen;
    };
}

// This screen has one delegate and no parent, so a tap gives one entry, under "root".
Maker LineSpacingAlone()
{
    return [](Receivers& r) {
        auto screen = std::make_shared<SettingLineSpacingController>();
        screen->setDelegate(r.root);
        return screen;
    };
}

// Resolves a key through the main bundle. The expected labels are written as keys and looked up
// here, so the tests hold in whatever language the bundle gives.
std::u16string Text(const std::u16string& key) { return pf::CBundle::Main().LocalizedString(key); }

class OptionScreenTest : public ::testing::Test {
protected:
    // Every test starts as a phone with 847.2, the value above the 793.0 limit; a test that needs
    // another device calls Use again.
    void SetUp() override { Use(pf::EDeviceProfile::kPhone, 847.2); }
    void TearDown() override { pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone)); }
    // Takes effect for views built afterwards, so call it before the screen's View is first asked
    // for.
    static void Use(pf::EDeviceProfile profile, double coreFoundation)
    {
        pf::CDeviceFacts device = pf::DeviceProfile(profile);
        device.coreFoundationVersion = coreFoundation;
        pf::SetCurrentDevice(device);
    }
    // The screen's view in a window, laid out, so that its rows are cells.
    void Show(const std::shared_ptr<COptionScreenController>& screen)
    {
        // Replaces the window of an earlier Show. A test can therefore show several screens in
        // turn, or the same one again after its view was unloaded.
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
        window->AddSubview(screen->View());
        window->LayoutIfNeeded();
    }
    // The rows that show the check mark.
    static std::vector<int> Marked(COptionScreenController& screen)
    {
        std::vector<int> rows;
        // The static_cast relies on every row of these tables being a PublicSettingsCell; a screen
        // with another cell class could not use this helper.
        for (const auto& [path, cell] : screen.tableView()->VisibleCells()) {
            const auto* picture =
                dynamic_cast<const pf::CImageView*>(static_cast<PublicSettingsCell&>(*cell).accessoryView().get());
            // An accessory view without a picture counts as unmarked, so its mere presence proves
            // nothing.
            if (picture && picture->Image())
                rows.push_back(path.row);
        }
        return rows;
    }
    // Calls the table's selection handler directly, without a touch. No hit testing is involved,
    // so the row need not be visible.
    static void TapRow(COptionScreenController& screen, int row)
    {
        screen.DidSelectRow(*screen.tableView(), pf::CIndexPath{0, row});
    }
    std::shared_ptr<pf::CWindow> window;
};

struct MemberCase {
    const char* name;
    Maker make;
    // In row order: the position of a key is the row that marked and tap refer to.
    std::vector<std::u16string> keys;
    std::u16string title;
    std::string cell;
    // A tap on this row with the row marked before (or none, -1), and what
    // the receivers hear.
    int marked;
    // Has to differ from marked, since a tap on the marked row sends nothing and heard would not
    // match.
    int tap;
    // The complete log after the tap, in order. An extra call fails the test just as a missing one
    // does.
    std::vector<std::string> heard;
};

// Built once, on first use. It holds keys and makers but no looked-up text and no screens, so
// nothing in it depends on the device set at that moment.
const std::vector<MemberCase>& Members()
{
    // The plain option screens send the row number, so a tap on the idle-time row 3 sends 3. The
    // line and paragraph spacing screens send the factor behind the row: row 1 gives 1.25 for
    // lines but 0.5 for paragraphs, and the reserved row gives 100. The first-line indent sends
    // the row again. Entries with a second "parent" line belong to screens that also tell the
    // screen that opened them.
    static const std::vector<MemberCase> cases = {
        {"PageAnimation",
         Plain<PageAnimationOptionController>(),
         {u"STRING_SETTING_PAGEANIMATION_NONE", u"STRING_SETTING_PAGEANIMATION_FLIP",
          u"STRING_SETTING_PAGEANIMATION_SLIDE"},
         u"STRING_SETTING_PAGECURL",
         "PageAnimationCell",
         1,
         2,
         {"root:pageAnimationOptionChanged(2)"}},
        {"PageLayout",
         Plain<PageLayoutOptionController>(),
         {u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_SINGLE", u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_FITWIDTH",
          u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_DOUBLE", u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_DOUBLEWITHFRONT"},
         u"STRING_SETTING_LANDSCAPE_PAGELAYOUT",
         "PageLayoutOptionCell",
         1,
         3,
         {"root:pageLayoutModeChanged(3)"}},
        {"ColumnMode",
         Plain<ColumnModeOptionController>(),
         {u"STRING_SETTING_COLUMNMODE_SINGLE", u"STRING_SETTING_COLUMNMODE_DOUBLE"},
         u"STRING_SETTING_COLUMNMODE",
         "ColumnModeOptionCell",
         0,
         1,
         {"root:columnModeOptionChanged(1)"}},
        {"VerticalGesture",
         Plain<VerticalGestureController>(),
         {u"STRING_SETTING_GESTURE_IGNORE", u"STRING_SETTING_GESTURE_ADJUSTLIGHT", u"STRING_SETTING_GESTURE_TURNPAGE"},
         u"STRING_SETTING_VERTICAL_GESTURE",
         "GestureOptionCell",
         1,
         0,
         {"root:verticalGestureOptionChanged(0)"}},
        {"HorizontalGesture",
         Plain<HorizontalGestureController>(),
         {u"STRING_SETTING_GESTURE_IGNORE", u"STRING_SETTING_GESTURE_TURNPAGE"},
         u"STRING_SETTING_HORIZONTAL_GESTURE",
         "GestureOptionCell",
         1,
         0,
         {"root:horizontalGestureOptionChanged(0)", "parent:horizontalGestureOptionChanged(0)"}},
        {"PressPageLeft",
         Plain<PressPageLeftOptionController>(),
         {u"STRING_SETTING_PRESSPAGELEFT_PREVIOUS", u"STRING_SETTING_PRESSPAGELEFT_NEXT"},
         u"STRING_SETTING_PRESSPAGELEFT",
         "PressPageLeftCell",
         0,
         1,
         {"root:pressPageLeftOptionChanged(1)"}},
        {"ReadDirection",
         Plain<ReadDirectionOptionController>(),
         {u"STRING_SETTING_READ_DIRECTION_LEFTBEGIN", u"STRING_SETTING_READ_DIRECTION_RIGHTBEGIN"},
         u"STRING_SETTING_READ_DIRECTION",
         "ReadDirectionCell",
         0,
         1,
         {"root:readDirectionOptionChanged(1)", "parent:readDirectionOptionChanged(1)"}},
        {"Hyphenation",
         Plain<HyphenationOptionController>(),
         {u"STRING_SETTING_READING_HYPHENATION_NONE", u"STRING_SETTING_READING_HYPHENATION_ENGLISH",
          u"STRING_SETTING_READING_HYPHENATION_GERMAN", u"STRING_SETTING_READING_HYPHENATION_AUTO"},
         u"STRING_SETTING_READING_HYPHENATION",
         "HyphenationOptionCell",
         1,
         3,
         {"root:hyphenationOptionChanged(3)", "parent:hyphenationOptionChanged(3)"}},
        {"BlankLineStrategy",
         Plain<BlankLineStrategyController>(),
         {u"STRING_SETTING_READING_BLANKLINE_STRATEGY_COPY", u"STRING_SETTING_READING_BLANKLINE_STRATEGY_SINGLE",
          u"STRING_SETTING_READING_BLANKLINE_STRATEGY_IGNOREALL"},
         u"STRING_SETTING_READING_BLANKLINE_STRATEGY",
         "BlankLineStrategyOptionCell",
         2,
         1,
         {"root:txtBlankLineStrategyChanged(1)", "parent:txtBlankLineStrategyChanged(1)"}},
        {"IdleTime",
         Plain<IdleTimeController>(),
         {u"STRING_SETTING_IDLETIME_2", u"STRING_SETTING_IDLETIME_4", u"STRING_SETTING_IDLETIME_6",
          u"STRING_SETTING_IDLETIME_0"},
         u"STRING_SETTING_SCREENREMAINSLIT",
         "GestureOptionCell",
         0,
         3,
         {"root:IdleTimeOptionChanged(3)"}},
        {"LineSpacing TXT",
         Spacing<LineSpacingController>(1),
         {u"STRING_SETTING_READING_LINESPACING_1_0", u"STRING_SETTING_READING_LINESPACING_1_25",
          u"STRING_SETTING_READING_LINESPACING_1_5", u"STRING_SETTING_READING_LINESPACING_2_0"},
         u"STRING_SETTING_READING_LINESPACING",
         "LineSpacingOptionCell",
         0,
         1,
         {"root:txtLineSpacingChanged(1.25)", "parent:txtLineSpacingChanged(1.25)"}},
        {"LineSpacing EPUB",
         Spacing<LineSpacingController>(2),
         {u"STRING_SETTING_READING_LINESPACING_1_0", u"STRING_SETTING_READING_LINESPACING_1_25",
          u"STRING_SETTING_READING_LINESPACING_1_5", u"STRING_SETTING_READING_LINESPACING_2_0",
          u"STRING_SETTING_READING_RESERVED"},
         u"STRING_SETTING_READING_LINESPACING",
         "LineSpacingOptionCell",
         2,
         4,
         {"root:ePubLineSpacingChanged(100)", "parent:ePubLineSpacingChanged(100)"}},
        {"ParaSpacing VELM",
         Spacing<ParaSpacingController>(0),
         {u"STRING_SETTING_READING_PARASPACING_0_0", u"STRING_SETTING_READING_PARASPACING_0_5",
          u"STRING_SETTING_READING_PARASPACING_1_0", u"STRING_SETTING_READING_PARASPACING_1_5",
          u"STRING_SETTING_READING_PARASPACING_2_0", u"STRING_SETTING_READING_RESERVED"},
         u"STRING_SETTING_READING_PARASPACING",
         "ParaSpacingOptionCell",
         -1,
         1,
         {"root:velmReflowingParaSpacingChanged(0.5)", "parent:velmReflowingParaSpacingChanged(0.5)"}},
        {"ParaSpacing TXT",
         Spacing<ParaSpacingController>(1),
         {u"STRING_SETTING_READING_PARASPACING_0_0", u"STRING_SETTING_READING_PARASPACING_0_5",
          u"STRING_SETTING_READING_PARASPACING_1_0", u"STRING_SETTING_READING_PARASPACING_1_5",
          u"STRING_SETTING_READING_PARASPACING_2_0"},
         u"STRING_SETTING_READING_PARASPACING",
         "ParaSpacingOptionCell",
         1,
         3,
         {"root:txtParaSpacingChanged(1.5)", "parent:txtParaSpacingChanged(1.5)"}},
        {"ParaHeadSpacing EPUB",
         Spacing<ParaHeadSpacingController>(1),
         {u"STRING_SETTING_READING_FIRST_LINE_INDENT_TWO", u"STRING_SETTING_READING_RESERVED"},
         u"STRING_SETTING_READING_FIRST_LINE_INDENT",
         "LineSpacingOptionCell",
         1,
         0,
         {"root:ePubParaHeadSpacingChanged(0)", "parent:ePubParaHeadSpacingChanged(0)"}},
        {"SettingLineSpacing",
         LineSpacingAlone(),
         {u"STRING_SETTING_READING_LINESPACING_1_0", u"STRING_SETTING_READING_LINESPACING_1_5",
          u"STRING_SETTING_READING_LINESPACING_2_0"},
         u"STRING_SETTING_READING_LINESPACING",
         "LineSpacingOptionCell",
         0,
         2,
         {"root:lineSpacingChanged(2)"}},
    };
    return cases;
}

} // namespace

// Each member's rows (labels of its keys), title, cell identifier and
// marked row; a tap on another row moves the mark and reports once to the
// data source or twice (data source, then parent); a tap on the marked row
// sends nothing.
TEST_F(OptionScreenTest, MembersRowsTitlesCellsAndTaps)
{
    for (const MemberCase& c : Members()) {
        SCOPED_TRACE(c.name);
        // New for each case, so the log starts empty and heard can be compared as a whole.
        Receivers r;
        auto screen = c.make(r);
        // With -1 the path stays unset, which is how a screen with no known choice is opened.
        if (c.marked >= 0)
            screen->setLastIndexPath(pf::CIndexPath{0, c.marked});
        Show(screen);
        std::vector<std::u16string> labels;
        for (const auto& key : c.keys)
            labels.push_back(Text(key));
        EXPECT_EQ(screen->list(), labels);
        // Stops the case on a wrong count, because the checks below read the first label and tap
        // rows by number.
        ASSERT_EQ(screen->tableView()->NumberOfRows(0), int(c.keys.size()));
        if (std::string(c.name) == "ReadDirection") {
            // On a phone its view holds only the table.
            EXPECT_EQ(screen->titleLabel(), nullptr);
        } else {
            ASSERT_NE(screen->titleLabel(), nullptr);
            EXPECT_EQ(screen->titleLabel()->Text(), Text(c.title));
        }
        auto* first = screen->tableView()->CellForRow(pf::CIndexPath{0, 0});
        // The table can return null for a row that has no cell, so this guards the lines that
        // dereference it.
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->ReuseIdentifier(), c.cell);
        EXPECT_EQ(first->TextLabel().Text(), labels[0]);
        EXPECT_EQ(Marked(*screen), c.marked >= 0 ? std::vector<int>{c.marked} : std::vector<int>{});

        // In the first case the mark moves from row 1 to row 2. The old mark has to go as well,
        // which is why the whole list of marked rows is compared and not just the tapped one.
        TapRow(*screen, c.tap);
        EXPECT_EQ(r.log, c.heard);
        EXPECT_EQ(Marked(*screen), std::vector<int>{c.tap});
        ASSERT_TRUE(screen->lastIndexPath());
        EXPECT_EQ(screen->lastIndexPath()->row, c.tap);
        // The first tap stored the row as the last path, so this one finds it already chosen and
        // the log must not grow.
        TapRow(*screen, c.tap);
        EXPECT_EQ(r.log, c.heard) << "the marked row sends nothing";
    }
}

// The rows' backgrounds: top, middle..., bottom; the selected background
// marked as such and placed alike.
TEST_F(OptionScreenTest, RowPositions)
{
    Receivers r;
    auto screen = Plain<PageLayoutOptionController>()(r);
    Show(screen);
    // 1 is the top row, 3 a middle row and 2 the bottom row, so the numbers do not rise with the
    // row: four rows give 1, 3, 3, 2.
    const int32_t expected[] = {1, 3, 3, 2};
    for (int row = 0; row < 4; ++row) {
        // The cast gives null both for a missing cell and for a cell of another class, so one
        // assertion covers the two.
        auto* cell = dynamic_cast<PublicSettingsCell*>(screen->tableView()->CellForRow(pf::CIndexPath{0, row}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->backgroundView().position(), expected[row]) << row;
        EXPECT_EQ(cell->selectedBackgroundView().position(), expected[row]) << row;
        EXPECT_TRUE(cell->selectedBackgroundView().isSelectBackgroundView());
        EXPECT_EQ(cell->BackgroundColor(), pf::ClearColor());
    }
}

// A spacing screen uses the pair and callbacks of its caller only; the
// first-line indent numbers its callers on its own (0 TXT, 1 EPUB). With an
// unknown caller the mark moves but nothing is sent, Done included.
TEST_F(OptionScreenTest, CallerRouting)
{
    const struct {
        const char* name;
        Maker make;
        // Only the TXT caller lacks the reserved row: 4 against 5 for lines, 5 against 6 for
        // paragraphs. An unknown caller gets the longer list, although none of its taps are
        // reported.
        int rows;
        std::vector<std::string> heard; // tap on row 0, then Done
    } cases[] = {
        {"line VELM",
         Spacing<LineSpacingController>(0),
         5,
         {"root:velmReflowingLineSpacingChanged(1)", "parent:velmReflowingLineSpacingChanged(1)",
          "root:velmReflowingLineSpacingDone"}},
        {"line TXT",
         Spacing<LineSpacingController>(1),
         4,
         {"root:txtLineSpacingChanged(1)", "parent:txtLineSpacingChanged(1)", "root:txtLineSpacingDone"}},
        {"line EPUB",
         Spacing<LineSpacingController>(2),
         5,
         {"root:ePubLineSpacingChanged(1)", "parent:ePubLineSpacingChanged(1)", "root:ePubLineSpacingDone"}},
        {"line 3", Spacing<LineSpacingController>(3), 5, {}},
        {"line -1", Spacing<LineSpacingController>(-1), 5, {}},
        {"para VELM",
         Spacing<ParaSpacingController>(0),
         6,
         {"root:velmReflowingParaSpacingChanged(0)", "parent:velmReflowingParaSpacingChanged(0)",
          "root:velmReflowingParaSpacingDone"}},
        {"para TXT",
         Spacing<ParaSpacingController>(1),
         5,
         {"root:txtParaSpacingChanged(0)", "parent:txtParaSpacingChanged(0)", "root:txtParaSpacingDone"}},
        {"para EPUB",
         Spacing<ParaSpacingController>(2),
         6,
         {"root:ePubParaSpacingChanged(0)", "parent:ePubParaSpacingChanged(0)", "root:ePubParaSpacingDone"}},
        {"para 7", Spacing<ParaSpacingController>(7), 6, {}},
        {"indent TXT",
         Spacing<ParaHeadSpacingController>(0),
         2,
         {"root:txtParaHeadSpacingChanged(0)", "parent:txtParaHeadSpacingChanged(0)", "root:txtParaHeadSpacingDone"}},
        {"indent EPUB",
         Spacing<ParaHeadSpacingController>(1),
         2,
         {"root:ePubParaHeadSpacingChanged(0)", "parent:ePubParaHeadSpacingChanged(0)",
          "root:ePubParaHeadSpacingDone"}},
        {"indent 2", Spacing<ParaHeadSpacingController>(2), 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receivers r;
        auto screen = c.make(r);
        Show(screen);
        EXPECT_EQ(screen->tableView()->NumberOfRows(0), c.rows);
        // Nothing is marked yet, so row 0 counts as a change even where the value sent is 0, as
        // with paragraph spacing.
        TapRow(*screen, 0);
        EXPECT_EQ(Marked(*screen), std::vector<int>{0});
        // Done goes to the data source alone; the parent hears of the choice but not of Done. The
        // screen is in no navigation controller here, and the call has to work without one.
        screen->doneButtonClicked();
        EXPECT_EQ(r.log, c.heard);
    }
}

// What an opener marks for a stored spacing: the first row of exactly that
// factor; 100.0 the reserved row where there is one; any other value,
// NaN included, nothing.
TEST_F(OptionScreenTest, StoredSpacingFindsItsRow)
{
    // NaN is not equal even to itself, so an exact comparison finds no row for it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For EPUB the line rows are 1, 1.25, 1.5, 2 and reserved, so 100 is row 4; TXT ends at 2 in
    // row 3 and has nothing for 100. The value 1.2500001f is the next float above 1.25, so a
    // comparison with a tolerance would wrongly mark row 1.
    const struct {
        int32_t caller;
        float stored;
        std::optional<int> row;
    } line[] = {{2, 100.0f, 4}, {0, 1.25f, 1},          {2, 1.75f, std::nullopt},     {1, 100.0f, std::nullopt},
                {1, 2.0f, 3},   {2, nan, std::nullopt}, {0, 1.2500001f, std::nullopt}};
    for (const auto& c : line) {
        // No view is built: the caller number alone has to be enough to find the row, since an
        // opener asks before the screen is shown.
        LineSpacingController screen;
        screen.setCallerID(c.caller);
        EXPECT_EQ(screen.RowOfValue(c.stored), c.row) << c.caller << " " << c.stored;
    }
    ParaSpacingController para;
    para.setCallerID(0);
    EXPECT_EQ(para.RowOfValue(100.0f), 5);
    EXPECT_EQ(para.RowOfValue(0.0f), 0);
    // Changing the caller on the same object has to change the answer: 100 was row 5 for VELM and
    // is no row for TXT.
    para.setCallerID(1);
    EXPECT_EQ(para.RowOfValue(100.0f), std::nullopt);
}

// Stored values no row stands for mark nothing; the first tap on any row
// then marks it and sends its value. A view let go and made again marks
// nothing until the next tap.
TEST_F(OptionScreenTest, UnmatchedValuesAndUnloadedViews)
{
    // The idle-time screen has rows 0 to 3, so 4 is the first value past the end, 7 lies well
    // beyond it and -1 before the start.
    for (const int stored : {7, -1, 4}) {
        Receivers r;
        auto screen = Plain<IdleTimeController>()(r);
        screen->setLastIndexPath(pf::CIndexPath{0, stored});
        Show(screen);
        EXPECT_TRUE(Marked(*screen).empty()) << stored;
        // The stored path matches no row, so it must not be taken for the tapped one, nor may
        // clearing its old mark fail.
        TapRow(*screen, 2);
        EXPECT_EQ(r.log, std::vector<std::string>{"root:IdleTimeOptionChanged(2)"}) << stored;
    }
    Receivers r;
    auto screen = Plain<VerticalGestureController>()(r);
    screen->setLastIndexPath(pf::CIndexPath{0, 1});
    Show(screen);
    // Drops the view together with the labels and the last path. The next View call has to fill
    // the labels again, but it has no path to restore the mark from.
    screen->viewDidUnload();
    EXPECT_FALSE(screen->IsViewLoaded());
    EXPECT_TRUE(screen->list().empty());
    EXPECT_FALSE(screen->lastIndexPath());
    Show(screen);
    EXPECT_EQ(screen->list().size(), 3u);
    EXPECT_TRUE(Marked(*screen).empty());
    // Neither marking a row from outside nor building the view twice may count as a choice.
    EXPECT_TRUE(r.log.empty());
    // Row 1 was the marked row before the unload, when this tap would have been silent. That it
    // sends now shows that the path was really forgotten.
    TapRow(*screen, 1);
    EXPECT_EQ(r.log, std::vector<std::string>{"root:verticalGestureOptionChanged(1)"});
}

// The frames: a tablet's popover of 290 x 344 with the table at y 45 and no
// Done button; a phone's Done button and table at y 65 above 793.0, at y
// 45 for 793.0 itself.
TEST_F(OptionScreenTest, FramesOnBothDevices)
{
    const struct {
        pf::EDeviceProfile device;
        double coreFoundation;
        // The phone's table fills the rest of a 480 high screen, so its height is 480 less its
        // top: 435 from y 45 and 415 from y 65.
        pf::CRect table;
        bool done;
        // 0 stands for a phone, where the screen sets no popover size; the height is then not
        // checked.
        double popoverWidth;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, 793.0, pf::MakeRect(0, 45, 290, 334), false, 290},
        {pf::EDeviceProfile::kTablet, 847.2, pf::MakeRect(0, 45, 290, 334), false, 290},
        {pf::EDeviceProfile::kPhone, 793.0, pf::MakeRect(0, 45, 320, 480 - 45), true, 0},
        {pf::EDeviceProfile::kPhone, 847.2, pf::MakeRect(0, 65, 320, 480 - 65), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coreFoundation);
        // Comes before the maker and the View call, because the frames are worked out from the
        // device while the view is built.
        Use(c.device, c.coreFoundation);
        Receivers r;
        auto screen = Plain<PageAnimationOptionController>()(r);
        const pf::ViewPtr view = screen->View();
        EXPECT_EQ(screen->tableView()->Frame(), c.table);
        EXPECT_EQ(screen->doneButton() != nullptr, c.done);
        EXPECT_EQ(screen->contentSizeForViewInPopover().width, c.popoverWidth);
        if (c.popoverWidth > 0) {
            EXPECT_EQ(screen->contentSizeForViewInPopover().height, 344);
        }
        // Background behind everything, the table in front.
        EXPECT_EQ(view->Subviews().front().get(), screen->backgroundImageView());
        EXPECT_EQ(view->Subviews().back(), screen->tableView());
        if (c.done) {
            // Goes through the button and not through doneButtonClicked, so it also checks that
            // the button is wired to the handler.
            screen->doneButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
            EXPECT_EQ(r.log, std::vector<std::string>{"root:pageAnimationOptionDone"});
        }
    }
}

// Back pops the screen; the phone's Done of the lone line-spacing screen
// pops it first and then tells its delegate; the left-tap screen shows its
// note under the rows.
TEST_F(OptionScreenTest, BackDoneAndFooter)
{
    Receivers r;
    auto root = std::make_shared<pf::CViewController>();
    // The root controller is what has to be on top again after each pop. The pushes are not
    // animated, so the stack can be checked at once.
    auto navigation = pf::CNavigationController::Create(root);
    auto screen = Plain<PressPageLeftOptionController>()(r);
    navigation->Push(screen, false);
    // Builds the view and lays it out; the footer's rectangle and the Back button are read from it
    // below.
    screen->View()->LayoutIfNeeded();
    EXPECT_EQ(screen->TitleForFooter(*screen->tableView(), 0), Text(u"STRING_SETTING_PRESSPAGELEFT_PROMPT"));
    // The text alone is not enough: the table must also set aside room for it, or the note would
    // not be seen.
    EXPECT_GT(pf::Height(screen->tableView()->RectForFooter(0)), 0);
    screen->backButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_EQ(navigation->TopViewController(), root.get());

    // Uses the same receivers as the first screen. The log compared at the end holds one entry, so
    // going back from the left-tap screen must have sent nothing.
    auto alone = LineSpacingAlone()(r);
    navigation->Push(alone, false);
    // Asked for only to build the view before Done is called.
    alone->View();
    alone->doneButtonClicked();
    EXPECT_EQ(navigation->TopViewController(), root.get());
    EXPECT_EQ(r.log, std::vector<std::string>{"root:lineSpacingDone"});
}

} // namespace ORVIA_UNITY_ID
