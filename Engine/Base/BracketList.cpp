/*
 * Reads bracketed, space-separated lists such as "[0.5 [1 2]]" into a tree of nodes, turns such
 * trees into number arrays and writes lists back as text. Parse copies the text into the root and
 * ParseAt descends recursively. Nested lists borrow the root's buffer while text items own
 * terminated copies, so a nested node's text is valid only as long as the root keeps its own.
 * ParseIntArray works on the raw text without building a tree.
 */
#include "Engine/Base/BracketList.h"

#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

wchar_t* CopyText(const wchar_t* text, size_t length)
{
    // Allocation failure comes back as null, not as an exception, and callers that parse turn it
    // into -1.
    wchar_t* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy) {
        std::wmemcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// The first space or bracket at or after i, or the terminator's index.
int ItemEnd(const wchar_t* text, int i)
{
    while (text[i] != 0 && text[i] != L' ' && text[i] != L'[' && text[i] != L']')
        ++i;
    return i;
}

} // namespace

CBracketList::~CBracketList() { Clear(); }

void CBracketList::Clear()
{
    m_children.clear();
    if (m_ownsText)
        delete[] m_text;
    m_text = nullptr;
    m_ownsText = false;
}

// An owned text must come from new[], since it is released with delete[]. A borrowed one must
// outlive its use by this node.
void CBracketList::SetText(const wchar_t* text, bool owned)
{
    if (m_ownsText)
        delete[] m_text;
    m_text = text;
    m_ownsText = owned;
}

void CBracketList::InitText(const wchar_t* text, bool copy)
{
    m_kind = kText;
    if (copy && text)
        SetText(CopyText(text, std::wcslen(text)), true);
    else
        SetText(text, false);
}

void CBracketList::InitTextCopy(const wchar_t* text) { InitText(text, true); }

// Returns the index of the closing bracket, or -1 on failure. Null text fails too, because Clear
// has left no text to parse. The children are emptied first because ParseAt appends to them.
int CBracketList::Parse(int start, const wchar_t* text)
{
    Clear();
    if (text) {
        wchar_t* copy = CopyText(text, std::wcslen(text));
        if (!copy)
            return -1;
        SetText(copy, true);
    }
    return ParseAt(start);
}

int CBracketList::ParseAt(int index)
{
    size_t length = m_text ? std::wcslen(m_text) : 0;
    // Positions are ints, so a longer text is refused before its length is narrowed.
    if (length > static_cast<size_t>(INT32_MAX))
        return -1;
    return ParseAt(index, static_cast<int>(length), 0);
}

// The length is passed down so that nested lists need not measure the text again, and depth bounds
// the recursion. A failure can leave the items read so far in m_children.
int CBracketList::ParseAt(int index, int length, int depth)
{
    m_kind = kText;
    if (!m_text || index < 0 || depth > kMaxDepth)
        return -1;
    int i = index;
    while (i < length && m_text[i] == L' ')
        ++i;
    if (i >= length || m_text[i] != L'[')
        return -1;
    // The kind follows progress: kText until an opening bracket is found, kEmptyList after it,
    // kList once a child is stored.
    m_kind = kEmptyList;
    ++i;
    try {
        for (;;) {
            if (i >= length)
                return -1; // unterminated
            wchar_t c = m_text[i];
            if (c == L']')
                return i;
            if (c == L' ') {
                ++i;
                continue;
            }
            auto child = std::make_unique<CBracketList>();
            if (c == L'[') {
                // Sharing the whole text keeps the child's indexes in the parent's numbering. In
                // "[0.5 [1 2]]" the child starts at 5 and returns 9, so the parent goes on at 10.
                child->SetText(m_text, false);
                int close = child->ParseAt(i, length, depth + 1);
                if (close < 0)
                    return -1;
                i = close + 1;
            } else {
                // The character at i is no space, bracket or terminator here, so the item has at
                // least one character and the loop advances. A bracket also ends an item: "ab[1]"
                // is a text and a list.
                int end = ItemEnd(m_text, i);
                wchar_t* item = CopyText(m_text + i, static_cast<size_t>(end - i));
                if (!item)
                    return -1;
                child->m_kind = kText;
                child->SetText(item, true);
                i = end;
            }
            m_children.push_back(std::move(child));
            m_kind = kList;
        }
    } catch (const std::bad_alloc&) {
        // Creating or storing a child can throw; callers see the same -1 as for malformed text.
        return -1;
    }
}

const CBracketList& CBracketList::GetItem(int index) const
{
    // An index out of range yields this shared node, so the returned reference is valid in either
    // case.
    static const CBracketList empty;
    if (index < 0 || index >= GetCount())
        return empty;
    return *m_children[static_cast<size_t>(index)];
}

// Accepts a flat list, "[1 2]", or an offset with a nested list, "[0.5 [1 2]]". An empty list
// gives an empty array. Null means the shape or a value was refused, and a non-null out is then
// left reset.
BracketNumberArray* CBracketList::ToNumberArray(BracketNumberArray* out) const
{
    if (!out)
        return nullptr;
    *out = BracketNumberArray{};
    if (m_children.empty())
        return out;
    if (m_children.size() == 1 || m_children[0]->m_kind != kText)
        return nullptr;
    const CBracketList* values = this;
    const CBracketList& second = *m_children[1];
    if (second.m_kind != kText) {
        if (second.m_kind != kList)
            return nullptr;
        out->offset = WideStringToDouble(m_children[0]->m_text);
        values = &second;
    }
    // Fewer than two nested values count as none, but the offset stays: "[0.5 [3]]" gives offset
    // 0.5 and no values.
    if (values->m_children.size() < 2)
        return out;
    for (const auto& child : values->m_children) {
        // A nested list among the values counts as 0. One negative value rejects the whole array,
        // while a negative offset is accepted.
        double v = child->m_kind == kText ? WideStringToDouble(child->m_text) : 0;
        if (v < 0) {
            *out = BracketNumberArray{};
            return nullptr;
        }
        out->values.push_back(v);
    }
    return out;
}

CBracketList* ParseBracketList(const wchar_t* text, CBracketList* node)
{
    return node && node->Parse(0, text) >= 0 ? node : nullptr;
}

int FindBracketItemEnd(const wchar_t* text, int index)
{
    if (!text || index < 0)
        return -1;
    int i = 0;
    // Walking up from the start finds the terminator before an index beyond it could be read. For
    // "ab cd", index 3 gives 5.
    for (; i < index; ++i)
        if (text[i] == 0)
            return -1;
    return text[i] == 0 ? -1 : ItemEnd(text, i);
}

BracketNumberArray* ParseNumberArray(const wchar_t* text, BracketNumberArray* out)
{
    CBracketList node;
    // Text that does not parse leaves out untouched, unlike a list that ToNumberArray refuses.
    if (!out || !ParseBracketList(text, &node))
        return nullptr;
    return node.ToNumberArray(out);
}

namespace {

void AppendList(const CBracketList& node, CWideString& out, int depth)
{
    out.AppendChar(L'[');
    for (int i = 0; i < node.GetCount(); ++i) {
        const CBracketList& child = node.GetItem(i);
        // The depth limit matches the parser's, so a tree it accepted is written in full; deeper
        // lists become "[]".
        if (child.GetKind() == CBracketList::kText)
            out.Append(child.GetText());
        else if (child.GetKind() == CBracketList::kEmptyList || depth >= CBracketList::kMaxDepth)
            out.Append(L"[]");
        else
            AppendList(child, out, depth + 1);
        out.AppendChar(L' ');
    }
    // Drops the separator after the last item; in an empty list the opening bracket stops the
    // trimming.
    out.TrimRight(L' ');
    out.AppendChar(L']');
}

} // namespace

void FormatBracketList(const CBracketList& node, CWideString& out)
{
    out.Clear();
    AppendList(node, out, 0);
}

void FormatIntList(const std::vector<int>& values, CWideString& out)
{
    out = L"[";
    for (size_t i = 0; i < values.size(); ++i) {
        CWideString number;
        number.Format(i == 0 ? L"%d" : L" %d", values[i]);
        out.Append(number);
    }
    out.AppendChar(L']');
}

void FormatDoubleList(double offset, const double* values, int count, CWideString& out)
{
    // Mirrors ToNumberArray, which needs two values; the offset is dropped as well.
    if (!values || count < 2) {
        out = L"[]";
        return;
    }
    out.Clear();
    CWideString number;
    // An offset of 0.5 with 1 and 2 gives "[0.500 [1.000 2.000]]"; a negligible offset gives the
    // flat form "[1.000 2.000]".
    bool withOffset = std::fabs(offset) >= 0.0001;
    if (withOffset) {
        number.Format(L"[%.3f ", offset);
        out.Append(number);
    }
    out.AppendChar(L'[');
    for (int i = 0; i < count; ++i) {
        number.Format(i == 0 ? L"%.3f" : L" %.3f", values[i]);
        out.Append(number);
    }
    out.AppendChar(L']');
    if (withOffset)
        out.AppendChar(L']');
}

void ParseIntArray(const wchar_t* text, std::vector<int>& out)
{
    out.clear();
    if (!text)
        return;
    const wchar_t* p = text;
    while (*p == L'[')
        ++p;
    for (;;) {
        while (*p == L' ')
            ++p;
        if (*p == 0)
            return;
        // WideToInt receives the rest of the text, not a cut-out item; the next item is then found
        // by searching for a space.
        out.push_back(WideToInt(p));
        p = std::wcschr(p, L' ');
        if (!p)
            return;
    }
}
