/*
 * Checks a wide string class, its conversions from and to narrow code pages, and free functions
 * that compare, copy and duplicate text. Table-driven tests build a string per row, apply an
 * operation and compare the return value, the text and the length, with SCOPED_TRACE naming the
 * row in a failure. Two kinds of state outlast a single call and get tests of their own: the
 * buffer a cleared string may keep, and the narrow text that GetMultiByte hands out. The locale
 * rows expect UTF-8 bytes, so they need a UTF-8 character-type locale.
 */
#include "Engine/Base/WideString.h"

#include "Engine/Base/Charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// The six objects cover the default, null and empty wide, null and empty narrow, and copied empty
// string. Comparing each pointer with that of a shows that they all read one common buffer, while
// the OrNull variants turn the same state into null.
TEST(WideStringTest, EmptyStringsShareOneBufferAndNeverReturnNull)
{
    CWideString a;
    CWideString b(static_cast<const wchar_t*>(nullptr));
    CWideString c(L"");
    CWideString d(static_cast<const char*>(nullptr), 1);
    CWideString e("", 0);
    CWideString f(c);
    for (const CWideString* s : {&a, &b, &c, &d, &e, &f}) {
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->GetLength(), 0);
        // An ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(s->GetString(), nullptr);
        EXPECT_EQ(s->GetString()[0], L'\0');
        EXPECT_EQ(s->GetString(), a.GetString());
        EXPECT_EQ(s->GetStringOrNull(), nullptr);
        EXPECT_EQ(WideStringOrNull(s), nullptr);
    }
    // The free function takes a pointer to the object, so a missing object and an empty one both
    // come out as null.
    EXPECT_EQ(WideStringOrNull(nullptr), nullptr);
    CWideString x(L"x");
    EXPECT_EQ(WideStringOrNull(&x), x.GetString());
    EXPECT_EQ(x.GetStringOrNull(), x.GetString());
}

// Covers the copy constructor and copy assignment. The pointers must differ, and the write to a
// must not show in b, which still reads "abc" after a became "zbc".
TEST(WideStringTest, CopiesAreDeep)
{
    CWideString a(L"abc");
    CWideString b(a);
    EXPECT_NE(a.GetString(), b.GetString());
    a.SetAt(0, L'z');
    EXPECT_STREQ(b.GetString(), L"abc");
    CWideString c;
    c = a;
    EXPECT_NE(c.GetString(), a.GetString());
    EXPECT_STREQ(c.GetString(), L"zbc");
}

// Null text counts as the empty string: it equals the empty object and differs from "a". The "ab"
// row makes sure that a common prefix is not taken for equality.
TEST(WideStringTest, EqualityAndInequality)
{
    CWideString empty;
    CWideString a(L"a");
    struct Case {
        const CWideString* s;
        const wchar_t* text;
        bool equal;
    } cases[] = {
        {&empty, nullptr, true}, {&empty, L"", true}, {&empty, L"a", false}, {&a, nullptr, false},
        {&a, L"", false},        {&a, L"a", true},    {&a, L"ab", false},    {&a, L"b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : L"(null)");
        EXPECT_EQ(*c.s == c.text, c.equal);
        EXPECT_EQ(*c.s != c.text, !c.equal);
        // Repeats the comparison between two objects. Null text builds an empty object, so the
        // same expected value holds for both forms of the operators.
        CWideString other(c.text);
        EXPECT_EQ(*c.s == other, c.equal);
        EXPECT_EQ(*c.s != other, !c.equal);
    }
    EXPECT_TRUE(CWideString() == CWideString(L""));
}

TEST(WideStringTest, CompareAndOrdering)
{
    CWideString empty;
    CWideString abc(L"abc");
    // Null ranks as empty text, so a non-empty string gives exactly 1 against it and an empty one
    // 0. The comparisons of differing texts below are held to their sign alone.
    EXPECT_EQ(abc.Compare(nullptr), 1);
    EXPECT_EQ(empty.Compare(nullptr), 0);
    EXPECT_EQ(abc.Compare(L"abc"), 0);
    EXPECT_LT(abc.Compare(L"abd"), 0);
    EXPECT_GT(abc.Compare(L"ab"), 0);
    EXPECT_LT(empty.Compare(L"a"), 0);
    EXPECT_EQ(abc.CompareNoCase(nullptr), 1);
    EXPECT_EQ(empty.CompareNoCase(nullptr), 0);
    EXPECT_EQ(abc.CompareNoCase(L"ABC"), 0);
    EXPECT_TRUE(CWideString(L"ab") < CWideString(L"b"));
    EXPECT_FALSE(CWideString(L"b") < CWideString(L"b"));

    std::map<CWideString, int, CWideStringLess> byString;
    // The keys go in from largest to smallest, so finding the empty key first is the work of the
    // comparator and not of the insertion order.
    byString[CWideString(L"b")] = 2;
    byString[CWideString(L"a")] = 1;
    byString[CWideString(L"")] = 0;
    EXPECT_EQ(byString.begin()->second, 0);
    // Looks up with a separately built key. If the comparator went by address instead of text,
    // operator[] would add a fourth entry and return 0.
    EXPECT_EQ(byString[CWideString(L"b")], 2);
    EXPECT_EQ(byString.size(), 3u);
}

// Null sorts before even the empty string but not before itself. A strict weak ordering needs the
// latter: the map treats two keys as one when neither is less, which is why the second null entry
// replaces the first and the size is 2.
TEST(WideStringTest, WideCStrLessOrdersNullFirst)
{
    WideCStrLess less;
    EXPECT_TRUE(less(nullptr, L""));
    EXPECT_TRUE(less(nullptr, L"a"));
    EXPECT_FALSE(less(L"a", nullptr));
    EXPECT_FALSE(less(nullptr, nullptr));
    EXPECT_TRUE(less(L"a", L"b"));
    EXPECT_FALSE(less(L"b", L"a"));
    std::map<const wchar_t*, int, WideCStrLess> m;
    m[nullptr] = 1;
    m[nullptr] = 2;
    m[L"x"] = 3;
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.begin()->second, 2);
}

TEST(WideStringTest, CompareNoCase)
{
    GetLocaleCodeset(); // sets the character-type locale the lowering uses
    const wchar_t* same = L"Same";
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        size_t n; // 0: WideCompareNoCase only
        int sign;
    } cases[] = {
        {L"Hello", L"hELLO", 0, 0}, {L"\u00C9t\u00C9", L"\u00E9t\u00E9", 0, 0}, // beyond ASCII
        {L"abc", L"abd", 0, -1},    {L"abd", L"ABC", 0, 1},
        {L"ab", L"abc", 0, -1},     {L"abc", L"ab", 0, 1},
        {L"", L"", 0, 0},           {L"abcX", L"ABCy", 3, 0},
        {L"abcX", L"ABCy", 4, -1},  {L"ab", L"abc", 5, -1},
        {L"x", L"y", 0, -1},        {nullptr, L"a", 0, -1},
        {L"a", nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : L"(null)") << " " << c.n);
        // With n of 3, "abcX" and "ABCy" are equal because the compare stops after c; with 4 it
        // reaches x against y and turns negative. With n of 5, "ab" ends before "abc" and so ranks
        // lower.
        int r = c.n ? WideCompareNoCaseN(c.a, c.b, c.n) : WideCompareNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since its size depends on the characters that differ.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    // The value itself is the difference of the first lowered pair that differs: a minus c is -2.
    // In the next line b meets the terminator of "A", which leaves the code of b.
    EXPECT_EQ(WideCompareNoCase(L"a", L"c"), L'a' - L'c');
    EXPECT_EQ(WideCompareNoCase(L"ab", L"A"), L'b');
    EXPECT_EQ(WideCompareNoCase(same, same), 0);
    EXPECT_EQ(WideCompareNoCaseN(L"a", L"b", 0), 0);
    EXPECT_EQ(WideCompareNoCase(nullptr, nullptr), 0);
}

TEST(WideStringTest, GetAtAndSetAt)
{
    CWideString s(L"abc");
    EXPECT_EQ(s.GetAt(0), L'a');
    EXPECT_EQ(s[2], L'c');
    // Index 3 equals the length. Reading there or further out gives a zero character instead of
    // touching memory beyond the text.
    EXPECT_EQ(s.GetAt(3), L'\0');
    // The cast gives 4294967295, the largest index, where a bounds check that adds 1 to the index
    // would wrap to 0 and let the access through.
    EXPECT_EQ(s[static_cast<uint32_t>(-1)], L'\0');
    s.SetAt(1, L'X');
    // Writes at or past the length are ignored, so SetAt can neither overwrite the terminator nor
    // make the string longer.
    s.SetAt(3, L'Y');
    s.SetAt(static_cast<uint32_t>(-1), L'Y');
    EXPECT_STREQ(s.GetString(), L"aXc");
    EXPECT_EQ(s.GetLength(), 3);
    // A zero character ends the string there.
    s.SetAt(1, L'\0');
    EXPECT_EQ(s.GetLength(), 1);
    EXPECT_TRUE(s == L"a");
    // Ending the string at index 0 must bring back the shared empty buffer, not leave a private
    // buffer that merely starts with zero.
    s.SetAt(0, L'\0');
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetString(), CWideString().GetString());
}

TEST(WideStringTest, AllocateGivesZeroedBufferToFill)
{
    CWideString s(L"old");
    wchar_t* buf = s.Allocate(3);
    ASSERT_NE(buf, nullptr);
    // The length is 3 as soon as the buffer exists, although the zeroed text still reads as empty
    // to code that looks for the terminator. The caller is expected to fill all three places.
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(buf, s.GetString());
    EXPECT_EQ(buf[0], L'\0');
    // The terminator sits outside the three requested characters, so filling indexes 0 to 2 leaves
    // the text properly ended.
    EXPECT_EQ(buf[3], L'\0');
    buf[0] = L'x';
    buf[1] = L'y';
    buf[2] = L'z';
    EXPECT_TRUE(s == L"xyz");
    // A request for no characters drops the old text and returns null, so the caller gets no
    // pointer into the shared empty buffer.
    EXPECT_EQ(s.Allocate(0), nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(WideStringTest, Find)
{
    // The text has b at 1 and 4 and c at 2 and 5. So "bc" from 2 is found at 4, while from 5 only
    // c is left and the result is -1. A null or empty pattern matches at the start position as
    // long as that is not past the length: 6 gives 6, 7 gives -1.
    CWideString s(L"abcabc");
    struct Case {
        const wchar_t* pattern;
        uint32_t start;
        int result;
    } cases[] = {
        {L"bc", 0, 1},
        {L"bc", 1, 1},
        {L"bc", 2, 4},
        {L"bc", 5, -1},
        {L"x", 0, -1},
        {L"", 0, 0},
        {L"", 6, 6},
        {L"", 7, -1},
        {nullptr, 3, 3},
        {L"abcabcd", 0, -1},
        {L"c", static_cast<uint32_t>(-1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pattern ? c.pattern : L"(null)") << " " << c.start);
        EXPECT_EQ(s.Find(c.pattern, c.start), c.result);
    }
    EXPECT_EQ(s.FindChar(L'c'), 2);
    EXPECT_EQ(s.FindChar(L'c', 3), 5);
    EXPECT_EQ(s.FindChar(L'z'), -1);
    EXPECT_EQ(s.FindChar(L'a', 7), -1);
    EXPECT_EQ(s.FindNarrowChar('b', 2), 4);
    EXPECT_EQ(s.FindNarrowChar('q'), -1);
    // A lone lead byte is no character of the UTF-8 locale.
    EXPECT_EQ(s.FindNarrowChar('\xC3'), -1);
    EXPECT_EQ(s.ReverseFind(L'a'), 3);
    EXPECT_EQ(s.ReverseFind(L'z'), -1);
    // The terminator is not part of the searched text, so looking for a zero character finds
    // nothing.
    EXPECT_EQ(s.ReverseFind(L'\0'), -1);
    EXPECT_EQ(CWideString().ReverseFind(L'a'), -1);
}

TEST(WideStringTest, GetField)
{
    // Fields count from 1, and two separators in a row enclose an empty field: by "," the text has
    // the fields a, empty and b, by ",," just a and b. A null or empty separator, or one that does
    // not occur, makes the whole text field 1.
    CWideString s(L"a,,b");
    struct Case {
        const wchar_t* separator;
        int n;
        int result;
        const wchar_t* piece; // expected content of out after the call
    } cases[] = {
        {L",", 1, 0, L"a"},          {L",", 2, 0, L""},           {L",", 3, 0, L"b"},
        {L",", 4, -1, L"unchanged"}, {L",", 0, -1, L"unchanged"}, {L",", -3, -1, L"unchanged"},
        {L",,", 2, 0, L"b"},         {L";", 1, 0, L"a,,b"},       {L";", 2, -1, L"unchanged"},
        {L"", 1, 0, L"a,,b"},        {L"", 2, -1, L"unchanged"},  {nullptr, 1, 0, L"a,,b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.separator ? c.separator : L"(null)") << " " << c.n);
        // The preset text tells an empty field, which returns 0 and clears out, from a missing
        // one, which returns -1 and leaves out as it was.
        CWideString out(L"unchanged");
        EXPECT_EQ(s.GetField(c.separator, c.n, out), c.result);
        EXPECT_STREQ(out.GetString(), c.piece);
    }
    // A separator at the end opens one more field, which exists and is empty.
    CWideString trailing(L"x,");
    CWideString out(L"unchanged");
    EXPECT_EQ(trailing.GetField(L",", 2, out), 0);
    EXPECT_TRUE(out.IsEmpty());
    // The out string may be the string itself.
    CWideString self(L"one two");
    EXPECT_EQ(self.GetField(L" ", 2, self), 0);
    EXPECT_TRUE(self == L"two");
}

TEST(WideStringTest, AppendAndConcatenate)
{
    CWideString s;
    s.Append(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(s.IsEmpty());
    s += L"ab";
    s += CWideString(L"cd");
    s += L'e';
    // Appending a zero character adds nothing, so the length stays 5 and does not count a hidden
    // terminator.
    s.AppendChar(L'\0');
    EXPECT_STREQ(s.GetString(), L"abcde");
    EXPECT_EQ(s.GetLength(), 5);
    // Appending the string's own text reads it before the buffer is replaced.
    s.Append(s.GetString() + 3);
    s.Append(s);
    EXPECT_STREQ(s.GetString(), L"abcdedeabcdede");
    // Three bytes decode to two characters, so the length goes from 14 to 16.
    s.AppendNarrow("\xC3\xA9!");
    EXPECT_STREQ(s.GetString() + 14, L"\u00E9!");
    EXPECT_EQ(s.GetLength(), 16);

    CWideString a(L"ab");
    CWideString b(L"cd");
    EXPECT_STREQ((a + b).GetString(), L"abcd");
    EXPECT_STREQ((a + L"x").GetString(), L"abx");
    EXPECT_STREQ((L"x" + a).GetString(), L"xab");
    EXPECT_STREQ((a + L'z').GetString(), L"abz");
    EXPECT_STREQ((a + static_cast<const wchar_t*>(nullptr)).GetString(), L"ab");
    EXPECT_TRUE((CWideString() + CWideString()).IsEmpty());
    // The operators build a new string and leave both operands as they were.
    EXPECT_STREQ(a.GetString(), L"ab");
    EXPECT_STREQ(b.GetString(), L"cd");
}

TEST(WideStringTest, AppendNarrowKeepsWhatConvertedBeforeABadByte)
{
    CWideString s(L"x");
    // The byte FF cannot occur in UTF-8, so decoding stops there and "cd" is dropped. The literal
    // is split because c and d are hex digits and would otherwise be read as part of the escape.
    s.AppendNarrow("ab\xFF"
                   "cd");
    EXPECT_TRUE(s == L"xab");
    s.AppendNarrow(nullptr);
    s.AppendNarrow("");
    EXPECT_TRUE(s == L"xab");
}

// Both operations return the length after the call, also when they change nothing. Insert accepts
// an index equal to the length, which appends, and ignores a larger one. Delete clips its count to
// what is left: index 1 and count 100 turn "abcd" into "a".
TEST(WideStringTest, InsertAndDelete)
{
    struct Case {
        const wchar_t* text;
        bool insert;
        uint32_t index;
        uint32_t count;         // Delete only
        const wchar_t* insText; // Insert only
        int result;
        const wchar_t* after;
    } cases[] = {
        {L"abc", true, 3, 0, L"x", 4, L"abcx"},
        {L"abc", true, 4, 0, L"x", 3, L"abc"},
        {L"abc", true, 0, 0, L"xy", 5, L"xyabc"},
        {L"abc", true, 1, 0, L"xy", 5, L"axybc"},
        {L"abc", true, 1, 0, nullptr, 3, L"abc"},
        {L"", true, 0, 0, L"x", 1, L"x"},
        {L"abc", true, static_cast<uint32_t>(-1), 0, L"x", 3, L"abc"},
        {L"abcd", false, 1, 100, nullptr, 1, L"a"},
        {L"abcd", false, 4, 1, nullptr, 4, L"abcd"},
        {L"abcd", false, 1, 2, nullptr, 2, L"ad"},
        {L"abcd", false, 0, 4, nullptr, 0, L""},
        {L"abcd", false, 2, 0, nullptr, 4, L"abcd"},
        {L"abcd", false, 1, static_cast<uint32_t>(-1), nullptr, 1, L"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << (c.insert ? " insert " : " delete ") << c.index);
        CWideString s(c.text);
        // In the last Delete row, index 1 plus count 4294967295 would wrap to 0 in 32 bits, so the
        // count has to be clipped against the remaining length and not through the sum.
        int r = c.insert ? s.Insert(c.index, c.insText) : s.Delete(c.index, c.count);
        EXPECT_EQ(r, c.result);
        EXPECT_STREQ(s.GetString(), c.after);
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::wcslen(c.after)));
    }
    CWideString s(L"abc");
    EXPECT_EQ(s.InsertChar(1, L'-'), 4);
    EXPECT_STREQ(s.GetString(), L"a-bc");
    // Inserting the string's own text.
    EXPECT_EQ(s.Insert(0, s.GetString() + 2), 6);
    EXPECT_STREQ(s.GetString(), L"bca-bc");
}

// Removes just the run of the given character at the end: "1.2500" becomes "1.25", while the inner
// zero of "1.205" and the leading one of "0a0" stay. A text made up of that character becomes
// empty, and a zero character trims nothing.
TEST(WideStringTest, TrimRight)
{
    struct Case {
        const wchar_t* text;
        wchar_t c;
        const wchar_t* after;
    } cases[] = {
        {L"1.2500", L'0', L"1.25"}, {L"000", L'0', L""}, {L"1.205", L'0', L"1.205"}, {L"", L'0', L""},
        {L"a  ", L' ', L"a"},       {L"a", L'\0', L"a"}, {L"0a0", L'0', L"0a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CWideString s(c.text);
        s.TrimRight(c.c);
        EXPECT_STREQ(s.GetString(), c.after);
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::wcslen(c.after)));
    }
}

TEST(WideStringTest, Substrings)
{
    CWideString abc(L"abc");
    struct Case {
        char op; // M(id), L(eft), R(ight)
        // For Mid, a is the start and b the count. For Left and Right, a is the count and b is not
        // used.
        uint32_t a, b;
        const wchar_t* result;
    } cases[] = {
        {'R', 0, 0, L""},
        {'L', 0, 0, L""},
        {'R', 5, 0, L"abc"},
        {'R', 3, 0, L"abc"},
        {'R', 2, 0, L"bc"},
        {'L', 2, 0, L"ab"},
        {'L', 9, 0, L"abc"},
        {'M', 3, 1, L""},
        {'M', 1, 10, L"bc"},
        {'M', 0, 0, L""},
        {'M', 1, 1, L"b"},
        {'M', 1, static_cast<uint32_t>(-1), L"bc"},
        {'M', static_cast<uint32_t>(-1), 1, L""},
        {'L', static_cast<uint32_t>(-1), 0, L"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << c.a << "," << c.b);
        // Counts larger than the text are clipped, and a Mid that starts at or past the end is
        // empty. Mid from 1 with count 4294967295 must still give "bc", though start plus count
        // wraps to 0.
        CWideString r = c.op == 'M' ? abc.Mid(c.a, c.b) : c.op == 'L' ? abc.Left(c.a) : abc.Right(c.a);
        EXPECT_STREQ(r.GetString(), c.result);
        EXPECT_EQ(r.GetLength(), static_cast<int>(std::wcslen(c.result)));
    }
}

TEST(WideStringTest, Assignment)
{
    CWideString s(L"abc");
    s = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = L"xyz";
    // The source is the string's own buffer, here from its start and below from its second
    // character. Releasing the old buffer before reading the source would copy from freed memory.
    s = s.GetString();
    EXPECT_STREQ(s.GetString(), L"xyz");
    s = s.GetString() + 1;
    EXPECT_STREQ(s.GetString(), L"yz");
    CWideString& alias = s;
    // Assigning an object to itself has to keep the text, which fails if the target is cleared
    // before the source is read.
    s = alias;
    EXPECT_STREQ(s.GetString(), L"yz");
    s.AssignChar(L'q');
    EXPECT_STREQ(s.GetString(), L"q");
    s.AssignChar(L'\0');
    EXPECT_TRUE(s.IsEmpty());
    // A narrow literal is decoded on assignment: the two bytes C3 A4 become one character.
    s = "n\xC3\xA4rrow";
    EXPECT_STREQ(s.GetString(), L"n\u00E4rrow");
    s = "";
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(s.AssignRaw(L"raw"));
    EXPECT_STREQ(s.GetString(), L"raw");
    // Null is accepted and reported as success, with an empty string as the result.
    EXPECT_TRUE(s.AssignRaw(nullptr));
    EXPECT_TRUE(s.IsEmpty());
}

// The same two characters are decoded from GBK and from Big5 bytes, so a mixed-up code page shows
// at once. Conversion is all or nothing: "ok" followed by a cut-off character returns false and
// leaves an empty string, whereas AssignUTF8 and AppendNarrow keep the part before the bad byte.
TEST(WideStringTest, AssignMultiByteByCodePage)
{
    struct Case {
        const char* text;
        int codePage;
        bool ok;
        const wchar_t* wide;
    } cases[] = {
        {"\xD6\xD0\xCE\xC4", kCodePageGBK, true, L"\u4E2D\u6587"},
        {"\xA4\xA4\xA4\xE5", kCodePageBig5, true, L"\u4E2D\u6587"},
        {"\x93\xFA\x96\x7B\x8C\xEA", kCodePageShiftJIS, true, L"\u65E5\u672C\u8A9E"},
        {"\xD0\x65\x8A\x82", kCodePageJohab, true, L"\uD55C\uAD6D"},
        {"h\xC3\xA9", kCodePageUTF8, true, L"h\u00E9"},
        {"\xF0\x9F\x98\x80", kCodePageUTF8, true, L"\U0001F600"},
        {"h\xC3\xA9", kCodePageLocale, true, L"h\u00E9"},
        {"plain", 4242, true, L"plain"},
        {nullptr, kCodePageUTF8, true, L""},
        {"", kCodePageUTF8, true, L""},
        {"\xD6\xD0", kCodePageUTF8, false, L""}, // no fallback here
        {"ok\xE4\xB8", kCodePageUTF8, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " " << c.codePage);
        // Starts from other text, so that a failed or empty conversion is seen to replace the old
        // content.
        CWideString s(L"previous");
        EXPECT_EQ(s.AssignMultiByte(c.text, c.codePage), c.ok);
        EXPECT_STREQ(s.GetString(), c.wide);
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::wcslen(c.wide)));
        // The constructor cannot return the success flag, so it is held to the same text as the
        // assignment, which is empty after a failure.
        CWideString constructed(c.text, c.codePage);
        EXPECT_TRUE(constructed == s);
    }
    CWideString u;
    u.SetUTF8("\xE4\xB8\xAD!");
    EXPECT_STREQ(u.GetString(), L"\u4E2D!");
    u.SetUTF8("\xFF");
    EXPECT_TRUE(u.IsEmpty());
}

// AssignUTF8 takes a byte count and returns true even when it stops early at a bad, cut-off or
// zero byte; the text before that point is kept.
TEST(WideStringTest, AssignUTF8DecodesAsFarAsTheBytesAreUTF8)
{
    // The ASCII runs of 40 and 20 bytes with longer sequences between and after them make a
    // decoder that works in blocks leave the ASCII case and come back to it. The 69 bytes give 63
    // characters.
    const std::string mixed = std::string(40, 'a') + "\xE4\xB8\xAD\xC3\xA9" + std::string(20, 'b') + "\xF0\x9F\x98\x80";
    const std::wstring mixedWide = std::wstring(40, L'a') + L"\u4E2D\u00E9" + std::wstring(20, L'b') + L"\U0001F600";
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"", L""},
        {"short", L"short"},
        {"fifteen chars!!", L"fifteen chars!!"},
        {"\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
        {mixed, mixedWide},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"ab\xFF" "cd", L"ab"},
        {"ok\xE4\xB8", L"ok"},
        {"\x80" "abc", L""},
        {std::string("a\0b", 3), L"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        CWideString s(L"previous");
        // Passing the size lets the zero byte inside "a\0b" reach the decoder, which then has to
        // end the text there by itself.
        ASSERT_TRUE(s.AssignUTF8(c.utf8.data(), c.utf8.size()));
        EXPECT_EQ(std::wstring(s.GetString()), c.wide);
        EXPECT_EQ(s.GetLength(), static_cast<int>(c.wide.size()));
    }
}

// A string emptied with its room kept reads as any empty string, and the
// next UTF-8 text that fits is decoded into that buffer: whatever the
// earlier text left beyond the new one's end stays out of it. A text one
// character too long for the room, a room over the bound and a buffer that
// a decode beyond ASCII gave back in part each take a new buffer, so that
// nothing is written past a buffer's end (run under a memory checker).
TEST(WideStringTest, AKeptRoomTakesTheNextTextThatFits)
{
    const std::string longAscii(40, 'x');
    struct Case {
        std::string first; // decoded into a new buffer
        size_t most;       // the bound given to ClearKeepingRoom
        bool kept;         // the buffer stays
        std::string next;
        std::wstring wide; // what next reads as
        bool inPlace;      // next is decoded into first's buffer
    };
    // The bound counts characters: eight with a bound of 8 keep the buffer, with 7 they do not. In
    // the shrunken room of four, terminator included, "abc" fits and "abcd" does not. Four bytes
    // that make only two characters are marked as not fitting either, as the room is judged by the
    // bytes before decoding.
    const Case cases[] = {
        {"abcdefgh", 8, true, "abc", L"abc", true},
        {"abcdefgh", 8, true, "abcdefgh", L"abcdefgh", true},
        {"abcdefgh", 8, true, "abcdefghi", L"abcdefghi", false},
        {"abcdefgh", 7, false, "abc", L"abc", false},
        {"abcdefgh", 0, false, "", L"", false},
        {"abcdefgh", 100, true, "\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9", true},
        {"abcdefgh", 8, true, "\xE4\xB8\xAD\xC3\xA9" "ab", L"\u4E2D\u00E9ab", true},
        // Six bytes gave three characters: the room shrank to four.
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, true, "abc", L"abc", true},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 100, true, "abcd", L"abcd", false},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 100, true, "\xC3\xA9\xC3\xA9", L"\u00E9\u00E9", false},
        {longAscii, 100, true, "ab\xFF" "cd", L"ab", true},
        {longAscii, 100, true, std::string("a\0b", 3), L"a", true},
        {longAscii, 100, true, "\x80", L"", true},
        {longAscii, 100, true, "", L"", true},
        {"", 100, false, "abc", L"abc", false},
    };
    // A string that shows this address after the clear has given up its own buffer.
    const wchar_t* const shared = CWideString().GetString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.next);
        CWideString s;
        ASSERT_TRUE(s.AssignUTF8(c.first.data(), c.first.size()));
        // Creates a narrow text before the clear, so that the later call is seen to return "" and
        // not the earlier result.
        s.GetMultiByte(1);
        const wchar_t* buffer = s.GetString();
        s.ClearKeepingRoom(c.most);
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.GetString()[0], L'\0');
        EXPECT_EQ(s.GetStringOrNull(), nullptr);
        EXPECT_TRUE(s == CWideString());
        EXPECT_TRUE(s == L"");
        EXPECT_EQ(s.Compare(L""), 0);
        EXPECT_STREQ(s.GetMultiByte(1), "");
        const bool kept = s.GetString() != shared;
        EXPECT_EQ(kept, c.kept);

        ASSERT_TRUE(s.AssignUTF8(c.next.data(), c.next.size()));
        EXPECT_EQ(std::wstring(s.GetString()), c.wide);
        EXPECT_EQ(s.GetLength(), static_cast<int>(c.wide.size()));
        // An equal address proves the reuse. For the other rows the address would prove nothing,
        // since the allocator may hand out a freed block again.
        if (c.inPlace) {
            EXPECT_EQ(s.GetString(), buffer);
        }
        // The kept room goes with a copy or a swap as any other text does.
        CWideString copy(s);
        EXPECT_TRUE(copy == s);
        CWideString other(L"other");
        other.Swap(s);
        EXPECT_EQ(std::wstring(other.GetString()), c.wide);
        EXPECT_STREQ(s.GetString(), L"other");
        // Appending to a string that was cleared this way must start at index 0, not behind the
        // characters that the old text left in the buffer.
        other.ClearKeepingRoom(c.most);
        other.Append(L"more");
        EXPECT_STREQ(other.GetString(), L"more");
    }
}

// A kept room serves text after text, each read whole and on its own, the
// same as a fresh string decodes it.
TEST(WideStringTest, AKeptRoomServesTextAfterText)
{
    // Long and short texts alternate, so each short one is decoded over the remains of a longer
    // one. The last has 25 characters against 24 in the first, one more than a room made for the
    // first can take.
    const char* const texts[] = {"a long first run of text", "short", "", "\xC3\xA9\xC3\xA9 two",
                                 "mid-length run", "x", "a long first run of text!"};
    CWideString kept;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        kept.ClearKeepingRoom(64);
        ASSERT_TRUE(kept.AssignUTF8(text, std::strlen(text)));
        CWideString fresh;
        ASSERT_TRUE(fresh.AssignUTF8(text, std::strlen(text)));
        EXPECT_TRUE(kept == fresh);
        // Compares the stored length with the place of the terminator. They part if the terminator
        // is missing and older characters show through.
        EXPECT_EQ(std::wcslen(kept.GetString()), static_cast<size_t>(kept.GetLength()));
        EXPECT_STREQ(kept.GetMultiByte(1), fresh.GetMultiByte(1));
    }
}

TEST(WideStringTest, LargeTextsRoundTrip)
{
    // Megabytes of mixed text: the large-buffer allocation, the block decoder
    // and the shrinking of the decoded buffer.
    std::string utf8;
    std::wstring wide;
    // Each round adds 12 bytes that decode to 8 characters, which makes 2,400,000 bytes and
    // 1,600,000 characters in all.
    for (int i = 0; i < 200000; ++i) {
        utf8 += "word \xE4\xB8\xAD\xE6\x96\x87 ";
        wide += L"word \u4E2D\u6587 ";
    }
    CWideString s;
    s.SetUTF8(utf8.c_str());
    ASSERT_EQ(s.GetLength(), static_cast<int>(wide.size()));
    EXPECT_TRUE(s == wide.c_str());
    CWideString copy(s);
    copy.Append(L"!");
    EXPECT_EQ(copy.GetLength(), s.GetLength() + 1);
    const char* back = s.GetMultiByte(kCodePageUTF8);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back, utf8);
    // A bad byte at the very end still fails the whole conversion.
    utf8 += "\xFF";
    EXPECT_FALSE(s.AssignMultiByte(utf8.c_str(), kCodePageUTF8));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(WideStringTest, SetFromUTF16WidensEachUnit)
{
    // The first six bytes hold A and a surrogate pair. The zero unit comes before 0x0042, so that
    // last unit must not appear even when all 12 bytes are passed.
    const uint16_t units[] = {0x0041, 0xD83D, 0xDE00, 0x4E2D, 0x0000, 0x0042};
    struct Case {
        const uint16_t* units;
        // Counts bytes, not units: 5 bytes hold two whole units and 1 byte holds none. Zero and
        // negative sizes and a null pointer all empty the string.
        int bytes;
        const wchar_t* wide;
    } cases[] = {
        {units, 5, L"A\xD83D"},       // odd last byte ignored
        {units, 6, L"A\xD83D\xDE00"}, // surrogate pair stays two characters
        {units, 8, L"A\xD83D\xDE00\u4E2D"},
        {units, 12, L"A\xD83D\xDE00\u4E2D"}, // a zero unit ends the text
        {units, 1, L""},
        {units, 0, L""},
        {units, -4, L""},
        {nullptr, 8, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CWideString s(L"previous");
        s.SetFromUTF16(c.units, c.bytes);
        EXPECT_STREQ(s.GetString(), c.wide);
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::wcslen(c.wide)));
    }
}

TEST(WideStringTest, Format)
{
    CWideString s;
    // 1.25 is exactly representable and lies halfway between 1.2 and 1.3, so it rounds to the even
    // digit and prints as 1.2.
    s.Format(L"%d-%ls-%.1f-%02X", 42, L"x", 1.25, 10);
    EXPECT_STREQ(s.GetString(), L"42-x-1.2-0A");
    // 1023 characters and the terminator are the most that fit; one character more is the failing
    // case below.
    std::wstring longText(1023, L'a');
    s.Format(L"%ls", longText.c_str());
    EXPECT_EQ(s.GetLength(), 1023);
    // Too long for the buffer: the string stays valid and empty.
    std::wstring tooLong(1024, L'a');
    s.Format(L"%ls", tooLong.c_str());
    EXPECT_TRUE(s.IsEmpty());
    s = L"self";
    // The argument points into the string being written, so the result has to be complete before
    // the old buffer is replaced.
    s.Format(L"<%ls>", s.GetString());
    EXPECT_STREQ(s.GetString(), L"<self>");
    s.Format(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

// For every row the result is a valid pointer. A character that cannot be converted makes the
// whole result "", without the "a" before it; a lone surrogate such as D800 counts as one, as
// UTF-8 has no encoding for it.
TEST(WideStringTest, GetMultiByte)
{
    CWideString empty;
    const char* e = empty.GetMultiByte(1);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e, "");

    struct Case {
        const wchar_t* text;
        int codePage;
        const char* narrow;
    } cases[] = {
        {L"h\u00E9", kCodePageUTF8, "h\xC3\xA9"},
        {L"h\u00E9", kCodePageLocale, "h\xC3\xA9"},
        {L"\u4E2D\u6587", kCodePageGBK, "\xD6\xD0\xCE\xC4"},
        {L"\u4E2D\u6587", kCodePageBig5, "\xA4\xA4\xA4\xE5"},
        {L"\u65E5\u672C\u8A9E", kCodePageShiftJIS, "\x93\xFA\x96\x7B\x8C\xEA"},
        {L"\uD55C\uAD6D", kCodePageJohab, "\xD0\x65\x8A\x82"},
        // Four bytes per character: the second, larger attempt.
        {L"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", kCodePageUTF8,
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        // A character the code page lacks: "" rather than null.
        {L"a\U0001F600", kCodePageGBK, ""},
        {L"a\xD800", kCodePageUTF8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        CWideString s(c.text);
        const char* narrow = s.GetMultiByte(c.codePage);
        ASSERT_NE(narrow, nullptr);
        EXPECT_STREQ(narrow, c.narrow);
    }
}

TEST(WideStringTest, NarrowTextLivesUntilReleased)
{
    CWideString s(L"abc");
    const char* first = s.GetMultiByte(1);
    ASSERT_NE(first, nullptr);
    // Changes leave the narrow text alone; it is a result, not a cache.
    s.Append(L"def");
    s.Insert(0, L"x");
    s.Delete(0, 1);
    s.SetAt(0, L'A');
    s.TrimRight(L'f');
    EXPECT_STREQ(first, "abc");
    s = L"other"; // non-empty wide assignment keeps it too
    EXPECT_STREQ(first, "abc");
    // The earlier pointer is not read after this call. Code that needs a narrow text beyond the
    // next conversion should copy it.
    const char* second = s.GetMultiByte(1);
    EXPECT_STREQ(second, "other");

    // Copies never carry the narrow text; the copy converts on its own.
    CWideString copy(s);
    const char* copyNarrow = copy.GetMultiByte(1);
    // The texts are equal, so the differing addresses show that the copy has a buffer of its own
    // and the two strings do not free the same one.
    EXPECT_NE(copyNarrow, second);
    EXPECT_STREQ(second, "other");

    // Each releasing operation; run under a memory checker to see the frees.
    CWideString a(L"a");
    // The calls with an unused result give the statement after each of them a narrow text to
    // release: Clear, copy assignment, an empty text, a zero character and SetUTF8.
    a.GetMultiByte(1);
    a.Clear();
    a = L"b";
    a.GetMultiByte(1);
    a = CWideString(L"c");
    a.GetMultiByte(1);
    a = L"";
    a.GetMultiByte(1);
    a.AssignChar(L'\0');
    a = L"d";
    a.GetMultiByte(1);
    a.SetUTF8("e");
    EXPECT_STREQ(a.GetMultiByte(1), "e");
}

// A negative n copies the whole text, and an n beyond the end stops at the terminator. An n of 0
// still gives an allocated empty string, so null comes back for null input alone.
TEST(WideStringFreeFunctionsTest, WideStrDupN)
{
    struct Case {
        const wchar_t* text;
        int n;
        const wchar_t* copy;
    } cases[] = {
        {L"abcdef", 3, L"abc"}, {L"abcdef", -1, L"abcdef"}, {L"abc", 0, L""},
        {L"abc", 10, L"abc"},   {nullptr, 3, nullptr},
    };
    for (const Case& c : cases) {
        wchar_t* copy = WideStrDupN(c.text, c.n);
        if (c.copy) {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy, c.copy);
            EXPECT_NE(copy, c.text);
        } else {
            EXPECT_EQ(copy, nullptr);
        }
        // The caller owns the copy and frees it with delete[], which also accepts the null of the
        // last row.
        delete[] copy;
    }
    // The pointer starts with a value that is no usable address, so WideStrDup must overwrite it
    // without reading or freeing what it held. Releasing an earlier copy stays with the caller.
    wchar_t* dup = reinterpret_cast<wchar_t*>(1);
    WideStrDup(&dup, L"dup");
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, L"dup");
    delete[] dup;
    // Here dup still holds the address just freed, and null input has to replace it with null.
    WideStrDup(&dup, nullptr);
    EXPECT_EQ(dup, nullptr);
}

// The destination size includes the terminator: size 4 takes "abc" from "abcdef". Cutting the text
// short still returns 0; -1 is kept for a destination that is null or has no room at all.
TEST(WideStringFreeFunctionsTest, CopyN)
{
    struct Case {
        size_t destSize;
        const char* source;
        size_t n;
        int result;
        const char* dest;
    } cases[] = {
        {8, "abcdef", 3, 0, "abc"}, {4, "abcdef", 10, 0, "abc"}, {8, "ab", 10, 0, "ab"},       {1, "abc", 3, 0, ""},
        {8, nullptr, 3, 0, ""},     {8, "abc", 0, 0, ""},        {0, "abc", 3, -1, "#######"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destSize << " " << c.n);
        char narrow[8];
        // The fill makes writes visible. With a size of 0 the call must leave all seven marks in
        // place, since there is no room even for a terminator.
        std::memset(narrow, '#', 7);
        narrow[7] = '\0';
        EXPECT_EQ(StrCopyN(narrow, c.destSize, c.source, c.n), c.result);
        EXPECT_STREQ(narrow, c.dest);

        wchar_t wide[8];
        std::wmemset(wide, L'#', 7);
        wide[7] = L'\0';
        // Widens the ASCII source character by character, so the wide function runs through the
        // same rows and is held to the same results.
        std::wstring wsource;
        if (c.source)
            wsource.assign(c.source, c.source + std::strlen(c.source));
        EXPECT_EQ(WideStrCopyN(wide, c.destSize, c.source ? wsource.c_str() : nullptr, c.n), c.result);
        EXPECT_EQ(std::wstring(wide), std::wstring(c.dest, c.dest + std::strlen(c.dest)));
    }
    EXPECT_EQ(StrCopyN(nullptr, 4, "a", 1), -1);
    EXPECT_EQ(WideStrCopyN(nullptr, 4, L"a", 1), -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
