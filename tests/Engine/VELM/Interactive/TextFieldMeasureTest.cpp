#include <gtest/gtest.h>

#include <string>

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "support/velm/VelmFormFields.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kDejaVu[] = L"DejaVu Sans";
const wchar_t kWenQuanYi[] = L"WenQuanYi Zen Hei";

// A text field bound to "f:v" in a document whose font manager knows the
// two Debian fonts; the field's value comes from a stand-in of the forms.
class TextFieldMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry.RegisterFontFile(kDejaVu, L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        registry.RegisterFontFile(kWenQuanYi, L"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
        context.SetFontHost(XEKFontCacheHost());
        ASSERT_EQ(context.CreateFontManager(), 0);
        context.GetFontCache()->SetRegistry(&registry);
        context.formFields = &forms;
        field.SetContext(&context);
        field.binding = L"f:v";
        field.width = 400;
        field.height = 100;
        em = context.PointsToUnits(10);
    }
    void TearDown() override { field.SetContext(nullptr); }

    // The field's value in the font, laid out in a box of the given number
    // of ems (the padding added); its measured height, or -1 on failure.
    double Measure(const wchar_t* value, const wchar_t* font, double ems, double maxHeight = 0,
                   double lineSpacing = 1.0)
    {
        forms.values[L"f:v"] = value;
        if (field.textStyle == nullptr)
            field.textStyle = new CXEKControlTextStyle();
        field.textStyle->font = font;
        field.uiBoundary = CDoubleRect{0, 0, ems * em + 2.0, 50};
        field.lineSpacing = lineSpacing;
        double height = -1;
        return field.MeasureTextHeight(maxHeight, &height) == 0 ? height : -1;
    }

    CFontRegistry registry;
    CXEKDocContext context{L"/tmp/"};
    VelmFormFields forms;
    CXEKTextField field;
    double em = 0;
};

// Twenty ideographs, which may break after any of them.
const wchar_t kChinese[] = L"表单控件的文字在输入框的宽度里排成几行高";

} // namespace

TEST_F(TextFieldMeasureTest, EmptyValuesAndTinyBoxes)
{
    // Without a style: 10 points and 1.0 above and below.
    forms.values[L"f:v"] = L"";
    double height = -1;
    ASSERT_EQ(field.MeasureTextHeight(0, &height), 0);
    EXPECT_DOUBLE_EQ(height, context.PointsToUnits(10) + 2.0);
    ASSERT_EQ(field.MeasureTextHeight(em, &height), 0);
    EXPECT_EQ(height, 0.0);
    ASSERT_EQ(field.MeasureTextHeight(em + 3.0, &height), 0);
    EXPECT_DOUBLE_EQ(height, em + 2.0);

    // No room inside the padding: nothing fits.
    for (double maxHeight : {1.5, 2.0}) {
        EXPECT_EQ(Measure(L"text", kDejaVu, 10, maxHeight), 0.0) << maxHeight;
        EXPECT_EQ(Measure(kChinese, kWenQuanYi, 10, maxHeight), 0.0) << maxHeight;
    }

    // Without a value to show, the height stays as it was.
    forms.lookupResult = 20370003;
    height = -1;
    EXPECT_EQ(field.MeasureTextHeight(0, &height), 20370003);
    EXPECT_EQ(height, -1);
    context.formFields = nullptr;
    EXPECT_EQ(field.MeasureTextHeight(0, &height), 20320092);
    EXPECT_EQ(height, -1);
}

// One line of either script is about one line height of its font tall; a
// value that wraps grows by whole lines.
TEST_F(TextFieldMeasureTest, LinesOfEnglishAndChinese)
{
    const double englishLine = Measure(L"Hello", kDejaVu, 20);
    EXPECT_GT(englishLine, em + 2.0);
    EXPECT_LT(englishLine, 1.5 * em + 2.0);
    const double chineseLine = Measure(L"表单", kWenQuanYi, 20);
    EXPECT_GT(chineseLine, 0.9 * em + 2.0);
    EXPECT_LT(chineseLine, 1.5 * em + 2.0);

    // Ideographs in a box five and a half ems wide: five to a line, and
    // each line after the first adds the same step.
    const double chinese = Measure(kChinese, kWenQuanYi, 5.5);
    const double twoLines = Measure(std::wstring(kChinese, 10).c_str(), kWenQuanYi, 5.5);
    EXPECT_GT(twoLines, chineseLine);
    EXPECT_NEAR((chinese - chineseLine) / (twoLines - chineseLine), 3.0, 0.01);
    // English words wrap at spaces; more words, more lines.
    const double words = Measure(L"the quick brown fox jumps over the lazy dog", kDejaVu, 8);
    const double moreWords =
        Measure(L"the quick brown fox jumps over the lazy dog and the quick brown fox jumps again", kDejaVu, 8);
    EXPECT_GT(words, 2.5 * (englishLine - 2.0));
    EXPECT_GT(moreWords, words + englishLine - 2.0);
    // A mixed value in either font.
    EXPECT_GT(Measure(L"表单 form 控件 control", kWenQuanYi, 4), 2 * (chineseLine - 2.0));

    // Double spacing spreads the same lines.
    EXPECT_GT(Measure(kChinese, kWenQuanYi, 5.5, 0, 2.0), chinese + 2 * (chineseLine - 2.0));
}

// A maximum height keeps only the lines that fit in it.
TEST_F(TextFieldMeasureTest, SmallMaximumHeights)
{
    const double line = Measure(L"表单", kWenQuanYi, 20);
    const double all = Measure(kChinese, kWenQuanYi, 5.5);
    const double two = Measure(kChinese, kWenQuanYi, 5.5, 2.0 * line);
    EXPECT_GT(two, 0.0);
    EXPECT_LE(two, 2.0 * line);
    EXPECT_LT(two, all);
    const double english = Measure(L"the quick brown fox jumps over the lazy dog", kDejaVu, 8, 1.5 * em + 2.0);
    EXPECT_GT(english, 0.0);
    EXPECT_LE(english, 1.5 * em + 2.0);
    // Room for less than a line: the first line does not fit either.
    EXPECT_EQ(Measure(kChinese, kWenQuanYi, 5.5, 0.5 * em + 2.0), 0.0);
    EXPECT_EQ(Measure(L"Hello", kDejaVu, 20, 0.5 * em + 2.0), 0.0);
}

}  // namespace ORVIA_UNITY_ID
