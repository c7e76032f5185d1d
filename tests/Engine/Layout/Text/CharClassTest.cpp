/*
 * Pins the character tests of the layout rules to tables of code points, mostly the two sides of a
 * range edge, so that a table shifted by one entry fails. Single characters are tested for width,
 * upright setting, ideographs and set membership; pairs are tested for the gap between CJK and
 * Latin and for staying together. Each test walks its own table, and a failing row prints the
 * character, pair or text concerned. The tests share no state and can run in any order.
 */
#include "Engine/Layout/Text/CharClass.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

using namespace charclass;

namespace {

// First and last code point of the ranges that decide the wide test, and the
// code points just outside them.
TEST(CharClass, WideAndUprightBoundaries)
{
    // The two flags differ only for the corner brackets 0x300C to 0x300F, which are wide but not
    // upright; in the other rows they agree. Neighbouring rows fix an edge to one code point:
    // 0x2FFFD is wide and 0x2FFFE is not, so a range one too long fails. The values -1 and
    // 0x110000 lie outside Unicode and have to come out as neither.
    struct Case {
        int ch;
        bool wide;
        bool upright;
    } cases[] = {
        // clang-format off
        {-1, false, false},
        {0x0041, false, false},
        // Scripts set in the CJK font.
        {0x02E9, false, false}, {0x02EA, true, true}, {0x02EB, true, true}, {0x02EC, false, false}, // Bopomofo tone marks
        {0x10FF, false, false}, {0x1100, true, true}, {0x11FF, true, true}, {0x1200, false, false}, // Hangul Jamo
        {0x2E7F, false, false}, {0x2E80, true, true}, {0x2E99, true, true}, {0x2E9A, false, false}, // CJK radicals
        {0x3040, false, false}, {0x3041, true, true}, {0x3096, true, true}, {0x3097, false, false}, // Hiragana
        {0x3005, true, true},   {0x3007, true, true},                                               // Han marks
        {0x4DBF, true, true},   {0x4DC0, false, false}, {0x4DFF, false, false}, {0x4E00, true, true},
        {0x9FFF, true, true},   {0xA48C, true, true},   {0xA48D, false, false}, // Yi
        {0xA4C6, true, true},   {0xA4C7, false, false}, {0xA95F, false, false}, {0xA960, true, true},
        {0xABFF, false, false}, {0xAC00, true, true},   {0xD7A3, true, true},   {0xD7A4, false, false},
        {0x20000, true, true},  {0x30000, true, true},
        // East Asian Width W and F.
        {0x2319, false, false}, {0x231A, true, true},   {0x231B, true, true},   {0x231C, false, false},
        {0x303E, true, true},   {0x303F, false, false},
        {0xFE10, true, true},   {0xFE19, true, true},   {0xFE1A, false, false},
        {0xFF00, false, false}, {0xFF01, true, true},   {0xFF0C, true, true},   {0xFF60, true, true},
        {0xFF61, false, false}, // half-width ideographic full stop
        {0xFFE0, true, true},   {0xFFE6, true, true},   {0xFFE7, false, false},
        {0x1F000, false, false}, {0x1F004, true, true}, {0x1F300, true, true},
        {0x2FFFD, true, true},  {0x2FFFE, false, false}, {0x3FFFD, true, true}, {0x3FFFE, false, false},
        // East Asian Width A counts from U+0401 on, and only up to U+FFFD.
        {0x00A1, false, false}, {0x00E9, false, false}, {0x03A9, false, false}, {0x03B1, false, false},
        {0x0400, false, false}, {0x0401, true, true},   {0x0402, false, false}, {0x0410, true, true},
        {0x0430, true, true},   {0x044F, true, true},   {0x0450, false, false}, {0x0451, true, true},
        {0x2010, true, true},   {0x2011, false, false}, {0x2014, true, true},
        {0xDFFF, false, false}, {0xE000, true, true},   {0xF8FF, true, true},   {0xFE0F, true, true},
        {0xFFFD, true, true},   {0xFFFE, false, false}, {0xE0100, false, false}, {0xF0000, false, false},
        {0x10FFFF, false, false}, {0x110000, false, false},
        {0xA900, false, false},
        // The corner brackets are full-width but turn with a vertical line.
        {0x300B, true, true},   {0x300C, true, false},  {0x300D, true, false},  {0x300E, true, false},
        {0x300F, true, false},  {0x3010, true, true},
        // clang-format on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWideChar(c.ch), c.wide) << std::hex << c.ch;
        EXPECT_EQ(IsUprightChar(c.ch), c.upright) << std::hex << c.ch;
        // The member functions have to give the same answers as the free ones, and have to be
        // callable on a const object.
        const CMPCharClass receiver;
        EXPECT_EQ(receiver.IsWideChar(c.ch), c.wide) << std::hex << c.ch;
        EXPECT_EQ(receiver.IsUprightChar(c.ch), c.upright) << std::hex << c.ch;
    }
}

// Every end of every CJK ideograph block, and the code points beside them.
TEST(CharClass, IdeographBoundaries)
{
    // Rows that are true on both sides, such as 0x9FA5 and 0x9FA6, check that no seam runs through
    // the inside of a block. Other blocks stop at the exact code point given: 0x2B739 belongs and
    // 0x2B73A does not, and the next block starts only at 0x2B740. 0x3007 is wide in the test
    // above but no ideograph here, so the two tests cannot share one table.
    struct Case {
        int ch;
        bool ideograph;
    } cases[] = {
        // clang-format off
        {-1, false},      {'A', false},     {0x3007, false}, // ideographic zero: not in an ideograph block
        {0x33FF, false},  {0x3400, true},   {0x4DB5, true},   {0x4DB6, true},   {0x4DBF, true},   {0x4DC0, false},
        {0x4DFF, false},  {0x4E00, true},   {0x9FA5, true},   {0x9FA6, true},   {0x9FBB, true},   {0x9FBC, true},
        {0x9FC3, true},   {0x9FFF, true},   {0xA000, false},
        {0xF8FF, false},  {0xF900, true},   {0xFA2D, true},   {0xFA2E, true},   {0xFA6D, true},   {0xFA6E, false},
        {0xFA6F, false},  {0xFA70, true},   {0xFAD9, true},   {0xFADA, false},  {0xFAFF, false},
        {0x17000, false}, // Tangut
        {0x1FFFF, false}, {0x20000, true},  {0x2A6D6, true},  {0x2A6DF, true},  {0x2A6E0, false},
        {0x2A6FF, false}, {0x2A700, true},  {0x2B739, true},  {0x2B73A, false}, {0x2B73F, false},
        {0x2B740, true},  {0x2B81D, true},  {0x2B81E, false}, {0x2B820, true},  {0x2CEA1, true},
        {0x2CEA2, false}, {0x2CEB0, true},  {0x2EBE0, true},  {0x2EBE1, false}, {0x2F7FF, false},
        {0x2F800, true},  {0x2FA1D, true},  {0x2FA1E, false}, {0x2FFFF, false}, {0x30000, true},
        {0x3134A, true},  {0x3134B, false}, {0x31350, true},  {0x323AF, true},  {0x323B0, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsIdeograph(c.ch), c.ideograph) << std::hex << c.ch;
    }
    // The gap test answers below kFirstIdeograph without the tables.
    for (int ch = 0; ch < kFirstIdeograph; ++ch) {
        // A fatal check, so that a wrong lower bound ends the loop at its first hit instead of
        // reporting thousands of code points.
        ASSERT_FALSE(IsIdeograph(ch)) << std::hex << ch;
    }
}

// The character sets of the layout rules hold exactly their members: every
// BMP code point and a few beyond it are checked against the lists.
TEST(CharClass, SetsHoldExactlyTheirMembers)
{
    // Each list is compared in both directions: a member the function rejects is reported as
    // missing, and a character it accepts without being listed as not a member. Adding a character
    // to a rule therefore means adding it here too.
    struct Set {
        const char* name;
        bool (*test)(int);
        std::wstring members;
    } sets[] = {
        {"line start", IsLineStartForbidden,
         L"!%),.:;>?]}¢¨°·ˇ¯—‖’”…‰′″›℃∶、。〃〉》」』】〕〗〞︶︺︾﹀﹄﹚﹜﹞！＂％＇），．：；？］｀｜｝～￠"},
        {"line end", IsLineEndForbidden, L"$([{£¥·‘“〈《「『【〔〖〝﹙﹛﹝﹩（．［｛￡￥"},
        {"squeeze", IsSqueezable, L"\xFEFF。？！，、；“”‘’：（）【】《》"},
        {"opening", IsOpeningMark, L"“‘（《【"},
        {"sideways", IsSidewaysMark, L"—…（）《》【】"},
        {"white", IsWhite, L"\t\n\r \x3000"},
        {"space", IsSpace, L" \x3000"},
        {"bang or question", IsBangOrQuestion, L"！？"},
        {"Latin", IsLatinAlnum, L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÄäÖöÜüß"},
    };
    for (const Set& s : sets) {
        int count = 0;
        for (int c = -1; c <= 0x10000; ++c) {
            // The values -1, 0 and 0x10000 belong to no set. The range check settles them before
            // the cast to wchar_t, whose result for them would depend on the width of that type.
            const bool member = c > 0 && c < 0x10000 && s.members.find(static_cast<wchar_t>(c)) != std::wstring::npos;
            if (s.test(c) != member) {
                ADD_FAILURE() << s.name << ": U+" << std::hex << c << (member ? " missing" : " not a member");
                // One wrong range could produce thousands of messages. The scan of a set stops at
                // its eleventh mismatch, and the next set starts with a fresh count.
                if (++count > 10) {
                    break;
                }
            }
        }
        for (int c : {0x1F600, 0x20000, 0x10FFFF}) {
            EXPECT_FALSE(s.test(c)) << s.name << ": U+" << std::hex << c;
        }
    }
}

TEST(CharClass, VerticalMarkPlacement)
{
    const VerticalMarkPlace corner = VerticalMarkPlace::kCorner;
    const VerticalMarkPlace centred = VerticalMarkPlace::kCentred;
    const VerticalMarkPlace none = VerticalMarkPlace::kNone;
    // The columns are the results for modes 0, 1 and 2. Mode 0 puts all seven marks in the corner
    // and mode 1 centres them. Mode 2 splits them: the full stop and the two commas stay in the
    // corner, while ； ？ ： ！ are centred. The ASCII comma 0x2C and the full-width full stop 0xFF0E
    // get no placement in any mode.
    struct Case {
        int ch;
        VerticalMarkPlace mode0, mode1, mode2;
    } cases[] = {
        {0x3002, corner, centred, corner},  // 。
        {0xFF0C, corner, centred, corner},  // ，
        {0x3001, corner, centred, corner},  // 、
        {0xFF1B, corner, centred, centred}, // ；
        {0xFF1F, corner, centred, centred}, // ？
        {0xFF1A, corner, centred, centred}, // ：
        {0xFF01, corner, centred, centred}, // ！
        {0x3003, none, none, none},         {0x2C, none, none, none}, {0xFF0E, none, none, none},
        {0x4E2D, none, none, none},         {-1, none, none, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VerticalMarkPlacement(c.ch, 0), c.mode0) << std::hex << c.ch;
        EXPECT_EQ(VerticalMarkPlacement(c.ch, 1), c.mode1) << std::hex << c.ch;
        EXPECT_EQ(VerticalMarkPlacement(c.ch, 2), c.mode2) << std::hex << c.ch;
    }
}

TEST(CharClass, VerticalQuoteReplacement)
{
    // A result of 0 means that the character is kept. The four quotes map in order to 0x300C to
    // 0x300F, but they are not contiguous: 0x201A and 0x201B lie between the pairs and must stay
    // unchanged, so a single range check would not do. 0x12018 shares its low 16 bits with 0x2018
    // and would be replaced if the argument were cut to 16 bits.
    struct Case {
        int ch;
        int replacement;
    } cases[] = {
        {0x2018, 0x300C}, {0x2019, 0x300D}, {0x201C, 0x300E}, {0x201D, 0x300F}, {0x2017, 0}, {0x201A, 0},
        {0x201B, 0},      {0x201E, 0},      {0x300C, 0},      {'"', 0},         {-1, 0},     {0x12018, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VerticalQuoteReplacement(c.ch), c.replacement) << std::hex << c.ch;
    }
}

TEST(CharClass, CjkLatinGapSide)
{
    // The result names the side of the ideograph on which the gap falls, so swapping a pair swaps
    // the answer. Latin means the limited set tested above: Ü and ß count, é does not. A hex
    // escape takes in all hex digits that follow it, so the letter after one has to lie outside a
    // to f, like z or Z here; L"\x9FEFA" would be a single character. The row with 0x20000 needs a
    // wchar_t wider than 16 bits.
    struct Case {
        const wchar_t* pair;
        CjkLatinGap gap;
    } cases[] = {
        {L"中A", CjkLatinGap::kAfterIdeograph},
        {L"A中", CjkLatinGap::kBeforeIdeograph},
        {L"Ü中", CjkLatinGap::kBeforeIdeograph},
        {L"9中", CjkLatinGap::kBeforeIdeograph},
        {L"\x9FEFz", CjkLatinGap::kAfterIdeograph},
        {L"\x20000ß", CjkLatinGap::kAfterIdeograph},
        {L"中é", CjkLatinGap::kNone},
        {L"中,", CjkLatinGap::kNone},
        {L"中，", CjkLatinGap::kNone},
        {L"中文", CjkLatinGap::kNone},
        {L"ab", CjkLatinGap::kNone},
        {L"\x3007Z", CjkLatinGap::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GapBetween(c.pair[0], c.pair[1]), c.gap) << testing::PrintToString(std::wstring(c.pair));
    }
}

TEST(CharClass, ScriptHint)
{
    // The hint works like two bits: 1 for characters up to 0x7F, 2 for those from 0x80 on, and 3
    // when both occur. Only the given length is read, so the mixed text cut to one character gives
    // 1. Empty and null texts give 2, the null one even with a length of 5.
    struct Case {
        const wchar_t* text;
        int length;
        int hint;
    } cases[] = {
        {L"abc", 3, 1}, {L"\x7F", 1, 1}, {L"中文", 2, 2}, {L"\x80", 1, 2},
        {L"a中", 2, 3}, {L"a中", 1, 1},  {L"", 0, 2},     {nullptr, 5, 2},
    };
    for (const Case& c : cases) {
        // The message replaces a null text with an empty one, because a wstring cannot be built
        // from a null pointer.
        EXPECT_EQ(ScriptHintOf(c.text, c.length), c.hint)
            << testing::PrintToString(std::wstring(c.text ? c.text : L""));
    }
}

TEST(CharClass, PairsKeptTogether)
{
    // The order within a pair matters: only a slash or hyphen that comes first joins, so 'a'
    // followed by '/' does not. The second character may go up to 0xFF, and 0x100 is already too
    // far. The hyphen rule takes the ASCII sign alone, not 0x2010, and a slash followed by -1
    // joins nothing.
    struct Case {
        int previous;
        int c;
        bool slash;
        bool hyphen;
    } cases[] = {
        {'/', 'a', true, false},     {'/', 0xFF, true, false},   {'/', 0x100, false, false},
        {'/', 0x4E2D, false, false}, {'/', -1, false, false},    {'-', 'a', false, true},
        {'-', 0xE9, false, true},    {'-', 0x100, false, false}, {'-', 0x4E2D, false, false},
        {0x2010, 'a', false, false}, {'a', '/', false, false},   {'a', '-', false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSlashJoin(c.previous, c.c), c.slash) << std::hex << c.previous << ' ' << c.c;
        EXPECT_EQ(IsLatin1AfterHyphen(c.previous, c.c), c.hyphen) << std::hex << c.previous << ' ' << c.c;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
