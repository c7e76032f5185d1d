// Bracket lists: VELM attribute values that hold arrays, written as items
// separated by spaces inside square brackets and nested to any depth, for
// example "[1 2 [3 4] x]". CBracketList is the tree parsed from such text.
#pragma once

#include <memory>
#include <vector>

class CWideString;

// Numbers of a bracket list: "[1 2 3]" gives offset 0 and values 1, 2, 3;
// "[5 [1 2]]" gives offset 5 and values 1, 2.
struct BracketNumberArray {
    double offset = 0;
    std::vector<double> values;
};

class CBracketList {
public:
    enum Kind { kText = 0, kList = 1, kEmptyList = 2 };
    // Nesting deeper than this is refused: the parser recurses per level.
    static constexpr int kMaxDepth = 256;

    CBracketList() = default;
    ~CBracketList();
    CBracketList(const CBracketList&) = delete;
    CBracketList& operator=(const CBracketList&) = delete;

    // Makes the node a text item: an owned copy when copy is set and the text
    // is not null, otherwise the pointer itself, not owned.
    void InitText(const wchar_t* text, bool copy);
    void InitTextCopy(const wchar_t* text);
    // Clears the node, keeps a copy of the text and parses the list that
    // opens at or after start; the index of its closing ']', or -1.
    int Parse(int start, const wchar_t* text);
    // Parses the list opening at or after index in the node's text.
    int ParseAt(int index);

    int GetKind() const { return m_kind; }
    int GetCount() const { return static_cast<int>(m_children.size()); }
    // The child at index; an empty list for an index out of range.
    const CBracketList& GetItem(int index) const;
    // The text of a text item; null for a list.
    const wchar_t* GetText() const { return m_kind == kText ? m_text : nullptr; }
    // The whole text a root was parsed from, as it was given (blanks
    // included); null for a nested list, which borrows its root's text.
    const wchar_t* GetSourceText() const { return m_ownsText ? m_text : nullptr; }
    void Clear();

    // The numbers of the list into *out, or null when the list is not one of
    // the two number forms or holds a negative value.
    BracketNumberArray* ToNumberArray(BracketNumberArray* out) const;

private:
    int ParseAt(int index, int length, int depth);
    void SetText(const wchar_t* text, bool owned);

    std::vector<std::unique_ptr<CBracketList>> m_children;
    const wchar_t* m_text = nullptr; // a nested list borrows its root's text
    int m_kind = kEmptyList;
    bool m_ownsText = false;
};

// The node when the text parses, else null.
CBracketList* ParseBracketList(const wchar_t* text, CBracketList* node);
// End of the item starting at index: the first space, '[' or ']' at or after
// it, or the text's length; -1 for null text or an index outside it.
int FindBracketItemEnd(const wchar_t* text, int index);
BracketNumberArray* ParseNumberArray(const wchar_t* text, BracketNumberArray* out);
void FormatBracketList(const CBracketList& node, CWideString& out);
void FormatIntList(const std::vector<int>& values, CWideString& out);
void FormatDoubleList(double offset, const double* values, int count, CWideString& out);
// Integers after any leading '[': each read where the previous one's
// following space ends, until the text ends or no space follows.
void ParseIntArray(const wchar_t* text, std::vector<int>& out);
