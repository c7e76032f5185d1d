/*
 * Checks how a page's attributes come from its own dictionary and from the node above it. The
 * tests build dictionaries with a document double, hand them to CDPKPageAttributes with an
 * optional parent, and compare the boxes, rotation, unit and resources read back. The parent goes
 * in by pointer, so each test declares it before the child and keeps it alive beside it. Most
 * cases give the parent a value that differs from the default, so that an inherited value, a
 * default and a refused entry can be told apart.
 */
#include "Engine/PDF/Document/PageAttributes.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Object/PdfDict.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Compares exactly, without a tolerance. The order is left, top, right, bottom, while a PDF array
// lists left, bottom, right, top, so [0 0 612 792] is expected as 0, 792, 612, 0.
void ExpectRect(const DPKRect& r, double left, double top, double right, double bottom, const char* what)
{
    EXPECT_EQ(r.left, left) << what;
    EXPECT_EQ(r.top, top) << what;
    EXPECT_EQ(r.right, right) << what;
    EXPECT_EQ(r.bottom, bottom) << what;
}

// With neither parent nor dictionary the object still counts as loaded and has a 612 x 792
// MediaBox. ArtBox stays all zeros here; once there is a dictionary, even one without ArtBox, it
// takes the page's box instead, as CropBoxInheritance shows at its end.
TEST(PageAttributesTest, DefaultsWithoutParentOrDictionary)
{
    CDPKPageAttributes attributes(nullptr, CDPKValue::Null());
    EXPECT_TRUE(attributes.IsLoaded());
    ExpectRect(attributes.MediaBox(), 0, 792, 612, 0, "MediaBox");
    EXPECT_FALSE(attributes.HasCropBox());
    ExpectRect(attributes.ArtBox(), 0, 0, 0, 0, "ArtBox");
    EXPECT_EQ(attributes.Rotate(), 0);
    EXPECT_EQ(attributes.UserUnit(), 1.0);
    EXPECT_TRUE(attributes.GetResources().IsNull());
}

// A box needs exactly four numbers, and its corners may come in either order. In the reals case 20
// and 5.25 are the two heights, so 20 becomes the top and 5.25 the bottom.
TEST(PageAttributesTest, ReadBox)
{
    CPdfDocumentDouble doc;
    struct Case {
        const char* name;
        CDPKValue entry;
        bool read;
        DPKRect expected;
    } cases[] = {
        {"sorted", PdfNumbers({0, 0, 612, 792}), true, {0, 792, 612, 0}},
        {"corners swapped", PdfNumbers({612, 792, 0, 0}), true, {0, 792, 612, 0}},
        {"reals", PdfNumbers({-10.5, 20, 100, 5.25}), true, {-10.5, 20, 100, 5.25}},
        {"three numbers", PdfNumbers({0, 0, 612}), false, {1, 2, 3, 4}},
        {"five numbers", PdfNumbers({0, 0, 612, 792, 1}), false, {1, 2, 3, 4}},
        {"a string inside", PdfArrayOf({PdfInteger(0), PdfInteger(0), PdfInteger(612), PdfStringOf("x")}), false,
         {1, 2, 3, 4}},
        {"not an array", PdfInteger(4), false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        CDPKValue dict = doc.Dict({{"MediaBox", c.entry}});
        // The preset 1, 2, 3, 4 shows that a refused entry leaves the caller's rectangle as it
        // was, with no part of it overwritten.
        DPKRect rect{1, 2, 3, 4};
        EXPECT_EQ(CDPKPageAttributes::ReadBox(dict.GetDict(), "MediaBox", rect), c.read) << c.name;
        ExpectRect(rect, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom, c.name);
    }
    DPKRect rect{1, 2, 3, 4};
    EXPECT_FALSE(CDPKPageAttributes::ReadBox(nullptr, "MediaBox", rect));
}

// The child's three-number MediaBox is refused as a whole, so the parent's 300 x 400 applies.
// Neither level has a CropBox, so the visible box and the TrimBox follow that inherited MediaBox
// too.
TEST(PageAttributesTest, InvalidMediaBoxKeepsTheInheritedOne)
{
    CPdfDocumentDouble doc;
    CDPKPageAttributes parent(nullptr, doc.Dict({{"MediaBox", PdfNumbers({0, 0, 300, 400})}}));
    CDPKPageAttributes child(&parent, doc.Dict({{"MediaBox", PdfNumbers({0, 0, 612})}}));
    ExpectRect(child.MediaBox(), 0, 400, 300, 0, "MediaBox");
    ExpectRect(child.VisibleBox(), 0, 400, 300, 0, "visible");
    ExpectRect(child.TrimBox(), 0, 400, 300, 0, "TrimBox copies the CropBox");
}

TEST(PageAttributesTest, CropBoxInheritance)
{
    CPdfDocumentDouble doc;
    CDPKPageAttributes node(nullptr, doc.Dict({{"CropBox", PdfNumbers({10, 10, 110, 210})}}));
    // The node's CropBox is kept, and the page shows it cut to the page's
    // own MediaBox.
    CDPKPageAttributes page(&node, doc.Dict({{"MediaBox", PdfNumbers({0, 0, 50, 50})}}));
    EXPECT_TRUE(page.HasCropBox());
    ExpectRect(page.CropBox(), 10, 210, 110, 10, "inherited CropBox");
    // CropBox() reports the entry uncut, while VisibleBox() intersects it with the MediaBox: left
    // is max(10, 0) = 10, top min(210, 50) = 50, right min(110, 50) = 50 and bottom max(10, 0) =
    // 10.
    ExpectRect(page.VisibleBox(), 10, 50, 50, 10, "inherited CropBox cut to the MediaBox");
    // A CropBox wholly outside the MediaBox shows the MediaBox.
    CDPKPageAttributes apart(nullptr, doc.Dict({{"MediaBox", PdfNumbers({0, 0, 50, 50})},
                                                {"CropBox", PdfNumbers({60, 60, 90, 90})}}));
    ExpectRect(apart.VisibleBox(), 0, 50, 50, 0, "CropBox outside the MediaBox");
    // Without any CropBox the MediaBox is the visible box.
    CDPKPageAttributes plain(nullptr, doc.Dict({{"MediaBox", PdfNumbers({0, 0, 50, 60})}}));
    EXPECT_FALSE(plain.HasCropBox());
    ExpectRect(plain.CropBox(), 0, 60, 50, 0, "CropBox copies MediaBox");
    CDPKPageAttributes bleed(nullptr, doc.Dict({{"BleedBox", PdfNumbers({1, 2, 3, 4})}}));
    ExpectRect(bleed.BleedBox(), 1, 4, 3, 2, "BleedBox");
    ExpectRect(bleed.ArtBox(), 0, 792, 612, 0, "ArtBox");
}

TEST(PageAttributesTest, RotateIsNormalised)
{
    CPdfDocumentDouble doc;
    // Reals lose their fraction toward zero before the turn is brought into 0 to 359: -90.7
    // becomes -90 and then 270. INT32_MIN leaves -128 after division by 360, and adding 360 gives
    // 232. Angles that are no multiple of 90, such as 45, are kept, and 1e300 gives 0.
    struct Case {
        CDPKValue rotate;
        int expected;
    } cases[] = {
        {PdfInteger(-90), 270}, {PdfInteger(450), 90},    {PdfInteger(720), 0},  {PdfInteger(-720), 0},
        {PdfReal(90.7), 90},    {PdfReal(-90.7), 270},    {PdfInteger(45), 45},  {PdfReal(1e300), 0},
        {PdfInteger(INT32_MIN), 232}, {doc.NameValue("R"), 180},
    };
    // No usable value in the table yields 180, so only the name, which is no number, can show the
    // parent's rotation.
    CDPKPageAttributes parent(nullptr, doc.Dict({{"Rotate", PdfInteger(180)}}));
    for (const Case& c : cases) {
        CDPKPageAttributes attributes(&parent, doc.Dict({{"Rotate", c.rotate}}));
        EXPECT_EQ(attributes.Rotate(), c.expected) << c.expected;
    }
}

// GetBox on a page whose MediaBox is (0,0)-(612,792) and whose CropBox is
// (100,50)-(500,750).
TEST(PageAttributesTest, GetBoxKinds)
{
    CPdfDocumentDouble doc;
    // Kind 0 is the MediaBox measured from the CropBox's lower left corner: 0 - 100 = -100, 792 -
    // 50 = 742, 612 - 100 = 512, 0 - 50 = -50. Kind 1 is the visible box moved to the origin, 400
    // x 700. At 90 and 270 degrees top and right change places for kind 0, and at 90 for kind 1;
    // 180 and 45 swap nothing. Kind 2 stays in page coordinates whatever the rotation.
    struct Case {
        int rotate;
        int kind;
        DPKRect expected;
    } cases[] = {
        {0, 0, {-100, 742, 512, -50}},  {90, 0, {-100, 512, 742, -50}}, {270, 0, {-100, 512, 742, -50}},
        {180, 0, {-100, 742, 512, -50}}, {0, 1, {0, 700, 400, 0}},       {90, 1, {0, 400, 700, 0}},
        {45, 1, {0, 700, 400, 0}},      {90, 2, {100, 750, 500, 50}},
    };
    for (const Case& c : cases) {
        CDPKPageAttributes attributes(nullptr, doc.Dict({{"MediaBox", PdfNumbers({0, 0, 612, 792})},
                                                         {"CropBox", PdfNumbers({100, 50, 500, 750})},
                                                         {"Rotate", PdfInteger(c.rotate)}}));
        DPKRect rect{9, 9, 9, 9};
        attributes.GetBox(c.kind, rect);
        ExpectRect(rect, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom, "box");
        // A kind outside 0 to 2 writes nothing, so a caller must set the rectangle beforehand.
        DPKRect untouched{9, 9, 9, 9};
        attributes.GetBox(3, untouched);
        ExpectRect(untouched, 9, 9, 9, 9, "kind 3");
    }
    CDPKPageAttributes turned(nullptr, doc.Dict({{"Rotate", PdfInteger(90)}}));
    DPKRect size;
    turned.GetBox(1, size);
    ExpectRect(size, 0, 612, 792, 0, "612 x 792 turned");
    DPKRect oriented;
    turned.GetOrientedBox(1, oriented);
    ExpectRect(oriented, 0, 612, 792, 0, "oriented visible box");
    // Unlike the visible box just above, the oriented MediaBox keeps its 612 x 792 shape on a page
    // turned by 90 degrees.
    turned.GetOrientedBox(0, oriented);
    ExpectRect(oriented, 0, 792, 612, 0, "oriented MediaBox");
}

// The unit conversions divide by UserUnit: only a finite positive unit
// replaces 1.
TEST(PageAttributesTest, UserUnit)
{
    CPdfDocumentDouble doc;
    struct Case {
        CDPKValue unit;
        double expected;
    } cases[] = {
        {PdfInteger(2), 2.0}, {PdfReal(0.5), 0.5}, {PdfInteger(0), 1.0},
        {PdfReal(-3), 1.0},   {doc.NameValue("Big"), 1.0},
    };
    // The parent's 4 never shows up: zero, a negative number and a name all give 1, unlike Rotate,
    // where an unusable entry falls back to the parent.
    CDPKPageAttributes parent(nullptr, doc.Dict({{"UserUnit", PdfInteger(4)}}));
    for (const Case& c : cases) {
        CDPKPageAttributes attributes(&parent, doc.Dict({{"UserUnit", c.unit}}));
        EXPECT_EQ(attributes.UserUnit(), c.expected);
    }
}

TEST(PageAttributesTest, BlendModesOfOwnResourcesOnly)
{
    CPdfDocumentDouble doc;
    // GS0 has no BM entry, so the answer depends on what GS1 holds. Only a name other than Normal
    // counts; an array does not, even with Multiply inside.
    auto resources = [&](CDPKValue bm) {
        return doc.Dict({{"ExtGState", doc.Dict({{"GS0", doc.Dict({{"CA", PdfInteger(1)}})},
                                                 {"GS1", doc.Dict({{"BM", bm}})}})}});
    };
    struct Case {
        const char* name;
        CDPKValue bm;
        bool uses;
    } cases[] = {
        {"Multiply", doc.NameValue("Multiply"), true},
        {"Normal", doc.NameValue("Normal"), false},
        {"array", doc.Array({doc.NameValue("Multiply")}), false},
    };
    for (const Case& c : cases) {
        CDPKPageAttributes attributes(nullptr, doc.Dict({{"Resources", resources(c.bm)}}));
        EXPECT_EQ(attributes.GetUsesBlendModes(), c.uses) << c.name;
    }
    CDPKPageAttributes node(nullptr, doc.Dict({{"Resources", resources(doc.NameValue("Screen"))}}));
    EXPECT_TRUE(node.GetUsesBlendModes());
    // The empty page inherits the node's Resources, Screen state included, yet reports no blend
    // modes, because only the page's own dictionary is asked. A caller that needs the inherited
    // ones has to ask the node.
    CDPKPageAttributes page(&node, doc.Dict({}));
    EXPECT_FALSE(page.GetUsesBlendModes());
    EXPECT_TRUE(page.GetResources().IsDict());
}

TEST(PageAttributesTest, KeptValuesAreNotInherited)
{
    CPdfDocumentDouble doc;
    CDPKPageAttributes node(nullptr, doc.Dict({{"Group", doc.Dict({})}, {"PieceInfo", doc.Dict({})}}));
    EXPECT_TRUE(node.Group().IsDict());
    CDPKPageAttributes page(&node, doc.Dict({{"LastModified", PdfStringOf("D:2020")}}));
    // The node's Group must not reach the page. An absent entry may read as none or as null, and
    // both are accepted.
    EXPECT_TRUE(page.Group().IsNone() || page.Group().IsNull());
    EXPECT_TRUE(page.LastModified().IsString());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
