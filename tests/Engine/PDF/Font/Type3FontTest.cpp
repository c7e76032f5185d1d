#include "Engine/PDF/Font/Type3Font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "FontTestDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

class Type3FontTest : public FontTestBase {
protected:
    Type3FontTest() : resourceCache(&doc) { pageResources.Init(&doc, &emptyResources, nullptr, &resourceCache, false); }
    ~Type3FontTest() override
    {
        texts.clear();
        resourceCache.Clear();
    }

    // A Type 3 font whose code 'a' draws procedure.
    CDPKValue FontDict(const std::string& procedure, std::vector<double> matrix = {0.001, 0, 0, 0.001, 0, 0})
    {
        return doc.Dict({{"Type", Name("Font")},
                         {"Subtype", Name("Type3")},
                         {"FontMatrix", PdfNumbers(std::vector<double>(matrix))},
                         {"FontBBox", PdfNumbers({0, -200, 1000, 800})},
                         {"FirstChar", PdfInteger(97)},
                         {"LastChar", PdfInteger(97)},
                         {"Widths", PdfNumbers({1000})},
                         {"Encoding", doc.Dict({{"Differences", doc.Array({PdfInteger(97), Name("a")})}})},
                         {"CharProcs", doc.Dict({{"a", Stream({}, procedure)}})},
                         {"Resources", doc.Dict({})}});
    }
    // A text object of the font at size 10, its state's CTM the identity.
    CDPKFontResource& Text(CDPKFont* font)
    {
        texts.push_back(std::make_unique<CDPKFontResource>());
        CDPKFontResource& text = *texts.back();
        text.font = font;
        text.fontSize = 10;
        text.type3 = 1;
        text.SetResources(&pageResources);
        return text;
    }
    CDPKGState* State()
    {
        state.reset(CDPKGState::InitDefaults(CDPKGState::Create()));
        state->fontSize = 10;
        return state.get();
    }
    static std::vector<DPKPaintedItem> Entries(const CDPKFontResource& text)
    {
        std::vector<DPKPaintedItem> entries;
        const CDPKResourceUseList* list = text.GetUseList();
        for (int i = 0; list != nullptr && i < list->Count(); ++i) {
            DPKPaintedItem item;
            list->GetAt(i, item);
            entries.push_back(item);
        }
        return entries;
    }

    struct StateDeleter {
        void operator()(CDPKGState* s) const { delete s; }
    };
    CDPKResourceCache resourceCache;
    CDPKValue emptyResources;
    CDPKResources pageResources;
    std::unique_ptr<CDPKGState, StateDeleter> state;
    std::vector<std::unique_ptr<CDPKFontResource>> texts;
};

} // namespace

TEST_F(Type3FontTest, FontMatrixWidthsAndNames)
{
    const struct {
        std::vector<double> matrix;
        double width;
    } cases[] = {{{0.001, 0, 0, 0.001, 0, 0}, 500}, {{0.01, 0, 0, 0.01, 0, 0}, 50}};
    for (const auto& c : cases) {
        CDPKValue dict = FontDict("", c.matrix);
        dict.GetDict()->SetByName(strdup("Widths"), PdfNumbers({c.width}));
        CDPKFont* font = Load(dict, "F1", 1);
        ASSERT_EQ(font->GetKind(), kDPKFontType3);
        EXPECT_DOUBLE_EQ(MapBytes(*font, {'a'}).advance, 0.5);
        EXPECT_EQ(font->GetDisplayName(), "T3Font");
        EXPECT_EQ(font->GetEncodingName(), "Custom");
        EXPECT_DOUBLE_EQ(font->GetBBox()[1], -200); // unscaled
        CDPKValue proc;
        static_cast<CDPKType3Font*>(font)->GetCharProc(proc, 'a');
        EXPECT_TRUE(proc.IsStream());
        static_cast<CDPKType3Font*>(font)->GetCharProc(proc, 'b');
        EXPECT_TRUE(proc.IsNone());
    }
    CDPKValue named = FontDict("");
    named.GetDict()->SetByName(strdup("Name"), Name("Glyphs"));
    EXPECT_EQ(Load(named, "F2", 1)->GetLookupName(), "Glyphs");
}

// The first showing of a glyph runs its procedure and records it; the
// second replays the record, placed from its own origin.
TEST_F(Type3FontTest, RecordThenReplay)
{
    // Two painted squares under a matrix of the procedure's own.
    CDPKFont* font = Load(FontDict("2 0 0 2 0 0 cm 0 0 100 100 re f 0 0 50 50 re f"), "F1", 1);
    CDPKFontResource& text = Text(font);
    DPKShownString shown;
    shown.bytes = "aa";
    ASSERT_EQ(text.Show(State(), shown, nullptr), 1);
    EXPECT_EQ(resourceCache.GetType3GlyphCount(), 1);
    const std::vector<DPKPaintedItem> entries = Entries(text);
    ASSERT_EQ(entries.size(), 4u);
    // Replayed entries hold the recorded objects.
    EXPECT_EQ(entries[2].object, entries[0].object);
    EXPECT_EQ(entries[3].object, entries[1].object);
    const double expectedE[] = {0, 0, 10, 10};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(entries[i].state, nullptr);
        const DPKMatrix& ctm = *entries[i].state->GetCTM();
        // 2 (procedure) x 0.001 (font matrix) x 10 (size), the same for both
        // squares: one entry's matrix does not move the next.
        EXPECT_DOUBLE_EQ(ctm.a, 0.02);
        EXPECT_DOUBLE_EQ(ctm.d, 0.02);
        EXPECT_DOUBLE_EQ(ctm.e, expectedE[i]);
        EXPECT_EQ(entries[i].state->type3Glyph, 1);
    }
    // The text moved by two advances of 1 x 10.
    EXPECT_DOUBLE_EQ(text.positionX, 20);

    // An adjustment of -1000 at size 10 moves the first glyph by 10 more.
    CDPKFontResource& next = Text(font);
    next.positionX = 20;
    shown.bytes = "a";
    shown.adjustment = -1000;
    next.Show(State(), shown, nullptr);
    const std::vector<DPKPaintedItem> moved = Entries(next);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_DOUBLE_EQ(moved[0].state->GetCTM()->e, 30);
    EXPECT_DOUBLE_EQ(next.positionX, 40);

    // A text object of another font, or none, walks nothing.
    CDPKFontResource none;
    EXPECT_EQ(none.Show(State(), shown, nullptr), 0);

    resourceCache.ClearFonts();
    EXPECT_EQ(resourceCache.GetType3GlyphCount(), 0);
}

// Direct font dictionaries all have object number 0: their glyphs are kept
// apart by the dictionary.
TEST_F(Type3FontTest, DirectFontsKeepTheirOwnGlyphs)
{
    CDPKFont* square = Load(FontDict("0 0 100 100 re f"), "F1", 1);
    CDPKFont* two = Load(FontDict("0 0 10 10 re f 20 20 10 10 re f"), "F2", 1);
    DPKShownString shown;
    shown.bytes = "a";
    CDPKFontResource& first = Text(square);
    first.Show(State(), shown, nullptr);
    CDPKFontResource& second = Text(two);
    second.Show(State(), shown, nullptr);
    EXPECT_EQ(resourceCache.GetType3GlyphCount(), 2);
    EXPECT_EQ(Entries(first).size(), 1u);
    EXPECT_EQ(Entries(second).size(), 2u);
}

TEST_F(Type3FontTest, GlyphsThatDrawNothingRunOnce)
{
    CDPKFont* font = Load(FontDict("1000 0 d0"), "F1", 1);
    DPKShownString shown;
    shown.bytes = "aaa";
    CDPKFontResource& text = Text(font);
    text.Show(State(), shown, nullptr);
    EXPECT_EQ(resourceCache.GetType3GlyphCount(), 1);
    EXPECT_TRUE(Entries(text).empty());
    EXPECT_DOUBLE_EQ(text.positionX, 30);

    // A procedure under way does not run again inside itself.
    CDPKFont* busy = Load(FontDict("0 0 1 1 re f"), "F2", 1);
    static_cast<CDPKType3Font*>(busy)->EnterGlyph();
    CDPKFontResource& inner = Text(busy);
    inner.Show(State(), shown, nullptr);
    static_cast<CDPKType3Font*>(busy)->LeaveGlyph();
    EXPECT_TRUE(Entries(inner).empty());
    EXPECT_DOUBLE_EQ(inner.positionX, 30);
}

// With a display list every glyph becomes a Type 3 item; the same glyph's
// items share the content recorded the first time.
TEST_F(Type3FontTest, DisplayListItemsShareTheGlyphContent)
{
    CDPKFont* font = Load(FontDict("0 0 100 100 re f"), "F1", 1);
    CDPKDisplayList list;
    DPKShownString shown;
    shown.bytes = "aa";
    CDPKFontResource& text = Text(font);
    text.Show(State(), shown, &list);
    // A later page's list has not met the glyph: it records it again.
    CDPKDisplayList later;
    shown.bytes = "a";
    Text(font).Show(State(), shown, &later);
    ASSERT_EQ(list.ItemCount(), 2);
    const auto* first = static_cast<const DPKType3Item*>(list.ItemAt(0));
    const auto* second = static_cast<const DPKType3Item*>(list.ItemAt(1));
    EXPECT_EQ(first->kind, kDPKItemType3Glyph);
    ASSERT_EQ(first->content.size(), 1u);
    EXPECT_EQ(first->content[0]->kind, kDPKItemPath);
    EXPECT_EQ(second->content, first->content);
    EXPECT_DOUBLE_EQ(first->placement[0], 0.01);
    EXPECT_DOUBLE_EQ(second->placement[4], 10);
    EXPECT_DOUBLE_EQ(first->bounds.top, 800);
    EXPECT_DOUBLE_EQ(first->advance, 10);
    ASSERT_EQ(later.ItemCount(), 1);
    EXPECT_EQ(static_cast<const DPKType3Item*>(later.ItemAt(0))->content.size(), 1u);
}

}  // namespace ORVIA_UNITY_ID
