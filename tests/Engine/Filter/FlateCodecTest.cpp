/*
 * Checks the deflate encoder (codec 4) and decoder (codec 5) against zlib and against rows worked
 * out by hand. Plain data goes through Compress into the decoder, or through the encoder into
 * Inflate or back into the decoder. CodecIo::Decode and CodecIo::Encode run a whole session and
 * record what the calls returned, while the later tests drive the interface by hand. There the
 * order is create, Init or SetInput, SetParameters, the coding calls, Encode_EOD for an encoder,
 * and release. A zero from the decoder marks the end of the data and may arrive together with the
 * last bytes.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/FlateCodec.h"
#include "support/bytes/CodecIo.h"
#include "support/common/FailingAllocations.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

// Makes streams with zlib alone, so that a decoder test does not lean on the encoder under test.
// compress2 takes size as the room in out and writes back the length used, so out starts at
// compressBound and is cut down afterwards.
Bytes Compress(const Bytes& data)
{
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

Bytes Inflate(const Bytes& data, size_t expected)
{
    // The 16 spare bytes let a stream that holds slightly too much come back as a longer result
    // instead of a bare zlib error. uncompress gives Z_OK only when the stream is complete and its
    // check value fits, so this also proves that the encoder finished its stream.
    Bytes out(expected + 16);
    uLongf size = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, data.data(), uLong(data.size())), Z_OK);
    out.resize(size);
    return out;
}

// Repeatable test data: a ramp of period 97 plus 0 to 3 of noise, so values stay within 0 to 99.
// The ramp gives deflate something to match and the noise keeps the periods from being plain
// copies. The same n and seed give the same bytes.
Bytes Pattern(size_t n, uint32_t seed = 7)
{
    Bytes out(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        // The generator relies on unsigned arithmetic wrapping modulo 2^32. Of each x, bits 28 and
        // 29 alone reach the output.
        x = x * 1664525 + 1013904223;
        out[i] = uint8_t((i % 97) + ((x >> 28) & 3));
    }
    return out;
}

// The default level of -1 is zlib's request for its standard compression. The level counts for the
// encoder alone: RecordChecks has the decoder accept 10 and -2.
FlateParams Params(int predictor, int columns, int colors, int bpc, int level = -1)
{
    FlateParams p;
    p.predictor = predictor;
    p.level = level;
    p.columns = columns;
    p.colors = colors;
    p.bitsPerComponent = bpc;
    return p;
}

TEST(FlateCodecTest, InflatesWhatZlibDeflated)
{
    Bytes data = Pattern(300000);
    Bytes packed = Compress(data);
    // With room for one byte the decoder must carry its state across 300000 calls; 400000 is more
    // room than there is data, so the end falls inside a request.
    for (unsigned int room : {1u, 1000u, 400000u}) {
        auto r = CodecIo::Decode(5, packed, nullptr, room, 777);
        EXPECT_EQ(r.bytes, data) << room;
        EXPECT_TRUE(r.endedWithZero);
    }
}

TEST(FlateCodecTest, RecordChecks)
{
    // The two numbers are the expected results of SetParameters, 0 for an accepted record and -1
    // for a refused one. They differ just for the levels 10 and -2. A depth of 3 bits is refused
    // even with predictor 1, and the largest columns times colors times 16 bits comes to about
    // 2^66, so the row size must be checked before it can overflow.
    struct Case {
        FlateParams p;
        int decoder;
        int encoder;
    } cases[] = {
        {Params(2, 4, 1, 4), -1, -1},
        {Params(12, 4, 1, 3), -1, -1},
        {Params(1, 4, 1, 3), -1, -1},
        {Params(3, 4, 1, 8), -1, -1},
        {Params(16, 4, 1, 8), -1, -1},
        {Params(1, 4, 1, 8, 10), 0, -1},
        {Params(1, 4, 1, 8, -2), 0, -1},
        {Params(2, 4, 3, 16), 0, 0},
        {Params(15, 4, 3, 1), 0, 0},
        {Params(12, 0, 1, 8), -1, -1},
        {Params(12, 0x7FFFFFFF, 0x7FFFFFFF, 16), -1, -1},
        {Params(2, -5, 3, 8), -1, -1},
    };
    Bytes packed = Compress({1, 2, 3});
    for (const Case& c : cases) {
        EXPECT_EQ(CodecIo::Decode(5, packed, &c.p).setParameters, c.decoder)
            << c.p.predictor << " " << c.p.bitsPerComponent;
        EXPECT_EQ(CodecIo::Encode(4, {}, &c.p).setParameters, c.encoder) << c.p.predictor << " " << c.p.level;
    }
}

TEST(FlateCodecTest, PngUpRowsAreRunningSums)
{
    // Each row is a filter type byte and three samples; type 2 adds the row above, which counts as
    // zeros for the first row. So 1, 2, 3 stays as it is and the second row becomes 10+1, 20+2,
    // 30+3.
    Bytes rows{2, 1, 2, 3, 2, 10, 20, 30};
    auto p = Params(12, 3, 1, 8);
    auto r = CodecIo::Decode(5, Compress(rows), &p, 64);
    EXPECT_EQ(r.bytes, (Bytes{1, 2, 3, 11, 22, 33}));
    EXPECT_TRUE(r.endedWithZero);
}

TEST(FlateCodecTest, PngFilterTypesUndoExactly)
{
    // One row per filter type over 2-byte pixels, checked against direct sums.
    const Bytes prev{10, 20, 30, 40, 50, 60};
    const Bytes raw{5, 6, 7, 8, 9, 250};
    Bytes stream;
    // The known row goes first with type 0, so the type 0 row after it also shows that None
    // ignores what lies above.
    stream.push_back(0);
    stream.insert(stream.end(), prev.begin(), prev.end());
    for (int type = 0; type <= 4; ++type) {
        stream.push_back(uint8_t(type));
        for (size_t i = 0; i < raw.size(); ++i)
            stream.push_back(raw[i]);
    }
    // Predictor 10 is named here while the rows carry types 0 to 4: the type byte of a row decides
    // how it is undone, not the number in the record.
    auto p = Params(10, 3, 2, 8);
    auto r = CodecIo::Decode(5, Compress(stream), &p, 1000);
    // Six rows of 7 coded bytes give six rows of 6, the type bytes being dropped.
    ASSERT_EQ(r.bytes.size(), 36u);
    EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.begin() + 6), prev);
    EXPECT_EQ(Bytes(r.bytes.begin() + 6, r.bytes.begin() + 12), raw);                           // None
    // Sub adds the byte one pixel back, here two bytes: 7+5=12, 8+6=14, 9+12=21, and 250+14=264,
    // which wraps to 8.
    EXPECT_EQ(Bytes(r.bytes.begin() + 12, r.bytes.begin() + 18), (Bytes{5, 6, 12, 14, 21, 8})); // Sub
    // Up adds the row above, which is the Sub row.
    EXPECT_EQ(Bytes(r.bytes.begin() + 18, r.bytes.begin() + 24), (Bytes{10, 12, 19, 22, 30, 2}));
}

TEST(FlateCodecTest, UnknownPngFilterTypeEndsTheData)
{
    // The second row claims type 5, which does not exist. The good row before it is still handed
    // out and the data then ends with 0; the stream further down has the bad type in its first
    // row, so there is nothing to give and the decode fails.
    Bytes stream{0, 1, 2, 3, 5, 4, 5, 6};
    auto p = Params(15, 3, 1, 8);
    auto big = CodecIo::Decode(5, Compress(stream), &p, 64);
    EXPECT_EQ(big.bytes, (Bytes{1, 2, 3}));
    EXPECT_EQ(big.results.back(), 0);
    Bytes bad{5, 1, 2, 3};
    EXPECT_TRUE(CodecIo::Decode(5, Compress(bad), &p, 64).failed);
}

TEST(FlateCodecTest, RequestLargerThanARowGetsSeveralRows)
{
    Bytes stream;
    for (int row = 0; row < 10; ++row) {
        stream.push_back(0);
        for (int i = 0; i < 4; ++i)
            stream.push_back(uint8_t(row * 4 + i));
    }
    auto p = Params(10, 4, 1, 8);
    auto r = CodecIo::Decode(5, Compress(stream), &p, 10);
    // Forty bytes in requests of 10 make four calls, each crossing a row boundary in the rows of
    // 4. The fourth delivers its 10 bytes too but returns 0, because the data ends there.
    EXPECT_EQ(r.results, (std::vector<int>{10, 10, 10, 0}));
    ASSERT_EQ(r.bytes.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(r.bytes[i], i);
}

TEST(FlateCodecTest, Predictor15PicksTheCheapestOfTypesZeroToThree)
{
    // Codes a single row and returns its filter type, the first byte of the inflated stream; the
    // expected length is therefore the row plus one.
    auto first = [](const Bytes& row, int colors) {
        auto p = Params(15, int(row.size()) / colors, colors, 8);
        auto e = CodecIo::Encode(4, row, &p);
        return Inflate(e.bytes, row.size() + 1)[0];
    };
    EXPECT_EQ(first(Bytes(6, 9), 1), 1); // Sub: only the first pixel scores
    EXPECT_EQ(first(Bytes(6, 0), 1), 0); // all candidates score 0
    // Sub leaves 200, 1, 1, 1, far less than the raw values or Up, which equals the raw row when
    // nothing lies above.
    EXPECT_EQ(first(Bytes{200, 201, 202, 203}, 1), 1);
}

TEST(FlateCodecTest, RoundTripsEveryPredictor)
{
    struct Case {
        int predictor, columns, colors, bpc;
    } cases[] = {
        {1, 1, 1, 8},   {2, 33, 3, 8},  {2, 20, 2, 16}, {10, 17, 3, 8}, {11, 17, 3, 8}, {12, 17, 3, 8},
        {13, 17, 4, 8}, {14, 17, 3, 8}, {15, 17, 3, 8}, {15, 40, 1, 1}, {14, 9, 3, 16}, {13, 25, 1, 4},
    };
    // 2047 bytes. Rows of 51 leave 7 bytes over, rows of 99 leave 67, and the packed 13-byte rows
    // of 25 four-bit samples leave 6. The partial row must come back at its own length, without
    // padding.
    Bytes data = Pattern(51 * 40 + 7); // a partial last row too
    for (const Case& c : cases) {
        auto p = Params(c.predictor, c.columns, c.colors, c.bpc);
        // 101 is prime, so pieces of that size do not line up with the rows, and the encoder has
        // to carry a started row from one call to the next.
        auto e = CodecIo::Encode(4, data, &p, 101);
        EXPECT_EQ(e.eod, 0);
        for (int r : e.encodeResults)
            EXPECT_EQ(r, 1);
        for (unsigned int room : {1u, 64u, 100000u}) {
            auto d = CodecIo::Decode(5, e.bytes, &p, room, 333);
            EXPECT_EQ(d.bytes, data) << c.predictor << " " << c.bpc << " " << room;
            EXPECT_TRUE(d.endedWithZero);
        }
    }
}

TEST(FlateCodecTest, TiffSixteenBitDifferencesWholeSamples)
{
    // Two RGB pixels of 16 bits: the second holds differences from the first.
    Bytes row{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0xFF, 0x00, 0x01, 0xFF, 0xFF};
    // Samples are big-endian and sums wrap at 16 bits: 0x0100+0x00FF=0x01FF, 0x0200+0x0001=0x0201,
    // and 0x0300+0xFFFF leaves 0x02FF.
    auto p = Params(2, 2, 3, 16);
    auto r = CodecIo::Decode(5, Compress(row), &p, 64);
    EXPECT_EQ(r.bytes, (Bytes{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x01, 0xFF, 0x02, 0x01, 0x02, 0xFF}));
}

TEST(FlateCodecTest, CorruptAndTruncatedStreams)
{
    Bytes data = Pattern(100000);
    Bytes packed = Compress(data);

    // A stream cut in half ends quietly with 0, and what came out must be a true beginning of the
    // data.
    Bytes truncated(packed.begin(), packed.begin() + packed.size() / 2);
    auto t = CodecIo::Decode(5, truncated, nullptr, 4096);
    EXPECT_TRUE(t.endedWithZero);
    ASSERT_GT(t.bytes.size(), 1000u);
    EXPECT_TRUE(std::equal(t.bytes.begin(), t.bytes.end(), data.begin()));

    Bytes corrupt = packed;
    // Forty damaged bytes in the middle may be noticed sooner or later, so just limits are
    // checked: the calls must stop (intact data takes about 25 at this room) and no more may come
    // out than went in.
    for (size_t i = packed.size() / 3; i < packed.size() / 3 + 40; ++i)
        corrupt[i] ^= 0x5A;
    auto c = CodecIo::Decode(5, corrupt, nullptr, 4096);
    EXPECT_LT(c.results.size(), 100u);
    EXPECT_LE(c.bytes.size(), data.size());

    // None of these holds a usable zlib stream: nothing at all, a lone first header byte, and two
    // runs with a wrong header. Failing and ending at once are both accepted, as long as no bytes
    // are produced.
    for (const Bytes& garbage : {Bytes{}, Bytes{0x78}, Bytes{1, 2, 3, 4, 5, 6}, Bytes(70000, 0xFF)}) {
        auto g = CodecIo::Decode(5, garbage, nullptr, 4096);
        EXPECT_TRUE(g.failed || g.endedWithZero);
        EXPECT_TRUE(g.bytes.empty());
    }
    auto p = Params(15, 100, 3, 8);
    auto g = CodecIo::Decode(5, Bytes(5000, 0xAB), &p, 4096);
    EXPECT_TRUE(g.failed);
}

TEST(FlateCodecTest, RowsBeforeABadCheckValueDoNotDependOnInputPieces)
{
    // The last row and the failing check value may reach inflate in one
    // call or in two; either way every row comes out.
    struct Case {
        int predictor, columns, colors, bpc;
    } cases[] = {{15, 13, 1, 2}, {10, 16, 3, 8}, {2, 12, 3, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.predictor);
        auto p = Params(c.predictor, c.columns, c.colors, c.bpc);
        Bytes rows = Pattern(size_t((c.columns * c.colors * c.bpc + 7) / 8) * 5);
        Bytes packed = CodecIo::Encode(4, rows, &p).bytes;
        ASSERT_GT(packed.size(), 4u);
        // The last four bytes of a zlib stream are its Adler-32 check value. Flipping a bit there
        // leaves the deflate data intact, so the rows are still known exactly.
        packed[packed.size() - 1] ^= 0x01;
        // Pieces of 1 and 3 bytes part the check value from the row data; the largest value hands
        // over the whole stream at once.
        for (unsigned piece : {1u, 3u, 0xFFFFFFFFu}) {
            auto d = CodecIo::Decode(5, packed, &p, 4096, piece);
            EXPECT_TRUE(d.endedWithZero) << piece;
            EXPECT_EQ(d.bytes, rows) << piece;
        }
    }
}

TEST(FlateCodecTest, EncoderReportsWriteFailures)
{
    Bytes data = Pattern(200000, 99);
    CEncoder* e = CreateEncoder(4);
    CodecIo::MemorySink sink;
    sink.acceptLimit = 100;
    ASSERT_EQ(e->Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory), 1);
    auto p = Params(1, 1, 1, 8, 0); // stored blocks: output fills at once
    ASSERT_EQ(e->SetParameters(&p), 0);
    // Far more stored output than the sink's limit of 100 bytes has to be written during Encode,
    // so the refusal shows up in this call.
    EXPECT_EQ(e->Encode(data.data(), unsigned(data.size())), -1);
    ReleaseEncoder(e);

    CEncoder* f = CreateEncoder(4);
    CodecIo::MemorySink tiny;
    tiny.acceptLimit = 3;
    ASSERT_EQ(f->Init(reinterpret_cast<intptr_t>(&tiny), CodecIo::WriteMemory), 1);
    ASSERT_EQ(f->SetParameters(nullptr), 0);
    // Ten bytes stay inside the encoder, so Encode succeeds; the first write comes with
    // Encode_EOD, which therefore has to report the failure itself.
    EXPECT_EQ(f->Encode(data.data(), 10), 1);
    EXPECT_EQ(f->Encode_EOD(), -1);
    ReleaseEncoder(f);
}

TEST(FlateCodecTest, FlushFinishesTheStreamAndKeepsTheLastPiece)
{
    Bytes data = Pattern(100000, 3);
    CEncoder* e = CreateEncoder(4);
    CodecIo::MemorySink sink;
    ASSERT_EQ(e->Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory), 1);
    auto p = Params(1, 1, 1, 8, 0);
    ASSERT_EQ(e->SetParameters(&p), 0);
    ASSERT_EQ(e->Encode(data.data(), unsigned(data.size())), 1);
    size_t before = sink.bytes.size();
    // Flush returns the number of bytes it wrote, which must match the growth of the sink. It ends
    // the deflate stream but holds back a last piece, so Encode_EOD is still needed before the
    // stream can be inflated.
    int flushed = e->Flush();
    EXPECT_GT(flushed, 0);
    EXPECT_EQ(before + size_t(flushed), sink.bytes.size());
    size_t afterFlush = sink.bytes.size();
    EXPECT_EQ(e->Encode(data.data(), 1), -1); // the stream is finished
    EXPECT_EQ(e->Encode_EOD(), 0);
    EXPECT_GT(sink.bytes.size(), afterFlush); // the last piece waited for the end
    EXPECT_EQ(Inflate(sink.bytes, data.size()), data);
    ReleaseEncoder(e);
}

// A SetParameters that fails, on its record or for want of memory, ends
// what an earlier call set up: nothing is decoded or encoded afterwards, and
// nothing writes through rows that were never made.
TEST(FlateCodecTest, FailedSetParametersLeavesNothingToRun)
{
    const Bytes data = Pattern(50000, 5);
    const Bytes packed = Compress(data);
    // The row alone reaches the limit of 1 << 20 used below, so allocating it fails although the
    // record itself is valid.
    const FlateParams wide = Params(12, 1 << 20, 1, 8); // rows of a megabyte
    const FlateParams bad = Params(3, 4, 1, 8);
    struct Case {
        const char* what;
        const FlateParams* record;
        size_t failFrom; // 0: no allocation fails
        bool decoderToo; // the decoder has rows but no output buffer
    } cases[] = {
        {"bad record", &bad, 0, true},
        {"no memory for the rows", &wide, 1 << 20, true},
        {"no memory for the output buffer", nullptr, CFlateEn::kOutputSize, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodecIo::MemorySource source;
        source.data = &packed;
        CDecoder* d = CreateDecoder(5);
        ASSERT_EQ(d->SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 1);
        // Both codecs first get a working setup; the point is that the later failure takes it away
        // again.
        ASSERT_EQ(d->SetParameters(nullptr), 0);
        CodecIo::MemorySink sink;
        CEncoder* e = CreateEncoder(4);
        ASSERT_EQ(e->Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory), 1);
        ASSERT_EQ(e->SetParameters(nullptr), 0);
        {
            // SIZE_MAX stands for no limit. The guard lives just in this block, because the fresh
            // setup further down needs its memory.
            CFailingAllocations failing(c.failFrom == 0 ? SIZE_MAX : c.failFrom);
            if (c.decoderToo) {
                EXPECT_EQ(d->SetParameters(c.record), -1);
            }
            EXPECT_EQ(e->SetParameters(c.record), -1);
            // Ties the -1 to its cause: allocations were refused in the two memory cases and none
            // in the bad record case.
            EXPECT_EQ(failing.Refused() > 0, c.failFrom != 0);
        }
        if (c.decoderToo) {
            Bytes buffer(1000);
            // count goes in as the room and comes back as the bytes delivered, so a failed call
            // has to set it to 0.
            unsigned int count = 1000;
            EXPECT_EQ(d->Decode(buffer.data(), count), -1);
            EXPECT_EQ(count, 0u);
        }
        EXPECT_EQ(e->Encode(data.data(), 1000), -1);
        EXPECT_EQ(e->Flush(), -1);
        EXPECT_EQ(e->Encode_EOD(), -1);
        EXPECT_TRUE(sink.bytes.empty());

        // An accepted record starts afresh.
        ASSERT_EQ(d->SetParameters(nullptr), 0);
        Bytes out(data.size());
        unsigned int count = static_cast<unsigned int>(out.size());
        // The whole of data must come out from its first byte, so the failed setup and the refused
        // Decode before it have cost no input.
        EXPECT_GE(d->Decode(out.data(), count), 0);
        EXPECT_EQ(count, data.size());
        EXPECT_EQ(out, data);
        ReleaseDecoder(d);
        ReleaseEncoder(e);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
