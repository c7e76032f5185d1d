#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/ControlDraw.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "support/images/ImageFileBuilder.h"
#include "support/render/DeviceOnTarget.h"
#include "support/velm/VelmFormFields.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
// The shade of a black border and the grey of a fill without colour.
constexpr uint32_t kShade = 0xFF7F7F7F;
constexpr uint32_t kDefaultFill = 0xFFF0F0F0;

CXEKTextAppearance* Border(double width, int appearance, uint32_t rgb = 0)
{
    auto* border = new CXEKTextAppearance();
    border->lineWidth = width;
    border->appearance = appearance;
    border->color.SetRGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    return border;
}

CXEKControlAppearance* Fill(uint32_t argb, bool withColor = true)
{
    auto* fill = new CXEKControlAppearance();
    if (withColor) {
        fill->color.value = new CColorValue();
        fill->color.value->SetARGB(argb >> 24, argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF);
    }
    return fill;
}

// Controls drawn at 4 pixels a unit into a white 200 x 120 buffer, their
// values from a stand-in of the forms; the document's font manager knows
// the Debian fonts.
class ControlDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry.RegisterFontFile(L"DejaVu Sans", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        registry.RegisterFontFile(L"WenQuanYi Zen Hei", L"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
        context.SetFontHost(XEKFontCacheHost());
        ASSERT_EQ(context.CreateFontManager(), 0);
        context.GetFontCache()->SetRegistry(&registry);
        context.formFields = &forms;
        matrix.a = matrix.d = 4;
    }

    template <class Kind>
    std::unique_ptr<Kind> Make(double width, double height, const wchar_t* binding = L"f:v")
    {
        auto control = std::make_unique<Kind>();
        control->SetContext(&context);
        control->width = width;
        control->height = height;
        if (binding != nullptr)
            control->binding = binding;
        return control;
    }

    void Draw(CXEKGraphicUnit& unit) { unit.Draw(&canvas.device, matrix, nullptr); }
    uint32_t At(int x, int y) const { return canvas.target.At(x, y); }
    // Pixels in the box whose red, green and blue are all below 100.
    int Dark(int l, int t, int r, int b) const
    {
        int count = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                const uint32_t p = At(x, y);
                count += (p >> 16 & 0xFF) < 100 && (p >> 8 & 0xFF) < 100 && (p & 0xFF) < 100;
            }
        return count;
    }
    int Count(uint32_t color, int tolerance = 2) const
    {
        int count = 0;
        for (uint32_t p : canvas.target.pixels)
            count += NearColor(p, color, tolerance);
        return count;
    }

    CFontRegistry registry;
    CXEKDocContext context{L"/tmp/"};
    VelmFormFields forms;
    DeviceOnTarget canvas{200, 120};
    CFloatMatrix matrix;
};

// A 20 x 10 box, border 1 unit (4 pixels): the outline, then the bevel one
// pen width inside it, light above and left and shaded below and right for
// Raised, the other way round for Sunken, none for Flat.
TEST_F(ControlDrawTest, BoxBevelsFollowTheAppearance)
{
    const struct {
        int appearance;
        uint32_t upperLeft;
        uint32_t lowerRight;
    } cases[] = {{0, kWhite, kShade}, {1, kShade, kWhite}, {2, kRed, kRed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appearance);
        canvas.FillRect(0, 0, 200, 120, kWhite);
        auto button = Make<CXEKButton>(20, 10, nullptr);
        button->border = Border(1, c.appearance);
        button->background = Fill(kRed);
        Draw(*button);
        EXPECT_TRUE(NearColor(At(40, 20), kRed, 2));
        EXPECT_TRUE(NearColor(At(40, 0), kBlack, 2));
        EXPECT_TRUE(NearColor(At(40, 4), c.upperLeft, 2));
        EXPECT_TRUE(NearColor(At(4, 20), c.upperLeft, 2));
        EXPECT_TRUE(NearColor(At(40, 35), c.lowerRight, 2));
        EXPECT_TRUE(NearColor(At(75, 20), c.lowerRight, 2));
        // Nothing outside the box.
        EXPECT_EQ(At(100, 60), kWhite);
    }
    EXPECT_EQ(XEKShadeColor(0x80102030), 0x80878F97u);
}

TEST_F(ControlDrawTest, FillWithoutColourIsLightGrey)
{
    auto button = Make<CXEKButton>(20, 10, nullptr);
    button->background = Fill(0, false);
    Draw(*button);
    EXPECT_EQ(At(40, 20), kDefaultFill);
    EXPECT_EQ(At(100, 20), kWhite);
}

// The check box's state comes from its field: OnValue wins over an equal
// NeutralValue; a failed lookup is off.
TEST_F(ControlDrawTest, CheckBoxMarksFollowTheValue)
{
    const struct {
        const wchar_t* value;
        int lookup;
        uint32_t mark;
    } cases[] = {
        {L"on", 0, kBlack}, {L"half", 0, 0xFF808080}, {L"off", 0, 0}, {L"on", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        canvas.FillRect(0, 0, 200, 120, kWhite);
        forms.values[L"f:v"] = c.value;
        forms.lookupResult = c.lookup;
        auto box = Make<CXEKCheckBox>(20, 20);
        box->onValue = L"on";
        box->neutralValue = L"half";
        box->uiBoundary = CDoubleRect(0, 0, 20, 20);
        box->uiBorder = Border(0.25, 0);
        box->mark = 3; // a filled circle in the middle
        Draw(*box);
        if (c.mark == 0)
            EXPECT_EQ(At(40, 40), kWhite);
        else
            EXPECT_TRUE(NearColor(At(40, 40), c.mark, 2)) << std::hex << At(40, 40);
    }
    forms.lookupResult = 0;
    forms.values[L"f:v"] = L"on";
    auto both = Make<CXEKCheckBox>(20, 20);
    both->onValue = L"x";
    both->neutralValue = L"x";
    forms.values[L"f:v"] = L"x";
    both->uiBoundary = CDoubleRect(0, 0, 20, 20);
    both->uiBorder = Border(0.25, 0);
    both->mark = 3;
    canvas.FillRect(0, 0, 200, 120, kWhite);
    Draw(*both);
    EXPECT_TRUE(NearColor(At(40, 40), kBlack, 2));
}

// Without a UIBorder the toggle draws its mark only: no box, no fill.
TEST_F(ControlDrawTest, ToggleWithoutBorderShowsOnlyTheMark)
{
    forms.values[L"f:v"] = L"True";
    auto box = Make<CXEKCheckBox>(20, 20);
    box->uiBoundary = CDoubleRect(0, 0, 20, 20);
    box->uiBackground = Fill(kRed);
    box->mark = 1;
    Draw(*box);
    EXPECT_EQ(Count(kRed, 40), 0);
    EXPECT_GT(Dark(0, 0, 80, 80), 20);
}

// Drawing reads the model: a square toggle draws its border Flat or
// Sunken, and a list without a row height draws rows one text line high,
// but neither is stored, so a save after rendering writes what was read.
TEST_F(ControlDrawTest, DrawingLeavesTheModelAsLoaded)
{
    forms.values[L"f:v"] = L"True";
    auto box = Make<CXEKCheckBox>(20, 20);
    box->uiBoundary = CDoubleRect(0, 0, 20, 20);
    box->uiBorder = Border(1, 0);
    box->uiBackground = Fill(kRed);
    box->shape = 3; // SunkenSquare
    Draw(*box);
    EXPECT_EQ(box->uiBorder->appearance, 0);
    // Drawn sunken all the same: shaded above, light below.
    EXPECT_TRUE(NearColor(At(40, 4), kShade, 2));
    EXPECT_TRUE(NearColor(At(40, 75), kWhite, 2));

    auto list = Make<CXEKListBox>(40, 28);
    list->uiBoundary = CDoubleRect(0, 0, 40, 28);
    list->items = new CXEKListItems();
    list->items->item = new std::vector<CXEKListItem*>{new CXEKListItem{L"Ab", L"1"}, new CXEKListItem{L"Cd", L"2"}};
    list->textStyle = new CXEKControlTextStyle();
    list->textStyle->font = L"DejaVu Sans";
    canvas.FillRect(0, 0, 200, 120, kWhite);
    Draw(*list);
    EXPECT_EQ(list->items->itemHeight, 0.0);
    // Rows of PointsToUnits(10), the style's size (about 35 units, 141
    // pixels): the second row starts below the box and is clipped away.
    EXPECT_GT(Dark(4, 4, 160, 112), 20);
}

TEST_F(ControlDrawTest, RadiosAreSelectedByTheGroupsValue)
{
    auto group = Make<CXEKRadioGroup>(40, 10);
    group->radio = new std::vector<CXEKRadio*>();
    const wchar_t* values[] = {L"a", L"", L"b"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new CXEKRadio();
        radio->SetParent(group.get());
        radio->width = radio->height = 10;
        radio->pos = CDoubleVector(i * 12.0, 0);
        radio->uiBoundary = CDoubleRect(0, 0, 10, 10);
        radio->uiBorder = Border(0.25, 0);
        radio->value = values[i];
        group->radio->push_back(radio);
    }
    const struct {
        const wchar_t* value;
        bool selected[3];
    } cases[] = {{L"b", {false, false, true}}, {L"", {false, true, false}}, {L"z", {false, false, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        forms.values[L"f:v"] = c.value;
        canvas.FillRect(0, 0, 200, 120, kWhite);
        Draw(*group);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(group->GetRadio(i)->selected, c.selected[i]) << i;
            // The circle mark fills the middle of a selected radio.
            EXPECT_EQ(NearColor(At(i * 48 + 20, 20), kBlack, 2), c.selected[i]) << i;
        }
    }
}

// The drop-down list shows the later of two items with the value, and its
// button in every case: a grey face with a black arrow.
TEST_F(ControlDrawTest, DropdownListShowsItsItemAndButton)
{
    const struct {
        const wchar_t* value;
        bool text;
    } cases[] = {{L"2", true}, {L"none", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        forms.values[L"f:v"] = c.value;
        canvas.FillRect(0, 0, 200, 120, kWhite);
        auto list = Make<CXEKDropdownList>(45, 20);
        list->uiBoundary = CDoubleRect(0, 0, 45, 20);
        list->items = new CXEKListItems();
        list->items->item = new std::vector<CXEKListItem*>{new CXEKListItem{L"", L"2"}, new CXEKListItem{L"WW", L"2"}};
        list->textStyle = new CXEKControlTextStyle();
        list->textStyle->font = L"DejaVu Sans";
        list->textStyle->size = 2.0f;
        Draw(*list);
        // The button: d = 16, Q = (27, 2, 43, 18) units.
        EXPECT_TRUE(NearColor(At(4 * 27 + 6, 4 * 2 + 6), 0xFFDCDCDC, 2));
        EXPECT_TRUE(NearColor(At(4 * 35, 4 * 11), kBlack, 2));
        EXPECT_EQ(Dark(4, 4, 4 * 25, 76) > 10, c.text);
    }
}

// A single-line field shows only the first line of a value that wraps; a
// multiple-line one shows the lines below too.
TEST_F(ControlDrawTest, TextFieldLinesFollowMultipleLine)
{
    forms.values[L"f:v"] = L"WWW WWW WWW WWW";
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(multiple);
        canvas.FillRect(0, 0, 200, 120, kWhite);
        auto field = Make<CXEKTextField>(40, 30);
        field->uiBoundary = CDoubleRect(0, 0, 40, 30);
        field->multipleLine = multiple;
        field->textStyle = new CXEKControlTextStyle();
        field->textStyle->font = L"DejaVu Sans";
        field->textStyle->size = 2.0f;
        field->textStyle->vAlign = 0;
        Draw(*field);
        const double line = context.PointsToUnits(2.0) * 4;
        EXPECT_GT(Dark(0, 0, 160, int(line * 1.3)), 10);
        EXPECT_EQ(Dark(0, int(line * 1.5), 160, int(line * 2.5)) > 10, multiple);
    }
}

// Alpha 0.5 composites the control at half strength; an invisible control
// draws nothing, translucent or not.
TEST_F(ControlDrawTest, AlphaGoesThroughALayerAndInvisibleDrawsNothing)
{
    auto button = Make<CXEKButton>(20, 10, nullptr);
    button->background = Fill(kRed);
    button->alpha = 0.5f;
    Draw(*button);
    EXPECT_TRUE(NearColor(At(40, 20), 0xFFFF8080, 3)) << std::hex << At(40, 20);
    canvas.FillRect(0, 0, 200, 120, kWhite);
    button->invisible = true;
    Draw(*button);
    EXPECT_EQ(Count(kWhite, 0), 200 * 120);
}

TEST_F(ControlDrawTest, ImageFieldDrawsItsBase64Value)
{
    const testimage::Bytes png = testimage::EncodePNG(testimage::Checker(4, 4, kRed, kRed));
    CWideString text;
    ASSERT_EQ(CBase64Codec().Encode(png.data(), int(png.size()), text), 0);
    const struct {
        std::wstring value;
        bool drawn;
    } cases[] = {
        {L"[image/png]:" + std::wstring(text.GetString()), true},
        {L"[image/png]:", false},
        {L"image/png]:" + std::wstring(text.GetString()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 14));
        forms.values[L"f:v"] = c.value;
        canvas.FillRect(0, 0, 200, 120, kWhite);
        auto field = Make<CXEKImageField>(20, 20);
        field->uiBoundary = CDoubleRect(2, 2, 18, 18);
        Draw(*field);
        EXPECT_EQ(NearColor(At(40, 40), kRed, 2), c.drawn);
        EXPECT_EQ(At(2, 2), kWhite);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
