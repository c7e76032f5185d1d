// The Link editor: highlight mode and quadrilaterals, refused ones dropped
// without marking.
#include "Engine/PDF/Annot/LinkEditor.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Annot/LinkAnnot.h"
#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// Checks what the Link editor leaves in the dictionary after a save and in memory before one. Link
// fetches the editing interface of the list's first annotation; each table row starts from kLink,
// applies one lambda, then names a key and the text expected under it. The closing sequence stays
// on one list without saving, so the change state can be followed from call to call.
IDPKLinkAnnotationEditor* Link(IDPKAnnotList& l)
{
    return AnnotReads<IDPKLinkAnnotationEditor>(l, 0, kDPKAnnotInterfaceLinkEditor);
}

constexpr char kLink[] = "<</Subtype/Link/Rect[100 180 300 200]/H/P/QuadPoints[100 200 300 200 100 180 300 180]>>";
const DPKQuad kInside{100, 200, 300, 200, 100, 180, 300, 180};
// The third corner's y is 179, one below the rectangle's bottom of 180, so the quadrilateral is
// refused. kInside touches the edges exactly and is accepted.
const DPKQuad kOutside{100, 200, 300, 200, 100, 179, 300, 180};

class LinkEditorTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

TEST_F(LinkEditorTest, WriteBack)
{
    RunWriteBackCases(pages, {
        {"mode 0 removes H", kLink, [](auto& l) { Link(l)->SetHighlightMode(0); }, "H", "-"},
        {"mode 2", kLink, [](auto& l) { Link(l)->SetHighlightMode(2); }, "H", "/O"},
        {"mode 7 leaves", kLink, [](auto& l) { Link(l)->SetHighlightMode(7); }, "H", "/P"},
        {"quadrilaterals", kLink, [](auto& l) { EXPECT_EQ(Link(l)->SetQuadPoints(1, &kInside), 1); }, "QuadPoints",
         "[ 100 200 300 200 100 180 300 180 ]"},
        // Refused and then saved for another change: QuadPoints go.
        {"refused", kLink,
         [](auto& l) { EXPECT_EQ(Link(l)->SetQuadPoints(1, &kOutside), 0), Link(l)->SetHighlightMode(1); },
         "QuadPoints", "-"},
    });
    auto list = pages.List(kLink);
    EXPECT_EQ(Link(*list)->SetQuadPoints(1, &kOutside), 0);
    EXPECT_EQ(static_cast<CDPKAnnotation*>(list->GetAt(0))->GetChangeState(), kDPKChangeNone);
    EXPECT_EQ(AnnotReads<IDPKLinkAnnotation>(*list, 0, kDPKAnnotInterfaceLink)->GetQuadPoints(nullptr), 0);
    // Zero quadrilaterals with a null pointer is a valid edit: unlike the refusal above it returns
    // 1 and marks the annotation.
    EXPECT_EQ(Link(*list)->SetQuadPoints(0, nullptr), 1);
    EXPECT_EQ(static_cast<CDPKAnnotation*>(list->GetAt(0))->GetChangeState(), kDPKChangeChanged);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
