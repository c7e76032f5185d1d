/*
 * Checks the record of layout settings a book keeps: its defaults, which input is refused and with
 * which code, and what a refused call leaves behind. Accepted settings are stored as the book's
 * own copy. Fonts from the table go two ways, default fonts to a sink given by the caller and
 * generic families into a map keyed by CSS keyword. Without a sink the fonts wait until one is
 * attached and they are applied. Some setters also call a cache reset, which the tests count.
 */
#include "Engine/EPUB/Layout/LayoutSettings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

// Notes what the settings pass on through their two callbacks: default fonts in order of arrival,
// and the number of cache resets.
struct Recorder {
    std::vector<std::pair<int, std::wstring>> defaults;
    int resets = 0;
};

// The font sink stands for an open book: with open false it is left unset, while the reset
// callback is installed either way. Both callbacks hold the recorder by reference, so it must be
// alive whenever the settings call them.
void Attach(CEPKLayoutSettings& settings, Recorder& recorder, bool open)
{
    if (open)
        settings.SetDefaultFontSink(
            [&recorder](int charset, const wchar_t* name) { recorder.defaults.emplace_back(charset, name); });
    settings.SetCacheReset([&recorder] { ++recorder.resets; });
}

} // namespace

TEST(LayoutSettings, DefaultsAreTheBooks)
{
    CEPKLayoutSettings settings;
    // Later tests lean on these values: 96 dpi shows that a record was not replaced, and a right
    // edge of 600 that the portrait box was not.
    const __EKLAYOUTPARAM& p = settings.LayoutParam();
    EXPECT_EQ(p.portraitBox.right, 600);
    EXPECT_EQ(p.portraitBox.bottom, 800);
    EXPECT_EQ(p.landscapeBox.right, 800);
    EXPECT_EQ(p.landscapeBox.bottom, 600);
    EXPECT_EQ(p.reserved, 2);
    EXPECT_EQ(p.defaultFontSize, 10.0);
    EXPECT_EQ(p.maxFontSize, 0.0);
    EXPECT_EQ(p.dpi, 96u);
    EXPECT_EQ(p.fontScale, 1.0);
    EXPECT_EQ(p.passThrough, 2u);
    EXPECT_EQ(p.hyphenation, 1);
    EXPECT_EQ(p.pageCacheSize, 3u);
    const __EKPARAGRAPHSTYLE& s = settings.ParagraphStyle();
    EXPECT_TRUE(s.headingExemption);
    EXPECT_FALSE(s.joinBrokenParagraphs);
    EXPECT_EQ(s.mask, 0);
    EXPECT_EQ(s.lineGap, 1.0);
    EXPECT_EQ(s.paragraphSpacing, 0.5);
    EXPECT_EQ(s.firstLineIndent, 2.0);
    EXPECT_EQ(s.alignment, 1);
    EXPECT_EQ(settings.TextColor().mode, 0);
    EXPECT_EQ(settings.TextColor().alpha, 255);
}

// The kit sees these numbers; they stay whatever table makes them.
TEST(LayoutSettings, CodesKeepTheirNumbers)
{
    const std::pair<int, int> codes[] = {
        {EKSettingsResult::kBadLayoutParam, 52010424},      {EKSettingsResult::kEmptyPortraitBox, 52010428},
        {EKSettingsResult::kEmptyLandscapeBox, 52010431},   {EKSettingsResult::kGeometryPortraitBox, 52010397},
        {EKSettingsResult::kGeometryLandscapeBox, 52010407}, {EKSettingsResult::kGeometryOrientation, 52010412},
        {EKSettingsResult::kBadArgument, 5}};
    for (const auto& [code, number] : codes)
        EXPECT_EQ(code, number);
}

TEST(LayoutSettings, SetLayoutParamChecks)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*change)(__EKLAYOUTPARAM&);
        int expected;
    };
    // Only the box of the current orientation is checked, so an empty landscape box passes while
    // portrait is in use. A box counts as empty when both width and height are zero; zero width
    // alone is accepted. A font size of 0.0001 is still treated as zero.
    const Case cases[] = {
        {"valid", [](__EKLAYOUTPARAM&) {}, 0},
        {"dpi 0", [](__EKLAYOUTPARAM& p) { p.dpi = 0; }, EKSettingsResult::kBadLayoutParam},
        {"font size at tolerance", [](__EKLAYOUTPARAM& p) { p.defaultFontSize = 0.0001; },
         EKSettingsResult::kBadLayoutParam},
        {"scale 0", [](__EKLAYOUTPARAM& p) { p.fontScale = 0; }, EKSettingsResult::kBadLayoutParam},
        {"empty portrait box",
         [](__EKLAYOUTPARAM& p) {
             p.portraitBox = {5, 5, 5, 5};
         },
         EKSettingsResult::kEmptyPortraitBox},
        {"empty landscape box, landscape",
         [](__EKLAYOUTPARAM& p) {
             p.orientation = 1;
             p.landscapeBox = {0, 0, 0, 0};
         },
         EKSettingsResult::kEmptyLandscapeBox},
        {"empty landscape box, portrait current",
         [](__EKLAYOUTPARAM& p) {
             p.landscapeBox = {0, 0, 0, 0};
         },
         0},
        {"zero width only",
         [](__EKLAYOUTPARAM& p) {
             p.portraitBox = {3, 0, 3, 100};
         },
         0},
    };
    for (const Case& c : cases) {
        CEPKLayoutSettings settings;
        __EKLAYOUTPARAM param;
        // 150 differs from the default 96, so the check below can tell a stored record from a
        // refused one.
        param.dpi = 150;
        c.change(param);
        EXPECT_EQ(settings.SetLayoutParam(&param), c.expected) << c.name;
        // A rejected record changes nothing.
        EXPECT_EQ(settings.LayoutParam().dpi, c.expected == 0 ? param.dpi : 96u) << c.name;
    }
    CEPKLayoutSettings settings;
    EXPECT_EQ(settings.SetLayoutParam(nullptr), EKSettingsResult::kBadLayoutParam);
}

TEST(LayoutSettings, FontTableIsCopiedAndAppliedByKeyword)
{
    CEPKLayoutSettings settings;
    Recorder recorder;
    Attach(settings, recorder, true);
    std::wstring latin = L"DejaVu Serif", cjk = L"WenQuanYi Zen Hei", mono = L"DejaVu Sans Mono";
    std::wstring empty;
    // Of the six entries, the two defaults go to the sink and two reach the map, monospace and
    // serif. The cursive entry has an empty name and is left out.
    __EKFONTFORCHARSET fonts[] = {
        {latin.data(), 0, EKGenericFamily::kDefault},  {cjk.data(), 134, EKGenericFamily::kDefault},
        {mono.data(), 0, EKGenericFamily::kMonospace}, {latin.data(), 0, EKGenericFamily::kSerif},
        {empty.data(), 0, EKGenericFamily::kCursive},  {latin.data(), 0, 6},
    };
    __EKLAYOUTPARAM param;
    param.fonts = fonts;
    param.fontCount = 6;
    ASSERT_EQ(settings.SetLayoutParam(&param), 0);
    // The book keeps its own copy.
    mono[0] = L'X';
    ASSERT_NE(settings.LayoutParam().fonts, fonts);
    EXPECT_EQ(std::wstring(settings.LayoutParam().fonts[2].fontName), L"DejaVu Sans Mono");
    // Defaults arrive in table order, so the font for charset 134 is second.
    ASSERT_EQ(recorder.defaults.size(), 2u);
    EXPECT_EQ(recorder.defaults[1], (std::pair<int, std::wstring>{134, L"WenQuanYi Zen Hei"}));
    // Monospace is 3 here; the map is keyed by the keyword, not the number.
    ASSERT_NE(settings.GenericFont(CWideString(L"monospace"), 0), nullptr);
    EXPECT_TRUE(*settings.GenericFont(CWideString(L"monospace"), 0) == L"DejaVu Sans Mono");
    EXPECT_NE(settings.GenericFont(CWideString(L"serif"), 0), nullptr);
    EXPECT_EQ(settings.GenericFont(CWideString(L"cursive"), 0), nullptr); // empty name
    EXPECT_EQ(settings.GenericFontCount(), 2u);                           // family 6 ignored
    // The whole table causes one reset, not one for each font.
    EXPECT_EQ(recorder.resets, 1);

    // Fallback fonts empty the map; only the next SetLayoutParam fills it.
    __EKFONTFORCHARSET fallback[] = {{cjk.data(), 134, EKGenericFamily::kSansSerif}};
    EXPECT_EQ(settings.SetFallbackFonts(fallback, 1), 0);
    EXPECT_EQ(settings.GenericFontCount(), 0u);
    EXPECT_EQ(settings.FallbackFontCount(), 1u);
    EXPECT_EQ(settings.SetFallbackFonts(fallback, 0), EKSettingsResult::kBadArgument);
    EXPECT_EQ(settings.SetFallbackFonts(nullptr, 1), EKSettingsResult::kBadArgument);
    // The caller's name is put back before the same table is handed over a second time.
    mono[0] = L'D';
    ASSERT_EQ(settings.SetLayoutParam(&param), 0);
    EXPECT_EQ(settings.GenericFontCount(), 2u);
}

TEST(LayoutSettings, FontsSetBeforeOpenApplyAtOpen)
{
    CEPKLayoutSettings settings;
    Recorder recorder;
    Attach(settings, recorder, false);
    std::wstring latin = L"DejaVu Sans";
    __EKFONTFORCHARSET fonts[] = {{latin.data(), 0, 0}, {latin.data(), 0, EKGenericFamily::kSansSerif}};
    __EKLAYOUTPARAM param;
    param.fonts = fonts;
    param.fontCount = 2;
    ASSERT_EQ(settings.SetLayoutParam(&param), 0);
    // With no sink attached the call succeeds and stores the fonts, but nothing is applied yet.
    EXPECT_EQ(settings.GenericFontCount(), 0u);
    // The sink must be in place before ApplyLayoutFonts, which then sends the one default font to
    // it and puts sans-serif into the map.
    Attach(settings, recorder, true);
    settings.ApplyLayoutFonts();
    EXPECT_EQ(recorder.defaults.size(), 1u);
    EXPECT_EQ(settings.GenericFontCount(), 1u);
}

TEST(LayoutSettings, FontScale)
{
    CEPKLayoutSettings settings;
    // A second argument of 1 multiplies the current scale, 1.0 * 2 * 2 = 4, while 0 replaces it.
    // Zero and negative factors are refused and leave the scale as it was.
    EXPECT_EQ(settings.SetFontScale(2.0, 1), 0);
    EXPECT_EQ(settings.SetFontScale(2.0, 1), 0);
    EXPECT_EQ(settings.LayoutParam().fontScale, 4.0);
    EXPECT_EQ(settings.SetFontScale(0, 0), EKSettingsResult::kBadArgument);
    EXPECT_EQ(settings.SetFontScale(-1, 1), EKSettingsResult::kBadArgument);
    EXPECT_EQ(settings.LayoutParam().fontScale, 4.0);
    EXPECT_EQ(settings.SetFontScale(1.5, 0), 0);
    EXPECT_EQ(settings.LayoutParam().fontScale, 1.5);
}

TEST(LayoutSettings, PageGeometry)
{
    CEPKLayoutSettings settings;
    __EK_BOX box{0, 0, 90, 120};
    __EKMARGIN margin{1, 2, 3, 4};
    // Orientation 1 is landscape, so the box goes to the landscape record and the portrait height
    // stays at 800.
    EXPECT_EQ(settings.SetPageGeometry(1, &box, &margin), 0);
    EXPECT_EQ(settings.LayoutParam().orientation, 1);
    EXPECT_EQ(settings.CurrentBox().bottom, 120);
    EXPECT_EQ(settings.CurrentMargin().right, 4);
    EXPECT_EQ(settings.LayoutParam().portraitBox.bottom, 800);

    // An empty box is refused, but orientation and margins are stored.
    __EK_BOX empty{7, 7, 7, 7};
    __EKMARGIN other{9, 9, 9, 9};
    EXPECT_EQ(settings.SetPageGeometry(0, &empty, &other), EKSettingsResult::kGeometryPortraitBox);
    EXPECT_EQ(settings.LayoutParam().orientation, 0);
    EXPECT_EQ(settings.CurrentMargin().top, 9);
    EXPECT_EQ(settings.CurrentBox().right, 600);
    // The margins may be null. This refused call still switches the orientation to 1, which the
    // last check relies on.
    EXPECT_EQ(settings.SetPageGeometry(1, &empty, nullptr), EKSettingsResult::kGeometryLandscapeBox);
    // An unknown orientation is not stored, unlike a valid one that comes with an empty box.
    EXPECT_EQ(settings.SetPageGeometry(2, &box, &margin), EKSettingsResult::kGeometryOrientation);
    EXPECT_EQ(settings.LayoutParam().orientation, 1);
}

TEST(LayoutSettings, ParagraphStyleAndTextColor)
{
    CEPKLayoutSettings settings;
    Recorder recorder;
    Attach(settings, recorder, false);
    __EKPARAGRAPHSTYLE style{false, true, 15, 1.5, 1.0, 0.0, 4};
    EXPECT_EQ(settings.SetParagraphStyle(&style), 0);
    EXPECT_EQ(settings.ParagraphStyle().alignment, 4);
    // Null clears the mask, so no book setting applies, but the other values checked here stay as
    // they were stored. Both calls reset the cache.
    EXPECT_EQ(settings.SetParagraphStyle(nullptr), 0);
    EXPECT_EQ(settings.ParagraphStyle().mask, 0);
    EXPECT_EQ(settings.ParagraphStyle().lineGap, 1.5);
    EXPECT_TRUE(settings.ParagraphStyle().joinBrokenParagraphs);
    EXPECT_EQ(recorder.resets, 2);

    // Blue is the last of the four numbers. Setting a colour switches the mode to 2, and null
    // switches it back to 0.
    const int color[] = {255, 10, 20, 30};
    EXPECT_EQ(settings.SetTextColor(color), 0);
    EXPECT_EQ(settings.TextColor().mode, 2);
    EXPECT_EQ(settings.TextColor().blue, 30);
    EXPECT_EQ(settings.SetTextColor(nullptr), 0);
    EXPECT_EQ(settings.TextColor().mode, 0);
    // The count is still 2: changing the text colour does not reset the cache.
    EXPECT_EQ(recorder.resets, 2);
}

}  // namespace ORVIA_UNITY_ID
