/*
 * Binds short XML texts onto a bare CXEKButton and checks both the resulting fields and the log.
 * BindControl builds a Control element description with the two common groups, parses the text
 * through a SAX handler, and returns the parser's result together with the log as one string. The
 * tests compare these with what they expect for a full control, for repeated or missing children,
 * and for a missing attribute. The button belongs to the test, while the context lives only inside
 * BindControl.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "support/velm/BindProbe.h"

namespace ORVIA_UNITY_ID {

namespace {

// A control element with both common groups, bound onto a bare button.
struct ControlOutcome {
    std::wstring log;
    int result = -1;
};

ControlOutcome BindControl(const std::string& xml, CXEKButton& button, int32_t version = 0x102)
{
    CXEKSchemaSet* set = CXEKSchemaSet::Get(version, 16);
    // The inner call adds the graphic unit group to the new element, and the outer call adds the
    // form control group to what it returns.
    CXEKElementDesc* root = XEKAddFormControlCommon<CXEKButton>(
        set, XEKAddGraphicUnitCommon<CXEKButton>(set, XEKElement(set, L"Control", kXEKUseRequired)));
    root->AddRef();
    CXEKDocContext context(L"/tmp");
    CXEKDiagLog& log = context.GetDiagLog();
    log.enabled = true;
    // Attached before parsing, so the bind runs with the context whose log was just switched on.
    button.SetContext(&context);
    ControlOutcome out;
    {
        // The inner block ends the handler and the parser before root is released below, since the
        // handler was given that pointer.
        CXEKSaxHandler handler(root, &button, &log);
        CXEKExpatPartParser parser;
        parser.SetHandler(&handler);
        out.result = parser.ParseBuffer(xml.data(), int64_t(xml.size()));
    }
    root->Release();
    // The log belongs to context, which dies on return, so it is turned into text first.
    out.log = DescribeLog(log);
    // The button outlives this function's context, so it must not keep a pointer to it.
    button.SetContext(nullptr);
    return out;
}

TEST(FormControlGroupTest, CaptionBorderAndBackgroundBindIntoTheControl)
{
    const std::string xml =
        "<Control ID='5' Width='40' Height='12.5' Disabled='true' StyleName='st' PromptText='p'>"
        "<Caption><TextObj ID='8' BaseRef='3' CTM='1 0 0 1 2 3' Boundary='0 0 1 1' AnchorName='a'>"
        "<Clips><Area PageObject='4'/></Clips></TextObj><TextObj ID='9' BaseRef='6' Boundary='0 0 1 1'/></Caption>"
        "<Border Appearance='sunken' LineWidth='0.5' Color='[R 255 0 0]' Type='Dash'>"
        "<Top LineWidth='2' Color='[R 0 0 255]' Type='None'/><Right/></Border>"
        "<Background><Color Value='[R 0 255 0]' Index='3'/><Shading>11</Shading><Image>12</Image></Background>"
        "</Control>";
    CXEKButton button;
    const ControlOutcome out = BindControl(xml, button);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.log, L"");
    EXPECT_EQ(button.id, 5);
    EXPECT_DOUBLE_EQ(button.width, 40.0);
    EXPECT_DOUBLE_EQ(button.height, 12.5);
    EXPECT_TRUE(button.disabled);
    EXPECT_EQ(button.styleName, L"st");
    EXPECT_EQ(button.promptText, L"p");

    // The caption is part of the control and holds its text objects in order.
    EXPECT_EQ(button.caption.GetParent(), &button);
    ASSERT_NE(button.caption.textObj, nullptr);
    ASSERT_EQ(button.caption.textObj->size(), 2u);
    const CXEKPageObject& first = *button.caption.textObj->front();
    EXPECT_EQ(first.GetParent(), &button.caption);
    EXPECT_EQ(first.id, 8);
    EXPECT_EQ(first.baseRef, 3);
    ASSERT_NE(first.anchorName, nullptr);
    EXPECT_EQ(*first.anchorName, L"a");
    ASSERT_NE(first.clips, nullptr);
    EXPECT_EQ(first.clips->front()->area->front().pageObject, 4);
    EXPECT_EQ((*button.caption.textObj)[1]->baseRef, 6);

    ASSERT_NE(button.border, nullptr);
    const CXEKTextAppearance& border = *button.border;
    EXPECT_EQ(border.GetParent(), &button);
    EXPECT_EQ(border.appearance, 1);
    EXPECT_DOUBLE_EQ(border.lineWidth, 0.5);
    // The word holds alpha in the top byte, then red, green and blue: 255 0 0 gives FF FF 00 00.
    EXPECT_EQ(border.color.GetColorWord(), 0xFFFF0000u);
    EXPECT_EQ(border.type, 2);
    ASSERT_NE(border.top, nullptr);
    EXPECT_DOUBLE_EQ(border.top->lineWidth, 2.0);
    EXPECT_EQ(border.top->color.GetColorWord(), 0xFF0000FFu);
    EXPECT_EQ(border.top->type, 0);
    // Sides that the XML leaves out stay null, while the empty Right element still makes an
    // object.
    EXPECT_EQ(border.bottom, nullptr);
    EXPECT_EQ(border.left, nullptr);
    ASSERT_NE(border.right, nullptr);

    ASSERT_NE(button.background, nullptr);
    const CXEKControlAppearance& background = *button.background;
    ASSERT_NE(background.color.value, nullptr);
    EXPECT_EQ(background.color.value->GetColorWord(), 0xFF00FF00u);
    EXPECT_EQ(background.color.index, 3);
    EXPECT_EQ(background.shading, 11);
    EXPECT_EQ(background.image, 12);
}

TEST(FormControlGroupTest, StructuralFaultsAreReported)
{
    const struct {
        std::string body;
        // False when the part as a whole is expected to fail; a child that is skipped or dropped
        // still leaves the result at 0.
        bool parsed;
        const wchar_t* log;
        size_t captionObjects;
    } cases[] = {
        // Caption is required once; a second one is skipped whole.
        {"<Caption><TextObj ID='1' BaseRef='2' Boundary='0 0 1 1'/></Caption>"
         "<Caption><TextObj ID='3' BaseRef='4' Boundary='0 0 1 1'/></Caption>",
         true, L"2:1008:Caption@/Control", 1},
        // Here the control is the part's root, so the missing caption fails it.
        {"", false, L"2:1010:Caption@", 0},
        // A caption object without its box reads: newer writers leave it out.
        {"<Caption><TextObj ID='1' BaseRef='2'/></Caption>", true, L"", 1},
        {"<Caption><TextObj ID='1' Boundary='0 0 1 1'/></Caption>", true, L"2:1009:BaseRef@/Control/Caption/TextObj", 0},
        {"<Caption/><Border/><Border/>", true, L"2:1008:Border@/Control", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        CXEKButton button;
        const ControlOutcome out = BindControl("<Control ID='1' Width='1' Height='1'>" + c.body + "</Control>", button);
        EXPECT_EQ(out.result == 0, c.parsed);
        EXPECT_EQ(out.log, c.log);
        // A caption without text objects may have no list at all, so null counts as 0.
        EXPECT_EQ(button.caption.textObj != nullptr ? button.caption.textObj->size() : 0, c.captionObjects);
    }
}

TEST(FormControlGroupTest, RequiredSizesAreChecked)
{
    CXEKButton button;
    // ID, Width and the empty Caption are given, so the missing Height is the one fault logged.
    const ControlOutcome out = BindControl("<Control ID='1' Width='3'><Caption/></Control>", button);
    EXPECT_EQ(out.log, L"2:1009:Height@");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
