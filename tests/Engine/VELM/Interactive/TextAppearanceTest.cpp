/*
 * Binds short Border snippets onto a CXEKTextAppearance and checks what the border then reports
 * for itself and for its four sides. BindBorder runs the parse and fails the calling test if the
 * parser returns nonzero or the log holds any text, while ColorOf gathers the colour channels for
 * comparison. Two tests take their values from XML; the last one writes through the companion
 * element and reads the results back from the border.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "support/velm/BindProbe.h"

namespace ORVIA_UNITY_ID {

namespace {

// A "Border" element bound onto a bare border object.
void BindBorder(const std::string& xml, CXEKTextAppearance& border)
{
    CXEKSchemaSet* set = CXEKSchemaSet::Get(0x102, 16);
    CXEKElementDesc* root = XEKFillBorder(set, XEKElement(set, L"Border", kXEKUseRequired));
    // This reference is paired with the Release after the block, so the description stays held for
    // as long as the handler uses it.
    root->AddRef();
    CXEKDocContext context(L"/tmp");
    // Switched on before the parse, because the empty-log check at the end means little unless the
    // log was recording.
    context.GetDiagLog().enabled = true;
    border.SetContext(&context);
    {
        CXEKSaxHandler handler(root, &border, &context.GetDiagLog());
        CXEKExpatPartParser parser;
        parser.SetHandler(&handler);
        EXPECT_EQ(parser.ParseBuffer(xml.data(), int64_t(xml.size())), 0);
    }
    root->Release();
    EXPECT_EQ(DescribeLog(context.GetDiagLog()), L"");
    // The context is a local while the border belongs to the caller, so the pointer is cleared
    // before it would dangle.
    border.SetContext(nullptr);
}

// The -1 defaults lie outside 0..255, so a channel that GetColor leaves unwritten shows up as a
// mismatch.
struct Argb {
    int a = -1, r = -1, g = -1, b = -1;
};

Argb ColorOf(const CXEKTextAppearance& border)
{
    Argb out;
    border.GetColor(&out.a, &out.r, &out.g, &out.b);
    return out;
}

} // namespace

// Defaults, and the words matched without regard to letter case: words
// that are not listed give the defaults.
TEST(TextAppearanceTest, DefaultsAndWords)
{
    const struct {
        const char* xml;
        int appearance;
        int type;
    } cases[] = {
        {"<Border/>", 0, 1},
        {"<Border Appearance='sunken' Type='dash'/>", 1, 2},
        {"<Border Appearance='FLAT' Type='None'/>", 2, 0},
        {"<Border Appearance='Bevelled' Type='Dotted'/>", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        CXEKTextAppearance border;
        BindBorder(c.xml, border);
        EXPECT_EQ(border.GetAppearance(), c.appearance);
        EXPECT_EQ(border.GetType(), c.type);
        EXPECT_EQ(border.GetLineWidth(), 0.0);
        const Argb color = ColorOf(border);
        EXPECT_EQ(color.a, 255);
        // With channels in 0..255 the sum is 0 only when each one is 0; three unwritten channels
        // would give -3.
        EXPECT_EQ(color.r + color.g + color.b, 0);
    }
}

// A side getter copies a side that is there and leaves the caller's record
// alone for one that is not.
TEST(TextAppearanceTest, SideGettersCopyOrAnswerOne)
{
    CXEKTextAppearance border;
    // Covers three states at once: Top has its own values, Right is present but empty, and Left
    // and Bottom are absent.
    BindBorder("<Border LineWidth='0.5' Color='[AR 128 255 0 0]'><Top LineWidth='2' Color='[R 0 0 255]' "
               "Type='None'/><Right/></Border>",
               border);
    EXPECT_EQ(border.GetLineWidth(), 0.5);
    const Argb color = ColorOf(border);
    EXPECT_EQ(color.a, 128);
    EXPECT_EQ(color.r, 255);
    XEKBorderSideValue side;
    ASSERT_EQ(border.GetTop(&side), 0);
    EXPECT_EQ(side.lineWidth, 2.0);
    // Top's colour names no alpha and reads as opaque; the 128 of the Border itself is not passed
    // down.
    EXPECT_EQ(side.alpha, 255);
    EXPECT_EQ(side.blue, 255);
    EXPECT_EQ(side.type, 0);
    ASSERT_EQ(border.GetRight(&side), 0);
    // The record still held Top's values, so 2.0 turning into 0.0 and type 0 into 1 shows that an
    // empty side overwrites it with defaults.
    EXPECT_EQ(side.lineWidth, 0.0);
    EXPECT_EQ(side.type, 1);
    XEKBorderSideValue untouched;
    untouched.lineWidth = 7;
    untouched.red = 9;
    EXPECT_EQ(border.GetLeft(&untouched), 1);
    EXPECT_EQ(border.GetBottom(&untouched), 1);
    EXPECT_EQ(untouched.lineWidth, 7.0);
    EXPECT_EQ(untouched.red, 9);
}

// The setters live on the companion (interface 118) and mark it modified;
// a side is made on first use and its channels are limited to 0..255.
TEST(TextAppearanceTest, CompanionSetsValuesAndSides)
{
    CXEKTextAppearance border;
    EXPECT_EQ(border.GetTypeCode(), 28);
    EXPECT_EQ(border.QueryInterface(kXEKInterfaceObject), &border);
    EXPECT_EQ(border.QueryInterface(39), &border);
    EXPECT_EQ(border.QueryInterface(40), nullptr);
    // The query yields an untyped pointer, so this cast relies on 118 answering with exactly this
    // class; the comparison with EnsureElement confirms it is the border's own companion.
    auto* editor = static_cast<CXEKTextAppearanceElement*>(border.QueryInterface(118));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor, border.EnsureElement());

    editor->SetAppearance(2);
    editor->SetLineWidth(1.25);
    // The order is alpha, red, green, blue: 300 is cut to 255, -4 is raised to 0, and 128 and 64
    // pass unchanged.
    editor->SetColor(300, -4, 128, 64);
    editor->SetType(0);
    EXPECT_EQ(border.GetAppearance(), 2);
    EXPECT_EQ(border.GetLineWidth(), 1.25);
    EXPECT_EQ(border.GetType(), 0);
    const Argb color = ColorOf(border);
    EXPECT_EQ(color.a, 255);
    EXPECT_EQ(color.r, 0);
    EXPECT_EQ(color.g, 128);
    EXPECT_EQ(color.b, 64);
    EXPECT_EQ(border.color.GetKind(), CColorValue::kARGB);

    XEKBorderSideValue value;
    value.lineWidth = 3;
    value.alpha = 300;
    value.red = 10;
    value.green = 20;
    value.blue = 999;
    value.type = 2;
    ASSERT_EQ(editor->SetTop(&value), 0);
    ASSERT_NE(border.top, nullptr);
    EXPECT_EQ(border.top->color.GetKind(), CColorValue::kARGB);
    XEKBorderSideValue read;
    ASSERT_EQ(border.GetTop(&read), 0);
    EXPECT_EQ(read.lineWidth, 3.0);
    EXPECT_EQ(read.alpha, 255);
    EXPECT_EQ(read.red, 10);
    EXPECT_EQ(read.blue, 255);
    EXPECT_EQ(read.type, 2);
    // The three setters share one signature, so a single loop over member pointers covers the
    // remaining sides.
    for (auto setter : {&CXEKTextAppearanceElement::SetBottom, &CXEKTextAppearanceElement::SetLeft,
                        &CXEKTextAppearanceElement::SetRight})
        EXPECT_EQ((editor->*setter)(&value), 0);
    EXPECT_EQ(border.GetBottom(&read), 0);
    EXPECT_EQ(border.GetLeft(&read), 0);
    EXPECT_EQ(border.GetRight(&read), 0);
    EXPECT_EQ(editor->SetTop(nullptr), 5);
}

}  // namespace ORVIA_UNITY_ID
