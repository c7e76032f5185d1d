#include "Engine/Render/Subset/SubsetDirectory.h"

#include "support/fonts/TrueTypeFontBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Every length up to a few words and every alignment of the start: a table
// that is not a whole number of words sums its last word padded with zeros,
// and a table inside the file may start anywhere in a buffer.
TEST(SubsetDirectoryTest, ChecksumMatchesTheWordSumForEveryTailAndStart)
{
    std::vector<uint8_t> bytes(64);
    uint32_t seed = 7;
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t start = 0; start < 4; ++start) {
        for (size_t length = 0; length + start <= 40; ++length) {
            SCOPED_TRACE(testing::Message() << "start " << start << " length " << length);
            EXPECT_EQ(SubsetChecksum(bytes.data() + start, length), SfntChecksum(bytes.data() + start, length));
        }
    }
    // Sums wrap at 32 bits.
    const std::vector<uint8_t> ones(16, 0xFF);
    EXPECT_EQ(SubsetChecksum(ones.data(), ones.size()), 0xFFFFFFFCu);
    EXPECT_EQ(SubsetChecksum(ones.data(), 5), 0xFFFFFFFFu + 0xFF000000u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
