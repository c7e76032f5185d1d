// The text operators of the rendering mode, by content strings run over a
// stream with a Helvetica font resource: where the glyphs of the painted text
// objects land (walked the way drawing walks them), the text state they
// carry and what ET keeps for the next BT.
#include "Engine/PDF/Content/ContentInterpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

struct Origin {
    double x, y;
};

class TextOperatorsTest : public ::testing::Test {
protected:
    // Runs the content over a stream whose resources name Helvetica F1 and
    // Courier F2.
    void Run(const std::string& content, int mode = DPK_MODE_RENDER)
    {
        CDPKValue fonts = doc.Dict({{"F1", doc.Dict({{"Type", doc.NameValue("Font")},
                                                     {"Subtype", doc.NameValue("Type1")},
                                                     {"BaseFont", doc.NameValue("Helvetica")}})},
                                    {"F2", doc.Dict({{"Type", doc.NameValue("Font")},
                                                     {"Subtype", doc.NameValue("Type1")},
                                                     {"BaseFont", doc.NameValue("Courier")}})}});
        stream = PdfStreamOf(doc.Dict({{"Resources", doc.Dict({{"Font", fonts}})}}), content);
        DropInterpreter();
        interpreter = std::make_unique<CDPKContentInterpreter>();
        interpreter->Run(nullptr, &doc, stream, nullptr, &cache, nullptr, mode);
    }

    // The states of a nested run's items are the caller's.
    void DropInterpreter()
    {
        if (interpreter != nullptr) {
            for (const DPKPaintedItem& item : interpreter->GetPaintedItems())
                delete item.state;
        }
        interpreter.reset();
    }
    void TearDown() override { DropInterpreter(); }

    std::vector<CDPKFontResource*> TextItems() const
    {
        std::vector<CDPKFontResource*> texts;
        for (const DPKPaintedItem& item : interpreter->GetPaintedItems())
            if (item.object->GetKind() == kDPKResourceFontText)
                texts.push_back(static_cast<CDPKFontResource*>(item.object));
        return texts;
    }

    // The glyph origins of every painted text object in user space, placed
    // the way drawing places them: from the object's line, or where the
    // object before it ended.
    std::vector<Origin> Origins() const
    {
        std::vector<Origin> origins;
        for (CDPKFontResource* text : TextItems()) {
            if (text->positionSet != 0) {
                text->TransformPoint(text->lineX, text->lineY, &text->positionX, &text->positionY);
            } else if (text->GetPrevious() != nullptr) {
                text->positionX = text->GetPrevious()->positionX;
                text->positionY = text->GetPrevious()->positionY;
            }
            const int vertical = text->font != nullptr ? text->font->IsVertical() : 0;
            for (const auto& shown : text->GetStrings()) {
                text->AdvanceByAmount(shown.adjustment * -0.001 * text->fontSize * text->horizontalScaling, vertical);
                const auto* bytes = reinterpret_cast<const uint8_t*>(shown.bytes.data());
                int left = static_cast<int>(shown.bytes.size());
                while (left > 0) {
                    DPKGlyphRecord record;
                    const int n = text->NextGlyph(nullptr, bytes, left, vertical, &record, nullptr);
                    delete[] record.glyphName;
                    if (n < 1)
                        break;
                    origins.push_back({record.x, record.y});
                    bytes += n;
                    left -= n;
                }
            }
        }
        return origins;
    }

    PdfEngineScope engine{ORVIA_PDF_RESOURCE_ROOT};
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    CDPKResourceCache cache{&doc};
    CDPKValue stream;
    std::unique_ptr<CDPKContentInterpreter> interpreter;
};

// Helvetica at 10: A and B 6.67, C 7.22, space 2.78.
TEST_F(TextOperatorsTest, GlyphPositions)
{
    const struct {
        const char* content;
        std::vector<Origin> origins;
    } cases[] = {
        {"BT /F1 10 Tf 100 50 Td (AB) Tj ET", {{100, 50}, {106.67, 50}}},
        // The second object starts where the first one ended.
        {"BT /F1 10 Tf 100 50 Td (A) Tj (B) Tj ET", {{100, 50}, {106.67, 50}}},
        {"BT /F1 10 Tf 100 50 Td [(A) -250 (B)] TJ ET", {{100, 50}, {106.67 + 2.5, 50}}},
        // Numbers in a row add up.
        {"BT /F1 10 Tf 100 50 Td [(A) 100 200 (B)] TJ ET", {{100, 50}, {106.67 - 3, 50}}},
        {"BT /F1 10 Tf 100 50 Td [-1000 (A)] TJ ET", {{110, 50}}},
        // A number after the last string moves the next string, unless a
        // new line comes first.
        {"BT /F1 10 Tf 100 50 Td [(A) -1000] TJ (B) Tj ET", {{100, 50}, {116.67, 50}}},
        {"BT /F1 10 Tf 100 50 Td [(A) -1000] TJ 0 0 Td (B) Tj ET", {{100, 50}, {100, 50}}},
        {"BT /F1 10 Tf 100 50 Td 50 Tz (AB) Tj ET", {{100, 50}, {103.335, 50}}},
        {"BT /F1 10 Tf 100 50 Td 3 Ts (A) Tj ET", {{100, 53}}},
        {"BT /F1 10 Tf 1 Tc 2 Tw 100 50 Td (A B) Tj ET", {{100, 50}, {107.67, 50}, {107.67 + 5.78, 50}}},
        {"BT /F1 10 Tf 100 50 Td 12 TL T* (A) Tj T* (B) Tj ET", {{100, 38}, {100, 26}}},
        {"BT /F1 10 Tf 100 50 Td 0 TL T* (A) Tj ET", {{100, 50}}},
        {"BT /F1 10 Tf 100 50 Td 5 -14 TD (A) Tj T* (B) Tj ET", {{105, 36}, {105, 22}}},
        {"BT /F1 10 Tf 100 50 Td 2 0 0 2 10 20 Tm (AB) Tj ET", {{10, 20}, {23.34, 20}}},
        {"BT /F1 10 Tf 100 50 Td 14 TL (A) ' (B) ' ET", {{100, 36}, {100, 22}}},
        {"BT /F1 10 Tf 100 50 Td 14 TL 3 1 (A B) \" ET", {{100, 36}, {107.67, 36}, {107.67 + 6.78, 36}}},
        // A font that cannot be found keeps the one before.
        {"BT /F1 10 Tf /Nope 20 Tf 100 50 Td (AB) Tj ET", {{100, 50}, {106.67, 50}}},
        {"BT /F2 10 Tf 100 50 Td (AB) Tj ET", {{100, 50}, {106, 50}}},
        // Without a font nothing is shown.
        {"BT 100 50 Td (AB) Tj [(A)] TJ (A) ' ET", {}},
        // Positioning outside a text object does nothing.
        {"100 50 Td 3 Ts 50 Tz BT /F1 10 Tf (A) Tj ET", {{0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        Run(c.content);
        const std::vector<Origin> got = Origins();
        ASSERT_EQ(got.size(), c.origins.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.origins[i].x, 1e-9) << i;
            EXPECT_NEAR(got[i].y, c.origins[i].y, 1e-9) << i;
        }
    }
}

// Each showing operator becomes one painted text object; all strings of one
// TJ are in one; ET ends the object it finishes.
TEST_F(TextOperatorsTest, OneTextObjectPerShowingOperator)
{
    const struct {
        const char* content;
        std::vector<size_t> strings; // queued strings of each painted text object
    } cases[] = {
        {"BT /F1 12 Tf (A) Tj (B) Tj ET", {1, 1, 0}},
        {"BT /F1 12 Tf [(A) -250 (B) (C)] TJ ET", {3, 0}},
        {"BT /F1 12 Tf () Tj [() 5] TJ ET", {0, 0, 0}},
        {"BT ET", {0}},
        {"BT (A) Tj ET", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        Run(c.content);
        const std::vector<CDPKFontResource*> texts = TextItems();
        ASSERT_EQ(texts.size(), c.strings.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i]->GetStrings().size(), c.strings[i]) << i;
            EXPECT_EQ(texts[i]->IsTextEnded(), i + 1 == texts.size() ? 1 : 0) << i;
            EXPECT_EQ(texts[i]->GetPrevious(), i == 0 ? nullptr : texts[i - 1]) << i;
        }
    }
}

// The text state of the objects and the graphics state, and what ET saves
// for the next BT.
TEST_F(TextOperatorsTest, TextStateAndSavedParameters)
{
    Run("BT /F1 10 Tf 50 Tz 3 Ts 2 Tc 4 Tw 7 Tr 14 TL (A) Tj ET BT (B) Tj ET");
    std::vector<CDPKFontResource*> texts = TextItems();
    ASSERT_EQ(texts.size(), 4u); // (A), the first ET, (B), the second ET
    const CDPKFontResource& first = *texts[0];
    EXPECT_DOUBLE_EQ(first.horizontalScaling, 0.5);
    EXPECT_DOUBLE_EQ(first.rise, 3);
    EXPECT_DOUBLE_EQ(first.charSpacing, 2);
    EXPECT_DOUBLE_EQ(first.wordSpacing, 4);
    EXPECT_EQ(first.renderMode, 7);
    EXPECT_DOUBLE_EQ(first.leading, 14);
    EXPECT_DOUBLE_EQ(first.fontSize, 10);
    ASSERT_NE(first.font, nullptr);
    EXPECT_EQ(first.font->GetLookupName(), "Helvetica");
    // The second BT starts with the scaling and rise ET kept and the rest
    // from the graphics state.
    const CDPKFontResource& second = *texts[2];
    EXPECT_DOUBLE_EQ(second.horizontalScaling, 0.5);
    EXPECT_DOUBLE_EQ(second.rise, 3);
    EXPECT_DOUBLE_EQ(second.charSpacing, 2);
    EXPECT_EQ(second.renderMode, 7);
    EXPECT_EQ(second.positionSet, 1);
    EXPECT_EQ(second.GetPrevious(), nullptr);
    EXPECT_DOUBLE_EQ(interpreter->GetSavedText().horizontalScaling, 50);
    EXPECT_DOUBLE_EQ(interpreter->GetSavedText().rise, 3);

    // The double quote sets the object's spacing, not the state's.
    Run("BT /F1 10 Tf 3 1 (A) \" ET");
    texts = TextItems();
    ASSERT_FALSE(texts.empty());
    EXPECT_DOUBLE_EQ(texts[0]->wordSpacing, 3);
    EXPECT_DOUBLE_EQ(texts[0]->charSpacing, 1);
    EXPECT_DOUBLE_EQ(interpreter->GetState()->wordSpacing, 0);
    EXPECT_DOUBLE_EQ(interpreter->GetState()->charSpacing, 0);
    EXPECT_EQ(interpreter->GetState()->font->GetLookupName(), "Helvetica");

    // Outside a text object Tz and Ts change nothing; TD starts the text
    // object BT would have started, and sets the leading there.
    Run("50 Tz 3 Ts 5 -14 TD BT ET");
    EXPECT_DOUBLE_EQ(interpreter->GetSavedText().horizontalScaling, 100);
    EXPECT_DOUBLE_EQ(interpreter->GetSavedText().rise, 0);
    EXPECT_DOUBLE_EQ(interpreter->GetState()->leading, 14);
}

// Tc, Tw and TL reach the graphics state in every mode inside a text
// object; outside one only the rendering handlers set it, the text-mode
// ones leave it alone.
TEST_F(TextOperatorsTest, SpacingsInsideAndOutsideTextObjects)
{
    struct Case {
        int mode;
        const char* content;
        double spacing; // the state's Tc, Tw and TL afterwards: 1, 2, 3 or 0
    } cases[] = {
        {DPK_MODE_RENDER, "1 Tc 2 Tw 3 TL", 1},
        {DPK_MODE_TEXT, "1 Tc 2 Tw 3 TL", 0},
        {DPK_MODE_RENDER, "BT 1 Tc 2 Tw 3 TL ET", 1},
        {DPK_MODE_TEXT, "BT 1 Tc 2 Tw 3 TL ET", 1},
        {DPK_MODE_TEXT_MARKED, "BT 1 Tc 2 Tw 3 TL ET", 1},
        // " sets the text object's spacings only.
        {DPK_MODE_TEXT, "BT /F1 10 Tf 7 8 (A) \" ET", 0},
    };
    for (const Case& c : cases) {
        Run(c.content, c.mode);
        const CDPKGState& state = *interpreter->GetState();
        EXPECT_DOUBLE_EQ(state.charSpacing, c.spacing) << c.mode << " " << c.content;
        EXPECT_DOUBLE_EQ(state.wordSpacing, 2 * c.spacing) << c.mode << " " << c.content;
        EXPECT_DOUBLE_EQ(state.leading, 3 * c.spacing) << c.mode << " " << c.content;
    }
}

// The font table only loads fonts into the text resources.
TEST_F(TextOperatorsTest, FontModeLoadsFontsOnly)
{
    Run("BT /F1 10 Tf /F2 12 Tf /F1 14 Tf (A) Tj ET", DPK_MODE_FONTS);
    EXPECT_EQ(cache.GetFontCount(), 2);
    EXPECT_TRUE(interpreter->GetPaintedItems().empty());
    EXPECT_EQ(interpreter->GetState()->font, nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
