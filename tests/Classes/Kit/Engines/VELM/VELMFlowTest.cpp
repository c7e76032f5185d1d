#include "Classes/Kit/Engines/VELM/VELMFlow.h"

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitVelmBooks.h"
#include "support/velm/VelmReflowBenchBooks.h"
#include "tools/gen/books/VelmReflowBook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Paragraphs of numbered words: "w0 w1 ... w(n-1)".
std::wstring FlowWords(int first, int count)
{
    std::wstring text;
    for (int n = 0; n < count; ++n)
        text += (n > 0 ? L" w" : L"w") + std::to_wstring(first + n);
    return text;
}

VelmReflowBookSpec FlowSpec(std::vector<std::wstring> paragraphs)
{
    VelmReflowBookSpec spec;
    spec.fontName = "DejaVu Sans";
    spec.size = 12;
    spec.chapters.push_back(std::move(paragraphs));
    return spec;
}

std::u16string FlowText(IXEKStructureDoc* story, CMKFlowPosition from, CMKFlowPosition to)
{
    __EK_FLOWPOSITION a{from.nParaIndex, from.nElemIndex}, b{to.nParaIndex, to.nElemIndex};
    wchar_t* text = nullptr;
    int length = 0;
    std::u16string out;
    if (story->GetText(&a, &b, &text, &length) == 0 && text != nullptr)
        out = pf::FromWide(std::wstring_view(text, static_cast<size_t>(length)));
    if (text != nullptr)
        story->FreeText(text);
    return out;
}

class VELMFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_engines.Started(), 0);
        ASSERT_EQ(XEKRegisterFont(L"DejaVu Sans", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 0);
        Screen(1);
        const auto settings = CMKSettingData::sharedSetting();
        settings->setAppDPI(96);
        settings->setNMarginX(10);
        settings->setNMarginY(15);
        settings->setLineSpace(CMKVELMFlow::kBookSpacing);
        settings->setParaSpace(CMKVELMFlow::kBookSpacing);
    }

    void Screen(double scale)
    {
        pf::CDeviceFacts facts = pf::CurrentDevice();
        facts.screenScale = scale;
        pf::SetCurrentDevice(facts);
    }

    CMKVELMFlow* Open(const VelmReflowBookSpec& spec, const std::string& name)
    {
        VelmBookSpec book;
        book.documents[0].content = VelmReflowBookContent(spec);
        return OpenBook(book, name);
    }
    CMKVELMFlow* OpenBook(const VelmBookSpec& book, const std::string& name)
    {
        m_engine = std::make_unique<CMKVELMEngine>();
        m_engine->setDocType(kMKDocVELM);
        if (m_engine->openBookfromPath(m_engines.Write(book, name)) != kMKOpened)
            return nullptr;
        m_engine->setCurrentStrategy(kMKStrategyReflow);
        auto* flow = dynamic_cast<CMKVELMFlow*>(m_engine->flowStrategy());
        if (flow != nullptr)
            flow->setDScale(1.0f);
        return flow;
    }

    static std::shared_ptr<CMKVELMDocPageData> PageAt(CMKFlowPosition start, pf::CSize size = pf::MakeSize(320, 240))
    {
        auto data = std::make_shared<CMKVELMDocPageData>();
        data->setRcPage(pf::MakeRect(0, 0, size.width, size.height));
        data->setPosStart(start);
        return data;
    }
    // The laid-out page at start.
    static std::shared_ptr<CMKVELMDocPageData> Laid(CMKVELMFlow* flow, CMKFlowPosition start,
                                                    pf::CSize size = pf::MakeSize(320, 240))
    {
        return std::dynamic_pointer_cast<CMKVELMDocPageData>(flow->getDocPageDatafrom(PageAt(start, size).get(), 2));
    }

    KitScope m_kit;
    KitVelmEngineScope m_engines;
    std::unique_ptr<CMKVELMEngine> m_engine;
};

} // namespace

// Forward through the whole story book and back again: the same page
// starts both ways, and the pages' texts joined are the story's text,
// nothing lost or doubled at a page boundary.
TEST_F(VELMFlowTest, StoryBookPagesForwardAndBack)
{
    const VelmReflowBenchBook& story = VelmReflowStoryBook();
    const VelmReflowBookSpec spec = VelmReflowBenchSpec(story);
    VelmBookSpec book;
    book.documents[0].content = VelmReflowBookContent(spec);
    CMKVELMFlow* flow = OpenBook(book, "story");
    ASSERT_NE(flow, nullptr);
    std::shared_ptr<CMKVELMDocPageData> page = Laid(flow, {}, pf::MakeSize(640, 960));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->renderResult());
    EXPECT_TRUE(page->renderResult()->bDocBegin);
    EXPECT_FALSE(flow->canPagePrevious(page.get()));
    std::vector<CMKFlowPosition> starts;
    std::u16string joined;
    for (int guard = 0; page != nullptr && guard < 5000; ++guard) {
        starts.push_back(page->posStart());
        joined += FlowText(flow->structDoc(), page->posStart(), page->posEnd());
        if (!flow->canPageNext(page.get()))
            break;
        auto next = std::dynamic_pointer_cast<CMKVELMDocPageData>(flow->getDocPageDatafrom(page.get(), 1));
        ASSERT_NE(next, nullptr) << starts.size();
        ASSERT_TRUE(next->posStart().nParaIndex > page->posStart().nParaIndex ||
                    next->posStart().nElemIndex > page->posStart().nElemIndex)
            << starts.size();
        page = next;
    }
    ASSERT_GT(starts.size(), 3u);
    ASSERT_TRUE(page->renderResult()->bDocEnd);
    EXPECT_EQ(flow->getDocPageDatafrom(page.get(), 1), nullptr);
    std::u16string expected = pf::FromWide(VelmReflowStoryText(spec));
    // The story's paragraphs end in line feeds; the text of the last
    // element's paragraph may stop before its own.
    if (joined.size() + 1 == expected.size())
        expected.pop_back();
    EXPECT_EQ(joined.size(), expected.size());
    EXPECT_TRUE(joined == expected);
    std::vector<CMKFlowPosition> back{page->posStart()};
    while (flow->canPagePrevious(page.get()) && back.size() <= starts.size()) {
        auto before = std::dynamic_pointer_cast<CMKVELMDocPageData>(flow->getDocPageDatafrom(page.get(), 0));
        ASSERT_NE(before, nullptr) << back.size();
        page = before;
        back.push_back(page->posStart());
    }
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back.size(), starts.size());
    for (size_t n = 0; n < starts.size(); ++n)
        EXPECT_EQ(back[n], starts[n]) << n;
    EXPECT_EQ(flow->getDocPageDatafrom(page.get(), 0), nullptr);
}

TEST_F(VELMFlowTest, EndsOfTheBook)
{
    CMKVELMFlow* flow = Open(FlowSpec({FlowWords(0, 30), FlowWords(30, 30)}), "ends");
    ASSERT_NE(flow, nullptr);
    // Nil page data can always turn; the first page cannot go back.
    EXPECT_TRUE(flow->canPageNext(nullptr));
    EXPECT_TRUE(flow->canPagePrevious(nullptr));
    EXPECT_EQ(flow->getDocPageDatafrom(nullptr, 0), nullptr);
    EXPECT_EQ(flow->getDocPageDatafrom(nullptr, 1), nullptr);
    auto first = PageAt({});
    EXPECT_EQ(flow->getDocPageDatafrom(first.get(), 0), nullptr);
    // A page as big as the book is both its first and its last.
    auto whole = Laid(flow, {}, pf::MakeSize(800, 2000));
    ASSERT_NE(whole, nullptr);
    ASSERT_TRUE(whole->renderResult());
    EXPECT_TRUE(whole->renderResult()->bDocBegin);
    EXPECT_TRUE(whole->renderResult()->bDocEnd);
    EXPECT_FALSE(flow->canPageNext(whole.get()));
    EXPECT_FALSE(flow->canPagePrevious(whole.get()));
    EXPECT_EQ(flow->getDocPageDatafrom(whole.get(), 1), nullptr);
    EXPECT_EQ(whole->nPageNumber(), 1);
    // A reflow page fills the view whatever the page and fit.
    for (const int fit : {0, 1, 2})
        EXPECT_EQ(flow->getPageSizeToView(7, pf::MakeRect(3, 4, 123, 456), fit).width, 123);
    // Action 3 starts where a fixed page begins.
    auto fixed = PageAt({5, 5});
    fixed->setNPageNumber(1);
    auto atPage = std::dynamic_pointer_cast<CMKVELMDocPageData>(flow->getDocPageDatafrom(fixed.get(), 3));
    ASSERT_NE(atPage, nullptr);
    EXPECT_EQ(atPage->posStart(), CMKFlowPosition());
}

TEST_F(VELMFlowTest, ScaleIsClampedAndPublished)
{
    CMKVELMFlow flow(nullptr, nullptr, nullptr, 1);
    const struct {
        float given, used;
    } cases[] = {{0.3f, 0.5f}, {7.0f, 5.0f}, {1.25f, 1.25f}, {0.5f, 0.5f}, {NAN, 0.5f}};
    for (const auto& c : cases) {
        flow.setDScale(c.given);
        __EK_FLOWRENDEROPTION option = CMKVELMFlow::MakeRenderOption(nullptr, 96, {}, 1.0, false);
        flow.setBaseReflowRenderOption(&option, __EK_BOX{10, 20, 300, 400}, c.given > 1);
        EXPECT_FLOAT_EQ(static_cast<float>(option.scale), c.used) << c.given;
        EXPECT_FLOAT_EQ(flow.dScale(), c.used) << c.given;
        EXPECT_FLOAT_EQ(CMKSettingData::sharedSetting()->dScale(), c.used) << c.given;
        EXPECT_EQ(option.paintBox.left, 10);
        EXPECT_EQ(option.paintBox.bottom, 400);
        EXPECT_EQ(option.renderFlags, 14u);
        EXPECT_EQ(option.overhang, 65536.0);
        EXPECT_EQ(option.textGamma.gamma, c.given > 1 ? 1.5 : 1.0);
    }
    const struct {
        int32_t setting;
        std::optional<int> table;
    } languages[] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {4, std::nullopt}, {-1, std::nullopt}};
    for (const auto& l : languages)
        EXPECT_EQ(CMKVELMFlow::HyphenationOf(l.setting), l.table) << l.setting;
}

// The reader's spacing reaches every style: 100 keeps the book's own, other
// values are written, and one above 50 rebuilds the styles first.
TEST_F(VELMFlowTest, SpacingAndColourReachTheStyles)
{
    CMKVELMFlow* flow = Open(FlowSpec({FlowWords(0, 10)}), "styles");
    ASSERT_NE(flow, nullptr);
    IXEKStyleTable* table = flow->structDoc()->GetStyleTable();
    if (table == nullptr || table->GetDefaultStyle() == nullptr)
        GTEST_SKIP() << "the book has no style table";
    const auto settings = CMKSettingData::sharedSetting();
    XEKPieceStyleText own;
    table->GetDefaultStyle()->GetText(&own);
    const struct {
        float line, para;
        std::optional<pf::CColor> colour;
        double lineGap, paraSpacing;
        int red, alpha, flags;
    } cases[] = {
        {100, 100, std::nullopt, own.lineGap, own.paraSpacing, 0, 255, -1},
        {1.5f, 0.5f, std::nullopt, 1.5, 0.5, 0, 255, -1},
        {60, 100, pf::MakeColor(1, 0, 0, 1), 60, own.paraSpacing, 255, 255, -17},
        {100, 100, std::nullopt, own.lineGap, own.paraSpacing, 0, 255, -1},
    };
    for (const auto& c : cases) {
        settings->setLineSpace(c.line);
        settings->setParaSpace(c.para);
        settings->setTextColor(c.colour);
        flow->applyReflowProperty();
        XEKPieceStyleText text;
        ASSERT_NE(table->GetDefaultStyle(), nullptr);
        table->GetDefaultStyle()->GetText(&text);
        EXPECT_DOUBLE_EQ(text.lineGap, c.lineGap) << c.line;
        EXPECT_DOUBLE_EQ(text.paraSpacing, c.paraSpacing) << c.line;
        EXPECT_EQ(text.red, c.red) << c.line;
        EXPECT_EQ(text.alpha, c.alpha) << c.line;
        EXPECT_EQ(table->GetFlags(), c.flags) << c.line;
        double limit = 0;
        EXPECT_NE(table->GetSizeLimit(&limit), 0) << "limit on";
        EXPECT_DOUBLE_EQ(limit, 50.0);
    }
}

TEST_F(VELMFlowTest, PageImageKeepsTheMargins)
{
    CMKVELMFlow* flow = Open(FlowSpec({FlowWords(0, 400)}), "image");
    ASSERT_NE(flow, nullptr);
    Screen(2);
    auto page = PageAt({0, 0}, pf::MakeSize(160, 200));
    CMKPageBuffer buffer = flow->getPageImageBytes(page.get());
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer.Width(), 320);
    ASSERT_EQ(buffer.Height(), 400);
    ASSERT_TRUE(page->renderResult());
    EXPECT_EQ(page->posStart(), CMKFlowPosition());
    EXPECT_FALSE(page->renderResult()->bDocEnd);
    // Margins of 10 by 15 points are 20 by 30 pixels on this screen, on all
    // four sides; no ink there, and ink inside.
    size_t inkInside = 0;
    for (int y = 0; y < buffer.Height(); ++y) {
        for (int x = 0; x < buffer.Width(); ++x) {
            const uint8_t* p = buffer.Data() + (size_t(y) * buffer.Width() + x) * 4;
            const bool ink = p[0] < 200 || p[1] < 200 || p[2] < 200;
            const bool margin = x < 20 || y < 30 || x >= 300 || y >= 370;
            if (margin)
                ASSERT_FALSE(ink) << x << "," << y;
            else
                inkInside += ink;
        }
    }
    EXPECT_GT(inkInside, 100u);
    // A page past what an image may hold is a failed render, and the page
    // data keeps what it had.
    auto huge = PageAt({0, 3}, pf::MakeSize(40000, 40000));
    EXPECT_FALSE(flow->getPageImageBytes(huge.get()));
    EXPECT_FALSE(huge->renderResult());
    EXPECT_EQ(huge->posStart(), (CMKFlowPosition{0, 3}));
}

TEST_F(VELMFlowTest, SearchThroughTheDictionary)
{
    // "w25" has exactly 20 characters of context before it in its
    // paragraph ("w18 w19 ... w24 " is 28: the context is cut at 20).
    CMKVELMFlow* flow = Open(FlowSpec({L"needle " + FlowWords(0, 40) + L" needle", FlowWords(100, 10)}), "search");
    ASSERT_NE(flow, nullptr);
    const pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::Text(u"needle"));
    flow->searchingFor(search);
    const pf::CValue hits = search.Get(u"searchResultsArray");
    ASSERT_EQ(hits.Count(), 2u);
    // At the very start: the real offset, no leading "...".
    const pf::CValue first = hits.At(0);
    EXPECT_EQ(first.Get(u"matchbegin").AsInteger(), 0);
    EXPECT_EQ(first.Get(u"matchlength").AsInteger(), 6);
    EXPECT_EQ(first.Get(u"contentText").AsText().substr(0, 6), u"needle");
    EXPECT_EQ(first.Get(u"para").AsInteger(), 0);
    EXPECT_EQ(first.Get(u"elem").AsInteger(), 0);
    EXPECT_EQ(first.Get(u"endElem").AsInteger(), 6);
    EXPECT_EQ(first.Get(u"page").AsText(), u"1");
    // Cut before the match: "..." in front and the match at 23.
    const pf::CValue second = hits.At(1);
    EXPECT_EQ(second.Get(u"matchbegin").AsInteger(), 23);
    EXPECT_EQ(second.Get(u"contentText").AsText().substr(0, 3), u"...");
    EXPECT_EQ(second.Get(u"contentText").AsText().substr(23, 6), u"needle");
    // The next request goes on behind the last hit, and the search ends.
    EXPECT_EQ(search.Get(u"para").AsInteger(), second.Get(u"endPara").AsInteger());
    EXPECT_EQ(search.Get(u"elem").AsInteger(), second.Get(u"endElem").AsInteger());
    for (int guard = 0; guard < 10 && search.Get(u"isEnd").IsNull(); ++guard) {
        flow->searchingFor(search);
        EXPECT_EQ(search.Get(u"searchResultsArray").Count(), 0u);
    }
    EXPECT_TRUE(search.Get(u"isEnd").AsBool());
    // The hit's boxes on the page that shows it.
    auto page = Laid(flow, {});
    ASSERT_NE(page, nullptr);
    const pf::CValue position = pf::CValue::Dictionary();
    position.Set(u"Current", pf::CValue::Object(std::static_pointer_cast<void>(
                                 std::static_pointer_cast<CMKDocPageData>(page))));
    for (const char16_t* key : {u"para", u"elem", u"endPara", u"endElem"})
        position.Set(key, first.Get(key));
    const pf::CValue rects = flow->getRectsfromPosition(position);
    ASSERT_GE(rects.Count(), 1u);
    EXPECT_GE(rects.At(0).RectValue()->x, 10);
    EXPECT_GE(rects.At(0).RectValue()->y, 15);
}

TEST_F(VELMFlowTest, SelectionOnAPage)
{
    CMKVELMFlow* flow = Open(FlowSpec({L"alpha beta gamma", L"delta epsilon"}), "select");
    ASSERT_NE(flow, nullptr);
    auto page = Laid(flow, {}, pf::MakeSize(400, 300));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->renderResult()->bDocEnd);
    // The whole page.
    pf::CPoint from, to;
    auto all = flow->getWordByPoint(page.get(), {}, &from, &to, true);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(all->strContent(), nullptr);
    // Each paragraph ends in a line feed, an element of its own.
    EXPECT_EQ(*all->strContent(), u"alpha beta gamma\ndelta epsilon\n");
    ASSERT_NE(all->refContent(), nullptr);
    EXPECT_EQ(all->refContent()->startPos()->nParaIndex(), 0u);
    EXPECT_EQ(all->refContent()->endPos()->nParaIndex(), 1u);
    EXPECT_EQ(all->refContent()->endPos()->nParaElemIndex(), 13u);
    EXPECT_EQ(all->refContent()->startPos()->nPageNumber(), 1u);
    // The word under the start point of "alpha".
    auto word = flow->getWordByPoint(page.get(), from, &from, &to, false);
    ASSERT_NE(word, nullptr);
    ASSERT_NE(word->strContent(), nullptr);
    EXPECT_EQ(*word->strContent(), u"alpha");
    ASSERT_NE(word->textRectArray(), nullptr);
    ASSERT_EQ(word->textRectArray()->size(), 1u);
    // A line from the first word to below the last line ends on the last
    // line, at the character under its end.
    auto line = flow->hitTestByLine(page.get(), from, pf::MakePoint(140, 290));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->strContent(), nullptr);
    EXPECT_EQ(*line->strContent(), u"alpha beta gamma\ndelta epsilon");
    ASSERT_NE(line->textRectArray(), nullptr);
    EXPECT_EQ(line->textRectArray()->size(), 2u);
    ASSERT_NE(line->refContent(), nullptr);
    EXPECT_EQ(line->refContent()->endPos()->nParaElemIndex(), 12u);
    // From the page's start, and to its end.
    auto head = flow->selectTextFromPageStart(page.get(), to);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(*head->strContent(), u"alpha");
    // The last page ends past the book's text: the selection still ends at
    // its last element.
    auto tail = flow->selectTextToPageEnd(page.get(), from);
    ASSERT_NE(tail, nullptr);
    ASSERT_NE(tail->strContent(), nullptr);
    EXPECT_EQ(tail->strContent()->substr(0, 5), u"alpha");
    EXPECT_EQ(tail->strContent()->find(u"epsilon"), 23u);
    // Other page data answers nothing.
    CMKDocPageData plain;
    EXPECT_EQ(flow->getWordByPoint(&plain, from, nullptr, nullptr, false), nullptr);
    EXPECT_EQ(flow->hitTestByLine(&plain, from, to), nullptr);
}

// Reflow pages are numbered by the fixed page that holds their first
// element; a point of a fixed page opens the reflow page of its text.
TEST_F(VELMFlowTest, FixedPagesOfReflowPositions)
{
    std::vector<std::wstring> paragraphs;
    for (int n = 0; n < 12; ++n)
        paragraphs.push_back(FlowWords(n * 10, 10));
    CMKVELMFlow* flow = Open(FlowSpec(paragraphs), "numbers");
    ASSERT_NE(flow, nullptr);
    const struct {
        uint32_t para;
        int32_t page;
    } cases[] = {{0, 1}, {3, 1}, {4, 2}, {9, 3}, {11, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(flow->getPageNumberFromReflowPos({c.para, 2}), c.page) << c.para;
    auto page = PageAt({9, 0});
    EXPECT_TRUE(flow->switchStrategy(page.get()));
    EXPECT_EQ(page->nPageNumber(), 3);
    // A point on no text leaves the page data as it was.
    auto nowhere = PageAt({3, 3});
    nowhere->setNPageNumber(2);
    flow->getPageImageByPoint(nowhere.get(), pf::MakePoint(-1e6, -1e6));
    if (!nowhere->renderResult()) {
        EXPECT_EQ(nowhere->posStart(), (CMKFlowPosition{3, 3}));
    }
    // Without a structure document nothing is numbered.
    CMKVELMFlow bare(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(bare.getPageNumberFromReflowPos({0, 0}), -1);
    EXPECT_EQ(bare.getDocPageDatafrom(page.get(), 2), nullptr);
    EXPECT_FALSE(bare.getPageImageBytes(page.get()));
}

// Annotation boxes are asked of the page laid out again, and a stored
// position the book no longer has gives no box.
TEST_F(VELMFlowTest, AnnotationRectangles)
{
    CMKVELMFlow* flow = Open(FlowSpec({FlowWords(0, 200), FlowWords(200, 200)}), "annotations");
    ASSERT_NE(flow, nullptr);
    auto first = Laid(flow, {});
    ASSERT_NE(first, nullptr);
    auto second = std::dynamic_pointer_cast<CMKVELMDocPageData>(flow->getDocPageDatafrom(first.get(), 1));
    ASSERT_NE(second, nullptr);
    const struct {
        uint32_t para, elem;
        bool found;
    } cases[] = {{0, 0, true}, {0, 5, true}, {1, 0, false}, {7, 0, false}, {0xFFFFFFFFu, 0xFFFFFFFFu, false},
                 {0, 0xFFFFFFFFu, false}};
    for (const auto& c : cases) {
        CMKAnnSimpleTextObject annotation;
        annotation.setNParaIndex(c.para);
        annotation.setNElemIndex(c.elem);
        pf::CRect rect;
        // The last layout was of the second page: the first is laid out
        // again before its boxes are read.
        ASSERT_EQ(m_engine->getRectfromAnn(&annotation, first.get(), &rect), c.found) << c.para << "," << c.elem;
        if (c.found) {
            EXPECT_GE(rect.origin.x, 10);
            EXPECT_GE(rect.origin.y, 15);
            EXPECT_GT(rect.size.width, 0);
        }
        flow->reRenderBeforeSelect(second.get());
    }
    // A reference on the first page has rectangles there even after the
    // second page was laid out.
    CMKRefContentObject reference;
    reference.setStartPos(std::make_shared<CMKRefPosObject>(0, 1, 0, 0, 0));
    reference.setEndPos(std::make_shared<CMKRefPosObject>(0, 1, 0, 0, 4));
    auto rects = m_engine->getRectsfromRefContent(&reference, nullptr, first.get(), nullptr);
    ASSERT_NE(rects, nullptr);
    ASSERT_EQ(rects->size(), 1u);
    EXPECT_GE(rects->front().origin.y, 15);
    EXPECT_LT(rects->front().origin.y, 40);
    // Wholly before the second page: nothing there.
    EXPECT_TRUE(m_engine->getRectsfromRefContent(&reference, nullptr, second.get(), nullptr)->empty());
}

}  // namespace ORVIA_UNITY_ID
