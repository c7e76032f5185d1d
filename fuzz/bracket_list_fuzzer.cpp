// Bracket lists ("[1 2 [3 4] x]") and their number forms. First byte: bit 0
// four bytes per character; the next byte the start index of a second parse.
// The rest is the text.
//
// A parsed list written out and parsed again writes out the same text.
#include <string>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/WideString.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/FuzzText.h"

namespace ORVIA_UNITY_ID {

namespace {

// Visits every node, reading it as a consumer would.
void Walk(const CBracketList& node, int depth)
{
    FUZZ_CHECK(depth <= CBracketList::kMaxDepth + 1);
    if (node.GetKind() == CBracketList::kText) {
        FUZZ_CHECK(node.GetText() != nullptr);
        return;
    }
    FUZZ_CHECK(node.GetText() == nullptr);
    BracketNumberArray numbers;
    node.ToNumberArray(&numbers);
    node.GetItem(-1);
    node.GetItem(node.GetCount());
    for (int i = 0; i < node.GetCount(); ++i)
        Walk(node.GetItem(i), depth + 1);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    bool fourBytes = in.Byte() & 1;
    int start = in.Byte();
    std::wstring text = TakeWideText(in, fourBytes);
    const wchar_t* t = text.c_str();

    CBracketList list;
    if (ParseBracketList(t, &list)) {
        FuzzGatePassed();
        Walk(list, 0);
        CWideString written;
        FormatBracketList(list, written);
        CBracketList again;
        FUZZ_CHECK(ParseBracketList(written.GetString(), &again) == &again);
        CWideString rewritten;
        FormatBracketList(again, rewritten);
        FUZZ_CHECK(rewritten == written);
    }

    CBracketList partial;
    int close = partial.Parse(start, t);
    FUZZ_CHECK(close == -1 || (close >= start && size_t(close) < text.size() && text[size_t(close)] == L']'));
    if (close >= 0)
        Walk(partial, 0);

    int end = FindBracketItemEnd(t, start);
    FUZZ_CHECK(end == -1 || (end >= start && size_t(end) <= text.size()));

    BracketNumberArray numbers;
    if (ParseNumberArray(t, &numbers)) {
        CWideString written;
        FormatDoubleList(numbers.offset, numbers.values.data(), int(numbers.values.size()), written);
    }
    std::vector<int> ints;
    ParseIntArray(t, ints);
    CWideString written;
    FormatIntList(ints, written);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
