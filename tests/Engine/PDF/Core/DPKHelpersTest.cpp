/*
 * Checks string duplication and the codec availability query, whose answers must stay the same
 * when asked again.
 */
#include "Engine/PDF/Core/DPKHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ORVIA_UNITY_ID {

namespace {

TEST(DPKHelpersTest, StrDupCopiesWithTheTerminator)
{
    char* copy = DPKStrDup("GBK-EUC-H");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "GBK-EUC-H");
    // The caller owns the copy and releases it with std::free, so it has to come from malloc, not
    // new.
    std::free(copy);
    copy = DPKStrDup("");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], '\0');
    std::free(copy);
    // Null gives null, while an empty string gives a real one-byte copy that must be freed.
    EXPECT_EQ(DPKStrDup(nullptr), nullptr);
}

TEST(DPKHelpersTest, CodecAvailability)
{
    struct Case {
        int number;
        bool available;
    };
    // Either a decoder or an encoder is enough for a codec to count as available.
    const Case cases[] = {
        {1, true},   {101, true},     {3, true},   {5, true},    {20, true}, // decoders
        {4, true},   {10, true},                                             // encoders only
        {0, false},  {17, false},     {19, false}, {254, false}, {255, false},
        {-1, false}, {100000, false}, // no codec numbers
    };
    // Twice: the second round answers from what the first remembered.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases)
            EXPECT_EQ(DPKIsCodecAvailable(c.number), c.available) << c.number << " round " << round;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
