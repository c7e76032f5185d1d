/*
 * Tests how the reading screen turns a book's stored settings into fields of the kit's shared
 * settings object, and how annotation styles travel back into those stored settings. A test opens
 * a book through the base fixture, edits the settings held by the screen's settings controller,
 * calls loadBookSettings or one live setter, and reads the outcome from the kit. The kit object is
 * reached through a shared accessor rather than through the screen, so sentinel values written
 * beforehand separate a fresh push from a leftover. The idle time and pagination are observed
 * elsewhere: in a posted notification and in the calls the scene records.
 */
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

class ReadingViewControllerSettingsTest : public ReadingScreenFixture {
protected:
    std::shared_ptr<CMKSettingData> Kit() { return CMKSettingData::sharedSetting(); }
    // Dereferences the current screen, so a book must be open first. The settings are looked up
    // again on use, which keeps tests that open several books from holding on to those of a screen
    // already replaced.
    BookSettingData& Settings() { return *screen->settingViewController()->settingData(); }
    // Turns the page by swapping the view's bounds, 480 by 320 against 320 by 480, without a
    // window or a device rotation. It pushes nothing by itself here; the tests call a loader or
    // setter afterwards.
    void Landscape(bool on) { screen->View()->SetBounds(pf::MakeRect(0, 0, on ? 480 : 320, on ? 320 : 480)); }
    // Marks the kit's fields so that a test sees what was pushed.
    void Mark()
    {
        // -9 is no expected result of a push in these tests, while 0 is a regular layout value.
        // Without the mark, a layout of 0 left by an earlier case would look the same as one just
        // pushed.
        Kit()->setViewLayoutType(-9);
        Kit()->setHighlightStyle(nullptr);
        Kit()->setFreehandStyle(nullptr);
        Kit()->setLineSpace(-9);
        Kit()->setBlanklineStrategy(-9);
    }
};

// The fixed-layout paging rule by orientation and page layout, for PDF books
// and VELM books in the fixed strategy; reflowed books get the column value.
TEST_F(ReadingViewControllerSettingsTest, LayoutAndPagingByType)
{
    // The page layout counts only in landscape: a.pdf with layout 2 gives 2 there but 0 in
    // portrait, and layout 1 gives vertical paging in landscape but horizontal paging in portrait.
    // For reflowed books the column mode decides instead: a.txt in landscape with column mode 1
    // gives 2, and a.epub with column mode 0 gives 0 although its page layout is 1.
    const struct {
        const char* book;
        bool landscape;
        int32_t pageLayout;
        int32_t columnMode;
        int32_t layout;
        bool horizontal;
        bool vertical;
    } cases[] = {
        {"a.pdf", false, 2, 0, 0, true, false}, {"a.pdf", true, 2, 0, 2, true, false},
        {"a.pdf", true, 1, 0, 1, false, true},  {"a.pdf", false, 1, 0, 0, true, false},
        {"a.velm", true, 3, 0, 3, true, false}, {"a.txt", true, 2, 1, 2, true, false},
        {"a.txt", false, 2, 1, 0, true, false}, {"a.epub", true, 1, 0, 0, true, false},
    };
    for (const auto& c : cases) {
        Open(Book(c.book));
        ASSERT_NE(screen->scene(), nullptr);
        Landscape(c.landscape);
        Settings().pageLayoutMode = c.pageLayout;
        Settings().columnMode = c.columnMode;
        // Gesture mode 2 would force vertical paging whatever the layout, so it is held at 0 to
        // let the layout rule alone decide the two paging flags.
        Settings().verticalGestureMode = 0;
        Mark();
        // Runs after the edits and after Mark, because the values are read from the settings at
        // the time of the call. Marking later would wipe out the very results being checked.
        screen->loadBookSettings(ReadingViewController::getDocTypefromPath(screen->bookPath()));
        EXPECT_EQ(Kit()->viewLayoutType(), c.layout) << c.book << " " << c.landscape << " " << c.pageLayout;
        EXPECT_EQ(Kit()->bEnableHorizontalPage(), c.horizontal) << c.book << " " << c.pageLayout;
        EXPECT_EQ(Kit()->bEnableVerticalPage(), c.vertical) << c.book << " " << c.pageLayout;
        screen.reset();
    }
}

// Per type: what is pushed, and what is not (no styles for TXT and EPUB, no
// Latin font for TXT); the idle time goes out as a number.
TEST_F(ReadingViewControllerSettingsTest, PushedPerType)
{
    std::vector<int64_t> idle;
    auto token = pf::CNotificationCenter::Default().Observe(
        ReadingViewController::kChangeIdleTimeNotification, nullptr,
        [&](const pf::CNotification& n) { idle.push_back(n.object.AsInteger()); });
    // An expected -9 means the mark survived, so nothing was pushed: a PDF book gets no line
    // spacing, and the blank line strategy goes out for TXT only. The three spacings differ (1.25,
    // 1.5, 2.0), so taking one from the wrong type's settings would show.
    const struct {
        const char* book;
        bool styles;
        float lineSpacing;
        int32_t blankLines;
    } cases[] = {{"a.velm", true, 1.25f, -9}, {"a.pdf", true, -9, -9}, {"a.txt", false, 1.5f, 2},
                 {"a.epub", false, 2.0f, -9}};
    for (const auto& c : cases) {
        Open(Book(c.book));
        Settings().screenRemainsLit = 2;
        Settings().light = 0.7f;
        Settings().pageAnimation = 3;
        Settings().velmData->lineSpacing = 1.25f;
        Settings().txtData->lineSpacing = 1.5f;
        Settings().txtData->blankLineStrategy = 2;
        Settings().txtData->firstLineIndentId = 1;
        Settings().epubData->lineSpacing = 2.0f;
        Settings().highlightAnnotaionLine->lineColor->colorR = 0.5f;
        Settings().freehandAnnotationLine->lineWidth = 3;
        Settings().freehandAnnotationLine->lineStyle = 2;
        Mark();
        // Drops whatever was posted while the book opened, so that the list compared below holds
        // just the one notice of the explicit load.
        idle.clear();
        screen->loadBookSettings(ReadingViewController::getDocTypefromPath(screen->bookPath()));
        EXPECT_EQ(idle, std::vector<int64_t>{2}) << c.book;
        EXPECT_FLOAT_EQ(Kit()->viewDegree(), 0.7f);
        EXPECT_EQ(Kit()->animationType(), 3) << "passed as stored";
        EXPECT_EQ(Kit()->highlightStyle() != nullptr, c.styles) << c.book;
        if (c.styles) {
            EXPECT_FLOAT_EQ(Kit()->highlightStyle()->color()->red, 0.5f);
            EXPECT_FLOAT_EQ(Kit()->highlightStyle()->color()->alpha, 1.0f);
            EXPECT_EQ(Kit()->freehandStyle()->lineStyle(), 2);
            EXPECT_FLOAT_EQ(Kit()->freehandStyle()->lineWidth(), 3);
        }
        EXPECT_FLOAT_EQ(Kit()->lineSpace(), c.lineSpacing) << c.book;
        EXPECT_EQ(Kit()->blanklineStrategy(), c.blankLines) << c.book;
        screen.reset();
    }
}

// Vertical gesture mode 2 turns paging vertical, 1 keeps it horizontal and
// lets swipes change the brightness.
TEST_F(ReadingViewControllerSettingsTest, VerticalGestureModes)
{
    Open(Book("a.pdf"));
    // Mode 1 leaves the axis to the layout rule: in portrait paging stays horizontal, but in
    // landscape with page layout 1 it is vertical, with brightness swipes still on. The mode 2
    // case right after a mode 1 case also shows that the brightness flag is switched off again.
    const struct {
        int32_t mode;
        bool landscape;
        int32_t pageLayout;
        bool horizontal;
        bool vertical;
        bool brightness;
    } cases[] = {{0, false, 0, true, false, false}, {1, false, 0, true, false, true},
                 {2, false, 0, false, true, false}, {2, true, 1, false, true, false},
                 {0, true, 1, false, true, false},  {1, true, 1, false, true, true}};
    for (const auto& c : cases) {
        Landscape(c.landscape);
        Settings().pageLayoutMode = c.pageLayout;
        screen->setVerticalGestureMode(c.mode);
        EXPECT_EQ(Settings().verticalGestureMode, c.mode);
        EXPECT_EQ(Kit()->bEnableHorizontalPage(), c.horizontal) << c.mode << " " << c.landscape;
        EXPECT_EQ(Kit()->bEnableVerticalPage(), c.vertical) << c.mode << " " << c.landscape;
        EXPECT_EQ(Kit()->bEnableAjustLightDegreeByGesture(), c.brightness) << c.mode;
    }
}

// The live setters pass values within their ranges, others as the stated
// fallback.
TEST_F(ReadingViewControllerSettingsTest, LiveSettersClamp)
{
    Open(Book("a.txt"));
    // Animation, alignment and hyphenation accept up to 3, the blank line strategy only up to 2.
    // Given 3, the first three pass it on while blank lines fall back to 0; given 4 or -1,
    // alignment falls back to -1 and the others to 0.
    const struct {
        int32_t given;
        int32_t animation, alignment, blankLines, hyphenation;
    } cases[] = {{0, 0, 0, 0, 0},   {2, 2, 2, 2, 2},     {3, 3, 3, 0, 3},
                 {4, 0, -1, 0, 0},  {-1, 0, -1, 0, 0},  {7, 0, -1, 0, 0}};
    for (const auto& c : cases) {
        screen->setPageAnimation(c.given);
        EXPECT_EQ(Kit()->animationType(), c.animation) << c.given;
        // Only the kit's copy is limited; the setting keeps the number as given. For 7 the kit
        // holds 0 and the setting still holds 7.
        EXPECT_EQ(Settings().pageAnimation, c.given);
        screen->setTXTAlignType(c.given);
        EXPECT_EQ(Kit()->textAlign(), c.alignment) << c.given;
        screen->setEPUBAlignType(c.given);
        EXPECT_EQ(Kit()->textAlign(), c.alignment) << c.given;
        screen->setTXTBlankLineStrategy(c.given);
        EXPECT_EQ(Kit()->blanklineStrategy(), c.blankLines) << c.given;
        screen->setHyphenationLanguage(c.given);
        EXPECT_EQ(Kit()->nHyphenationLanguage(), c.hyphenation) << c.given;
    }
    screen->setTXTFirstLineIndent(2);
    EXPECT_FLOAT_EQ(Kit()->firstLineIndent(), 2.0f);
    screen->setEPUBParaSpacing(1.5f);
    EXPECT_FLOAT_EQ(Kit()->paraSpace(), 1.5f);
    screen->setHorizontalGestureMode(0);
    EXPECT_FALSE(Kit()->bEnableHorizontalPage());
    screen->setPressPageLeft(1);
    EXPECT_TRUE(Kit()->bEnablePageLelf());
    std::vector<int64_t> idle;
    auto token = pf::CNotificationCenter::Default().Observe(
        ReadingViewController::kChangeIdleTimeNotification, nullptr,
        [&](const pf::CNotification& n) { idle.push_back(n.object.AsInteger()); });
    screen->screenRemainsLit(3);
    EXPECT_EQ(idle, std::vector<int64_t>{3});
    EXPECT_EQ(Settings().screenRemainsLit, 3);
}

// The page layout only applies to fixed layouts, the column mode only to
// reflowed ones; on a reflowed TXT book without a cache for the new layout
// pagination starts 0.3 s later.
TEST_F(ReadingViewControllerSettingsTest, PageLayoutAndColumnMode)
{
    Script().reflow = true;
    Open(Book("a.pdf"));
    Landscape(true);
    screen->setPageLayoutMode(1);
    EXPECT_EQ(Kit()->viewLayoutType(), 1);
    EXPECT_TRUE(Kit()->bEnableVerticalPage());
    // Puts the mark back over the 1 just pushed, so that any layout written by the column mode
    // setter would be noticed.
    Kit()->setViewLayoutType(-9);
    screen->setColumnMode(1);
    EXPECT_EQ(Settings().columnMode, 1);
    EXPECT_EQ(Kit()->viewLayoutType(), -9) << "a fixed layout only stores it";

    Open(Book("a.txt"));
    Landscape(true);
    Kit()->setViewLayoutType(-9);
    screen->setPageLayoutMode(2);
    EXPECT_EQ(Settings().pageLayoutMode, 2);
    EXPECT_EQ(Kit()->viewLayoutType(), -9) << "a reflowed book only stores it";
    auto starts = [&] {
        const auto calls = Scene()->Calls();
        return int(std::count(calls.begin(), calls.end(), "startProcessPagesBreak"));
    };
    // The first pass (no list for the scale) ends with nothing to keep.
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesDone; }));
    // Taken once the first pass has ended, since the scene's call list already contains that
    // pass's start. The checks below compare against this count, not against zero.
    const int before = starts();
    screen->setColumnMode(0);
    EXPECT_EQ(Kit()->viewLayoutType(), 0);
    // Stops 0.1 s short of the delay, when nothing may have started yet; the next step of 0.1 s
    // reaches 0.3 s and exactly one more start is expected.
    clock.Advance(0.2);
    EXPECT_EQ(starts(), before);
    clock.Advance(0.1);
    EXPECT_EQ(starts(), before + 1);
}

// The styles the kit hands back on closing go into the settings, but only
// colours without a 0.0 component: pure red is not saved.
TEST_F(ReadingViewControllerSettingsTest, AnnotationStylesSavedBack)
{
    Open(Book("a.velm"));
    const pf::CValue styles = pf::CValue::Dictionary();
    styles.Set(u"Highlight", pf::CValue::Object(OrviaKitAnnObjectStyle::initStyleWithRed(1, 0, 0, 1)));
    styles.Set(u"DeleteLine", pf::CValue::Object(OrviaKitAnnObjectStyle::initStyleWithRed(0.2f, 0.4f, 0.6f, 1, 3)));
    styles.Set(u"UnderLine", pf::CValue::Object(OrviaKitAnnObjectStyle::initStyleWithRed(0.5f, 0.5f, 0.5f, 1, 4)));
    styles.Set(u"Freehand",
               pf::CValue::Object(OrviaKitAnnObjectStyle::initStyleWithRed(0.1f, 0.2f, 0.3f, 1, 5, 6.0f)));
    // A green value the handed-back red does not have. Were the colour (1, 0, 0) copied, this
    // would turn from 0.9 to 0, so its survival shows the whole colour was refused.
    Settings().highlightAnnotaionLine->lineColor->colorG = 0.9f;
    screen->saveAnnData(styles);
    EXPECT_FLOAT_EQ(Settings().highlightAnnotaionLine->lineColor->colorG, 0.9f) << "pure red kept out";
    EXPECT_FLOAT_EQ(Settings().deleteAnnotationline->lineColor->colorB, 0.6f);
    EXPECT_EQ(Settings().deleteAnnotationline->lineStyle, 3);
    EXPECT_EQ(Settings().underAnnotationline->lineStyle, 4);
    EXPECT_FLOAT_EQ(Settings().freehandAnnotationLine->lineWidth, 6.0f);
    // The handed-back style is 5 with width 6. The width arrives and the style stays at 0, unlike
    // the delete and underline entries, whose styles 3 and 4 are taken over.
    EXPECT_EQ(Settings().freehandAnnotationLine->lineStyle, 0) << "the freehand style is not copied";
}

}  // namespace ORVIA_UNITY_ID
