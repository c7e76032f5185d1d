/*
 * Checks the hexadecimal decoder (id 13) and encoder (id 12) with a table of texts, split
 * requests, line breaking and a failing sink. Whole inputs go through the CodecIo helpers; the
 * last test drives an encoder by hand to see the result of each call.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Filter/CodecFactory.h"
#include "support/bytes/CodecIo.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(AsciiHexCodecTest, DecodingTable)
{
    // A single digit before ">" counts as the high half, so "4>" gives 0x40, but "4G" gives
    // nothing and fails. Empty input and a lone ">" are a normal end with 0, and digits after ">"
    // are ignored.
    struct Case {
        const char* text;
        Bytes expected;
        int lastResult;
    } cases[] = {
        {"48 65 6C 6c 6F>", {0x48, 0x65, 0x6C, 0x6C, 0x6F}, 0},
        {"4>", {0x40}, 0},
        {"4G", {}, -1},
        {"G4", {}, -1},
        {"4\n8\t6\r5", {0x48, 0x65}, 0}, // white space inside a byte, no ">"
        {"4865zz", {0x48, 0x65}, 0},     // a stray character keeps what came before
        {"", {}, 0},
        {">", {}, 0},
        {"48>65", {0x48}, 0},
    };
    for (const Case& c : cases) {
        auto r = CodecIo::Decode(13, B(c.text), nullptr, 64);
        EXPECT_EQ(r.bytes, c.expected) << c.text;
        ASSERT_FALSE(r.results.empty());
        EXPECT_EQ(r.results.back(), c.lastResult) << c.text;
    }
}

TEST(AsciiHexCodecTest, FilledRequestAnswersItsCount)
{
    auto r = CodecIo::Decode(13, B("0102030405>"), nullptr, 2);
    // Five bytes in requests of two: two full answers of 2, then the last byte comes together with
    // the end result 0.
    EXPECT_EQ(r.results, (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(r.bytes, (Bytes{1, 2, 3, 4, 5}));
}

TEST(AsciiHexCodecTest, EncoderWritesLowerCaseAndBreaksLinesAt80)
{
    Bytes data(41);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(0xA0 + i);
    auto r = CodecIo::Encode(12, data, nullptr, 10);
    std::string text(r.bytes.begin(), r.bytes.end());
    // 41 bytes make 82 digits: 80 on the first line, a line feed, the last two digits and ">". The
    // last byte is 0xA0 + 40 = 0xC8.
    ASSERT_EQ(text.size(), 80u + 1 + 2 + 1);
    EXPECT_EQ(text.substr(0, 4), "a0a1");
    EXPECT_EQ(text[80], '\n');
    EXPECT_EQ(text.substr(81), "c8>");
    EXPECT_EQ(r.eod, 1);
    auto back = CodecIo::Decode(13, r.bytes, nullptr, 7);
    EXPECT_EQ(back.bytes, data);
}

TEST(AsciiHexCodecTest, ShortWriteFails)
{
    CEncoder* e = CreateEncoder(12);
    CodecIo::MemorySink sink;
    sink.acceptLimit = 1;
    e->Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory);
    unsigned char b = 0x12;
    EXPECT_EQ(e->Encode(&b, 1), -1);
    EXPECT_EQ(e->Encode_EOD(), -1);
    ReleaseEncoder(e);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
