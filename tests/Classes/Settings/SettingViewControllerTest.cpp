/*
 * Drives the settings root through its callbacks and checks four effects: the model, the settings
 * file, the calls to the reading or library screen, and the reload of the root's list. Recording
 * doubles stand in for both screens, and a virtual clock with its own run loop makes delayed work
 * testable without waiting. A test builds a root for one caller, removes the file or clears the
 * logs, makes the call, then reads the log and loads the file afresh. The root loads its model
 * when it is made, so stored values have to be written before that.
 */
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Navigation.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

namespace ORVIA_UNITY_ID {

using SettingViewControllerTest = SettingsFixture;

// Each settings root loads the file when it is made and saves its whole
// model; the roots share nothing but the file, so the last save wins.
TEST_F(SettingViewControllerTest, RootsLoadAtCreationAndTheLastSaveWins)
{
    // Written before the roots exist, because they read the file only as they are made. The values
    // 2 and 1 are what both must start from.
    SettingOptionsDataOperation stored;
    stored.settingData()->pageAnimation = 2;
    stored.settingData()->txtData->alignType = 1;
    ASSERT_EQ(stored.saveSettings(), 0);

    SettingViewController first;
    SettingViewController second;
    EXPECT_EQ(first.settingData()->pageAnimation, 2);
    EXPECT_EQ(second.settingData()->txtData->alignType, 1);
    EXPECT_NE(first.settingData(), second.settingData());

    // The first root writes page animation 0, but the second still holds the 2 it loaded earlier.
    // Its save puts that 2 back together with its own alignment 2, so the 0 is lost.
    first.settingData()->pageAnimation = 0;
    first.saveSettings();
    second.settingData()->txtData->alignType = 2;
    second.saveSettings();
    // Made after both saves, so its model shows what the file finally holds.
    const SettingViewController third;
    EXPECT_EQ(third.settingData()->pageAnimation, 2) << "the second root saved its own model last";
    EXPECT_EQ(third.settingData()->txtData->alignType, 2);
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

namespace {

// The reading screen as the settings root sees it: each setter it answers
// written to a log.
class ReadingDouble : public SettingViewControllerForReadingDelegate {
public:
    // Bit mask of the setters the root may send. The double logs a setter even when its bit is
    // off, so a call that ignored the mask would show up in the log.
    uint64_t answered = kAllReadingSetters;
    std::vector<std::string> log;
    uint64_t answeredSetters() const override { return answered; }
    void Note(const std::string& call) { log.push_back(call); }
    // Integers and floats both widen to double and print in the stream's default format, without
    // trailing zeros: 2.0f gives "2", 100.0f gives "100" and 0.25f gives "0.25". The expected
    // strings in the tests depend on this form.
    static std::string N(double v)
    {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    void setPageAnimation(int32_t v) override { Note("setPageAnimation(" + N(v) + ")"); }
    void setHorizontalGestureMode(int32_t v) override { Note("setHorizontalGestureMode(" + N(v) + ")"); }
    void setVerticalGestureMode(int32_t v) override { Note("setVerticalGestureMode(" + N(v) + ")"); }
    void setPressPageLeft(int32_t v) override { Note("setPressPageLeft(" + N(v) + ")"); }
    void setPageLayoutMode(int32_t v) override { Note("setPageLayoutMode(" + N(v) + ")"); }
    void setColumnMode(int32_t v) override { Note("setColumnMode(" + N(v) + ")"); }
    void setHyphenationLanguage(int32_t v) override { Note("setHyphenationLanguage(" + N(v) + ")"); }
    void screenRemainsLit(int32_t v) override { Note("screenRemainsLit(" + N(v) + ")"); }
    void setVELMLineSpacing(float v) override { Note("setVELMLineSpacing(" + N(v) + ")"); }
    void setVELMParaSpacing(float v) override { Note("setVELMParaSpacing(" + N(v) + ")"); }
    void setTXTAlignType(int32_t v) override { Note("setTXTAlignType(" + N(v) + ")"); }
    void setTXTLineSpacing(float v) override { Note("setTXTLineSpacing(" + N(v) + ")"); }
    void setTXTParaSpacing(float v) override { Note("setTXTParaSpacing(" + N(v) + ")"); }
    void setTXTFirstLineIndent(int32_t v) override { Note("setTXTFirstLineIndent(" + N(v) + ")"); }
    void setTXTBlankLineStrategy(int32_t v) override { Note("setTXTBlankLineStrategy(" + N(v) + ")"); }
    void setEPUBAlignType(int32_t v) override { Note("setEPUBAlignType(" + N(v) + ")"); }
    void setEPUBLineSpacing(float v) override { Note("setEPUBLineSpacing(" + N(v) + ")"); }
    void setEPUBParaSpacing(float v) override { Note("setEPUBParaSpacing(" + N(v) + ")"); }
    void setEPUBFirstLineIndent(int32_t v) override { Note("setEPUBFirstLineIndent(" + N(v) + ")"); }
    void setLightDegree(float v) override { Note("setLightDegree(" + N(v) + ")"); }
    void showStatusBar(bool v) override { Note(std::string("showStatusBar(") + (v ? "1" : "0") + ")"); }
    // The font setters share one log form, "font", the slot and then name and path, in place of
    // the method name, so expected entries must be written that way.
    void setVELMDefaultFontCn(const std::u16string& n, const std::u16string& p) override { Font("VELMCn", n, p); }
    void setVELMDefaultFontEn(const std::u16string& n, const std::u16string& p) override { Font("VELMEn", n, p); }
    void setPDFDefaultFont(const std::u16string& n, const std::u16string& p) override { Font("PDF", n, p); }
    void setTXTDefaultFont(const std::u16string& n, const std::u16string& p) override { Font("TXT", n, p); }
    void setEPUBDefaultFontCn(const std::u16string& n, const std::u16string& p) override { Font("EPUBCn", n, p); }
    void setEPUBDefaultFontEn(const std::u16string& n, const std::u16string& p) override { Font("EPUBEn", n, p); }
    void dismissSettingViewController() override { Note("dismissSettingViewController"); }
    // Empty strings stay visible as empty places: a slot set back to the default font is logged as
    // "font PDF(,)".
    void Font(const char* slot, const std::u16string& n, const std::u16string& p)
    {
        Note(std::string("font ") + slot + "(" + pf::ToUTF8(n) + "," + pf::ToUTF8(p) + ")");
    }
};

// Logs the dismissal and the two file-name switches; the remaining calls do nothing, and the
// history query answers false.
class LibraryDouble : public SettingViewControllerForBookMgrDelegate {
public:
    std::vector<std::string> log;
    void dismissSettingViewController() override { log.push_back("dismissSettingViewController"); }
    void clearAllHistory() override {}
    bool getHasBookHistoryRecord() override { return false; }
    void displayFileName(bool on) override { log.push_back(std::string("displayFileName(") + (on ? "1)" : "0)")); }
    // The logged word is shorter than the method's name, and DisplayFileNames compares against
    // "displayVelm(1)".
    void displayVelmFileName(bool on) override { log.push_back(std::string("displayVelm(") + (on ? "1)" : "0)")); }
    void popWifiTransferView(pf::CViewController&) override {}
};

// A data source that counts how often the root's list asks for its rows.
class CountingList : public pf::ITableViewDataSource {
public:
    int reloads = 0;
    // Counts each request, however many one reload makes, so tests ask only whether the count is
    // above zero. With no rows reported, there is no row for which the null cell below would be
    // needed.
    int NumberOfRows(pf::CTableView&, int) override
    {
        ++reloads;
        return 0;
    }
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView&, const pf::CIndexPath&) override { return nullptr; }
};

// Installs its own clock and run loop for the whole process, so time moves only when a test
// advances it. The doubles belong to the fixture and are shared by the roots a test builds; their
// logs therefore carry over from one root to the next until they are cleared.
class SettingCallbacksTest : public SettingsFixture {
protected:
    SettingCallbacksTest() : loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    ~SettingCallbacksTest() override
    {
        // Runs before the members are destroyed, so the process lets go of the loop and the clock
        // while both still exist.
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    // A root over a book (caller 1) or in the library (0), with its list
    // and both delegates.
    std::shared_ptr<SettingViewController> Root(int32_t caller)
    {
        auto root = std::make_shared<SettingViewController>();
        root->setNCallerId(caller);
        root->setDelegate(reading);
        root->setDelegateForBookMgr(library);
        auto table = pf::CTableView::Create(pf::MakeRect(0, 0, 320, 480));
        table->SetDataSource(list);
        root->setTableView(table);
        // Reset last, so that requests made while the table was being attached do not count as a
        // reload caused by the callback under test.
        list->reloads = 0;
        return root;
    }
    // Must stay declared before the loop: members are built in this order, and the loop is
    // constructed from the clock.
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::shared_ptr<ReadingDouble> reading = std::make_shared<ReadingDouble>();
    std::shared_ptr<LibraryDouble> library = std::make_shared<LibraryDouble>();
    std::shared_ptr<CountingList> list = std::make_shared<CountingList>();
};

// One row of the callback table: the call to make, how to read its field from a loaded model, the
// text expected there, whether the list reloads, and the single log entry expected over a book.
struct CallbackCase {
    const char* name;
    std::function<void(SettingViewController&)> call;
    // The stored field, read back from the file.
    std::function<std::string(const BookSettingData&)> stored;
    std::string expected;
    // True asks for at least one request for rows, false for none at all.
    bool reloads;
    std::string forwarded;
};

// Uses the double's own number format, so stored values and logged arguments are written alike.
std::string S(double v) { return ReadingDouble::N(v); }

const std::vector<CallbackCase>& Callbacks()
{
    using R = SettingViewController;
    using D = const BookSettingData&;
    // Built on first use and then shared by both caller passes. The fractions used, such as 0.25,
    // 1.25 and 1.5, are exact in binary, so they carry no rounding error into the compared text.
    // The PDF row passes an empty name and path, which has to be stored and forwarded like any
    // other font. Of the font rows only the TXT one expects a reload.
    static const std::vector<CallbackCase> cases = {
        {"pageAnimation", [](R& r) { r.pageAnimationOptionChanged(2); }, [](D s) { return S(s.pageAnimation); }, "2",
         true, "setPageAnimation(2)"},
        {"horizontal", [](R& r) { r.horizontalGestureOptionChanged(0); },
         [](D s) { return S(s.horizontalGestureMode); }, "0", true, "setHorizontalGestureMode(0)"},
        {"vertical", [](R& r) { r.verticalGestureOptionChanged(2); }, [](D s) { return S(s.verticalGestureMode); }, "2",
         true, "setVerticalGestureMode(2)"},
        {"pressPageLeft", [](R& r) { r.pressPageLeftOptionChanged(1); }, [](D s) { return S(s.pressPageLeft); }, "1",
         true, "setPressPageLeft(1)"},
        {"pageLayout", [](R& r) { r.pageLayoutModeChanged(3); }, [](D s) { return S(s.pageLayoutMode); }, "3", true,
         "setPageLayoutMode(3)"},
        {"idle", [](R& r) { r.IdleTimeOptionChanged(2); }, [](D s) { return S(s.screenRemainsLit); }, "2", true,
         "screenRemainsLit(2)"},
        {"columns", [](R& r) { r.columnModeOptionChanged(1); }, [](D s) { return S(s.columnMode); }, "1", true,
         "setColumnMode(1)"},
        {"hyphenation", [](R& r) { r.hyphenationOptionChanged(3); }, [](D s) { return S(s.hyphenationLanguage); }, "3",
         true, "setHyphenationLanguage(3)"},
        {"light", [](R& r) { r.lightDegreeChanged(0.25f); }, [](D s) { return S(s.light); }, "0.25", false,
         "setLightDegree(0.25)"},
        {"velmLine", [](R& r) { r.velmReflowingLineSpacingChanged(100.0f); },
         [](D s) { return S(s.velmData->lineSpacing); }, "100", false, "setVELMLineSpacing(100)"},
        {"velmPara", [](R& r) { r.velmReflowingParaSpacingChanged(1.5f); },
         [](D s) { return S(s.velmData->paraSpacing); }, "1.5", false, "setVELMParaSpacing(1.5)"},
        {"txtIndent", [](R& r) { r.txtParaHeadSpacingChanged(0); }, [](D s) { return S(s.txtData->firstLineIndentId); },
         "0", false, "setTXTFirstLineIndent(0)"},
        {"txtAlign", [](R& r) { r.txtAlignOptionChanged(2); }, [](D s) { return S(s.txtData->alignType); }, "2", true,
         "setTXTAlignType(2)"},
        {"txtLine", [](R& r) { r.txtLineSpacingChanged(2.0f); }, [](D s) { return S(s.txtData->lineSpacing); }, "2",
         true, "setTXTLineSpacing(2)"},
        {"txtPara", [](R& r) { r.txtParaSpacingChanged(1.25f); }, [](D s) { return S(s.txtData->paraSpacing); }, "1.25",
         true, "setTXTParaSpacing(1.25)"},
        {"txtBlank", [](R& r) { r.txtBlankLineStrategyChanged(1); },
         [](D s) { return S(s.txtData->blankLineStrategy); }, "1", false, "setTXTBlankLineStrategy(1)"},
        {"epubIndent", [](R& r) { r.ePubParaHeadSpacingChanged(0); },
         [](D s) { return S(s.epubData->firstLineIndentId); }, "0", false, "setEPUBFirstLineIndent(0)"},
        {"epubAlign", [](R& r) { r.ePubAlignOptionChanged(3); }, [](D s) { return S(s.epubData->alignType); }, "3",
         false, "setEPUBAlignType(3)"},
        {"epubLine", [](R& r) { r.ePubLineSpacingChanged(1.25f); }, [](D s) { return S(s.epubData->lineSpacing); },
         "1.25", false, "setEPUBLineSpacing(1.25)"},
        {"epubPara", [](R& r) { r.ePubParaSpacingChanged(0.0f); }, [](D s) { return S(s.epubData->paraSpacing); }, "0",
         false, "setEPUBParaSpacing(0)"},
        {"velmFontCn", [](R& r) { r.velmDefaultFontCnChanged(u"Song", u"/f/song.ttf"); },
         [](D s) { return pf::ToUTF8(s.velmData->defaultFontCn->fontName); }, "Song", false,
         "font VELMCn(Song,/f/song.ttf)"},
        {"velmFontEn", [](R& r) { r.velmDefaultFontEnChanged(u"Serif", u"/f/serif.ttf"); },
         [](D s) { return pf::ToUTF8(s.velmData->defaultFontEn->fontName); }, "Serif", false,
         "font VELMEn(Serif,/f/serif.ttf)"},
        {"txtFont", [](R& r) { r.txtFontChanged(u"Kai", u"/f/kai.ttf"); },
         [](D s) { return pf::ToUTF8(s.txtData->defaultFont->fontName); }, "Kai", true, "font TXT(Kai,/f/kai.ttf)"},
        {"pdfFont", [](R& r) { r.pdfDefaultFontChanged(u"", u""); },
         [](D s) { return pf::ToUTF8(s.pdfData->defaultFont->fontPath); }, "", false, "font PDF(,)"},
        {"epubFontCn", [](R& r) { r.ePubDefaultFontCnChanged(u"Hei", u"/f/hei.ttf"); },
         [](D s) { return pf::ToUTF8(s.epubData->defaultFontCn->fontName); }, "Hei", false,
         "font EPUBCn(Hei,/f/hei.ttf)"},
        {"epubFontEn", [](R& r) { r.ePubDefaultFontEnChanged(u"Sans", u"/f/sans.ttf"); },
         [](D s) { return pf::ToUTF8(s.epubData->defaultFontEn->fontName); }, "Sans", false,
         "font EPUBEn(Sans,/f/sans.ttf)"},
    };
    return cases;
}

} // namespace

// Each callback stores its field, reloads the root's list where the table
// marks it, writes the file, and only over a book tells the reading screen;
// from the library nothing is forwarded.
TEST_F(SettingCallbacksTest, EveryCallbackInBothContexts)
{
    // Caller 1 is a root over a book and 0 one in the library. The same rows run for both, and
    // only the forwarding may differ.
    for (const int32_t caller : {1, 0}) {
        for (const CallbackCase& c : Callbacks()) {
            SCOPED_TRACE(std::string(c.name) + " caller " + std::to_string(caller));
            auto root = Root(caller);
            // Removed after the root has loaded its model and before the call, so a file found
            // afterwards can only come from the callback.
            std::remove(SettingsFile().c_str());
            reading->log.clear();
            c.call(*root);
            // Stops the test here if the file was not written, since the next check loads it. Mode
            // 0600 lets only the owner read and write.
            ASSERT_EQ(Mode(SettingsFile()), 0600) << "written";
            EXPECT_EQ(c.stored(*Loaded()), c.expected);
            EXPECT_EQ(list->reloads > 0, c.reloads);
            // Compares the whole log, so a second or a wrong call fails as well as a missing one.
            EXPECT_EQ(reading->log, caller == 1 ? std::vector<std::string>{c.forwarded} : std::vector<std::string>{});
        }
    }
}

// A setter the reading screen does not answer is not sent; the change is
// stored and saved all the same.
TEST_F(SettingCallbacksTest, UnansweredSettersAreNotSent)
{
    // Leaves a single bit on, so the page animation change below has no setter to go to while the
    // line spacing change has.
    reading->answered = uint64_t(EReadingSetter::kTXTLineSpacing);
    auto root = Root(1);
    root->pageAnimationOptionChanged(1);
    root->txtLineSpacingChanged(1.5f);
    // An empty weak pointer means no reading screen at all; the next change must still reach the
    // model and the file.
    root->setDelegate(std::weak_ptr<SettingViewControllerForReadingDelegate>());
    root->txtParaSpacingChanged(2.0f);
    EXPECT_EQ(reading->log, std::vector<std::string>{"setTXTLineSpacing(1.5)"});
    EXPECT_EQ(Loaded()->pageAnimation, 1);
    EXPECT_FLOAT_EQ(Loaded()->txtData->paraSpacing, 2.0f);
}

// A deleted user font: every other slot on that file goes back to the
// default font, in the order VELM Chinese, VELM Latin, EPUB Latin, EPUB
// Chinese, TXT, PDF, each told to the reading screen whoever opened the
// settings; the deleting list's own slot is left; the file is written.
TEST_F(SettingCallbacksTest, FontDeletionResetsTheOtherSlots)
{
    const std::u16string gone = u"/Documents/Resources/Fonts/gone.ttf";
    for (const int32_t caller : {0, 1}) {
        SCOPED_TRACE(caller);
        auto root = Root(caller);
        BookSettingData& s = *root->settingData();
        // Four slots get the deleted font's name and path, among them the slot of the list that
        // does the deleting. The two slots left out, VELM Chinese and EPUB Latin, keep what they
        // loaded and must not appear in the log.
        for (const auto& font :
             {s.velmData->defaultFontEn, s.pdfData->defaultFont, s.epubData->defaultFontCn, s.txtData->defaultFont}) {
            font->fontName = u"Gone";
            font->fontPath = gone;
        }
        // Keeps the name "Gone" but points at another file, which shows that slots are matched by
        // path and not by name.
        s.txtData->defaultFont->fontPath = u"/other.ttf";
        std::remove(SettingsFile().c_str());
        reading->log.clear();
        root->velmDefaultFontEnDeleted(gone);
        // Of the four slots prepared, the VELM Latin one is skipped as the deleter's own and the
        // TXT one for its different path. That leaves EPUB Chinese before PDF, and the result is
        // the same for both callers.
        EXPECT_EQ(reading->log, (std::vector<std::string>{"font EPUBCn(,)", "font PDF(,)"}));
        EXPECT_EQ(s.velmData->defaultFontEn->fontPath, gone) << "its own slot cannot point at it";
        EXPECT_EQ(s.txtData->defaultFont->fontName, u"Gone");
        // Read back from the file, because a reset made only in memory would return at the next
        // load.
        const auto stored = Loaded();
        EXPECT_TRUE(stored->pdfData->defaultFont->fontName.empty());
        EXPECT_TRUE(stored->epubData->defaultFontCn->fontPath.empty());
    }
    // A font nobody uses: nothing told, still saved.
    auto root = Root(1);
    reading->log.clear();
    // With the old file gone, finding it again proves the save took place although no slot
    // changed.
    std::remove(SettingsFile().c_str());
    root->pdfDefaultFontDeleted(u"/unused.ttf");
    EXPECT_TRUE(reading->log.empty());
    EXPECT_EQ(Mode(SettingsFile()), 0600);
}

// Every Done closes the settings: over a book the reading screen dismisses
// them and 0.5 s later the root asks it to lay itself out again; from the
// library the library screen dismisses them.
TEST_F(SettingCallbacksTest, DoneClosesTheSettings)
{
    // Declared before the token, so the counter the lambda refers to is destroyed after it.
    int relayouts = 0;
    auto token = pf::CNotificationCenter::Default().Observe(SettingViewController::kReadingViewOrientationNotification,
                                                            nullptr, [&](const pf::CNotification&) { ++relayouts; });
    // A sample of the Done entry points from the general, TXT, EPUB and PDF options, all expected
    // to close the settings in the same way.
    const std::vector<std::function<void(SettingViewController&)>> dones = {
        [](SettingViewController& r) { r.pageAnimationOptionDone(); },
        [](SettingViewController& r) { r.IdleTimeOptionDone(); },
        [](SettingViewController& r) { r.txtLineSpacingDone(); },
        [](SettingViewController& r) { r.ePubParaHeadSpacingDone(); },
        [](SettingViewController& r) { r.pdfDefaultFontDone(); },
        [](SettingViewController& r) { r.txtSettingsDone(); },
    };
    for (const auto& done : dones) {
        relayouts = 0;
        reading->log.clear();
        library->log.clear();
        auto book = Root(1);
        done(*book);
        EXPECT_EQ(reading->log, std::vector<std::string>{"dismissSettingViewController"});
        // Stops short of the 0.5 s delay, so running the loop must deliver nothing yet. The next
        // step brings the total to 0.4 + 0.2 = 0.6 s, past the delay, and the notification is then
        // due.
        clock.Advance(0.4);
        loop.RunOnce();
        EXPECT_EQ(relayouts, 0);
        clock.Advance(0.2);
        loop.RunOnce();
        EXPECT_EQ(relayouts, 1);
        auto shelf = Root(0);
        done(*shelf);
        // A full second is well past the delay, so a relayout wrongly scheduled from the library
        // would have arrived by now and raised the count to 2.
        clock.Advance(1);
        loop.RunOnce();
        // This log was cleared before the book root ran, so its single entry also shows that the
        // book's Done did not reach the library screen.
        EXPECT_EQ(library->log, std::vector<std::string>{"dismissSettingViewController"});
        EXPECT_EQ(relayouts, 1) << "the library context lays nothing out";
    }
}

// The root opens each general option as the device and strategy say, as
// both delegates, with its title and the stored value's row.
TEST_F(SettingCallbacksTest, OpensTheOptionScreens)
{
    // Row numbers depend on device and strategy. On the tablet row 1 opens columns under strategy
    // 1 and page layout under 0. On the phone strategy 1 has neither, so later rows move up by
    // one: idle time is row 4 there and row 5 under strategy 0.
    const struct {
        bool phone;
        int32_t strategy;
        int row;
        const char* screen; // nullptr: nothing opens
        // The stored value given to the matching field below, which is also the row to be marked.
        // It is not looked at where no screen opens.
        int32_t marked;
    } cases[] = {{false, 1, 0, "PageAnimationOptionController", 2},
                 {false, 1, 1, "ColumnModeOptionController", 1},
                 {false, 0, 1, "PageLayoutOptionController", 3},
                 {false, 0, 2, "VerticalGestureController", 2},
                 {false, 0, 3, "PressPageLeftOptionController", 1},
                 {false, 0, 4, nullptr, 0},
                 {false, 0, 5, "IdleTimeController", 3},
                 {true, 1, 1, "VerticalGestureController", 2},
                 {true, 1, 2, "PressPageLeftOptionController", 1},
                 {true, 1, 3, nullptr, 0},
                 {true, 1, 4, "IdleTimeController", 3},
                 {true, 1, 5, nullptr, 0},
                 {true, 0, 1, "PageLayoutOptionController", 3},
                 {true, 0, 5, "IdleTimeController", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.phone ? " phone" : " tablet") + " strategy " +
                     std::to_string(c.strategy));
        auto root = Root(1);
        BookSettingData& s = *root->settingData();
        // Set on the model before a row is chosen, since the option screen marks the value it
        // finds when it opens.
        s.pageAnimation = 2;
        s.columnMode = 1;
        s.pageLayoutMode = 3;
        s.verticalGestureMode = 2;
        s.pressPageLeft = 1;
        s.screenRemainsLit = 3;
        root->setNCurrentStrategry(c.strategy);
        // The root starts as the only controller on the stack, so whatever screen it opens becomes
        // the top one.
        auto navigation = pf::CNavigationController::Create(root);
        if (c.phone)
            root->didSelectedForiPhone(c.row);
        else
            root->didSelectedForiPad(c.row);
        // The cast gives null while the root itself is still on top, which is how a row that opens
        // nothing is recognised.
        auto* top = dynamic_cast<COptionScreenController*>(navigation->TopViewController());
        if (!c.screen) {
            EXPECT_EQ(top, nullptr);
            continue;
        }
        ASSERT_NE(top, nullptr);
        EXPECT_STREQ(top->ClassName(), c.screen);
        // Checked with an assertion because the next line dereferences it.
        ASSERT_TRUE(top->lastIndexPath());
        EXPECT_EQ(top->lastIndexPath()->row, c.marked);
        EXPECT_FALSE(top->Title().empty());
        // A tap reaches the root, which stores and forwards it once.
        reading->log.clear();
        top->View();
        // Row 0 differs from the marked row in each case that opens a screen, so the tap is a real
        // change of value.
        top->DidSelectRow(*top->tableView(), pf::CIndexPath{0, 0});
        EXPECT_EQ(reading->log.size(), 1u);
    }
}

// The display-file-name flags: each format's own, and the system switch
// that sets all three and tells the library screen.
TEST_F(SettingCallbacksTest, DisplayFileNames)
{
    auto root = Root(0);
    // Sets the VELM flag alone and accounts for the first of the two library log entries checked
    // below.
    root->displayVelmFileName(true);
    EXPECT_TRUE(Loaded()->velmData->displayFileName);
    auto control = pf::CSwitch::Create();
    control->SetOn(true);
    // The state is taken from the switch, so it has to be set before the call. The library hears
    // of this change once, as displayFileName, with no second message for VELM.
    root->toggleDisplayFileName(*control);
    const auto stored = Loaded();
    EXPECT_TRUE(stored->pdfData->displayFileName && stored->epubData->displayFileName);
    EXPECT_EQ(library->log, (std::vector<std::string>{"displayVelm(1)", "displayFileName(1)"}));
    control->SetOn(false);
    reading->log.clear();
    // A second root with caller 1 is needed here, because the status bar change is told to the
    // reading screen. The switch is off by now, hence the stored false and the logged 0.
    auto book = Root(1);
    book->toggleShowStatusBar(*control);
    EXPECT_FALSE(Loaded()->showStatusBar);
    EXPECT_EQ(reading->log, std::vector<std::string>{"showStatusBar(0)"});
}

} // namespace ORVIA_UNITY_ID
