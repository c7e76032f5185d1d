/*
 * Checks how a text object of the PDF engine places glyphs, records shown strings and measures
 * them. The fixture loads metrics-only fonts from small hand-built dictionaries, so the expected
 * positions follow from known widths. The placement tests set the public text state on a
 * CDPKFontResource, call NextGlyph and compare the glyph record with the moved position. NextGlyph
 * takes the glyph origin from the position before the advance and only then moves on, so a second
 * call starts where the first ended. The glyph name in a record is a heap array that the caller
 * must delete.
 */
#include "Engine/PDF/Font/FontResource.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Graphics/GraphicsState.h"
#include "tests/Engine/PDF/Font/FontTestDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

class FontResourceTest : public FontTestBase {
protected:
    // The last argument asks for metrics only, so no font program is read. The dictionary has no
    // Widths either, which leaves the standard Helvetica widths to decide the advances.
    CDPKFont* Helvetica() { return Load(doc.Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}}), "F1", 1); }
    // Builds a composite font whose descendant has neither DW nor W, so its codes get the default
    // width of 1.0. The CMap name alone chooses between horizontal and vertical writing.
    CDPKFont* IdentityFont(const char* cmap)
    {
        CDPKValue info = doc.Dict({{"Registry", PdfStringOf("Adobe")}, {"Ordering", PdfStringOf("Identity")}});
        return Load(doc.Dict({{"Subtype", Name("Type0")},
                              {"Encoding", Name(cmap)},
                              {"DescendantFonts", doc.Array({doc.Dict({{"Subtype", Name("CIDFontType0")},
                                                                       {"CIDSystemInfo", info}})})}}),
                    "F2", 1);
    }
    // Places the first glyph of bytes; returns the record (name freed).
    DPKGlyphRecord Place(CDPKFontResource& text, std::vector<uint8_t> bytes, int* used = nullptr,
                         const CDPKGState* state = nullptr)
    {
        DPKGlyphRecord record;
        CWideString name;
        // The result is the number of bytes the first code took, not a number of glyphs. The
        // writing direction comes from the font, so the same helper serves both Identity CMaps.
        const int n = text.NextGlyph(state, bytes.data(), int(bytes.size()), text.font->IsVertical(), &record, &name);
        if (used != nullptr)
            *used = n;
        // NextGlyph hands over a new[] array with the record. It is freed here, and the pointer is
        // cleared so that the returned copy does not refer to freed memory.
        delete[] record.glyphName;
        record.glyphName = nullptr;
        return record;
    }
};

TEST_F(FontResourceTest, AdvanceSpacingScalingAndRise)
{
    struct Case {
        double tc, tw, tz, rise, size;
        std::vector<uint8_t> bytes;
        double dx;      // position change
        double originY; // of the glyph
    };
    // Helvetica: A 0.667, space 0.278.
    const Case cases[] = {
        {1, 0, 0.5, 0, 10, {'A'}, (6.67 + 1) * 0.5, 0},
        {0, 2, 1, 0, 10, {' '}, 2.78 + 2, 0},
        {0, 2, 1, 0, 10, {'A'}, 6.67, 0},
        {0, 0, 1, 3, 10, {'A'}, 6.67, 3},
    };
    for (const Case& c : cases) {
        CDPKFontResource text;
        text.font = Helvetica();
        text.fontSize = c.size;
        text.charSpacing = c.tc;
        text.wordSpacing = c.tw;
        text.horizontalScaling = c.tz;
        text.rise = c.rise;
        int used = 0;
        const DPKGlyphRecord r = Place(text, c.bytes, &used);
        EXPECT_EQ(used, 1);
        EXPECT_NEAR(text.positionX, c.dx, 1e-9) << c.tc << " " << c.tw;
        EXPECT_EQ(text.positionY, 0);
        EXPECT_NEAR(r.y, c.originY, 1e-9);
        EXPECT_EQ(r.code, c.bytes[0]);
    }
}

TEST_F(FontResourceTest, WordSpacingOnlyForTheOneByteSpace)
{
    CDPKFontResource text;
    text.font = IdentityFont("Identity-H");
    text.fontSize = 10;
    text.wordSpacing = 2;
    int used = 0;
    // The two bytes form the single code 0x2041. Its first byte equals a space, but word spacing
    // belongs to a one-byte code 32; applied here it would give 12 instead of 10.
    Place(text, {0x20, 0x41}, &used);
    EXPECT_EQ(used, 2);
    EXPECT_NEAR(text.positionX, 10, 1e-9); // DW 1.0 at size 10, no word spacing
}

TEST_F(FontResourceTest, VerticalGlyphOrigins)
{
    CDPKFontResource text;
    text.font = IdentityFont("Identity-V");
    text.fontSize = 12;
    text.charSpacing = 1;
    // The remaining checks mean nothing for a horizontal font, so the test stops here if the CMap
    // did not make it vertical.
    ASSERT_EQ(text.font->IsVertical(), 1);
    const DPKGlyphRecord r = Place(text, {0x00, 0x41});
    EXPECT_NEAR(r.x, -6, 1e-9);        // left by vx * 12 = DW * 6
    EXPECT_NEAR(r.y, -0.88 * 12, 1e-9); // down by vy * 12
    // The step runs down the page, so positive character spacing shortens it: -1.0 * 12 + 1 = -11.
    EXPECT_NEAR(text.positionY, -12 + 1, 1e-9);
    EXPECT_NEAR(text.positionX, 0, 1e-9);
}

TEST_F(FontResourceTest, OriginThroughTheStateAndFontNames)
{
    CDPKGState* state = CDPKGState::InitDefaults(CDPKGState::Create());
    // The page matrix doubles and then shifts by (100, 50), so the text position (5, 0) lands at
    // (2 * 5 + 100, 50) = (110, 50).
    state->SetCTM(2, 0, 0, 2, 100, 50);
    CDPKFontResource text;
    text.font = Helvetica();
    text.fontSize = 10;
    text.textMatrix = DPKMatrix{1, 0, 0, 1, 0, 0};
    text.positionX = 5;
    DPKGlyphRecord record;
    // Starts with another name to show that the call overwrites it with the name of the font in
    // use.
    CWideString name(L"Other");
    const uint8_t bytes[] = {'A'};
    ASSERT_EQ(text.NextGlyph(state, bytes, 1, 0, &record, &name), 1);
    EXPECT_EQ(record.x, 110);
    EXPECT_EQ(record.y, 50);
    EXPECT_EQ(name, L"Helvetica");
    EXPECT_EQ(record.unicode[0], uint32_t('A'));
    EXPECT_EQ(record.unicode[1], 0u);
    ASSERT_NE(record.glyphName, nullptr);
    EXPECT_STREQ(record.glyphName, ""); // a Type1 font without an encoding names no glyph
    // The next call stores a new pointer in the same record, so this array has to be freed first.
    delete[] record.glyphName;
    // A Type 3 text object keeps origins in text space.
    text.type3 = 1;
    // The first call already moved the position by 6.67, so this glyph starts at 11.67. Through
    // the page matrix it would be 123.34. A null name pointer is allowed.
    ASSERT_EQ(text.NextGlyph(state, bytes, 1, 0, &record, nullptr), 1);
    EXPECT_NEAR(record.x, 5 + 6.67, 1e-9);
    delete[] record.glyphName;
    delete state;
}

TEST_F(FontResourceTest, WithoutAFontNothingMoves)
{
    CDPKFontResource text;
    text.positionX = 4;
    DPKGlyphRecord record;
    const uint8_t bytes[] = {'A'};
    // Without a font the call reports -1 and leaves the position alone. It gives no glyph name, so
    // there is nothing to free.
    EXPECT_EQ(text.NextGlyph(nullptr, bytes, 1, 0, &record, nullptr), -1);
    EXPECT_EQ(text.positionX, 4);
    EXPECT_EQ(record.glyphName, nullptr);
}

TEST_F(FontResourceTest, ShownStringsCopiesAndBox)
{
    CDPKFontResource first;
    first.font = Helvetica();
    first.fontSize = 10;
    first.positionSet = 1;
    first.lineX = 10;
    first.textMatrix = DPKMatrix{1, 0, 0, 1, 0, 100};
    first.adjustmentPending = 1;
    first.pendingAdjustment = -250;
    const uint8_t ab[] = {'A', 'B'};
    first.ShowString(ab, 2, nullptr, 0);
    ASSERT_EQ(first.GetStrings().size(), 1u);
    EXPECT_EQ(first.GetStrings()[0].adjustment, -250); // the pending one
    EXPECT_EQ(first.adjustmentPending, 0);
    // This form takes its adjustment as an argument, while ShowString above picks up the pending
    // one and clears its flag.
    first.ShowStringRecorded(ab, 1, nullptr, -500);
    EXPECT_EQ(first.GetStrings()[1].adjustment, -500);

    // "AB" from x = 10 + 2.5 (the adjustment -250 moves 0.25 * size along),
    // then "A" after a further 5: A 6.67, B 6.67.
    DPKRect box;
    first.GetBBox(&box, nullptr);
    EXPECT_NEAR(box.left, 12.5, 1e-9);
    EXPECT_NEAR(box.right, 12.5 + 13.34 + 5 + 6.67, 1e-9);
    EXPECT_NEAR(box.top, 100 + 7.29, 1e-9);
    EXPECT_NEAR(box.bottom, 100 - 2.19, 1e-9);
    DPKRect again;
    // Measuring again must give the same box, so GetBBox may not leave the advance of its own pass
    // behind in the object.
    first.GetBBox(&again, nullptr);
    EXPECT_EQ(again.right, box.right);

    first.EndText();
    first.type3 = 1;
    first.positionX = 42;
    CDPKFontResource next;
    // The copy takes over font, size, position, line start and text matrix, but starts with no
    // strings and with the positionSet, type3 and ended flags cleared. It also keeps a pointer to
    // its source, so the source has to outlive it, as the order of the two locals ensures.
    next.CopyFrom(&first);
    EXPECT_EQ(next.GetPrevious(), &first);
    EXPECT_EQ(next.font, first.font);
    EXPECT_EQ(next.fontSize, 10);
    EXPECT_EQ(next.positionX, 42);
    EXPECT_EQ(next.lineX, 10);
    EXPECT_EQ(next.textMatrix.f, 100);
    EXPECT_EQ(next.positionSet, 0);
    EXPECT_EQ(next.type3, 0);
    EXPECT_EQ(next.IsTextEnded(), 0);
    EXPECT_TRUE(next.GetStrings().empty());
    // Without its own line it starts at the previous object's position.
    next.ShowString(ab, 1, nullptr, 0);
    next.GetBBox(&box, nullptr);
    EXPECT_NEAR(box.left, 42, 1e-9);
}

TEST_F(FontResourceTest, MatrixHelpers)
{
    CDPKFontResource text;
    text.textMatrix = DPKMatrix{2, 0, 0, 3, 10, 20};
    text.fontSize = 4;
    double x, y;
    // A point takes scale and shift, 2 * 1 + 10 = 12 and 3 * 1 + 20 = 23. A vector takes the scale
    // alone.
    text.TransformPoint(1, 1, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 23);
    text.TransformVector(1, 1, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    // The amount goes through the text matrix: 5 along x becomes 10 and, with the second argument
    // set, 5 along y becomes 15. AdvancePosition below adds its values unscaled.
    text.AdvanceByAmount(5, 0);
    text.AdvanceByAmount(5, 1);
    EXPECT_EQ(text.positionX, 10);
    EXPECT_EQ(text.positionY, 15);
    text.AdvancePosition(-10, -15);
    EXPECT_EQ(text.positionX, 0);
    CDPKGState* state = CDPKGState::InitDefaults(CDPKGState::Create());
    state->SetCTM(0, 1, -1, 0, 0, 0); // a quarter turn
    double a, b, c, d;
    // The linear part of the text matrix is applied first, then the page matrix: (2, 0) turns into
    // (0, 2) and (0, 3) into (-3, 0). The font size is not part of the result.
    text.GetRenderMatrix(&a, &b, &c, &d, state);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, -3);
    EXPECT_EQ(d, 0);
    // The size 4 times the vertical scale 3, which the quarter turn does not change.
    EXPECT_DOUBLE_EQ(text.GetDeviceFontSize(state), 12);
    delete state;
}

} // namespace

// Only Type 3 text has items of its own between its two Draw calls, and the
// drawable object answers as the text object does: a tiling pattern's cell
// draws them through the object alone.
TEST(FontResourceBracketTest, OnlyType3TextBracketsItsGlyphItems)
{
    for (int kind : {kDPKResourcePath, kDPKResourceImage, kDPKResourceForm, kDPKResourceShading}) {
        CDPKResourceObject* object = CDPKResourceObject::Create(kind);
        ASSERT_NE(object, nullptr) << kind;
        EXPECT_EQ(object->GetBracketedItems(), nullptr) << kind;
        EXPECT_EQ(CDPKFontResource::GlyphItemsOf(object), nullptr) << kind;
        CDPKResourceObject::DeleteIfOwned(object);
    }
    CDPKFontResource text;
    // The list exists before type3 is set, so the null answers below come from the flag and not
    // from a missing list.
    CDPKResourceUseList* items = text.EnsureUseList();
    ASSERT_NE(items, nullptr);
    // Asks through the base type, as code that holds only a drawable object would.
    CDPKResourceObject& object = text;
    EXPECT_EQ(object.GetBracketedItems(), nullptr);
    EXPECT_EQ(CDPKFontResource::GlyphItemsOf(&text), nullptr);
    text.type3 = 1;
    EXPECT_EQ(object.GetBracketedItems(), items);
    EXPECT_EQ(CDPKFontResource::GlyphItemsOf(&text), items);
}

}  // namespace ORVIA_UNITY_ID
