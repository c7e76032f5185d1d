/*
 * Checks the base-85 decoder (id 11) and encoder (id 10) against fixed texts, tight buffers, a
 * failing sink and round trips. Session drives a decoder call by call where the size of a request
 * matters, while the tables and round trips pass whole inputs to the CodecIo helpers and compare
 * the collected bytes and results. A decoding call answers the byte count while more may follow, 0
 * at the end of the data and -1 when nothing could be decoded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Engine/Filter/CodecFactory.h"
#include "support/bytes/CodecIo.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The source points at this object's own input, so a Session must stay in place while its decoder
// is in use. The destructor releases the decoder.
struct Session {
    Bytes input;
    CodecIo::MemorySource source;
    CDecoder* decoder = nullptr;
    explicit Session(const std::string& text) : input(B(text))
    {
        source.data = &input;
        decoder = CreateDecoder(11);
        decoder->SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory);
        decoder->SetParameters(nullptr);
    }
    ~Session() { ReleaseDecoder(decoder); }
    int Decode(unsigned char* buffer, unsigned int& count) { return decoder->Decode(buffer, count); }
};

TEST(Ascii85CodecTest, TwelveBytesFillAnExactRoomAndEnd)
{
    // "Hello world!" in base 85.
    Session s("87cURD]j7BEbo80~>");
    unsigned char buffer[12];
    unsigned int count = 12;
    // Three groups of five digits give 12 bytes, exactly the room. The answer is already 0 and not
    // 12, so the end has to be noticed in the same call that fills the buffer.
    EXPECT_EQ(s.Decode(buffer, count), 0);
    EXPECT_EQ(std::string(buffer, buffer + count), "Hello world!");
}

TEST(Ascii85CodecTest, PartialGroupStaysInsideAndComesNext)
{
    // The room ends inside a group: nothing is written past it, and the
    // rest of the group opens the next call.
    Session s("87cURD]j7BEbo80~>");
    unsigned char buffer[16];
    std::memset(buffer, 0xEE, sizeof(buffer));
    // Two groups give 8 bytes and the third, "rld!", adds only 2 of its 4. The decoder has to hold
    // "d" and "!" itself and hand them out over the next two calls.
    unsigned int count = 10;
    EXPECT_EQ(s.Decode(buffer, count), 10);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(buffer[10], 0xEE);
    EXPECT_EQ(std::string(buffer, buffer + 10), "Hello worl");
    count = 1;
    EXPECT_EQ(s.Decode(buffer, count), 1);
    EXPECT_EQ(buffer[0], 'd');
    count = 16;
    EXPECT_EQ(s.Decode(buffer, count), 0);
    EXPECT_EQ(std::string(buffer, buffer + count), "!");
}

TEST(Ascii85CodecTest, DecodingTable)
{
    // A fault after decoded bytes still ends with 0 and keeps them; -1 goes with empty output. A
    // short last group of n digits gives n - 1 bytes: "s8W*" padded with "u" is 4294967124, or
    // 0xFFFFFF54, and its top three bytes stay. "s8W-!" is exactly 4294967295, the largest value a
    // group may have, while "uuuuu" is 85^5 - 1 = 4437053124.
    struct Case {
        const char* text;
        Bytes expected;
        int lastResult;
    } cases[] = {
        {"z~>", {0, 0, 0, 0}, 0},
        {"!!~>", {0}, 0},
        {"!~>", {}, -1}, // a lone digit gives nothing
        {"~>", {}, -1},
        {" 8 7c\nUR\tDZ~>", B("Hello"), 0}, // white space anywhere in a group
        {"87cURD]~ >", B("Hell"), 0},       // "~" then a space is invalid
        {"87czUR~>", {}, -1},               // "z" inside a group
        {"87cUR", B("Hell"), 0},            // input ends without the mark
        {"s8W*~>", {0xFF, 0xFF, 0xFF}, 0},  // padded with "u"
        {"uuuuu~>", {}, -1},                // above 2^32 - 1
        {"s8W-!~>", {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"87cURv", B("Hell"), 0}, // a character past "u"
    };
    for (const Case& c : cases) {
        auto r = CodecIo::Decode(11, B(c.text), nullptr, 64);
        EXPECT_EQ(r.bytes, c.expected) << c.text;
        ASSERT_FALSE(r.results.empty());
        EXPECT_EQ(r.results.back(), c.lastResult) << c.text;
    }
}

TEST(Ascii85CodecTest, ZeroRequestAnswersAtOnce)
{
    Session s("z~>");
    unsigned char buffer[4];
    unsigned int count = 0;
    EXPECT_EQ(s.Decode(buffer, count), 0);
    // The call counter shows that neither the set-up nor the empty request read any input.
    EXPECT_EQ(s.source.calls, 0);
}

TEST(Ascii85CodecTest, EncodeTable)
{
    // The eod field is the number of characters written at the end: 2 for the mark alone, 6 for
    // "Hi", whose two waiting bytes give three digits and a line feed before the mark.
    struct Case {
        Bytes input;
        std::string expected;
        int eod;
    } cases[] = {
        {{0, 0, 0, 0}, "z~>", 2},
        {{'H', 'i'}, "88/\n~>", 6},
        {B("Hello world!"), "87cURD]j7BEbo80~>", 2},
        {{}, "~>", 2},
    };
    for (const Case& c : cases) {
        auto r = CodecIo::Encode(10, c.input, nullptr);
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.expected);
        EXPECT_EQ(r.eod, c.eod);
    }
}

TEST(Ascii85CodecTest, EncoderKeepsUpToThreeBytesAndBreaksLinesAt80)
{
    auto small = CodecIo::Encode(10, {1, 2, 3}, nullptr, 3);
    // Three bytes are one short of a group, so the single Encode call answers 0.
    EXPECT_EQ(small.encodeResults, std::vector<int>{0});

    Bytes data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37 + 11);
    auto r = CodecIo::Encode(10, data, nullptr, 7);
    std::string text(r.bytes.begin(), r.bytes.end());
    // 50 groups of 5 characters: line feeds after characters 80, 160, 240.
    EXPECT_EQ(text[80], '\n');
    // Earlier line feeds shift the index: 160 + 1 here and 240 + 2 below.
    EXPECT_EQ(text[161], '\n');
    EXPECT_EQ(text[242], '\n');
    auto back = CodecIo::Decode(11, r.bytes, nullptr, 33);
    EXPECT_EQ(back.bytes, data);
    EXPECT_TRUE(back.endedWithZero);
}

TEST(Ascii85CodecTest, RoundTripAtManyLengthsAndRooms)
{
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 63u, 1000u, 70001u}) {
        Bytes data(length);
        for (size_t i = 0; i < length; ++i)
            data[i] = uint8_t((i * 7919) >> 3);
        // Bytes 4 to 7 are exactly the second group of four, so longer inputs also pass through
        // the "z" form.
        if (length > 8)
            std::fill(data.begin() + 4, data.begin() + 8, 0);
        auto encoded = CodecIo::Encode(10, data, nullptr, 13);
        for (unsigned int room : {1u, 3u, 4096u}) {
            auto back = CodecIo::Decode(11, encoded.bytes, nullptr, room, 5);
            EXPECT_EQ(back.bytes, data) << length << " " << room;
            EXPECT_TRUE(back.endedWithZero);
        }
    }
}

TEST(Ascii85CodecTest, ShortWriteFails)
{
    CEncoder* e = CreateEncoder(10);
    CodecIo::MemorySink sink;
    sink.acceptLimit = 2;
    e->Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory);
    Bytes data(8, 1);
    // Eight bytes of 1 make ten characters, more than the sink's limit of 2. Encode_EOD must
    // report the failure again after Encode did.
    EXPECT_EQ(e->Encode(data.data(), 8), -1);
    EXPECT_EQ(e->Encode_EOD(), -1);
    ReleaseEncoder(e);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
