/*
 * Runs a table of byte strings through TxtControlShare and compares the fraction of control bytes
 * it returns.
 */
#include "Engine/TXT/TxtFile.h"

#include <string>

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

TEST(TxtFile, ControlBytesAreCounted)
{
    // The explicit length 4 keeps the NULs, where a plain literal would stop at the first: two of
    // four bytes give 0.5.
    const struct {
        std::string bytes;
        double share;
    } cases[] = {
        {"", 0},
        {"plain text\twith tab\r\nand\fform feed\vand \x1B[1mescape\n", 0},
        {std::string("a\0b\0", 4), 0.5},
        {"\x01\x02\x7F\x1A", 1},
        {"\x80\xFF\xD6\xD0", 0}, // high bytes are GB 18030 or UTF-8, not control bytes
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TxtControlShare(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.share)
            << c.bytes;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
