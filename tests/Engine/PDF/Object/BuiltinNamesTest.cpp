/*
 * Checks the fixed table of names and the search over it. A name's address serves as its handle,
 * so the tests compare pointers for identity and text for content. The table's order matters
 * twice: by bytes and by address.
 */
#include "Engine/PDF/Object/BuiltinNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace ORVIA_UNITY_ID {

namespace {

TEST(BuiltinNamesTest, TableIsTheEmptyNameThen355NamesInByteOrder)
{
    // The count leaves out the empty name at index 0, so the last valid index is 355 itself.
    EXPECT_EQ(kDPKBuiltinNameCount, 355);
    ASSERT_NE(DPKBuiltinName(0), nullptr);
    EXPECT_STREQ(DPKBuiltinName(0), "");
    EXPECT_EQ(DPKBuiltinName(0), DPKNames::Empty);
    EXPECT_STREQ(DPKBuiltinName(1), "A");
    EXPECT_STREQ(DPKBuiltinName(355), "muLaw");
    EXPECT_EQ(DPKBuiltinName(356), nullptr);
    EXPECT_EQ(DPKBuiltinName(-1), nullptr);
    // Stops one short of the last name because each step also reads entry i + 1.
    for (int i = 1; i < kDPKBuiltinNameCount; ++i) {
        SCOPED_TRACE(DPKBuiltinName(i));
        // Strictly less, so a duplicate name fails as well as a misplaced one.
        EXPECT_LT(std::strcmp(DPKBuiltinName(i), DPKBuiltinName(i + 1)), 0);
        // Handles ascend with the table, which orders dictionary keys.
        EXPECT_TRUE(std::less<const char*>()(DPKBuiltinName(i), DPKBuiltinName(i + 1)));
    }
}

TEST(BuiltinNamesTest, EveryNameIsFoundAsItsOwnHandle)
{
    // Compares addresses, not text: the search must return the table's own pointer.
    for (int i = 1; i <= kDPKBuiltinNameCount; ++i)
        EXPECT_EQ(DPKFindBuiltinName(DPKBuiltinName(i)), DPKBuiltinName(i));

    // The misspelt forms stand beside the correct ones as names of their own.
    const char* pairs[][2] = {{"NewParagragh", nullptr}, {"Paragragh", nullptr},     {"Wmode", "WMode"},
                              {"Xstep", "XStep"},        {"Ystep", "YStep"},         {"Smask", "SMask"},
                              {"OrviaGS", nullptr},      {"OrviaWaterMark", nullptr}};
    // A null second entry means there is no other spelling to compare for that name.
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        const char* handle = DPKFindBuiltinName(pair[0]);
        ASSERT_NE(handle, nullptr);
        EXPECT_STREQ(handle, pair[0]);
        if (pair[1]) {
            ASSERT_NE(DPKFindBuiltinName(pair[1]), nullptr);
            EXPECT_NE(DPKFindBuiltinName(pair[1]), handle);
        }
    }
    EXPECT_EQ(DPKNames::Type, DPKFindBuiltinName("Type"));
    EXPECT_EQ(DPKNames::muLaw, DPKFindBuiltinName("muLaw"));

    // The search is exact: case matters, a longer or shorter text does not match, and the empty
    // name is not found although it stands at index 0.
    for (const char* absent : {"", "NewParagraph", "type", "Types", "AA", "a", "zzz", "Mediabox"})
        EXPECT_EQ(DPKFindBuiltinName(absent), nullptr) << absent;
    EXPECT_EQ(DPKFindBuiltinName(nullptr), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
