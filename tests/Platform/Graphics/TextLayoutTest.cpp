#include "Platform/Graphics/TextLayout.h"
#include "Platform/Graphics/GraphicsContext.h"

#include "support/fonts/ResourceFontConfig.h"
#include "support/render/PageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

const bool kResourceFonts = (UseResourceFontConfig(), true);

const std::string kSnapshots = std::string(ORVIA_TEST_DATA_DIR) + "/Platform/Graphics/";

CTextStyle Style(const char* font, double size, ELineBreakMode mode = ELineBreakMode::kWordWrap, int lines = 0)
{
    CTextStyle style;
    style.font = CFont::Named(font, size);
    style.lineBreak = mode;
    style.numberOfLines = lines;
    return style;
}

TEST(TextLayout, WrapsByWordsOrCharacters)
{
    ASSERT_TRUE(kResourceFonts);
    const std::u16string text = u"tiny extraordinary";
    const CSize box = MakeSize(150, 0);
    const CTextMetrics words = MeasureText(text, Style("Helvetica", 20), box);
    const CTextMetrics chars = MeasureText(text, Style("Helvetica", 20, ELineBreakMode::kCharWrap), box);
    EXPECT_EQ(words.lineCount, 2);
    EXPECT_EQ(chars.lineCount, 2);
    // Words keep "extraordinary" whole on the second line; characters fill
    // the first line up to the width.
    EXPECT_LT(words.size.width, chars.size.width);
    EXPECT_LE(chars.size.width, 150);
    const CTextMetrics one = MeasureText(text, Style("Helvetica", 20), MakeSize(0, 0));
    EXPECT_EQ(one.lineCount, 1);
    EXPECT_GT(one.size.width, 150);
    EXPECT_FALSE(one.truncated);
    // A width beyond what the layout counts in is no limit either.
    EXPECT_EQ(MeasureText(text, Style("Helvetica", 20), MakeSize(1e12, 0)).size, one.size);
}

// Each thread lays text out with a font map and contexts of its own, made
// by its first measure: that first measure gives what later ones give.
TEST(TextLayout, AThreadsFirstMeasureIsLikeTheRest)
{
    const std::u16string texts[] = {u"Shelf", u"\u4e2d\u6587 Shelf", u"one two three four five six"};
    std::vector<CTextMetrics> here;
    for (const std::u16string& text : texts) {
        here.push_back(MeasureText(text, Style("Helvetica", 14), MakeSize(60, 0)));
        EXPECT_GT(here.back().size.height, 10);
        EXPECT_LT(here.back().size.height, 100);
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<CTextMetrics> first, second;
        std::thread worker([&] {
            for (const std::u16string& text : texts) {
                first.push_back(MeasureText(text, Style("Helvetica", 14), MakeSize(60, 0)));
            }
            for (const std::u16string& text : texts) {
                second.push_back(MeasureText(text, Style("Helvetica", 14), MakeSize(60, 0)));
            }
        });
        worker.join();
        for (size_t i = 0; i < here.size(); ++i) {
            EXPECT_EQ(first[i].size, here[i].size) << round << " " << i;
            EXPECT_EQ(second[i].size, here[i].size) << round << " " << i;
            EXPECT_EQ(first[i].lineCount, here[i].lineCount) << round << " " << i;
        }
    }
}

TEST(TextLayout, LineLimitsAndHeights)
{
    const std::u16string text = u"one two three four five six seven eight nine ten eleven twelve";
    const CTextMetrics all = MeasureText(text, Style("Helvetica", 16), MakeSize(80, 0));
    ASSERT_GE(all.lineCount, 4);
    EXPECT_FALSE(all.truncated);
    const CTextMetrics two = MeasureText(text, Style("Helvetica", 16, ELineBreakMode::kWordWrap, 2), MakeSize(80, 0));
    EXPECT_EQ(two.lineCount, 2);
    EXPECT_TRUE(two.truncated);
    EXPECT_NEAR(two.size.height * all.lineCount, all.size.height * 2, all.lineCount + 2.0);
    // The height holds one and a half lines: one line is shown.
    const double line = all.size.height / all.lineCount;
    const CTextMetrics fit = MeasureText(text, Style("Helvetica", 16), MakeSize(80, line * 1.5));
    EXPECT_EQ(fit.lineCount, 1);
    // Truncating modes cut the last line shown with an ellipsis.
    const CTextMetrics tail =
        MeasureText(text, Style("Helvetica", 16, ELineBreakMode::kTruncateTail, 2), MakeSize(80, 0));
    EXPECT_EQ(tail.lineCount, 2);
    EXPECT_TRUE(tail.truncated);
    for (ELineBreakMode mode : {ELineBreakMode::kTruncateHead, ELineBreakMode::kTruncateMiddle,
                                ELineBreakMode::kTruncateTail, ELineBreakMode::kClip}) {
        const CTextMetrics single = MeasureText(text, Style("Helvetica", 16, mode, 1), MakeSize(80, 0));
        EXPECT_EQ(single.lineCount, 1) << static_cast<int>(mode);
        EXPECT_TRUE(single.truncated) << static_cast<int>(mode);
        EXPECT_LE(single.size.width, 80) << static_cast<int>(mode);
    }
}

TEST(TextLayout, CjkFallsBackToWenQuanYi)
{
    // Every ideograph of the fallback face is one em wide.
    const CTextMetrics cjk = MeasureText(u"中文阅读", Style("Helvetica", 20), MakeSize(0, 0));
    EXPECT_EQ(cjk.size.width, 80);
    const CTextMetrics mixed = MeasureText(u"Orvia 阅读", Style("Georgia", 20), MakeSize(0, 0));
    EXPECT_GT(mixed.size.width, 40);
}

ColourPicture PictureOf(CGraphicsContext& context)
{
    return ColourOf(context.Data(), context.PixelWidth(), context.PixelHeight(), context.BytesPerRow());
}

// A default cover's labels: a bold sans title wrapped by characters, the
// format in serif, white on a tinted ground.
TEST(TextLayout, CoverTitleSnapshot)
{
    ASSERT_TRUE(BeginImageContext(MakeSize(240, 320), true, 1));
    CGraphicsContext& context = *CurrentContext();
    context.SetFillColor(MakeColor255(93, 120, 63));
    context.FillRect(MakeRect(0, 0, 240, 320));
    CTextStyle title = Style("HelveticaNeue-Bold", 30, ELineBreakMode::kCharWrap);
    title.color = WhiteColor();
    title.alignment = ETextAlignment::kCenter;
    title.centerVertically = true;
    const CTextMetrics shown = DrawText(context, u"Understanding Typography", MakeRect(35, 75, 190, 100), title);
    EXPECT_GE(shown.lineCount, 2);
    EXPECT_FALSE(shown.truncated);
    CTextStyle format = Style("Georgia", 30, ELineBreakMode::kCharWrap);
    format.color = WhiteColor();
    format.alignment = ETextAlignment::kCenter;
    DrawText(context, u"PDF", MakeRect(15, 250, 225, 38), format);
    EXPECT_TRUE(MatchesSnapshot(PictureOf(context), kSnapshots + "cover-title.png"));
    EndImageContext();
}

// Labels of Latin and CJK text: truncation at the head, middle and tail, a
// clipped line, right alignment and a shadow.
TEST(TextLayout, LabelsSnapshot)
{
    ASSERT_TRUE(BeginImageContext(MakeSize(200, 150), false, 2));
    CGraphicsContext& context = *CurrentContext();
    context.SetFillColor(WhiteColor());
    context.FillRect(MakeRect(0, 0, 200, 150));
    const std::u16string latin = u"The quick brown fox jumps over the lazy dog";
    const ELineBreakMode modes[] = {ELineBreakMode::kTruncateHead, ELineBreakMode::kTruncateMiddle,
                                    ELineBreakMode::kTruncateTail, ELineBreakMode::kClip};
    for (int i = 0; i < 4; ++i) {
        DrawText(context, latin, MakeRect(5, 5 + i * 20, 190, 20), Style("Helvetica", 14, modes[i], 1));
    }
    CTextStyle cjk = Style("Helvetica-Bold", 15, ELineBreakMode::kTruncateTail, 1);
    cjk.alignment = ETextAlignment::kRight;
    cjk.color = MakeColor255(122, 83, 45);
    cjk.shadowColor = MakeColor(0, 0, 0, 0.5);
    cjk.shadowOffset = MakeSize(1, 1);
    DrawText(context, u"文泉驿正黑体的中文标签，长得放不下", MakeRect(5, 90, 190, 25), cjk);
    CTextStyle label = Style("Georgia", 12);
    label.alignment = ETextAlignment::kCenter;
    DrawText(context, u"书名 Title", MakeRect(5, 120, 190, 25), label);
    EXPECT_TRUE(MatchesSnapshot(PictureOf(context), kSnapshots + "labels.png"));
    EndImageContext();
}

// A view rendered into a bitmap flipped by the caller (translate by the
// height, scale y by -1) shows its text as an image context does.
TEST(TextLayout, TextInAFlippedBitmapIsUpright)
{
    CTextStyle style = Style("Helvetica", 18);
    ASSERT_TRUE(BeginImageContext(MakeSize(120, 40), false, 1));
    DrawText(*CurrentContext(), u"Orvia 阅读", MakeRect(5, 5, 110, 30), style);
    const ColourPicture upright = PictureOf(*CurrentContext());
    EndImageContext();
    auto bitmap = CGraphicsContext::CreateBitmap(nullptr, 120, 40, 0, EPixelFormat::kPremultipliedARGB);
    bitmap->TranslateCTM(0, 40);
    bitmap->ScaleCTM(1, -1);
    DrawText(*bitmap, u"Orvia 阅读", MakeRect(5, 5, 110, 30), style);
    const ColourPicture flipped = PictureOf(*bitmap);
    EXPECT_EQ(flipped.pixels, upright.pixels);
    EXPECT_NE(std::count(upright.pixels.begin(), upright.pixels.end(), 0u), 120 * 40);
    // Top rows stay empty: the lines run down from the rectangle's top.
    EXPECT_EQ(upright.At(60, 1), 0u);
}

// Runs give stretches of the text their own font and colour: a bigger font
// widens the line, a colour paints only its stretch, and runs reaching
// past the text or starting inside a surrogate pair are cut to whole
// characters of the text.
TEST(TextLayout, RunsOfFontAndColour)
{
    const std::u16string text = u"aaaa WORD bbbb";
    CTextStyle plain = Style("Helvetica", 14);
    CTextStyle bigger = plain;
    bigger.runs.push_back({5, 4, CFont::Named("Helvetica-Bold", 30), std::nullopt});
    const CTextMetrics one = MeasureText(text, plain, MakeSize(0, 0));
    const CTextMetrics two = MeasureText(text, bigger, MakeSize(0, 0));
    EXPECT_GT(two.size.width, one.size.width);
    EXPECT_GT(two.size.height, one.size.height);

    const struct {
        size_t start, length;
    } hostile[] = {{0, 1000}, {1000, 5}, {3, 0}, {13, size_t(-1)}, {1, 1}};
    const std::u16string astral = u"x\U0001F600y";
    for (const auto& h : hostile) {
        CTextStyle style = plain;
        style.runs.push_back({h.start, h.length, CFont::Named("Helvetica", 20), MakeColor(1, 0, 0, 1)});
        const CTextMetrics m = MeasureText(astral, style, MakeSize(100, 0));
        EXPECT_GT(m.size.width, 0) << h.start;
        EXPECT_EQ(m.lineCount, 1) << h.start;
    }

    // Blue text with the middle word red: red pixels only in its stretch.
    CTextStyle coloured = plain;
    coloured.color = MakeColor(0, 0, 1, 1);
    coloured.runs.push_back({5, 4, std::nullopt, MakeColor(1, 0, 0, 1)});
    const double wordStart = MeasureText(text.substr(0, 5), plain, MakeSize(0, 0)).size.width;
    const double wordEnd = MeasureText(text.substr(0, 9), plain, MakeSize(0, 0)).size.width;
    ASSERT_TRUE(BeginImageContext(MakeSize(200, 30), false, 1));
    DrawText(*CurrentContext(), text, MakeRect(0, 0, 200, 30), coloured);
    const ColourPicture picture = PictureOf(*CurrentContext());
    EndImageContext();
    int redInside = 0, redOutside = 0, blueInside = 0, blueOutside = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.At(x, y);
            const int r = (p >> 16) & 255, b = p & 255;
            const bool inside = x >= wordStart && x < wordEnd;
            if (r > 100 && b < 50)
                ++(inside ? redInside : redOutside);
            if (b > 100 && r < 50)
                ++(inside ? blueInside : blueOutside);
        }
    }
    EXPECT_GT(redInside, 20);
    EXPECT_EQ(redOutside, 0);
    EXPECT_GT(blueOutside, 20);
    EXPECT_EQ(blueInside, 0);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
