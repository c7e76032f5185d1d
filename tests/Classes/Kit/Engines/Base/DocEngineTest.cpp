/*
 * Checks the document engine's base behaviour: making engines by format, reading positions,
 * switching strategies, scales, bookmarks, open counting and UTF-8 copies, and beside it the
 * strategies' paging, coordinate and text merging rules. Most tests walk a table of cases and
 * build a fresh TestEngine per row, so no state passes between rows through the engine. TestEngine
 * fills the protected fields of the real engine with a fixed strategy, a flow strategy or both,
 * and these count the switches handed to them. Page descriptors come from PageData and carry just
 * a page number. The open count is shared by the whole process, so it is compared with its value
 * at the start.
 */
#include "Classes/Kit/Core/DocEngine.h"

#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/Kit/Engines/Base/DocCatalog.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// A catalog whose titles the test sets.
class TitledCatalog : public CMKDocCatalog {
public:
    explicit TitledCatalog(int32_t pages) { _nTotalPageNumber = pages; }
    void Title(int32_t page, const std::u16string& title)
    {
        setTitle(page, std::make_shared<const std::u16string>(title));
    }
};

// A fixed strategy over pages of one rectangle, recording switches.
class RectFixed : public CMKDocFixed {
public:
    pf::CRect pageRect = pf::MakeRect(10, 20, 600, 800);
    int switches = 0;
    // Both arguments are ignored, so every page has the same rectangle until a test changes
    // pageRect.
    pf::CRect getPageRectByPageNumber(int32_t, int32_t) override { return pageRect; }
    bool switchStrategy(CMKDocPageData*) override
    {
        ++switches;
        return true;
    }
};

// The reflow counterpart of RectFixed: it reports success for whatever page data it is given, so a
// switch in these tests is never refused by the strategy itself.
class CountingFlow : public CMKDocFlow {
public:
    int switches = 0;
    bool switchStrategy(CMKDocPageData*) override
    {
        ++switches;
        return true;
    }
};

// An engine of any format with the strategies and catalog a test gives.
class TestEngine : public CMKDocEngine {
public:
    // With both strategies the engine starts in the fixed one. The tables rely on that starting
    // point, for example where a row sets a strategy value the engine does not know.
    explicit TestEngine(int32_t type, bool fixed = true, bool flow = false, uint32_t pages = 10)
    {
        setDocType(type);
        if (fixed)
            _fixed = std::make_shared<RectFixed>();
        if (flow)
            _flow = std::make_shared<CountingFlow>();
        // The strategies must exist before this line, since it takes a plain pointer to one of
        // them. The cast gives both arms of the conditional the common base type.
        _currentStrategy = fixed ? static_cast<CMKDocStrategy*>(_fixed.get()) : _flow.get();
        _nTotalPageNumber = pages;
    }
    // Runs while the engine's members are still alive, so a catalog thread is stopped before
    // anything it might use is destroyed.
    ~TestEngine() override { stopCatalogThreads(); }
    void Catalog(std::shared_ptr<CMKDocCatalog> catalog) { setCatalog(std::move(catalog)); }
    // The unchecked cast holds because the constructor puts nothing but a RectFixed here. The
    // result is null for an engine made without a fixed strategy; Flow() follows the same rule.
    RectFixed* Fixed() const { return static_cast<RectFixed*>(_fixed.get()); }
    CountingFlow* Flow() const { return static_cast<CountingFlow*>(_flow.get()); }
};

std::shared_ptr<CMKDocPageData> PageData(int32_t page)
{
    auto data = std::make_shared<CMKDocPageData>();
    data->setNPageNumber(page);
    return data;
}

} // namespace

// Types 0 to 3 give an engine, while -1 and 4, just outside that range at either end, must give
// null and not some default engine.
TEST(DocEngineTest, FactoryMakesTheBuiltFormatsOnly)
{
    const struct {
        int32_t type;
        bool made;
    } cases[] = {{-1, false}, {0, true}, {1, true}, {2, true}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        const std::shared_ptr<CMKDocEngine> engine = CMKDocEngine::createEngineWithType(c.type);
        EXPECT_EQ(engine != nullptr, c.made) << c.type;
        if (engine != nullptr) {
            EXPECT_EQ(engine->docType(), c.type);
            // Each cast is compared with the type asked for, so a row fails both when its own
            // class is missing and when the engine is also of another format's class.
            EXPECT_EQ(dynamic_cast<CMKVELMEngine*>(engine.get()) != nullptr, c.type == kMKDocVELM);
            EXPECT_EQ(dynamic_cast<CMKPDFEngine*>(engine.get()) != nullptr, c.type == kMKDocPDF);
            EXPECT_EQ(dynamic_cast<CMKTXTEngine*>(engine.get()) != nullptr, c.type == kMKDocTXT);
            EXPECT_EQ(dynamic_cast<CMKEPubEngine*>(engine.get()) != nullptr, c.type == kMKDocEPUB);
            if (c.type == kMKDocTXT) {
                // Its views make descriptors that carry byte offsets.
                EXPECT_NE(std::dynamic_pointer_cast<CMKTXTDocPageData>(
                              CMKDocPageData::sharedWithDocFormat(kMKDocTXT, pf::MakeSize(320, 480))),
                          nullptr);
            }
            if (c.type == kMKDocVELM) {
                // And those of VELM books carry flow positions.
                EXPECT_NE(std::dynamic_pointer_cast<CMKVELMDocPageData>(
                              CMKDocPageData::sharedWithDocFormat(kMKDocVELM, pf::MakeSize(320, 480))),
                          nullptr);
            }
        }
    }
}

// The page is the fraction times the page count, cut to a whole number and held within 1 and the
// count: 0.35 of 10 gives 3, 0.05 gives 0 and so 1, and 2.0 gives 20 and so 10. The percent is
// then worked out again from that page, 3 / 10 = 0.3, not copied from the input. Page 1 counts as
// the start and gives 0.0, even in a book of one page asked for 1.0.
TEST(DocEngineTest, PositionFromPercent)
{
    const struct {
        uint32_t pages;
        float fraction;
        bool answered;
        int64_t page;
        double percent;
    } cases[] = {
        {0, 0.5f, false, 0, 0},   {1, 0.0f, true, 1, 0.0},   {1, 0.7f, true, 1, 0.0},    {1, 1.0f, true, 1, 0.0},
        {10, 1.0f, true, 10, 1.0}, {10, 0.05f, true, 1, 0.0}, {10, 0.5f, true, 5, 0.5},   {10, 2.0f, true, 10, 1.0},
        {10, -1.0f, true, 1, 0.0}, {10, 0.35f, true, 3, 0.3},
    };
    for (const auto& c : cases) {
        TestEngine engine(kMKDocPDF, true, false, c.pages);
        const pf::CValue position = pf::CValue::Dictionary();
        EXPECT_EQ(engine.getPosfromPercent(c.fraction, position), c.answered) << c.pages << " " << c.fraction;
        if (!c.answered) {
            // A book without pages refuses the request and must leave the caller's dictionary
            // untouched.
            EXPECT_EQ(position.Count(), 0u);
            continue;
        }
        // The kinds are checked as well as the values: the percent stays a real number even when
        // it is whole, such as 0.0 or 1.0.
        EXPECT_EQ(position.Get(u"page").Kind(), pf::EValueKind::kInteger);
        EXPECT_EQ(position.Get(u"page").AsInteger(), c.page) << c.pages << " " << c.fraction;
        EXPECT_EQ(position.Get(u"percent").Kind(), pf::EValueKind::kReal);
        EXPECT_NEAR(position.Get(u"percent").AsReal(), c.percent, 1e-9);
        // No catalog was given to this engine, so there is no title to report.
        EXPECT_TRUE(position.Get(u"catalogInfo").IsNull());
    }
}

// In the flow rows the engine has both strategies and is still in the fixed one, so flowScale is
// written because a flow strategy exists, not because it is current. The percent is page over
// count, 5 / 10 = 0.5, with page 1 again as 0.0. Page 1 has no title of its own and does not
// borrow the one from page 5.
TEST(DocEngineTest, PositionFromDataCarriesScaleAndTitle)
{
    const struct {
        int32_t page;
        bool flow;
        double percent;
        const char16_t* title;
    } cases[] = {{1, false, 0.0, nullptr}, {5, false, 0.5, u"Five"}, {5, true, 0.5, u"Five"}, {10, true, 1.0, u"Ten"}};
    for (const auto& c : cases) {
        TestEngine engine(kMKDocPDF, true, c.flow, 10);
        auto catalog = std::make_shared<TitledCatalog>(10);
        catalog->Title(5, u"Five");
        catalog->Title(10, u"Ten");
        engine.Catalog(catalog);
        if (c.flow)
            engine.setFlowScale(1.25f);
        const pf::CValue position = pf::CValue::Dictionary();
        ASSERT_TRUE(engine.getPositionfromData(PageData(c.page).get(), position));
        EXPECT_EQ(position.Get(u"page").AsInteger(), c.page);
        EXPECT_NEAR(position.Get(u"percent").AsReal(), c.percent, 1e-6);
        EXPECT_EQ(position.Get(u"flowScale").IsNull(), !c.flow);
        if (c.flow) {
            EXPECT_FLOAT_EQ(static_cast<float>(position.Get(u"flowScale").AsReal()), 1.25f);
        }
        if (c.title != nullptr) {
            EXPECT_EQ(position.Get(u"catalogInfo").AsText(), c.title);
        } else {
            EXPECT_TRUE(position.Get(u"catalogInfo").IsNull());
        }
    }
    TestEngine empty(kMKDocPDF, true, false, 0);
    const pf::CValue position = pf::CValue::Dictionary();
    EXPECT_FALSE(empty.getPositionfromData(PageData(1).get(), position));
    TestEngine some(kMKDocPDF, true, false, 3);
    EXPECT_FALSE(some.getPositionfromData(nullptr, position));
    // One dictionary went through both refusals, the book without pages and the null page data, so
    // this shows that neither wrote to it.
    EXPECT_EQ(position.Count(), 0u);
}

// Each row sets a strategy, notes where the engine ends up, then asks for one switch. The value 7
// leaves the engine in fixed, which is also where the constructor started it.
TEST(DocEngineTest, StrategySwitching)
{
    const struct {
        bool fixed, flow;
        int32_t set;
        int32_t afterSet;
        bool switched;
        int32_t afterSwitch;
    } cases[] = {
        // One strategy: nothing switches, setting the missing one keeps it.
        {true, false, kMKStrategyReflow, kMKStrategyFixed, false, kMKStrategyFixed},
        {false, true, kMKStrategyFixed, kMKStrategyReflow, false, kMKStrategyReflow},
        // Both: set, then switch to the other.
        {true, true, kMKStrategyReflow, kMKStrategyReflow, true, kMKStrategyFixed},
        {true, true, kMKStrategyFixed, kMKStrategyFixed, true, kMKStrategyReflow},
        {true, true, 7, kMKStrategyFixed, true, kMKStrategyReflow},
    };
    for (const auto& c : cases) {
        TestEngine engine(kMKDocVELM, c.fixed, c.flow);
        engine.setCurrentStrategy(c.set);
        EXPECT_EQ(engine.getCurrentStrategy(), c.afterSet);
        // Must be read before the switch, because the counters below are judged by the strategy
        // that was current then.
        const int32_t before = engine.getCurrentStrategy();
        EXPECT_EQ(engine.switchStrategy(PageData(2).get()), c.switched);
        EXPECT_EQ(engine.getCurrentStrategy(), c.afterSwitch);
        // The strategy that was current turned the position over.
        if (c.switched) {
            // Reading both counters is possible here because a row that switches has both
            // strategies; in a row with one, the other pointer is null.
            const int fixedSwitches = engine.Fixed()->switches, flowSwitches = engine.Flow()->switches;
            // A count of exactly 1 also shows that setCurrentStrategy turned no position over. In
            // the first row with both, reflow is set and then left, so flow counts 1 and fixed 0.
            EXPECT_EQ(fixedSwitches, before == kMKStrategyFixed ? 1 : 0);
            EXPECT_EQ(flowSwitches, before == kMKStrategyReflow ? 1 : 0);
        }
    }
}

TEST(DocEngineTest, ScalesGoToTheirStrategies)
{
    TestEngine engine(kMKDocVELM, true, true);
    engine.setFixedScale(2.0f);
    engine.setFlowScale(0.85f);
    engine.setCurrentPageScale(1.5f);
    // The fixed strategy holds the product of its own scale and the page scale, 2.0 * 1.5 = 3.0.
    EXPECT_FLOAT_EQ(engine.fixedStrategy()->dScale(), 3.0f);
    engine.setCurrentStrategy(kMKStrategyReflow);
    // This scale goes to whichever strategy is current. Reflow was just chosen, so 1.25 replaces
    // its 0.85 and the fixed product stays at 3.0.
    engine.setStrategyScale(1.25f);
    EXPECT_FLOAT_EQ(engine.flowStrategy()->dScale(), 1.25f);
    EXPECT_FLOAT_EQ(engine.fixedStrategy()->dScale(), 3.0f);
}

// Bookmarks of a VELM book in fixed layout are kept by page alone; in
// reflow and in other formats the paragraph and element count too.
TEST(DocEngineTest, BookmarksByMode)
{
    KitScope scope;
    const struct {
        int32_t type;
        int32_t strategy;
        bool sameParaFound;
        bool otherParaFound;
    } cases[] = {
        {kMKDocVELM, kMKStrategyFixed, true, true},
        {kMKDocVELM, kMKStrategyReflow, true, false},
        {kMKDocEPUB, kMKStrategyFixed, true, false},
        {kMKDocPDF, kMKStrategyFixed, true, false},
    };
    for (const auto& c : cases) {
        TestEngine engine(c.type, true, true);
        engine.setCurrentStrategy(c.strategy);
        // The test writes no book at this path; the base engine's open succeeds without one. The
        // path depends on the type alone, so both VELM rows use the same one, and each row deletes
        // its mark before closing.
        ASSERT_EQ(engine.openBookfromPath(pf::FromUTF8(scope.Home().Join("Documents/book" + std::to_string(c.type) + ".x"))),
                  kMKOpened);
        pf::CValue mark = pf::CValue::Dictionary();
        mark.Set(u"pageNo", pf::CValue::Integer(4));
        mark.Set(u"paraIndex", pf::CValue::Integer(7));
        mark.Set(u"elemIndex", pf::CValue::Integer(2));
        mark.Set(u"title", pf::CValue::Text(u"t"));
        engine.addBookMark(mark);
        EXPECT_EQ(engine.hasBookMark(4, 7, 2), c.sameParaFound) << c.type << " " << c.strategy;
        // Nothing was marked at paragraph 9, element 9, so a hit here means that the lookup
        // compared the page alone. Page 5 must miss in every mode.
        EXPECT_EQ(engine.hasBookMark(4, 9, 9), c.otherParaFound) << c.type << " " << c.strategy;
        EXPECT_FALSE(engine.hasBookMark(5, 7, 2));
        // The delete of the same mode takes it away again.
        engine.deleteBookMark(4, c.otherParaFound ? 9 : 7, c.otherParaFound ? 9 : 2);
        // In the fixed VELM row the delete was given 9, 9, so the mark made at 7, 2 goes only if
        // the delete compares the page alone too.
        EXPECT_FALSE(engine.hasBookMark(4, 7, 2));
        engine.closeBook();
    }
}

// The open counts the book for the engines' stop; the close uncounts it
// once, however often it runs.
TEST(DocEngineTest, OpenAndCloseCountTheBookOnce)
{
    KitScope scope;
    const int before = CMKDocEngine::openDocumentCount();
    {
        TestEngine engine(kMKDocPDF);
        engine.openBookfromPath(pf::FromUTF8(scope.Home().Join("Documents/a.pdf")));
        // Opening again on the same engine must not count a second book, hence before + 1 below.
        engine.openBookfromPath(pf::FromUTF8(scope.Home().Join("Documents/a.pdf")));
        EXPECT_EQ(CMKDocEngine::openDocumentCount(), before + 1);
        EXPECT_EQ(engine.filePath(), pf::FromUTF8(scope.Home().Join("Documents/a.pdf")));
        EXPECT_TRUE(engine.closeBook());
        // A repeated close still reports success, but must not take the count below where it
        // started.
        EXPECT_TRUE(engine.closeBook());
        EXPECT_EQ(CMKDocEngine::openDocumentCount(), before);
        EXPECT_FALSE(engine.filePath());
    }
    {
        // An engine dropped without a close does not hold the count.
        TestEngine engine(kMKDocPDF);
        engine.openBookfromPath(pf::FromUTF8(scope.Home().Join("Documents/b.pdf")));
    }
    // The block above has ended the engine's life by now, so its destruction has already given the
    // count back.
    EXPECT_EQ(CMKDocEngine::openDocumentCount(), before);
}

// With 10 pages, going on is allowed from page 10 itself and refused from 11, while going back is
// refused at page 1 alone. Null page data cannot go on.
TEST(DocStrategyTest, PagingLimits)
{
    CMKDocStrategy strategy;
    strategy.setNTotalNumber(10);
    const struct {
        int32_t page;
        bool next, previous;
    } cases[] = {{1, true, false}, {2, true, true}, {10, true, true}, {11, false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(strategy.canPageNext(PageData(c.page).get()), c.next) << c.page;
        EXPECT_EQ(strategy.canPagePrevious(PageData(c.page).get()), c.previous) << c.page;
    }
    EXPECT_FALSE(strategy.canPageNext(nullptr));
}

TEST(DocStrategyTest, FixedTransformsRoundTrip)
{
    RectFixed fixed;
    // Page 600 x 800 units from (10, 20) in a 300 x 500 view: the factor is
    // min(2, 1.6) = 1.6.
    const pf::CRect view = pf::MakeRect(50, 60, 300, 500);
    // The page origin is taken off before dividing: (170 - 10) / 1.6 = 100 and (180 - 20) / 1.6 =
    // 100. The view's own origin, 50 and 60, is not added, so device points are relative to the
    // view.
    const pf::CPoint device = fixed.logicalToDevicePoint(pf::MakePoint(170, 180), view, 1);
    EXPECT_FLOAT_EQ(device.x, 100.0f);
    EXPECT_FLOAT_EQ(device.y, 100.0f);
    const pf::CPoint back = fixed.deviceToLogicalPoint(device, view, 1);
    EXPECT_FLOAT_EQ(back.x, 170.0f);
    EXPECT_FLOAT_EQ(back.y, 180.0f);
    // The corner moves like a point, (26 - 10) / 1.6 = 10, while the size is only divided: 160 /
    // 1.6 = 100 and 80 / 1.6 = 50.
    const pf::CRect rect = fixed.logicalToDeviceRect(pf::MakeRect(26, 36, 160, 80), view, 1);
    EXPECT_EQ(rect, pf::MakeRect(10, 10, 100, 50));
    EXPECT_EQ(fixed.deviceToLogicalRect(rect, view, 1), pf::MakeRect(26, 36, 160, 80));
    // No page rectangle (or no view) has no factor: zero, never a division by it.
    fixed.pageRect = pf::CRect();
    EXPECT_EQ(fixed.logicalToDevicePoint(pf::MakePoint(5, 5), view, 1), pf::CPoint());
    CMKDocFlow flow;
    // A flow strategy hands the point back unchanged, and the plain base strategy below answers
    // with an empty rectangle.
    EXPECT_EQ(flow.logicalToDevicePoint(pf::MakePoint(5, 6), view, 1), pf::MakePoint(5, 6));
    CMKDocStrategy plain;
    EXPECT_EQ(plain.deviceToLogicalRect(pf::MakeRect(1, 2, 3, 4), view, 1), pf::CRect());
}

TEST(DocStrategyTest, MergeTextPutsTheSecondFirst)
{
    auto text = [](const char16_t* s) {
        auto object = std::make_shared<CMKPageTextObject>();
        // A null argument leaves the content unset, so the table can tell an object without a
        // string from one that has a string.
        if (s != nullptr)
            object->setStrContent(std::make_shared<std::u16string>(s));
        return object;
    };
    const struct {
        const char16_t* a;
        const char16_t* b;
        const char16_t* merged;
    } cases[] = {{u"AB", u"CD", u"CDAB"}, {u"", u"CD", nullptr}, {u"AB", u"", nullptr}, {nullptr, u"CD", nullptr}};
    CMKDocStrategy strategy;
    for (const auto& c : cases) {
        // The result is an object with an empty, non-null rectangle list in every case. Its text
        // is the second followed by the first, and it stays null when either side has no text, so
        // callers must check strContent before using it.
        const std::shared_ptr<CMKPageTextObject> merged = strategy.mergeTextInfo(text(c.a), text(c.b));
        ASSERT_NE(merged, nullptr);
        ASSERT_NE(merged->textRectArray(), nullptr);
        EXPECT_TRUE(merged->textRectArray()->empty());
        EXPECT_EQ(merged->refContent(), nullptr);
        if (c.merged != nullptr) {
            ASSERT_NE(merged->strContent(), nullptr);
            EXPECT_EQ(*merged->strContent(), c.merged);
        } else {
            EXPECT_EQ(merged->strContent(), nullptr);
        }
    }
}

// The UTF-8 copy is sized by its own bytes: a password of Chinese
// characters (three bytes each) and one beyond the basic plane fit whole.
TEST(DocEngineTest, Utf8CopyFitsAnyText)
{
    const struct {
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {u"abc", "abc"},
        {u"", ""},
        {u"密码口令", "\xE5\xAF\x86\xE7\xA0\x81\xE5\x8F\xA3\xE4\xBB\xA4"},
        {u"a\U0001F600", "a\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        // Starts at a value that no row expects, so a length that was never written shows up as a
        // failure.
        size_t length = 99;
        char* copy = CMKDocEngine::allocCharWithString(c.text, &length);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(length, c.utf8.size());
        // Building the string from the bare pointer needs a terminator after the copy, which the
        // returned length does not include. The last row has three UTF-16 units but five bytes, so
        // a buffer sized by units would be too short.
        EXPECT_EQ(std::string(copy), c.utf8);
        // The copy belongs to the caller and goes back through the engine's own release function.
        CMKDocEngine::deallocChar(copy);
    }
}

}  // namespace ORVIA_UNITY_ID
