/*
 * Pins down the byte format of run-length packets by driving the encoder (number 8) and the
 * decoder (number 9), mostly through the CodecIo helpers. A header below 128 announces header + 1
 * literal bytes, one above 128 repeats the next byte 257 - header times, and 128 ends the data.
 * The tests go from fixed packets to truncated input and close with a round trip through both.
 */
#include <gtest/gtest.h>

#include "Engine/Filter/CodecFactory.h"
#include "support/bytes/CodecIo.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

TEST(RunLengthCodecTest, PackingTable)
{
    // Two equal bytes already form a repeat packet and split a literal, as in 1 2 2 3. The 200
    // fives become 128 (257 - 129) plus 72 (257 - 185).
    struct Case {
        Bytes input;
        Bytes expected;
    } cases[] = {
        {{1, 2, 3}, {2, 1, 2, 3, 128}},
        {{7, 7}, {255, 7, 128}},
        {{9}, {0, 9, 128}},
        {{1, 2, 2, 3}, {0, 1, 255, 2, 0, 3, 128}},
        {Bytes(200, 5), {129, 5, 185, 5, 128}},
        {Bytes(129, 6), {129, 6, 0, 6, 128}}, // a single byte left after a cut
        {{}, {128}},
    };
    for (const Case& c : cases) {
        auto r = CodecIo::Encode(8, c.input, nullptr);
        EXPECT_EQ(r.bytes, c.expected);
        EXPECT_EQ(r.eod, 1);
    }
}

TEST(RunLengthCodecTest, LongLiteralStretchesAreCutAt128)
{
    // The values wrap from 255 to 0, so no two neighbours are equal and only literals result: 128,
    // 128 and 44 bytes, with headers at 0, 129 and 258.
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    auto r = CodecIo::Encode(8, data, nullptr);
    ASSERT_EQ(r.bytes.size(), 300u + 3 + 1);
    EXPECT_EQ(r.bytes[0], 127);
    EXPECT_EQ(r.bytes[129], 127);
    EXPECT_EQ(r.bytes[258], 300 - 256 - 1);
}

TEST(RunLengthCodecTest, PacketsNeverSpanAUnit)
{
    // Six equal bytes would fit one packet; a unit of 3 splits them into two of 257 - 254 = 3.
    int unit = 3;
    auto r = CodecIo::Encode(8, Bytes(6, 4), &unit);
    EXPECT_EQ(r.setParameters, 3);
    EXPECT_EQ(r.bytes, (Bytes{254, 4, 254, 4, 128}));
    int negative = -1;
    EXPECT_EQ(CodecIo::Encode(8, {}, &negative).setParameters, -1);
}

TEST(RunLengthCodecTest, LiteralPacketLargerThanTheRoomIsHandedOutInPieces)
{
    Bytes input{4, 10, 11, 12, 13, 14, 254, 9, 128};
    auto r = CodecIo::Decode(9, input, nullptr, 2);
    // Five literals and three nines fill four calls of two bytes, and the last call delivers its
    // bytes together with the 0.
    EXPECT_EQ(r.results, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(r.bytes, (Bytes{10, 11, 12, 13, 14, 9, 9, 9}));
}

TEST(RunLengthCodecTest, DecodingEdgeCases)
{
    struct Case {
        Bytes input;
        Bytes expected;
        int setParameters;
    } cases[] = {
        {{128}, {}, 0},
        {{2, 1, 2}, {1, 2}, 0},                            // literal cut short by the end of input
        {{0, 7, 9, 1, 2, 3, 4, 5}, {7, 1, 2, 3, 4, 5}, 0}, // the same after a packet
        {{255}, {}, 0},                                    // repeat without its byte
        {{1, 5, 6}, {5, 6}, 0},                            // no end mark
        {{}, {}, -1},
    };
    // What comes out never depends on the room of each call.
    for (unsigned int room : {1u, 2u, 16u}) {
        for (const Case& c : cases) {
            auto r = CodecIo::Decode(9, c.input, nullptr, room);
            EXPECT_EQ(r.setParameters, c.setParameters);
            EXPECT_EQ(r.bytes, c.expected) << room;
            if (c.setParameters == 0) {
                EXPECT_TRUE(r.endedWithZero);
            }
        }
    }
}

TEST(RunLengthCodecTest, DecoderNeverReadsPastTheEndMark)
{
    Bytes input{0, 42, 128, 99, 99, 99};
    CDecoder* d = CreateDecoder(9);
    CodecIo::MemorySource source{&input};
    ASSERT_EQ(d->SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 1);
    ASSERT_EQ(d->SetParameters(nullptr), 0);
    unsigned char buffer[8];
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    unsigned int count = 8;
    EXPECT_EQ(d->Decode(buffer, count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(source.position, 3u);
    ReleaseDecoder(d);
}

TEST(RunLengthCodecTest, RoundTrip)
{
    Bytes data;
    for (int i = 0; i < 5000; ++i) {
        // Gives runs of 1 to 13 bytes; i / 3 lets neighbouring runs merge into longer ones.
        int run = (i * 7) % 13;
        for (int k = 0; k <= run; ++k)
            data.push_back(uint8_t(run == 0 ? i : i / 3));
    }
    for (unsigned int piece : {1u, 100u, 0xFFFFFFFFu}) {
        auto encoded = CodecIo::Encode(8, data, nullptr, piece);
        // The largest room exceeds the whole data of 34992 bytes.
        for (unsigned int room : {1u, 5u, 70000u}) {
            auto back = CodecIo::Decode(9, encoded.bytes, nullptr, room);
            EXPECT_EQ(back.bytes, data) << piece << " " << room;
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
