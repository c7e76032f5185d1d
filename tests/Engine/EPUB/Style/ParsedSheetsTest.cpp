#include "Engine/EPUB/Style/ParsedSheets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

std::unique_ptr<EPKParsedSheet> Recording(const std::string& bytes, bool complete = true)
{
    auto sheet = std::make_unique<EPKParsedSheet>();
    sheet->Bytes.assign(bytes.begin(), bytes.end());
    sheet->Complete = complete;
    return sheet;
}

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Only the very bytes find a recording: the same length or a prefix is not
// enough, and a recording cut short by memory is never kept.
TEST(ParsedSheets, FindsOnlyTheSameBytes)
{
    CEPKParsedSheets sheets;
    const std::string a = "p{color:red}";
    sheets.Add(Recording(a));
    sheets.Add(Recording("h1{color:red}", false));
    sheets.Add(nullptr);
    EXPECT_EQ(sheets.Count(), 1u);
    const EPKParsedSheet* found = sheets.Find(Bytes(a), a.size());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found->Bytes.begin(), found->Bytes.end()), a);
    const std::string sameLength = "p{color:tan}";
    EXPECT_EQ(sheets.Find(Bytes(sameLength), sameLength.size()), nullptr);
    EXPECT_EQ(sheets.Find(Bytes(a), a.size() - 1), nullptr);
    const std::string cut = "h1{color:red}";
    EXPECT_EQ(sheets.Find(Bytes(cut), cut.size()), nullptr);
    EXPECT_EQ(sheets.Find(nullptr, 0), nullptr);
}

// The recordings stay within the limit; once it is reached or set to 0 no
// further sheet is kept, and those kept are still found.
TEST(ParsedSheets, KeepsWithinTheLimit)
{
    CEPKParsedSheets sheets;
    const std::string big(CEPKParsedSheets::kDefaultLimit / 8, 'x');
    EXPECT_FALSE(sheets.HasRoomFor(CEPKParsedSheets::kDefaultLimit + 1));
    EXPECT_FALSE(sheets.HasRoomFor(SIZE_MAX));
    size_t kept = 0;
    for (char c = 'a'; c <= 'z'; ++c) {
        std::string bytes = big;
        bytes[0] = c;
        const bool room = sheets.HasRoomFor(bytes.size());
        sheets.Add(Recording(bytes));
        kept += room ? 1 : 0;
        EXPECT_EQ(sheets.Count(), kept);
    }
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 26u);
    std::string first = big;
    first[0] = 'a';
    EXPECT_NE(sheets.Find(Bytes(first), first.size()), nullptr);

    CEPKParsedSheets closed;
    closed.Add(Recording("p{}"));
    closed.SetLimit(0);
    EXPECT_FALSE(closed.HasRoomFor(0));
    closed.Add(Recording("h1{}"));
    EXPECT_EQ(closed.Count(), 1u);
    EXPECT_NE(closed.Find(Bytes("p{}"), 3), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
