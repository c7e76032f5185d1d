#include "Engine/Layout/Text/LineBreaks.h"

#include <gtest/gtest.h>

#include <linebreak.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {
namespace {

// U+FFFF is the line-breaking library's end mark: given to it raw anywhere
// but first, it aborts the process. Text from a file may hold it.
TEST(LineBreaksTest, NoncharacterFFFFIsAnOrdinaryCharacter)
{
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring same; // the text with U+FFFD where U+FFFF stood
    } cases[] = {
        {"plain", L"two words", L"two words"},
        {"middle", std::wstring(L"two\xFFFF words"), std::wstring(L"two\xFFFD words")},
        {"end", std::wstring(L"two words\xFFFF"), std::wstring(L"two words\xFFFD")},
        {"start", std::wstring(L"\xFFFFtwo words"), std::wstring(L"\xFFFDtwo words")},
        {"only", std::wstring(L"\xFFFF\xFFFF"), std::wstring(L"\xFFFD\xFFFD")},
    };
    for (const Case& c : cases) {
        std::vector<char> got(c.text.size(), 'x'), want(c.same.size(), 'y');
        FindLineBreaks(c.text.data(), c.text.size(), "en", got.data());
        FindLineBreaks(c.same.data(), c.same.size(), "en", want.data());
        EXPECT_EQ(got, want) << c.name;
        EXPECT_EQ(got.back(), LINEBREAK_MUSTBREAK) << c.name;
    }
    // Nothing to do for no text; the buffer is not touched.
    char untouched = 'z';
    FindLineBreaks(L"", 0, "en", &untouched);
    EXPECT_EQ(untouched, 'z');
}

} // namespace
}  // namespace ORVIA_UNITY_ID
