#include "Classes/Kit/Controller/DocController.h"

#include "ControllerHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ORVIA_UNITY_ID {

using kitcontroller::ControllerHarness;
using kitcontroller::PagesEngine;

pf::CValue Bookmark(int64_t page, int64_t para, int64_t elem)
{
    pf::CValue p = pf::CValue::Dictionary();
    p.Set(u"bookMark", pf::CValue::Boolean(true));
    p.Set(u"pageNo", pf::CValue::Integer(page));
    p.Set(u"paraIndex", pf::CValue::Integer(para));
    p.Set(u"elemIndex", pf::CValue::Integer(elem));
    return p;
}

// A bookmark record becomes the position its format reads.
TEST(DocControllerPositionTest, BookmarkRecordsJumpByFormat)
{
    const struct {
        int type;
        bool reflow;
        int64_t para, elem;
        const char16_t* keys; // the keys handed to the engine, in order
    } cases[] = {
        {kMKDocVELM, false, 0, 0, u"page"},
        {kMKDocVELM, false, 3, 4, u"page"},
        {kMKDocVELM, true, 0, 0, u"page"},
        {kMKDocVELM, true, 3, 4, u"elem,page,para"},
        {kMKDocPDF, false, 3, 4, u"elem,page,para"},
        {kMKDocEPUB, true, 3, 4, u"elem,page,para"},
        {kMKDocTXT, true, 1234, 0, u"startOffset"},
    };
    for (const auto& c : cases) {
        auto engine = std::make_shared<PagesEngine>(c.type, 20, !c.reflow || c.type == kMKDocVELM, c.reflow);
        if (c.reflow)
            engine->setCurrentStrategy(kMKStrategyReflow);
        ControllerHarness h(engine);
        h.Open(0, c.reflow);
        h.controller->gotoPosition(Bookmark(5, c.para, c.elem));
        ASSERT_FALSE(engine->jumps.empty());
        const pf::CValue jump = engine->jumps.back();
        std::u16string keys;
        for (const char16_t* key : {u"elem", u"page", u"para", u"startOffset"}) {
            if (!jump.Get(key).IsNull())
                keys += (keys.empty() ? u"" : u",") + std::u16string(key);
        }
        EXPECT_EQ(keys, c.keys) << "type " << c.type << " reflow " << c.reflow << " para " << c.para;
        if (c.type == kMKDocTXT)
            EXPECT_EQ(jump.Get(u"startOffset").AsInteger(), 1234);
        else
            EXPECT_EQ(jump.Get(u"page").AsInteger(), 5);
    }
}

// History files are hostile: any page they name shows a page of the book.
TEST(DocControllerPositionTest, HostilePositionsShowSomePage)
{
    const struct {
        pf::CValue page;
        int shown;
    } cases[] = {
        {pf::CValue::Integer(int64_t(1) << 31), 20}, {pf::CValue::Integer(-7), 1},
        {pf::CValue::Real(std::nan("")), 1},        {pf::CValue::TextUTF8("12"), 12},
        {pf::CValue::Array(), 1},                   {pf::CValue::Integer(INT64_MIN), 1},
    };
    for (const auto& c : cases) {
        ControllerHarness h;
        h.Open();
        pf::CValue p = pf::CValue::Dictionary();
        p.Set(u"page", c.page);
        p.Set(u"flowScale", pf::CValue::Real(std::numeric_limits<double>::infinity()));
        h.controller->gotoPosition(p);
        h.Settle();
        EXPECT_EQ(h.CurrentPage(), c.shown);
        EXPECT_EQ(h.LeftPage(), c.shown);
    }
    // Not a dictionary at all: nothing moves.
    ControllerHarness h;
    h.Open();
    h.controller->gotoPosition(pf::CValue::Integer(3));
    EXPECT_EQ(h.CurrentPage(), 1);
}

// The current position says whether a bookmark stands there; a VELM page
// in fixed layout asks with indexes 0 and 0 whatever its strategy counts.
TEST(DocControllerPositionTest, BookmarksAddFindAndDelete)
{
    auto engine = std::make_shared<PagesEngine>(kMKDocVELM);
    engine->paraIndex = 9;
    engine->elemIndex = 2;
    ControllerHarness h(engine);
    h.Open();
    {
        pf::CValue jump = pf::CValue::Dictionary();
        jump.Set(u"page", pf::CValue::Integer(4));
        h.controller->gotoPosition(jump);
    }
    pf::CValue here = pf::CValue::Dictionary();
    h.controller->getCurrentPosition(here);
    EXPECT_EQ(here.Get(u"page").AsInteger(), 4);
    EXPECT_FALSE(here.Get(u"hasBookMark").AsBool());

    EXPECT_TRUE(h.controller->addBookMarkWhenReading());
    ASSERT_EQ(engine->getBookMark().Count(), 1u);
    const pf::CValue record = engine->getBookMark().At(0);
    EXPECT_EQ(record.Get(u"pageNo").AsInteger(), 4);
    EXPECT_EQ(record.Get(u"paraIndex").AsInteger(), 0);
    EXPECT_EQ(record.Get(u"elemIndex").AsInteger(), 0);
    EXPECT_FALSE(record.Get(u"isReflow").AsBool());
    // No table-of-contents title covers the page: the application's wording.
    EXPECT_EQ(record.Get(u"title").AsText(), u"Untitled");

    here = pf::CValue::Dictionary();
    h.controller->getCurrentPosition(here);
    EXPECT_TRUE(here.Get(u"hasBookMark").AsBool());
    h.controller->deleteBookMark(-1);
    here = pf::CValue::Dictionary();
    h.controller->getCurrentPosition(here);
    EXPECT_FALSE(here.Get(u"hasBookMark").AsBool());
    EXPECT_EQ(engine->getBookMark().Count(), 0u);

    // By index; a negative index other than -1 deletes nothing.
    engine->title = u"Chapter 2";
    h.controller->addBookMark();
    EXPECT_EQ(engine->getBookMark().At(0).Get(u"title").AsText(), u"Chapter 2");
    h.controller->deleteBookMark(-5);
    EXPECT_EQ(engine->getBookMark().Count(), 1u);
    h.controller->deleteBookMark(0);
    EXPECT_EQ(engine->getBookMark().Count(), 0u);
}

// Pagination starts only for EPUB and TXT books with it enabled, and voids
// the stored list first.
TEST(DocControllerPositionTest, PaginationStartsForReflowFormatsOnly)
{
    const struct {
        int type;
        bool enabled, voided;
    } cases[] = {{kMKDocPDF, true, false}, {kMKDocVELM, true, false}, {kMKDocEPUB, false, false},
                 {kMKDocEPUB, true, true}, {kMKDocTXT, true, true}};
    for (const auto& c : cases) {
        ControllerHarness h(std::make_shared<PagesEngine>(c.type));
        h.Open();
        auto settings = CMKSettingData::sharedSetting();
        settings->setPagesBreakInfo(std::vector<int64_t>{5, 9});
        settings->setBEnablePagesBreak(c.enabled);
        h.controller->startProcessPagesBreak();
        EXPECT_EQ(!settings->pagesBreakInfo().has_value(), c.voided) << "type " << c.type;
    }
}

// The crop editor's page is drawn whole: crops go off until set again.
TEST(DocControllerPositionTest, CropEditorPageSwitchesCropsOff)
{
    ControllerHarness h;
    h.Open();
    CMKBookCropsInfo crops;
    crops.setECropsType(2);
    h.controller->setCropsInfo(&crops);
    EXPECT_EQ(h.engine->cropsInfo(), &crops);
    const pf::CImage image = h.controller->getPageImage(3, pf::MakeSize(40, 50));
    EXPECT_EQ(image.PixelWidth(), 40);
    EXPECT_EQ(h.engine->cropsInfo(), nullptr);
}

// A found position carries the descriptors of the pages on show and is
// marked a second later.
TEST(DocControllerPositionTest, HighlightCarriesThePagesShown)
{
    ControllerHarness h;
    h.Open(2);
    pf::CValue found = pf::CValue::Dictionary();
    found.Set(u"page", pf::CValue::Integer(1));
    h.controller->highlightPosition(found);
    ASSERT_EQ(found.Get(u"PageDatas").Count(), 2u);
    const auto first = std::static_pointer_cast<CMKDocPageData>(found.Get(u"PageDatas").At(0).ObjectValue());
    EXPECT_EQ(first.get(), h.controller->currentDocPageData().get());
}

}  // namespace ORVIA_UNITY_ID
