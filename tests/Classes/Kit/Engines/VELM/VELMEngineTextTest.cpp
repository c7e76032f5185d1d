#include "Classes/Kit/Engines/VELM/VELMEngine.h"

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Kit/Engines/VELM/VELMFixed.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitVelmTextPages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

CMKVELMStrategyMakers TextMakers()
{
    CMKVELMStrategyMakers makers;
    makers.fixed = [](IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* story, int32_t pages) {
        return std::make_shared<CMKVELMFixed>(file, doc, story, pages);
    };
    return makers;
}

class VELMEngineTextTest : public ::testing::Test {
protected:
    VELMEngineTextTest() : m_engines(TextMakers()) {}
    void SetUp() override
    {
        ASSERT_EQ(m_engines.Started(), 0);
        m_engine = std::make_unique<CMKVELMEngine>();
        ASSERT_EQ(m_engine->openBookfromPath(m_engines.Write(KitVelmTextBook(3), "text")), kMKOpened);
        m_engine->setCurrentStrategy(kMKStrategyFixed);
        m_fixed = dynamic_cast<CMKVELMFixed*>(m_engine->fixedStrategy());
        ASSERT_NE(m_fixed, nullptr);
    }
    void TearDown() override
    {
        for (int n = 1; n <= 3; ++n)
            EXPECT_FALSE(m_engine->isParsedPage(n)) << n;
    }

    std::shared_ptr<CMKVELMDocPageData> PageOf(int32_t page)
    {
        auto data = std::make_shared<CMKVELMDocPageData>();
        data->setNPageNumber(page);
        data->setRcPage(pf::MakeRect(0, 0, 148, 210));
        return data;
    }

    KitScope m_kit;
    KitVelmEngineScope m_engines;
    std::unique_ptr<CMKVELMEngine> m_engine;
    CMKVELMFixed* m_fixed = nullptr;
};

std::shared_ptr<CMKAnnHighlightObject> Mark(uint32_t startPage, uint32_t startIndex, uint32_t endPage,
                                          uint32_t endIndex)
{
    auto mark = std::make_shared<CMKAnnHighlightObject>();
    auto reference = std::make_shared<CMKRefContentObject>();
    reference->setStartPos(std::make_shared<CMKRefPosObject>(101, startPage, startIndex, 0, 0));
    reference->setEndPos(std::make_shared<CMKRefPosObject>(101, endPage, endIndex, 0, 0));
    mark->setRefObject(reference);
    return mark;
}

} // namespace

// The centre of a referenced character; indexes from stored annotations
// that lie past their object's text stand on its last character, and a
// reference to nothing gives the zero point.
TEST_F(VELMEngineTextTest, PointsOfReferencedCharacters)
{
    const __EK_POS first = m_engine->getPosfromRefPosObject(std::make_shared<CMKRefPosObject>(101, 1, 0, 0, 0).get());
    const __EK_POS second = m_engine->getPosfromRefPosObject(std::make_shared<CMKRefPosObject>(101, 1, 1, 0, 0).get());
    // Characters 4 units apart from x 10.
    EXPECT_NEAR(first.x, 12, 0.5);
    EXPECT_NEAR(second.x, 16, 0.5);
    EXPECT_NEAR(second.y, first.y, 1e-9);
    EXPECT_GT(first.y, 10);
    EXPECT_LT(first.y, 22);
    // Index 14 is the fourth character of the second line ("second line").
    const __EK_POS onSecond =
        m_engine->getPosfromRefPosObject(std::make_shared<CMKRefPosObject>(101, 1, 12 + 3, 0, 0).get());
    EXPECT_NEAR(onSecond.x, 10 + 4 * 3.5, 0.5);
    EXPECT_GT(onSecond.y, first.y + 15);

    const struct {
        const char* name;
        CMKRefPosObject ref;
        bool zero;
        double x;
    } cases[] = {
        // Past the object's 23 characters: its last one, "e" of "line".
        {"an index past the text", CMKRefPosObject(101, 1, 500, 0, 0), false, 10 + 4 * 10.5},
        {"an index far past the text", CMKRefPosObject(101, 1, 0xFFFFFFFFu, 0, 0), false, 10 + 4 * 10.5},
        // The one-character line: the middle of its box.
        {"a one-character line", CMKRefPosObject(103, 1, 0, 0, 0), false, 12},
        {"an unknown object", CMKRefPosObject(999, 1, 0, 0, 0), true, 0},
        {"an object ID out of range", CMKRefPosObject(0x80000001u, 1, 0, 0, 0), true, 0},
        {"a page past the book", CMKRefPosObject(101, 9, 0, 0, 0), true, 0},
        {"page 0", CMKRefPosObject(101, 0, 0, 0, 0), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const __EK_POS at = m_engine->getPosfromRefPosObject(&c.ref);
        if (c.zero) {
            EXPECT_EQ(at.x, 0);
            EXPECT_EQ(at.y, 0);
        } else {
            EXPECT_NEAR(at.x, c.x, 1.0);
        }
    }
}

// A position's index within its object counts the lines before it; a
// character index past its line counts to the line's end.
TEST_F(VELMEngineTextTest, ElementIndexWithinTheObject)
{
    const struct {
        __EK_GREFELEMPOS pos;
        uint32_t index;
    } cases[] = {
        {{101, 0, 3}, 3}, {{101, 1, 3}, 15}, {{101, 1, 11}, 23}, {{101, 1, 400}, 23},
        {{101, 7, 2}, 14}, {{102, 0, 4}, 4}, {{999, 0, 4}, 0},   {{-5, 0, 1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_engine->getRefElemObjIndex(c.pos, 1), c.index)
            << c.pos.objectId << " " << c.pos.runIndex << " " << c.pos.charIndex;
    EXPECT_EQ(m_engine->getRefElemObjIndex({101, 0, 3}, 7), 0u);
}

// Joining two pages' text objects: the first's text then the second's,
// from the first's start to the second's end.
TEST_F(VELMEngineTextTest, JoinsTextObjects)
{
    auto a = std::make_shared<CMKPageTextObject>(), b = std::make_shared<CMKPageTextObject>();
    a->setStrContent(std::make_shared<std::u16string>(u"end of five "));
    b->setStrContent(std::make_shared<std::u16string>(u"start of six"));
    auto ra = std::make_shared<CMKRefContentObject>(), rb = std::make_shared<CMKRefContentObject>();
    ra->setStartPos(std::make_shared<CMKRefPosObject>(1, 5, 2, 0, 0));
    ra->setEndPos(std::make_shared<CMKRefPosObject>(1, 5, 9, 0, 0));
    rb->setStartPos(std::make_shared<CMKRefPosObject>(2, 6, 0, 0, 0));
    rb->setEndPos(std::make_shared<CMKRefPosObject>(2, 6, 4, 0, 0));
    a->setRefContent(ra);
    b->setRefContent(rb);
    const std::shared_ptr<CMKPageTextObject> joined = m_engine->mergeTextInfoWith(a, b);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(*joined->strContent(), u"end of five start of six");
    EXPECT_EQ(joined->refContent()->startPos(), ra->startPos());
    EXPECT_EQ(joined->refContent()->endPos(), rb->endPos());
    EXPECT_EQ(joined->textRectArray(), nullptr);
}

// The text of a mark on one page, and of one that runs over two pages: the
// start page from the mark to its end, the end page from its start.
TEST_F(VELMEngineTextTest, TextOfMarks)
{
    const std::shared_ptr<CMKPageTextObject> one = m_engine->getContentTextforAnnObject(Mark(1, 7, 1, 11));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(*one->strContent(), u"world");
    const std::shared_ptr<CMKPageTextObject> two = m_engine->getContentTextforAnnObject(Mark(1, 12, 2, 4));
    ASSERT_NE(two, nullptr);
    const std::u16string& text = *two->strContent();
    EXPECT_EQ(text.rfind(u"second line", 0), 0u) << pf::ToUTF8(text);
    EXPECT_NE(text.find(u"Hello"), std::u16string::npos) << pf::ToUTF8(text);
    EXPECT_EQ(m_engine->getContentTextforAnnObject(nullptr), nullptr);
    // A mark whose ends name nothing on the page has no text.
    auto stray = Mark(1, 0, 1, 3);
    stray->refObject()->startPos()->setNRefID(999);
    stray->refObject()->endPos()->setNRefID(999);
    const std::shared_ptr<CMKPageTextObject> none = m_engine->getContentTextforAnnObject(stray);
    EXPECT_TRUE(none == nullptr || none->strContent()->empty());
}

// The rectangles of a mark on the page shown: a mark from page 1 to page 2
// covers page 1 from its start to the page's end and page 2 from the
// page's start to its end, top to bottom.
TEST_F(VELMEngineTextTest, RectanglesOfAMarkOverTwoPages)
{
    const std::shared_ptr<CMKAnnHighlightObject> mark = Mark(1, 19, 2, 4);
    const auto page1 = m_engine->getRectsfromRefContent(mark->refObject().get(), nullptr, PageOf(1).get(), nullptr);
    const auto page2 = m_engine->getRectsfromRefContent(mark->refObject().get(), nullptr, PageOf(2).get(), nullptr);
    ASSERT_NE(page1, nullptr);
    ASSERT_NE(page2, nullptr);
    ASSERT_FALSE(page1->empty());
    ASSERT_FALSE(page2->empty());
    // Page 1 starts at "line" (x 10 + 4 * 7) on the second line.
    EXPECT_NEAR(page1->front().origin.x, 10 + 4 * 7, 1.0);
    EXPECT_GT(page1->front().origin.y, 30);
    // Page 2 starts with the page's first line and ends inside "Hello".
    EXPECT_LT(page2->front().origin.y, 20);
    EXPECT_NEAR(page2->front().origin.x, 10, 1.0);
    EXPECT_NEAR(page2->front().origin.x + page2->front().size.width, 10 + 4 * 5, 1.0);
    for (const auto* rects : {page1.get(), page2.get()})
        for (size_t n = 1; n < rects->size(); ++n)
            EXPECT_LE((*rects)[n - 1].origin.y, (*rects)[n].origin.y);
    // Page 3, which the mark does not touch, and a plain descriptor give
    // nothing.
    auto plain = std::make_shared<CMKDocPageData>();
    EXPECT_EQ(m_engine->getRectsfromRefContent(mark->refObject().get(), nullptr, plain.get(), nullptr), nullptr);
}

// Search, one page per call: hits with context marked where the engine
// cut it, the page advanced, the end reported on the last page, and a page
// that cannot be had still advancing.
TEST_F(VELMEngineTextTest, SearchPageByPage)
{
    pf::CValue search = pf::CValue::Dictionary({{u"title", pf::CValue::Text(u"world")}});
    m_engine->searchingFor(search);
    EXPECT_EQ(search.Get(u"page").AsInteger(), 2);
    EXPECT_TRUE(search.Get(u"isEnd").IsNull());
    const pf::CValue hits = search.Get(u"searchResultsArray");
    ASSERT_EQ(hits.Count(), 1u);
    const pf::CValue hit = hits.At(0);
    EXPECT_EQ(hit.Get(u"page").Kind(), pf::EValueKind::kText);
    EXPECT_EQ(hit.Get(u"page").AsText(), u"1");
    EXPECT_EQ(hit.Get(u"matchlength").AsInteger(), 5);
    const std::u16string context = hit.Get(u"contentText").AsText();
    const int64_t begin = hit.Get(u"matchbegin").AsInteger();
    EXPECT_EQ(context.substr(static_cast<size_t>(begin), 5), u"world");
    EXPECT_EQ(context.rfind(u"...", 0), std::u16string::npos);
    ASSERT_EQ(hit.Get(u"rects").Count(), 1u);
    EXPECT_NEAR(hit.Get(u"rects").At(0).RectValue()->x, 10 + 4 * 7, 1.0);

    search.Set(u"page", pf::CValue::Integer(3));
    m_engine->searchingFor(search);
    EXPECT_EQ(search.Get(u"page").AsInteger(), 3);
    EXPECT_TRUE(search.Get(u"isEnd").AsBool());
    EXPECT_EQ(search.Get(u"searchResultsArray").Count(), 1u);

    // Pages that cannot be had: before the end the page advances, at or
    // past it the end is reported.
    const struct {
        int64_t page, next;
        bool end;
    } stray[] = {{0, 1, false}, {-4, -3, false}, {7, 7, true}};
    for (const auto& c : stray) {
        pf::CValue s = pf::CValue::Dictionary({{u"title", pf::CValue::Text(u"world")}, {u"page", pf::CValue::Integer(c.page)}});
        m_engine->searchingFor(s);
        EXPECT_EQ(s.Get(u"page").AsInteger(), c.next) << c.page;
        EXPECT_EQ(s.Get(u"isEnd").AsBool(), c.end) << c.page;
    }
    // Without a keyword the dictionary stays as it was.
    pf::CValue bare = pf::CValue::Dictionary({{u"page", pf::CValue::Integer(1)}});
    m_engine->searchingFor(bare);
    EXPECT_EQ(bare.Count(), 1u);
}

}  // namespace ORVIA_UNITY_ID
