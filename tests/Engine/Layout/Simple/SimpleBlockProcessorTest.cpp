#include "Engine/Layout/Simple/SimpleBlockProcessor.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Layout/Font/MPFontEngine.h"
#include "Engine/Layout/LayoutEngine.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

// At size 10 the Latin test font sets letters 5 wide, spaces 2.5, '-' 3;
// ascent 8, descent -2, lines 10 apart. The CJK font sets ideographs and
// full-width marks 10 wide.
class SimpleLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(latin.Write(LatinTestFont().Build()));
        ASSERT_TRUE(cjk.Write(CjkTestFont().Build()));
    }
    void TearDown() override
    {
        DestroySimpleBlockProcessor(p);
        while (UninitLayoutEngine() == 1) {
        }
    }
    ISimpleBlockProcessor* Make(double width, double height, IMPFontEngine* engine = nullptr)
    {
        DestroySimpleBlockProcessor(p);
        const __MP_BOX rect{0, 0, width, height};
        p = CreateSimpleBlockProcessor(&rect, kLayoutUnitPixel, 0, engine);
        EXPECT_EQ(p->SetFontFile(1, cjk.WidePath().c_str(), 10), 1);
        EXPECT_EQ(p->SetFontFile(0, latin.WidePath().c_str(), 10), 1);
        p->SetAlignment(0);
        return p;
    }
    CSimpleBlockLayoutEnumerator& Enum()
    {
        return *static_cast<CSimpleBlockLayoutEnumerator*>(p->GetLayoutEnumerator());
    }
    // Text of each line, line feeds left out, inserted hyphens included.
    std::vector<std::wstring> Lines()
    {
        std::vector<std::wstring> out;
        for (const __MP_LINEINFO& line : Enum().Lines()) {
            std::wstring text;
            for (int i = line.nFirstItemIndex; i < line.nFirstItemIndex + line.nItemCount; ++i) {
                const int ch = Enum().Records()[static_cast<size_t>(i)].nChar;
                if (ch != L'\n') {
                    text += static_cast<wchar_t>(ch);
                }
            }
            out.push_back(text);
        }
        return out;
    }
    const __MP_CHARINFO& Record(size_t i) { return Enum().Records().at(i); }

    ScratchFile latin;
    ScratchFile cjk;
    ISimpleBlockProcessor* p = nullptr;
};

TEST_F(SimpleLayout, NothingToDo)
{
    const __MP_BOX rect{0, 0, 100, 100};
    p = CreateSimpleBlockProcessor(&rect, kLayoutUnitPixel, 0, nullptr);
    EXPECT_EQ(p->LayoutText(L"abc", 0), kSimpleLayoutNothing);
    ASSERT_EQ(p->SetFontFile(1, latin.WidePath().c_str(), 10), 1); // font B follows
    EXPECT_EQ(p->LayoutText(L"abc", 0), kSimpleLayoutDone);
    EXPECT_EQ(p->LayoutText(nullptr, 0), kSimpleLayoutNothing);
    EXPECT_EQ(p->LayoutText(L"", 0), kSimpleLayoutNothing);
    EXPECT_EQ(p->SetFontFile(2, latin.WidePath().c_str(), 10), 0);
    EXPECT_EQ(p->SetFont(1, nullptr, 10), 0);
    const __MP_BOX empty{5, 5, 5, 50};
    p->SetLayoutRect(&empty);
    EXPECT_EQ(p->LayoutText(L"abc", 0), kSimpleLayoutNothing);
}

TEST_F(SimpleLayout, LineBreaks)
{
    struct Case {
        double width;
        const wchar_t* text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {40, L"aaa bbb ccc", {L"aaa bbb ", L"ccc"}},
        {20, L"abcdefghij", {L"abcd", L"efgh", L"ij"}}, // a word longer than the line
        {30, L"中文字国人大小", {L"中文字", L"国人大", L"小"}},
        {25, L"ab中文cd", {L"ab中", L"文cd"}},
        {30, L"中文字，国", {L"中文", L"字，国"}}, // no line starts with '，'
        {20, L"aa/bb/cc", {L"aa/b", L"b/cc"}},     // no break after a slash in Latin text
        {22.5, L"x aaa bbb", {L"x aaa ", L"bbb"}}, // an overflowing space hangs
        {50, L"ab\ncd\n", {L"ab", L"cd"}},
        {3, L"ab", {L"a", L"b"}}, // a line always takes a character
        {3, L"a\nb", {L"a", L"b"}},
    };
    for (const Case& c : cases) {
        Make(c.width, 1000);
        EXPECT_EQ(p->LayoutText(c.text, 0), kSimpleLayoutDone);
        EXPECT_EQ(Lines(), c.lines) << c.width;
        EXPECT_EQ(Enum().GetCharCount(), static_cast<int>(std::wcslen(c.text)));
    }
}

TEST_F(SimpleLayout, PageFullStopsBeforeTheOverflowingLine)
{
    Make(40, 30);
    const wchar_t* text = L"aaaa bbbb cccc dddd eeee";
    EXPECT_EQ(p->LayoutText(text, 0), kSimpleLayoutFull);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"aaaa ", L"bbbb ", L"cccc "}));
    EXPECT_EQ(Enum().GetCharCount(), 15);
    const auto& lines = Enum().Lines();
    EXPECT_DOUBLE_EQ(lines[0].dBaseline, 8);
    EXPECT_DOUBLE_EQ(lines[1].dBaseline, 18);
    EXPECT_DOUBLE_EQ(lines[2].dBaseline, 28);
    EXPECT_DOUBLE_EQ(lines[2].dDescent, -2);

    // The next page continues where the count says; records append until
    // the caller clears them.
    Enum().Clear();
    EXPECT_EQ(p->LayoutText(text + 15, 0), kSimpleLayoutDone);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"dddd ", L"eeee"}));

    // An area lower than one line still receives its first line.
    Make(40, 5);
    EXPECT_EQ(p->LayoutText(text, 0), kSimpleLayoutFull);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"aaaa "}));
}

TEST_F(SimpleLayout, BlankLineModes)
{
    struct Case {
        int mode;
        size_t lines;
        double secondLetterBaseline;
    } cases[] = {{0, 4, 38}, {1, 3, 28}, {2, 2, 18}};
    for (const Case& c : cases) {
        Make(100, 1000);
        p->SetBlankLineMode(c.mode);
        EXPECT_EQ(p->LayoutText(L"a\n\n\nb", 0), kSimpleLayoutDone);
        EXPECT_EQ(Enum().GetLineCount(), static_cast<int>(c.lines)) << c.mode;
        EXPECT_EQ(Enum().GetCharCount(), 5);
        ASSERT_EQ(Enum().GetRecordCount(), 5);
        EXPECT_EQ(Record(4).nChar, L'b');
        EXPECT_DOUBLE_EQ(Record(4).y, c.secondLetterBaseline) << c.mode;
    }
}

TEST_F(SimpleLayout, FirstLineIndent)
{
    Make(100, 1000);
    p->SetFirstLineIndent(2); // twice the largest advance (5)
    const uint8_t notStart = 0;
    EXPECT_EQ(p->LayoutTextEx(L"ab\ncd", &notStart, 0), kSimpleLayoutDone);
    EXPECT_DOUBLE_EQ(Record(0).x, 0);
    EXPECT_DOUBLE_EQ(Record(3).x, 10);
    EXPECT_DOUBLE_EQ(Record(4).x, 15);
    Enum().Clear();
    EXPECT_EQ(p->LayoutText(L"  ab", 0), kSimpleLayoutDone); // leading blanks take no room
    EXPECT_DOUBLE_EQ(Record(2).x, 10);
}

TEST_F(SimpleLayout, Alignment)
{
    struct Case {
        int alignment;
        double firstX;
    } cases[] = {{0, 0}, {1, 17.5}, {2, 8.75}, {3, 0}};
    for (const Case& c : cases) {
        Make(40, 1000);
        p->SetAlignment(c.alignment);
        EXPECT_EQ(p->LayoutText(L"ab cd", 0), kSimpleLayoutDone);
        EXPECT_DOUBLE_EQ(Record(0).x, c.firstX) << c.alignment;
        EXPECT_DOUBLE_EQ(Enum().Lines()[0].dEnd - Enum().Lines()[0].dStart, 22.5);
    }
    // Justified: the free room goes before the glyphs after a break.
    Make(40, 1000);
    p->SetAlignment(3);
    EXPECT_EQ(p->LayoutText(L"ab cd efgh", 0), kSimpleLayoutDone);
    EXPECT_DOUBLE_EQ(Record(3).x, 30);
    EXPECT_DOUBLE_EQ(Record(4).x, 35);
    EXPECT_DOUBLE_EQ(Enum().Lines()[0].dEnd, 40);
    EXPECT_DOUBLE_EQ(Record(6).x, 0); // the last line stays as placed
}

TEST_F(SimpleLayout, PunctuationSqueezing)
{
    Make(100, 1000);
    p->SetLayoutOptions(kLayoutOptionSqueezePunctuation);
    EXPECT_EQ(p->LayoutText(L"，。中", 0), kSimpleLayoutDone);
    // The comma keeps the larger of half its advance (5) and its ink (2).
    EXPECT_DOUBLE_EQ(Record(0).box.X1 - Record(0).box.X0, 5);
    EXPECT_DOUBLE_EQ(Record(1).box.X0, 5);
    EXPECT_DOUBLE_EQ(Record(1).box.X1 - Record(1).box.X0, 10);
    EXPECT_DOUBLE_EQ(Record(2).box.X0, 15);
    // Its drawing origin moves left by its share of the lost width.
    EXPECT_DOUBLE_EQ(Record(0).x, -0.625);

    // An opening mark at a line start keeps its squeezed width (ink 3 < 5).
    Make(100, 1000);
    p->SetLayoutOptions(kLayoutOptionSqueezePunctuation | kLayoutOptionSqueezeLineStart);
    EXPECT_EQ(p->LayoutText(L"“中", 0), kSimpleLayoutDone);
    EXPECT_DOUBLE_EQ(Record(1).box.X0, 5);
    Make(100, 1000);
    p->SetLayoutOptions(kLayoutOptionSqueezePunctuation);
    EXPECT_EQ(p->LayoutText(L"“中", 0), kSimpleLayoutDone);
    EXPECT_DOUBLE_EQ(Record(1).box.X0, 10);
}

// The quarter-em gap of font A's size (2.5) between an ideograph and a Latin
// letter or digit: measured as the shift of the second character against the
// same text laid out without the gap, whatever the fonts' glyphs.
TEST_F(SimpleLayout, CjkLatinGap)
{
    struct Case {
        const wchar_t* text;
        double gap;
    } cases[] = {
        {L"中A", 2.5}, {L"A中", 2.5},     {L"Ü中", 2.5},     {L"中9", 2.5},     {L"中，", 0},       {L"中é", 0},
        {L"中,", 0},   {L"\x9FEFZ", 2.5}, {L"A\x4DBF", 2.5}, {L"\xFA6Bg", 2.5}, {L"a\x20000", 2.5}, {L"\x3007Z", 0},
    };
    for (const Case& c : cases) {
        double x[2] = {};
        for (unsigned options : {0u, kLayoutOptionCjkLatinGap}) {
            Make(100, 1000);
            p->SetLayoutOptions(options);
            ASSERT_EQ(p->LayoutText(c.text, 0), kSimpleLayoutDone);
            x[options != 0] = Record(1).box.X0;
        }
        EXPECT_DOUBLE_EQ(x[1] - x[0], c.gap) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(SimpleLayout, LineEndPunctuation)
{
    struct Case {
        unsigned options;
        std::vector<std::wstring> lines;
        double stopWidth;
    } cases[] = {
        {0, {L"中中", L"中。"}, 10},
        {kLayoutOptionHangingPunctuation, {L"中中中。"}, 10}, // hangs past the end
        {kLayoutOptionSqueezePunctuation, {L"中中中。"}, 5},  // squeezed to fit
    };
    for (const Case& c : cases) {
        Make(35, 1000);
        p->SetLayoutOptions(c.options);
        EXPECT_EQ(p->LayoutText(L"中中中。", 0), kSimpleLayoutDone);
        EXPECT_EQ(Lines(), c.lines) << c.options;
        const __MP_CHARINFO& stop = Record(3);
        EXPECT_DOUBLE_EQ(stop.box.X1 - stop.box.X0, c.stopWidth) << c.options;
    }
}

// A mark whose ink fills its whole advance has no side bearings to take a
// squeeze from: its origin stays put instead of becoming infinite.
TEST_F(SimpleLayout, SqueezedGlyphWithoutBearings)
{
    TrueTypeFontBuilder full = CjkTestFont();
    full.ReplaceGlyph(full.GlyphOf(0x3002), TtfGlyph::Box(0, -100, 1000, 100, 1000));
    ASSERT_TRUE(cjk.Write(full.Build()));
    Make(25, 1000);
    p->SetLayoutOptions(kLayoutOptionSqueezePunctuation);
    EXPECT_EQ(p->LayoutText(L"中中。", 0), kSimpleLayoutDone);
    ASSERT_EQ(Enum().GetRecordCount(), 3);
    EXPECT_TRUE(std::isfinite(Record(2).x));
    EXPECT_DOUBLE_EQ(Record(2).x, 20);
}

TEST_F(SimpleLayout, Hyphenation)
{
    ASSERT_EQ(InitLayoutEngine(L"" ORVIA_SOURCE_DIR), 1);
    Make(60, 1000);
    EXPECT_EQ(p->SetHyphenationLanguage(kHyphenEnglish), 1);
    EXPECT_EQ(p->LayoutText(L"a b hyphenation", 0), kSimpleLayoutDone);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"a b hyphen-", L"ation"}));
    EXPECT_EQ(Enum().GetCharCount(), 15);
    EXPECT_EQ(Record(10).bInserted, 1);
    EXPECT_DOUBLE_EQ(Record(10).x, 45);

    // Measure-only layouts break at the same places, without positions or lines.
    Make(60, 20);
    p->SetHyphenationLanguage(kHyphenEnglish);
    EXPECT_EQ(p->LayoutText(L"a b hyphenation a b hyphenation", 1), kSimpleLayoutFull);
    EXPECT_EQ(Enum().GetCharCount(), 22); // "a b hyphen-" and "ation a b hy-"
    EXPECT_EQ(Enum().GetLineCount(), 0);
    EXPECT_EQ(Enum().GetRecordCount(), 24);
    EXPECT_EQ(Record(23).nChar, L'-');
    EXPECT_DOUBLE_EQ(Record(23).x, 0);

    struct Case {
        double limit;
        const wchar_t* text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {10, L"a b hyphenation", {L"a b ", L"hyphenation"}}, // not loose enough
        {0.9, L"a b c deed", {L"a b c deed"}},
        {0.9, L"a b cc dd ee ff gg deeds", {L"a b cc dd ee ", L"ff gg deeds"}}, // the word is too short
    };
    for (const Case& c : cases) {
        Make(60, 1000);
        p->SetHyphenationLanguage(kHyphenEnglish);
        p->SetHyphenationLimit(c.limit);
        EXPECT_EQ(p->LayoutText(c.text, 0), kSimpleLayoutDone);
        EXPECT_EQ(Lines(), c.lines) << c.limit;
    }
}

TEST_F(SimpleLayout, LanguageDetectionDrivesHyphenation)
{
    ASSERT_EQ(InitLayoutEngine(L"" ORVIA_SOURCE_DIR), 1);
    Make(60, 1000);
    EXPECT_EQ(p->SetHyphenationLanguage(kHyphenDetect), 1);
    EXPECT_EQ(p->LayoutText(L"a b hyphenation and the other words of this text", 0), kSimpleLayoutDone);
    EXPECT_EQ(Lines()[0], L"a b hyphen-");
}

TEST_F(SimpleLayout, EnumeratorWalk)
{
    ASSERT_EQ(InitLayoutEngine(L"" ORVIA_SOURCE_DIR), 1);
    Make(60, 1000);
    p->SetHyphenationLanguage(kHyphenEnglish);
    ASSERT_EQ(p->LayoutText(L"a b hyphenation", 0), kSimpleLayoutDone);
    ISimpleBlockLayoutEnumerator* e = p->GetLayoutEnumerator();
    e->Reset();
    std::wstring chars;
    while (e->NextChar()) {
        __MP_CHARINFO r;
        e->GetCharInfo(&r);
        chars += static_cast<wchar_t>(r.nChar);
    }
    EXPECT_EQ(chars, L"a b hyphen-ation");
    EXPECT_FALSE(e->NextChar());
    EXPECT_FALSE(e->NextLine());

    e->Reset();
    std::vector<int> firsts;
    std::wstring lineStarts;
    while (e->NextLine()) {
        __MP_LINEINFO line;
        e->GetLineInfo(&line);
        firsts.push_back(line.nFirstTextIndex);
        __MP_CHARINFO r;
        e->GetCharInfo(&r);
        lineStarts += static_cast<wchar_t>(r.nChar);
    }
    EXPECT_EQ(firsts, (std::vector<int>{0, 10}));
    EXPECT_EQ(lineStarts, L"aa");
    double m[6];
    e->GetMatrix(m);
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));

    e->Clear();
    e->Reset();
    EXPECT_FALSE(e->NextChar());
    EXPECT_FALSE(e->NextLine());
    EXPECT_EQ(e->GetCharCount(), 0);
}

TEST_F(SimpleLayout, VerticalWriting)
{
    Make(40, 30);
    p->SetWritingMode(1);
    EXPECT_EQ(p->LayoutText(L"中文字国“ab，", 0), kSimpleLayoutDone);
    double m[6];
    p->GetLayoutEnumerator()->GetMatrix(m);
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{0, 1, -1, 0, 40, 0}));
    // Columns 30 long: three ideographs each; the font has no vertical
    // quotes, so “ becomes 『.
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"中文字");
    EXPECT_EQ(lines[1], L"国『ab");
    EXPECT_EQ(Record(0).nRotated, 0);
    EXPECT_EQ(Record(5).nChar, L'a');
    EXPECT_EQ(Record(5).nRotated, 1);
    EXPECT_EQ(Record(7).nChar, 0xFF0C);
    EXPECT_NE(Record(7).nVerticalGlyph, 0u); // the font's vertical comma
    EXPECT_EQ(Record(1).box.X0, 10);
}

TEST_F(SimpleLayout, VerticalPunctuationRules)
{
    // ！ keeps its full advance in vertical lines, not in horizontal ones.
    for (int mode : {0, 1}) {
        Make(100, 100);
        p->SetWritingMode(mode);
        p->SetLayoutOptions(kLayoutOptionSqueezePunctuation);
        EXPECT_EQ(p->LayoutText(L"！。", 0), kSimpleLayoutDone);
        EXPECT_DOUBLE_EQ(Record(1).box.X0, mode == 0 ? 5 : 10) << mode;
    }
    // A full-width colon without a vertical form turns in punctuation mode 2.
    for (int punct : {0, 2}) {
        Make(100, 100);
        p->SetWritingMode(1);
        p->SetPunctuationMode(punct);
        EXPECT_EQ(p->LayoutText(L"中：", 0), kSimpleLayoutDone);
        EXPECT_EQ(Record(1).nRotated, punct == 2 ? 1 : 0) << punct;
    }
}

// Random mixtures of Latin, CJK, punctuation, white space and line feeds under
// every option, width and writing mode: each page consumes text, the pages
// together consume all of it, and every position is a number.
TEST_F(SimpleLayout, RandomTextInvariants)
{
    ASSERT_EQ(InitLayoutEngine(L"" ORVIA_SOURCE_DIR), 1);
    const std::wstring alphabet = L"abcdefg hijk  lmn-/AV中文字国人，。、“”（）《》！？：；\n\t\r\x3000";
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 60; ++round) {
        std::wstring text;
        const int length = 1 + static_cast<int>(next() % 300);
        for (int i = 0; i < length; ++i) {
            text += alphabet[next() % alphabet.size()];
        }
        const double width = 2 + next() % 80;
        Make(width, 10 + next() % 60);
        p->SetLayoutOptions(next() % 16);
        p->SetWritingMode(static_cast<int>(next() % 2));
        p->SetAlignment(static_cast<int>(next() % 4));
        p->SetHyphenationLanguage(static_cast<int>(next() % 4));
        p->SetBlankLineMode(static_cast<int>(next() % 3));
        p->SetFirstLineIndent(next() % 2 == 0 ? 2.0 : -1.0);
        p->SetPunctuationMode(static_cast<int>(next() % 3));
        size_t pos = 0;
        int pages = 0;
        while (pos < text.size() && pages < 1000) {
            const uint8_t starts = pos == 0 || text[pos - 1] == L'\n';
            const int result = p->LayoutTextEx(text.c_str() + pos, &starts, 0);
            ASSERT_TRUE(result == kSimpleLayoutDone || result == kSimpleLayoutFull) << round;
            const int consumed = Enum().GetCharCount();
            ASSERT_GT(consumed, 0) << round;
            int inserted = 0;
            for (const __MP_CHARINFO& r : Enum().Records()) {
                ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y)) << round;
                ASSERT_TRUE(std::isfinite(r.box.X0) && std::isfinite(r.box.X1)) << round;
                inserted += r.bInserted;
            }
            EXPECT_EQ(Enum().GetRecordCount() - inserted, consumed) << round;
            Enum().Clear();
            pos += static_cast<size_t>(consumed);
            ++pages;
            if (result == kSimpleLayoutDone) {
                break;
            }
        }
        EXPECT_EQ(pos, text.size()) << round;
    }
}

// An engine that stops finding the CJK font after the first paragraph.
class FailingEngine : public CMPFontEngine {
public:
    FailingEngine(std::wstring bad) : CMPFontEngine(kLayoutUnitPixel, 0), m_bad(std::move(bad)) {}
    int SelectFontFile(const wchar_t* path, double size, int weight, int style) override
    {
        if (fail && path != nullptr && m_bad == path) {
            return 0;
        }
        return CMPFontEngine::SelectFontFile(path, size, weight, style);
    }
    bool fail = false;

private:
    std::wstring m_bad;
};

TEST_F(SimpleLayout, UnusableFontStopsTheLayout)
{
    FailingEngine engine(cjk.WidePath());
    ASSERT_EQ(engine.InitEngine(), 0);
    Make(100, 100, &engine);
    engine.fail = true;
    EXPECT_EQ(p->LayoutText(L"ab\ncd中", 0), kSimpleLayoutNoFont);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"ab"}));
    EXPECT_EQ(Enum().GetCharCount(), 3);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
