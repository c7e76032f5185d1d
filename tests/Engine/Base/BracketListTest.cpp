/*
 * Exercises the bracket list parser, its formatter and the number readers built on the same
 * notation. Most tests are tables of texts: a text is parsed into a tree, the tree is drawn by
 * Shape and written back by Format, and both strings are compared. The rest cover refusal of
 * malformed or too deeply nested text, item access, and the number and integer arrays.
 */
#include "Engine/Base/BracketList.h"

#include "Engine/Base/WideString.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

std::wstring Format(const CBracketList& node)
{
    CWideString s;
    FormatBracketList(node, s);
    return s.GetString();
}

// A compact picture of the tree: text items as they are, lists in braces.
std::wstring Shape(const CBracketList& node)
{
    // A text node has no items to walk, so it ends the recursion; nested lists come back through
    // the same function for each item.
    if (node.GetKind() == CBracketList::kText)
        return node.GetText();
    std::wstring s = node.GetKind() == CBracketList::kEmptyList ? L"{}" : L"{";
    if (node.GetKind() == CBracketList::kEmptyList)
        return s;
    for (int i = 0; i < node.GetCount(); ++i)
        s += (i ? L"," : L"") + Shape(node.GetItem(i));
    return s + L"}";
}

TEST(BracketListTest, ParsesAndFormatsBack)
{
    // The close column is the index of the bracket that ends the outer list, counted from the
    // start of the text and not from the opening bracket. With three leading spaces, "[a[b]]"
    // closes at 8. Formatting normalises spacing, so the last column may differ from the input.
    struct Case {
        const wchar_t* text;
        int close; // Parse result
        const wchar_t* shape;
        const wchar_t* formatted;
    } cases[] = {
        {L"[1 2 [3 4] x]", 12, L"{1,2,{3,4},x}", L"[1 2 [3 4] x]"},
        {L"[]", 1, L"{}", L"[]"},
        {L"[ [] ]", 5, L"{{}}", L"[[]]"},
        {L"   [a[b]]", 8, L"{a,{b}}", L"[a [b]]"},
        {L"[a  b]tail ignored", 5, L"{a,b}", L"[a b]"},
        {L"[[[[x]]] y]", 10, L"{{{{x}}},y}", L"[[[[x]]] y]"},
        {L"[1\t2]", 4, L"{1\t2}", L"[1\t2]"}, // only spaces separate items
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CBracketList node;
        ASSERT_EQ(node.Parse(0, c.text), c.close);
        EXPECT_EQ(Shape(node), c.shape);
        EXPECT_EQ(Format(node), c.formatted);
        // A list node has no text of its own and answers null.
        EXPECT_EQ(node.GetText(), nullptr);
    }
}

TEST(BracketListTest, RefusesWhatIsNotAList)
{
    // Refused are lists left open at either level, blank texts, and texts where something other
    // than spaces comes before the first bracket.
    for (const wchar_t* text : {L"[1 2", L"1 2", L"", L"   ", L"[a [b]", L"x[1]"}) {
        SCOPED_TRACE(text);
        CBracketList node;
        EXPECT_EQ(node.Parse(0, text), -1);
        EXPECT_EQ(ParseBracketList(text, &node), nullptr);
    }
    CBracketList node;
    EXPECT_EQ(node.Parse(0, nullptr), -1);
    EXPECT_EQ(node.ParseAt(-3), -1);
}

TEST(BracketListTest, DeepNestingIsRefusedNotOverflowed)
{
    std::wstring deep(100000, L'[');
    deep += std::wstring(100000, L']');
    CBracketList node;
    EXPECT_EQ(node.Parse(0, deep.c_str()), -1);

    // Exactly kMaxDepth levels still parse. The text has 2 * kMaxDepth + 1 characters, so its last
    // bracket is at size - 1. The node is reused after the refused parse above.
    std::wstring fine(CBracketList::kMaxDepth, L'[');
    fine += L"x" + std::wstring(CBracketList::kMaxDepth, L']');
    EXPECT_EQ(node.Parse(0, fine.c_str()), static_cast<int>(fine.size()) - 1);
    CWideString out;
    FormatBracketList(node, out);
    EXPECT_EQ(std::wstring(out.GetString()), fine);
}

TEST(BracketListTest, ParseFromAStartIndexAndItemAccess)
{
    CBracketList node;
    // Index 4 is the second opening bracket, so the list "[9]" is skipped; the returned 10 is
    // still an index into the whole text.
    ASSERT_EQ(node.Parse(4, L"[9] [7 [8]]"), 10);
    EXPECT_EQ(node.GetCount(), 2);
    EXPECT_STREQ(node.GetItem(0).GetText(), L"7");
    EXPECT_EQ(node.GetItem(1).GetKind(), CBracketList::kList);
    // Indexes on either side of the range yield one shared empty list, so callers get a usable
    // reference and need no null check.
    const CBracketList& missing = node.GetItem(5);
    EXPECT_EQ(missing.GetKind(), CBracketList::kEmptyList);
    EXPECT_EQ(missing.GetCount(), 0);
    EXPECT_EQ(&node.GetItem(-1), &missing);

    node.InitTextCopy(L"word");
    EXPECT_STREQ(node.GetText(), L"word");
    const wchar_t* borrowed = L"kept";
    // With false the node keeps the caller's pointer, as the pointer comparison shows, so the
    // characters must outlive their use through the node.
    node.InitText(borrowed, false);
    EXPECT_EQ(node.GetText(), borrowed);
}

TEST(BracketListTest, FindItemEnd)
{
    // An item ends at a space, a bracket of either kind or the end of the text, and the index of
    // that place is returned. A start at or past the end, or below zero, gives -1.
    EXPECT_EQ(FindBracketItemEnd(L"ab cd", 0), 2);
    EXPECT_EQ(FindBracketItemEnd(L"ab[cd", 1), 2);
    EXPECT_EQ(FindBracketItemEnd(L"abc]", 0), 3);
    EXPECT_EQ(FindBracketItemEnd(L"abc", 1), 3);
    EXPECT_EQ(FindBracketItemEnd(L"abc", 3), -1);
    EXPECT_EQ(FindBracketItemEnd(L"abc", -1), -1);
    EXPECT_EQ(FindBracketItemEnd(nullptr, 0), -1);
}

TEST(BracketListTest, NumberArrays)
{
    // A number followed by a list is read as an offset with values; otherwise the numbers are the
    // values and the offset is 0. A single value in the inner list gives no values, while a lone
    // number in a plain list is refused, as is a negative one.
    struct Case {
        const wchar_t* text;
        bool ok;
        double offset;
        std::vector<double> values;
    } cases[] = {
        {L"[1 2 3]", true, 0, {1, 2, 3}},
        {L"[5 [1 2]]", true, 5, {1, 2}},
        {L"[5 [1 2] 9]", true, 5, {1, 2}},
        {L"[]", true, 0, {}},
        {L"[5 [1]]", true, 5, {}},
        {L"[1.5 [2.25 0]]", true, 1.5, {2.25, 0}},
        {L"[1 [] ]", false, 0, {}},
        {L"[7]", false, 0, {}},
        {L"[1 -2]", false, 0, {}},
        {L"[[1] 2]", false, 0, {}},
        {L"[1 2 [3]]", true, 0, {1, 2, 0}}, // a list among values reads 0
        {L"1 2", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BracketNumberArray out;
        out.offset = 99;
        BracketNumberArray* r = ParseNumberArray(c.text, &out);
        EXPECT_EQ(r != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(out.offset, c.offset);
            EXPECT_EQ(out.values, c.values);
        }
    }
}

TEST(BracketListTest, NumberListFormatters)
{
    CWideString s;
    const double two[] = {1, 2};
    FormatDoubleList(0, two, 2, s);
    EXPECT_STREQ(s.GetString(), L"[1.000 2.000]");
    FormatDoubleList(0.5, two, 2, s);
    EXPECT_STREQ(s.GetString(), L"[0.500 [1.000 2.000]]");
    // An offset this close to zero counts as none, so the short form without the inner list is
    // written.
    FormatDoubleList(0.00005, two, 2, s);
    EXPECT_STREQ(s.GetString(), L"[1.000 2.000]");
    FormatDoubleList(3, two, 1, s);
    EXPECT_STREQ(s.GetString(), L"[]");
    FormatDoubleList(3, nullptr, 2, s);
    EXPECT_STREQ(s.GetString(), L"[]");

    FormatIntList({}, s);
    EXPECT_STREQ(s.GetString(), L"[]");
    FormatIntList({1, -2, 30}, s);
    EXPECT_STREQ(s.GetString(), L"[1 -2 30]");

    // What the formatter writes, the number parser reads back.
    BracketNumberArray out;
    FormatDoubleList(0.5, two, 2, s);
    ASSERT_NE(ParseNumberArray(s.GetString(), &out), nullptr);
    EXPECT_EQ(out.offset, 0.5);
    EXPECT_EQ(out.values, (std::vector<double>{1, 2}));
}

TEST(BracketListTest, IntArrays)
{
    struct Case {
        const wchar_t* text;
        std::vector<int> values;
    } cases[] = {
        {L"[1 2 3]", {1, 2, 3}},
        {L"[1 2 3 ]", {1, 2, 3, 0}}, // the bracket reads as an integer without digits
        {L"[[  -4   5", {-4, 5}},
        {L"7", {7}},
        {L"", {}},
        {L"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The old element must vanish, since the parser replaces the contents and does not append.
        std::vector<int> out = {42};
        ParseIntArray(c.text, out);
        EXPECT_EQ(out, c.values);
    }
    std::vector<int> out = {1};
    ParseIntArray(nullptr, out);
    EXPECT_TRUE(out.empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
