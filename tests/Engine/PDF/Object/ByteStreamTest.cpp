/*
 * Checks reading lines and bit groups from a byte stream. Each test opens a PdfWindow over fixed
 * bytes and reads through it in sequence, so a result depends on what the earlier reads consumed.
 * Failed reads matter as much as good ones, since they must leave the position where it was.
 */
#include "Engine/PDF/Object/ByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pdf/PdfWindow.h"

namespace ORVIA_UNITY_ID {

namespace {

// Every line ReadLine gives with the buffer size, then what is left.
std::vector<std::string> Lines(const std::string& data, int size, std::string* rest)
{
    PdfWindow window(data);
    std::vector<std::string> lines;
    // The extra byte past the size given to ReadLine keeps its '#' unless the terminating NUL is
    // written too far.
    std::vector<char> buffer(size_t(size) + 1, '#');
    while (char* line = window->ReadLine(buffer.data(), size)) {
        EXPECT_EQ(line, buffer.data());
        EXPECT_EQ(buffer[size_t(size)], '#');
        lines.emplace_back(line);
        // Ends the loop if ReadLine never returns null, so the test fails instead of hanging.
        if (lines.size() > 100)
            break;
    }
    rest->clear();
    // NextByte gives -1 at the end; anything collected before that is input that ReadLine left
    // behind.
    for (int c; (c = window->NextByte()) != -1;)
        rest->push_back(char(c));
    return lines;
}

TEST(ByteStreamTest, ReadLine)
{
    struct Case {
        const char* name;
        std::string data;
        int size;
        std::vector<std::string> lines;
    };
    // In the split case a size of 4 holds three characters and the NUL, so "abcdefg" comes as
    // "abc", "def" and "g". The line end after "g" is consumed with it and adds no empty line.
    const Case cases[] = {
        {"CR LF", "ab\r\ncd", 64, {"ab", "cd"}},
        {"CR", "ab\rcd", 64, {"ab", "cd"}},
        {"LF", "ab\ncd\n", 64, {"ab", "cd"}},
        {"LF CR is two ends", "ab\n\rcd", 64, {"ab", "", "cd"}},
        {"empty lines", "\n\n", 64, {"", ""}},
        {"split", "abcdefg\nh", 4, {"abc", "def", "g", "h"}},
        {"nothing", "", 64, {}},
        {"binary", std::string("a\0b\n", 4), 64, {"a"}}, // a NUL is stored as it is
    };
    for (const Case& c : cases) {
        std::string rest;
        EXPECT_EQ(Lines(c.data, c.size, &rest), c.lines) << c.name;
        EXPECT_EQ(rest, "") << c.name;
    }
}

TEST(ByteStreamTest, ReadLineLeavesTheRest)
{
    PdfWindow window(std::string("ab\r\ncd"));
    char buffer[16];
    ASSERT_NE(window->ReadLine(buffer, 16), nullptr);
    EXPECT_STREQ(buffer, "ab");
    // Both bytes of the CR LF are gone; a reader that stopped after the CR would give the LF here.
    EXPECT_EQ(window->NextByte(), 'c');
}

TEST(ByteStreamTest, ReadLineNeedsRoomForOneByte)
{
    PdfWindow window(std::string("abc\n"));
    char buffer[4] = {'#', '#', '#', '#'};
    // A size of 1 has room for the NUL only, so no progress would be possible and null is
    // returned.
    EXPECT_EQ(window->ReadLine(buffer, 1), nullptr);
    EXPECT_EQ(window->ReadLine(buffer, 0), nullptr);
    EXPECT_EQ(window->ReadLine(buffer, -7), nullptr);
    EXPECT_EQ(window->ReadLine(nullptr, 10), nullptr);
    EXPECT_EQ(buffer[0], '#');
    // Nothing was consumed.
    EXPECT_EQ(window->ReadLine(buffer, 2), buffer);
    EXPECT_STREQ(buffer, "a");
}

TEST(ByteStreamTest, ReadBits)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<int> counts;
        std::vector<int> results;
    };
    // Bits come highest first: 0xA5 is 10100101, so three bits give 101 and the next five 00101,
    // both 5. In the case that is too short, 12 bits are left when 16 are asked for; the read
    // gives -1 and the next four bits are still 0xB.
    const Case cases[] = {
        {"3 then 5", {0xA5}, {3, 5}, {5, 5}},
        {"12 leaves 4", {0xAB, 0xCD}, {12, 4, 1}, {0xABC, 0xD, -1}},
        {"exhausted", {}, {8}, {-1}},
        {"bits across bytes", {0xF0, 0x0F, 0x55}, {4, 8, 12}, {0xF, 0x00, 0xF55}},
        {"one by one", {0x80}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0, -1}},
        {"31 bits", {0xFF, 0xFF, 0xFF, 0xFE}, {31, 1}, {0x7FFFFFFF, 0}},
        {"32 bits", {0x12, 0x34, 0x56, 0x78}, {32}, {0x12345678}},
        {"32 after pending", {0xF1, 0x23, 0x45, 0x67, 0x8F}, {4, 32, 4}, {0xF, 0x12345678, 0xF}},
        {"top bit set", {0x80, 0, 0, 1}, {32}, {int(0x80000001u)}},
        {"too short keeps pending", {0xAB, 0xCD}, {4, 16, 4}, {0xA, -1, 0xB}},
        {"counts outside 1-32", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 33, -1, 1000, 8}, {-1, -1, -1, -1, 0xFF}},
    };
    for (const Case& c : cases) {
        // One window serves all counts of a case, so bits left over from one read lead the next.
        PdfWindow window(c.data);
        for (size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(window->ReadBits(c.counts[i]), c.results[i]) << c.name << " #" << i;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
