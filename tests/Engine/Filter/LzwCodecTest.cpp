/*
 * Checks the LZW encoder (codec 6) and decoder (codec 7) with short streams whose codes can be
 * followed by hand, with libtiff as an independent partner, and with round trips over the options.
 * The decoder reads its first code while SetParameters runs, so input must be attached before that
 * call and a bad start is reported there. With predictor 2 SetParameters returns the row length in
 * bytes, and data is then coded in whole rows. Encode_EOD returns 1 on success. Both sides need
 * the same LzwParams, since a stream read with another setting gives other data.
 */
#include <gtest/gtest.h>

#include <string>

#include <tiffio.h>

#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/LzwCodec.h"
#include "support/bytes/CodecIo.h"
#include "support/images/TiffCodecs.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

// Text-like data with repeats, long enough to take the code length from 9
// to 12 bits and through several table resets.
Bytes SampleText(size_t length)
{
    static const char* words[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet, ", "consectetur\n", "adipiscing "};
    Bytes out;
    uint32_t x = 12345;
    while (out.size() < length) {
        // Relies on unsigned wrapping modulo 2^32. The word and the extra byte are taken from the
        // upper bits, as the low bits of such a generator repeat quickly.
        x = x * 1103515245 + 12345;
        const char* w = words[(x >> 16) % 7];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        if ((x >> 8) % 5 == 0)
            out.push_back(uint8_t(x >> 24));
    }
    out.resize(length);
    return out;
}

// The classic worked example of the PDF format description.
const Bytes kExamplePlain{'-', '-', '-', '-', '-', 'A', '-', '-', '-', 'B'};
// Eight codes of 9 bits fill these nine bytes exactly, with no padding at the end.
const Bytes kExampleCoded{0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};

TEST(LzwCodecTest, WorkedExampleBothWays)
{
    EXPECT_EQ(CodecIo::Encode(6, kExamplePlain, nullptr).bytes, kExampleCoded);
    auto r = CodecIo::Decode(7, kExampleCoded, nullptr, 64);
    EXPECT_EQ(r.bytes, kExamplePlain);
    EXPECT_TRUE(r.endedWithZero);
}

TEST(LzwCodecTest, EmptyInputWritesClearAndEndCodes)
{
    auto r = CodecIo::Encode(6, {}, nullptr);
    // Clear is 256 and end is 257, 9 bits each: 100000000 and 100000001 written one after the
    // other give 80 40 and, padded with zeros, 40.
    EXPECT_EQ(r.bytes, (Bytes{0x80, 0x40, 0x40}));
    EXPECT_EQ(r.eod, 1);
}

TEST(LzwCodecTest, FirstCodeDecides)
{
    // End code first: nothing, and the end at once.
    auto end = CodecIo::Decode(7, {0x80, 0x80}, nullptr, 16);
    EXPECT_EQ(end.setParameters, 0);
    EXPECT_TRUE(end.bytes.empty());
    // A single call that returns 0. An end code in first place is a valid empty stream, so
    // SetParameters accepts it.
    EXPECT_EQ(end.results, std::vector<int>{0});
}

TEST(LzwCodecTest, MalformedAndTruncatedInput)
{
    // Clear, 'A', then code 300 with only 259 defined.
    Bytes bad{0x80, 0x10, 0x65, 0x80};
    auto r = CodecIo::Decode(7, bad, nullptr, 16);
    EXPECT_EQ(r.bytes, (Bytes{'A'}));
    // What was decoded before the bad code is kept and the data ends with 0. When the bad code
    // comes right after the clear code, as below, there is nothing to keep and the decode fails.
    EXPECT_EQ(r.results.back(), 0);

    auto onlyBad = CodecIo::Decode(7, {0x80, 0x4B, 0x00}, nullptr, 16); // clear, then 300
    EXPECT_TRUE(onlyBad.failed);

    // Without the last two bytes 56 bits remain: six whole codes and no end code. Running out of
    // input counts as the end, not as an error.
    Bytes truncated(kExampleCoded.begin(), kExampleCoded.end() - 2);
    auto t = CodecIo::Decode(7, truncated, nullptr, 64);
    EXPECT_TRUE(t.endedWithZero);
    EXPECT_EQ(Bytes(t.bytes.begin(), t.bytes.begin() + 5), Bytes(kExamplePlain.begin(), kExamplePlain.begin() + 5));

    // The first 9 bits here give 36, neither clear nor end, so SetParameters refuses the stream;
    // empty input has no first code at all.
    EXPECT_EQ(CodecIo::Decode(7, {0x12, 0x34}, nullptr).setParameters, -1);
    EXPECT_EQ(CodecIo::Decode(7, {}, nullptr).setParameters, -1);
}

TEST(LzwCodecTest, RejectsSymbolWidthsOutsideOneToEight)
{
    // The values just outside the range at both ends, and a negative one. Encoder and decoder must
    // agree in refusing them.
    for (int unit : {0, 9, -3}) {
        LzwParams p;
        p.unitSize = unit;
        EXPECT_EQ(CodecIo::Encode(6, {1}, &p).setParameters, -1);
        EXPECT_EQ(CodecIo::Decode(7, kExampleCoded, &p).setParameters, -1);
    }
}

TEST(LzwCodecTest, MatchesLibtiffBothWays)
{
    Bytes data = SampleText(200000);
    TiffCodecs::StripShape shape;
    // Width times height must equal the 200000 bytes of data, as the strip is handled as one
    // block.
    shape.width = 1000;
    shape.height = 200;
    shape.compression = COMPRESSION_LZW;

    // Testing each half against libtiff catches an error that encoder and decoder share, which a
    // round trip would cancel out.
    Bytes ours = CodecIo::Encode(6, data, nullptr, 777).bytes;
    EXPECT_EQ(TiffCodecs::DecodeStrip(shape, ours), data);

    Bytes theirs = TiffCodecs::EncodeStrip(shape, data);
    ASSERT_FALSE(theirs.empty());
    auto back = CodecIo::Decode(7, theirs, nullptr, 1000);
    EXPECT_EQ(back.bytes, data);
    EXPECT_TRUE(back.endedWithZero);
}

TEST(LzwCodecTest, PredictorRowsMatchLibtiff)
{
    TiffCodecs::StripShape shape;
    shape.width = 61;
    shape.height = 40;
    shape.samplesPerPixel = 3;
    shape.compression = COMPRESSION_LZW;
    shape.predictor = 2;
    Bytes image(size_t(61) * 3 * 40);
    // Column times 4, plus 50 per color, plus the row number, cut to a byte. Neighbouring pixels
    // differ by 4 modulo 256, so the sums pass 255 (240+100 in the last column) and the predictor
    // has to wrap correctly.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i / 3) % 61 * 4 + (i % 3) * 50 + (i / 183));

    LzwParams p;
    p.predictor = 2;
    p.columns = 61;
    p.colors = 3;
    Bytes theirs = TiffCodecs::EncodeStrip(shape, image);
    auto decoded = CodecIo::Decode(7, theirs, &p, 100);
    // 61 pixels of 3 bytes. The request of 100 and the pieces of 50 below are shorter than a row,
    // so both sides must hold partial rows between calls.
    EXPECT_EQ(decoded.setParameters, 183);
    EXPECT_EQ(decoded.bytes, image);

    auto ours = CodecIo::Encode(6, image, &p, 50);
    EXPECT_EQ(ours.setParameters, 183);
    EXPECT_EQ(TiffCodecs::DecodeStrip(shape, ours.bytes), image);
}

TEST(LzwCodecTest, PredictorRefusesPartialRowsAndOddShapes)
{
    LzwParams p;
    p.predictor = 2;
    p.columns = 4;
    p.colors = 1;
    CEncoder* e = CreateEncoder(6);
    CodecIo::MemorySink sink;
    e->Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory);
    ASSERT_EQ(e->SetParameters(&p), 4);
    unsigned char row[6] = {1, 2, 3, 4, 5, 6};
    // One row of 4 bytes is taken, and the return value says so; the other two wait for the rest
    // of their row.
    EXPECT_EQ(e->Encode(row, 6), 4);
    EXPECT_EQ(e->Encode_EOD(), -1); // two bytes of a row cannot be coded
    ReleaseEncoder(e);

    // Predictor 2 refuses these depths; the round trips below use it with 8 and 16 bits.
    for (int bpc : {1, 4, 12}) {
        p.bitsPerComponent = bpc;
        EXPECT_EQ(CodecIo::Encode(6, {}, &p).setParameters, -1) << bpc;
    }
    // Back to a valid depth, so that the refusals below come from the row size. The last one
    // multiplies out to about 2^65 bits, which even a 64-bit product cannot hold.
    p.bitsPerComponent = 8;
    p.columns = 0;
    EXPECT_EQ(CodecIo::Decode(7, kExampleCoded, &p).setParameters, -1);
    p.columns = 0x7FFFFFFF;
    p.colors = 0x7FFFFFFF;
    EXPECT_EQ(CodecIo::Decode(7, kExampleCoded, &p).setParameters, -1);
}

TEST(LzwCodecTest, RoundTripsAcrossOptions)
{
    Bytes data = SampleText(30000);
    // A unitSize below 8 splits the bytes into smaller symbols. The rows of the predictor cases
    // are 150 bytes at 8 bits and 300 at 16, and 30000 is a multiple of both, so no partial row is
    // left at the end.
    struct Case {
        int earlyChange, unitSize, bitReversal, predictor, bpc;
    } cases[] = {
        {1, 8, 0, 1, 8}, {0, 8, 0, 1, 8}, {1, 8, 1, 1, 8}, {0, 8, 1, 1, 8}, {1, 1, 0, 1, 8}, {0, 1, 0, 1, 8},
        {1, 2, 0, 1, 8}, {1, 4, 0, 1, 8}, {0, 4, 1, 1, 8}, {1, 7, 0, 1, 8}, {1, 8, 0, 2, 8}, {0, 8, 0, 2, 16},
    };
    for (const Case& c : cases) {
        LzwParams p;
        p.earlyChange = c.earlyChange;
        p.unitSize = c.unitSize;
        p.bitReversal = c.bitReversal;
        p.predictor = c.predictor;
        p.bitsPerComponent = c.bpc;
        p.columns = 50;
        p.colors = 3;
        // 7-bit symbols pack 8 bytes into 64 bits exactly only in multiples of 7.
        Bytes input(data.begin(), data.begin() + (c.unitSize == 7 ? 29995 : 30000));
        auto encoded = CodecIo::Encode(6, input, &p, 999);
        ASSERT_GE(encoded.setParameters, 0);
        EXPECT_EQ(encoded.eod, 1);
        for (unsigned int room : {1u, 300u, 65536u}) {
            // The stream does not record the options, so the decoder is given the encoder's own
            // record.
            auto back = CodecIo::Decode(7, encoded.bytes, &p, room);
            EXPECT_EQ(back.bytes, input) << c.earlyChange << c.unitSize << c.bitReversal << c.predictor << " " << room;
            EXPECT_TRUE(back.endedWithZero);
        }
    }
}

TEST(LzwCodecTest, EarlyChangeMovesTheWidthSwitchByOneCode)
{
    // 254 distinct pairs fill codes 258 to 511; the code that follows is
    // 10 bits wide with early change and 9 bits without.
    Bytes data;
    // Bytes wrap at 256, so the first 256 pairs are distinct and the last 44 repeat earlier ones.
    // That is enough to fill the table past code 511, where the two settings part.
    for (int i = 0; i < 300; ++i) {
        data.push_back(uint8_t(i));
        data.push_back(uint8_t(255 - i));
    }
    LzwParams early;
    LzwParams late;
    late.earlyChange = 0;
    Bytes a = CodecIo::Encode(6, data, &early).bytes;
    Bytes b = CodecIo::Encode(6, data, &late).bytes;
    EXPECT_EQ(CodecIo::Decode(7, a, &early).bytes, data);
    EXPECT_EQ(CodecIo::Decode(7, b, &late).bytes, data);
    // The check that the option really changes the stream: read with the other setting, the codes
    // lose their alignment at the width switch and other data comes out.
    EXPECT_NE(CodecIo::Decode(7, a, &late).bytes, data);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
