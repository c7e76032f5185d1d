/*
 * Checks the fax decoder (id 3) and encoder (id 2) against hand-written bit strings, against
 * libtiff in both directions, and against each other over many option sets. Pages are packed one
 * bit per pixel, with rows filled up to whole bytes. FaxParams selects the coding: a negative k
 * for G4, 0 for one-dimensional rows, and a positive k for mixed coding with a tag bit per row.
 * The last tests feed broken data, where decoding must end and still give whole rows only.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/FaxCodec.h"
#include "support/bytes/CodecIo.h"
#include "support/images/BilevelImage.h"
#include "support/images/TiffCodecs.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

// Black is 1 by default here, unlike in the default record, where a white row decodes to 0xFF
// bytes.
FaxParams Params(int k, int columns, int blackIs1 = 1, int endOfLine = 0, int byteAlign = 0, int endOfBlock = 1)
{
    FaxParams p;
    p.k = k;
    p.columns = columns;
    p.blackIs1 = blackIs1;
    p.endOfLine = endOfLine;
    p.encodedByteAlign = byteAlign;
    p.endOfBlock = endOfBlock;
    return p;
}

// Bits written most significant first into bytes, the last padded with 0.
Bytes Bits(const std::string& bits)
{
    Bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            out[i / 8] |= uint8_t(0x80 >> (i % 8));
    return out;
}

TEST(FaxCodecTest, DefaultRecordDecodesAWhiteRow)
{
    // White make-up 1728, white terminating 0, then the end mark (six EOLs).
    std::string bits = "010011011"
                       "00110101";
    for (int i = 0; i < 6; ++i)
        bits += "000000000001";
    auto r = CodecIo::Decode(3, Bits(bits), nullptr, 1000);
    // A null record means 1728 columns, and 1728 / 8 = 216 bytes per row.
    EXPECT_EQ(r.setParameters, 216);
    EXPECT_EQ(r.bytes, Bytes(216, 0xFF));
    EXPECT_TRUE(r.endedWithZero);

    // The same bits with only the polarity changed give the inverted row.
    FaxParams inverted;
    inverted.blackIs1 = 1;
    auto b = CodecIo::Decode(3, Bits(bits), &inverted, 1000);
    EXPECT_EQ(b.bytes, Bytes(216, 0x00));
}

TEST(FaxCodecTest, EncoderWritesTheSameWhiteRow)
{
    auto r = CodecIo::Encode(2, Bytes(216, 0xFF), nullptr);
    std::string bits = "010011011"
                       "00110101";
    // 9 + 8 + 72 = 89 bits fill 12 bytes, so the encoder must pad the last 7 bits with 0 as Bits
    // does.
    for (int i = 0; i < 6; ++i)
        bits += "000000000001";
    EXPECT_EQ(r.setParameters, 216);
    EXPECT_EQ(r.bytes, Bits(bits));
    EXPECT_EQ(r.eod, 1);
}

TEST(FaxCodecTest, ColumnsBelowOneGiveOnePixelRows)
{
    // Zero columns count as one, so a row is one byte in which only the top bit is a pixel.
    auto p = Params(-1, 0, 1);
    Bytes rows{0x80, 0x00, 0x80};
    auto e = CodecIo::Encode(2, rows, &p);
    EXPECT_EQ(e.setParameters, 1);
    auto d = CodecIo::Decode(3, e.bytes, &p);
    EXPECT_EQ(d.bytes, rows);
}

TEST(FaxCodecTest, MixedCodingTagsEveryRowOneDimensional)
{
    // A positive k would allow two-dimensional rows, but the encoder tags both rows with 1.
    auto p = Params(4, 8, 1);
    Bytes rows{0x00, 0x00};
    auto e = CodecIo::Encode(2, rows, &p);
    // Tag 1, white 8 (10011), twice; then six EOLs each with tag 1.
    std::string bits = "1"
                       "10011"
                       "1"
                       "10011";
    for (int i = 0; i < 6; ++i)
        bits += "0000000000011";
    EXPECT_EQ(e.bytes, Bits(bits));
    EXPECT_EQ(CodecIo::Decode(3, e.bytes, &p).bytes, rows);
}

TEST(FaxCodecTest, ByteAlignedEndOfLineEndsOnAByteBoundary)
{
    auto p = Params(0, 8, 1, 1, 1);
    auto e = CodecIo::Encode(2, {0x00, 0xFF}, &p);
    ASSERT_GE(e.bytes.size(), 2u);
    EXPECT_EQ(e.bytes[0], 0x00);
    EXPECT_EQ(e.bytes[1], 0x01); // 4 fill bits and the EOL: 16 bits
    // The first row takes 5 bits (white 8), up to bit 21. Twelve more bits would end at 33, so
    // fill moves the end of the EOL to bit 40, the last bit of byte 4.
    EXPECT_EQ(e.bytes[4], 0x01); // the next row's EOL ends a byte too
    EXPECT_EQ(CodecIo::Decode(3, e.bytes, &p).bytes, (Bytes{0x00, 0xFF}));
}

TEST(FaxCodecTest, EndOfBlockDecidesWhereG4DataEnds)
{
    const int width = 40, height = 5;
    Bytes page = BilevelImage::MakePage(width, height, 3);
    auto p = Params(-1, width, 1);
    Bytes coded = CodecIo::Encode(2, page, &p).bytes;
    // Rows are 40 / 8 = 5 bytes, so each request asks for one row.
    auto d = CodecIo::Decode(3, coded, &p, 5);
    EXPECT_EQ(d.bytes, page);
    EXPECT_EQ(d.results.back(), 0);

    Bytes trailing = coded;
    trailing.insert(trailing.end(), {0xFF, 0xFF, 0xFF}); // V0 codes after EOFB
    // A V0 code repeats the edge of the row above, so reading on past the end mark would add rows
    // to the page.
    EXPECT_EQ(CodecIo::Decode(3, trailing, &p).bytes, page);

    auto noBlock = Params(-1, width, 1, 0, 0, 0);
    auto n = CodecIo::Decode(3, coded, &noBlock);
    EXPECT_EQ(n.bytes, page); // the EOFB is an unreadable mode code
    EXPECT_TRUE(n.endedWithZero);
}

// One coding variant described twice: compression and group3Options for libtiff, params for our
// codec. Both descriptions must mean the same format.
struct TiffCase {
    const char* name;
    uint16_t compression;
    uint32_t group3Options;
    FaxParams params;
    int width;
    bool ourEncoderFits; // our encoder codes this variant too
};

class FaxLibtiffTest : public ::testing::TestWithParam<TiffCase> {};

TEST_P(FaxLibtiffTest, MatchesLibtiffBothWays)
{
    const TiffCase& c = GetParam();
    const int height = 60;
    Bytes page = BilevelImage::MakePage(c.width, height, uint32_t(c.width));
    TiffCodecs::StripShape shape;
    shape.width = uint32_t(c.width);
    shape.height = height;
    shape.bitsPerSample = 1;
    shape.compression = c.compression;
    shape.group3Options = c.group3Options;

    Bytes theirs = TiffCodecs::EncodeStrip(shape, page);
    ASSERT_FALSE(theirs.empty());
    // Libtiff's output must decode to the page; below, our output must satisfy both libtiff and
    // our own decoder.
    auto decoded = CodecIo::Decode(3, theirs, &c.params, 777);
    EXPECT_EQ(decoded.bytes, page);
    EXPECT_TRUE(decoded.endedWithZero);

    if (c.ourEncoderFits) {
        auto ours = CodecIo::Encode(2, page, &c.params, 1000);
        EXPECT_EQ(ours.eod, 1);
        EXPECT_EQ(TiffCodecs::DecodeStrip(shape, ours.bytes), page);
        EXPECT_EQ(CodecIo::Decode(3, ours.bytes, &c.params, 100).bytes, page);
    }
}

// In group3Options, 1 selects two-dimensional coding and goes with k = 1, while 4 selects fill
// bits and goes with encodedByteAlign; 5 is both. Widths such as 301 and 999 are not multiples of
// 8, so their rows end inside a byte.
INSTANTIATE_TEST_SUITE_P(
    Variants, FaxLibtiffTest,
    ::testing::Values(TiffCase{"G4", COMPRESSION_CCITTFAX4, 0, Params(-1, 1728), 1728, true},
                      TiffCase{"G4Odd", COMPRESSION_CCITTFAX4, 0, Params(-1, 301), 301, true},
                      TiffCase{"G4Wide", COMPRESSION_CCITTFAX4, 0, Params(-1, 70001), 70001, true},
                      TiffCase{"G3OneD", COMPRESSION_CCITTFAX3, 0, Params(0, 1728, 1, 1), 1728, true},
                      TiffCase{"G3OneDFill", COMPRESSION_CCITTFAX3, 4, Params(0, 1000, 1, 1, 1), 1000, true},
                      TiffCase{"G3TwoD", COMPRESSION_CCITTFAX3, 1, Params(1, 1728, 1, 1), 1728, true},
                      TiffCase{"G3TwoDFill", COMPRESSION_CCITTFAX3, 5, Params(1, 999, 1, 1, 1), 999, true}),
    [](const ::testing::TestParamInfo<TiffCase>& info) { return std::string(info.param.name); });

TEST(FaxCodecTest, RoundTripsOptionsAndPolarity)
{
    const int width = 203, height = 33;
    Bytes black1 = BilevelImage::MakePage(width, height, 11);
    for (int k : {-1, 0, 2})
        for (int eol : {0, 1})
            for (int align : {0, 1})
                for (int block : {0, 1})
                    for (int blackIs1 : {0, 1}) {
                        // With neither end-of-line codes nor an end mark, the decoder must still
                        // not turn the final padding bits into an extra row.
                        auto p = Params(k, width, blackIs1, eol, align, block);
                        Bytes rows = blackIs1 ? black1 : BilevelImage::Inverted(black1);
                        auto e = CodecIo::Encode(2, rows, &p, 77);
                        // A row of 203 columns takes 26 bytes, so requests of 61 end inside rows.
                        auto d = CodecIo::Decode(3, e.bytes, &p, 61);
                        EXPECT_EQ(d.bytes, rows) << k << eol << align << block << blackIs1;
                    }
}

TEST(FaxCodecTest, PartialRowsAreRefused)
{
    auto p = Params(-1, 16);
    CEncoder* e = CreateEncoder(2);
    CodecIo::MemorySink sink;
    ASSERT_EQ(e->Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory), 1);
    ASSERT_EQ(e->SetParameters(&p), 2);
    unsigned char bytes[3] = {1, 2, 3};
    // Rows are 2 bytes: one whole row is taken and a single byte is left. Encode_EOD refuses to
    // end with that unfinished row.
    EXPECT_EQ(e->Encode(bytes, 3), 2);
    EXPECT_EQ(e->Encode_EOD(), -1);
    ReleaseEncoder(e);
}

TEST(FaxCodecTest, HostileInputEndsQuietly)
{
    auto g4 = Params(-1, 1728);
    auto g3 = Params(0, 1728, 1, 1);
    Bytes page = BilevelImage::MakePage(1728, 40, 5);
    Bytes coded = CodecIo::Encode(2, page, &g4).bytes;
    uint32_t x = 1;
    // The shortened page must stay at index 5, where it is looked up again below; the noise is
    // added after it.
    std::vector<Bytes> inputs{{},
                              {0x00},
                              Bytes(5000, 0x00),
                              Bytes(5000, 0xFF),
                              Bytes(5000, 0x55),
                              Bytes(coded.begin(), coded.begin() + coded.size() / 2)};
    Bytes noise(20000);
    for (auto& b : noise) {
        x = x * 1103515245 + 12345;
        // The value comes from the upper bits, since the low bits of such a generator repeat after
        // short periods. Unsigned overflow in the step above wraps by definition.
        b = uint8_t(x >> 23);
    }
    inputs.push_back(noise);
    for (const Bytes& in : inputs)
        for (const FaxParams* p : {&g4, &g3}) {
            auto d = CodecIo::Decode(3, in, p, 4096);
            EXPECT_TRUE(d.endedWithZero || d.failed);
            // Even a failing decode hands out whole rows of 216 bytes, never part of one.
            EXPECT_EQ(d.bytes.size() % 216, 0u);
        }

    auto truncated = CodecIo::Decode(3, inputs[5], &g4);
    // Half of the coded data must still give more than five rows, and the first five must be
    // undamaged.
    ASSERT_GT(truncated.bytes.size(), 216u * 5);
    EXPECT_TRUE(std::equal(truncated.bytes.begin(), truncated.bytes.begin() + 216 * 5, page.begin()));

    // A column count this large must be refused at set-up, in both directions, before any data is
    // coded.
    auto huge = Params(-1, 0x7FFFFFFF);
    EXPECT_EQ(CodecIo::Decode(3, coded, &huge).setParameters, -1);
    EXPECT_EQ(CodecIo::Encode(2, {}, &huge).setParameters, -1);
}

TEST(FaxCodecTest, RowsOfEndlessChangesStayInsideTheirLine)
{
    // VL1 codes ("010") on a narrow row add changing elements without moving
    // along it; the row is cut where its line ends. On 1 to 3 columns the
    // closing element and the sentinels used to land past the line buffer.
    Bytes vl1;
    for (int i = 0; i < 200; ++i)
        vl1.insert(vl1.end(), {0x49, 0x24, 0x92});
    for (int columns : {1, 2, 3, 9}) {
        for (int k : {-1, 2}) {
            auto p = Params(k, columns);
            auto d = CodecIo::Decode(3, vl1, &p, 7);
            EXPECT_TRUE(d.endedWithZero || d.failed) << columns;
            EXPECT_GT(d.bytes.size(), 0u) << columns;
            // Rows take one byte for 1 to 3 columns and two bytes for 9.
            EXPECT_EQ(d.bytes.size() % ((columns + 7) / 8), 0u) << columns;
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
