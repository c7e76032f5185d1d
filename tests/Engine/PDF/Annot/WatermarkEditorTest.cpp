// The Watermark editor: matrix and clamped offsets into FixedPrint, and the
// common keys written even when the placement is left alone.
#include "Engine/PDF/Annot/WatermarkEditor.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Annot/WatermarkAnnot.h"
#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// Used as a temporary in each edit; it needs the watermark to be the first annotation on the page.
IDPKWatermarkAnnotationEditor* Mark(IDPKAnnotList& l)
{
    return AnnotReads<IDPKWatermarkAnnotationEditor>(l, 0, kDPKAnnotInterfaceWatermarkEditor);
}

// No edit below sets 0.3, so finding it in the save proves that the file's own FixedPrint was
// kept.
constexpr char kWatermark[] = "<</Subtype/Watermark/Rect[0 0 9 9]/FixedPrint<</H 0.3>>>>";
const double kIdentity[] = {1, 0, 0, 1, 0, 0};

class WatermarkEditorTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

TEST_F(WatermarkEditorTest, WriteBack)
{
    // A rewritten FixedPrint holds only what places the mark: a zero offset and a null matrix are
    // left out, so the first row has no V and the second no Matrix. The expected text also fixes
    // the order of the keys.
    RunWriteBackCases(pages, {
        {"matrix and h", kWatermark,
         [](auto& l) { Mark(l)->SetMatrix(kIdentity), Mark(l)->SetHorizontalOffset(0.5), Mark(l)->SetVerticalOffset(0); },
         "FixedPrint", "<</H 0.5/Matrix [ 1 0 0 1 0 0 ]/Type/FixedPrint>>"},
        {"offsets only", kWatermark,
         [](auto& l) { Mark(l)->SetMatrix(nullptr), Mark(l)->SetHorizontalOffset(0.25), Mark(l)->SetVerticalOffset(0.75); },
         "FixedPrint", "<</H 0.25/Type/FixedPrint/V 0.75>>"},
        // Nothing to place: the file's FixedPrint stays, but the flags are
        // written all the same.
        {"no placement keeps FixedPrint", kWatermark,
         [](auto& l) {
             // Clearing the only value that the file's FixedPrint had leaves neither matrix nor
             // offset, the case in which the dictionary is not rewritten.
             Mark(l)->SetHorizontalOffset(0);
             static_cast<IDPKAnnotationEditor*>(l.GetAt(0)->QueryInterface(28))->SetFlags(4);
         },
         "FixedPrint", "<</H 0.3>>"},
        {"no placement writes F", kWatermark,
         [](auto& l) {
             Mark(l)->SetHorizontalOffset(0);
             static_cast<IDPKAnnotationEditor*>(l.GetAt(0)->QueryInterface(28))->SetFlags(4);
         },
         "F", "4"},
    });
    auto list = pages.List(kWatermark);
    auto* read = AnnotReads<IDPKWatermarkAnnotation>(*list, 0, kDPKAnnotInterfaceWatermark);
    // Offsets are clamped to 0 through 1 when set, not when saved: the reading interface already
    // gives 1 for 1.7 and 0 for -0.2.
    Mark(*list)->SetHorizontalOffset(1.7);
    Mark(*list)->SetVerticalOffset(-0.2);
    EXPECT_EQ(read->GetHorizontalOffset(), 1);
    EXPECT_EQ(read->GetVerticalOffset(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
