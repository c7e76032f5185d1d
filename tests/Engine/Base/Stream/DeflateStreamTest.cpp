#include "Engine/Base/Stream/DeflateStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

// A deflate reader over the compressed bytes; *innerOut observes the inner
// stream, which the decorator owns.
std::unique_ptr<CEosDeflateStream> Reader(const Bytes& packed, bool raw, IEosStream** innerOut = nullptr)
{
    IEosStream* inner = MakeGrowable(packed, kEosOpenRead);
    if (innerOut != nullptr)
        *innerOut = inner;
    auto reader = std::make_unique<CEosDeflateStream>(&inner, raw);
    EXPECT_EQ(inner, nullptr); // taken
    EXPECT_EQ(reader->Open(kEosOpenRead), kOk);
    return reader;
}

// Compresses through a deflate writer; the compressed bytes.
Bytes WriteThrough(const Bytes& plain, bool raw, int64_t piece)
{
    auto* sink = new CEosDynamicMemoryStream();
    IEosStream* inner = sink;
    CEosDeflateStream writer(&inner, raw);
    EXPECT_EQ(writer.Open(kEosOpenWrite), kOk);
    for (size_t at = 0; at < plain.size(); at += static_cast<size_t>(piece)) {
        const int64_t n = std::min<int64_t>(piece, static_cast<int64_t>(plain.size() - at));
        EXPECT_EQ(writer.Write(plain.data() + at, n), kOk);
    }
    EXPECT_EQ(writer.GetSize(), static_cast<int64_t>(plain.size()));
    EXPECT_EQ(writer.Close(), kOk);
    return ContentOf(sink);
}

struct RoundTrip {
    size_t size;
    bool raw;
    int64_t piece; // write and read piece size
};

class DeflateRoundTripTest : public testing::TestWithParam<RoundTrip> {};

TEST_P(DeflateRoundTripTest, OurWriterAgainstZlibAndOurReaderAgainstZlib)
{
    const RoundTrip c = GetParam();
    const Bytes plain = SampleText(c.size, static_cast<uint32_t>(c.size) + 3);

    // Our compressed form is what zlib inflates.
    const Bytes packed = WriteThrough(plain, c.raw, c.piece);
    Bytes inflated;
    if (c.size > 0) {
        ASSERT_TRUE(ZlibInflate(packed, c.raw, &inflated));
        EXPECT_TRUE(inflated == plain);
    }

    // Our reader gives back what we wrote and what zlib compressed.
    for (const Bytes& source : {packed, ZlibDeflate(plain, c.raw, 9)}) {
        auto reader = Reader(source, c.raw);
        EXPECT_EQ(reader->GetSize(), -1); // unknown before the end
        const Bytes back = ReadAll(reader.get(), c.piece);
        EXPECT_EQ(back.size(), plain.size());
        EXPECT_TRUE(back == plain);
        EXPECT_TRUE(reader->IsEOF());
        EXPECT_EQ(reader->GetSize(), static_cast<int64_t>(c.size));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeflateRoundTripTest,
                         testing::Values(RoundTrip{0, true, 4096}, RoundTrip{0, false, 4096}, RoundTrip{1, true, 4096},
                                         RoundTrip{1, false, 1}, RoundTrip{65535, true, 65536},
                                         RoundTrip{65536, true, 65536}, RoundTrip{65537, false, 65536},
                                         RoundTrip{200000, false, 7}, RoundTrip{1000000, true, 100000},
                                         RoundTrip{1 << 20, false, 1 << 20}));

TEST(DeflateStreamTest, IncompressibleDataRoundTrips)
{
    const Bytes plain = SampleNoise(300000, 5);
    const Bytes packed = WriteThrough(plain, false, 65536);
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(packed, false, &inflated));
    EXPECT_TRUE(inflated == plain);
    auto reader = Reader(packed, false);
    EXPECT_TRUE(ReadAll(reader.get(), 100000) == plain);
}

TEST(DeflateStreamTest, RewindOfOneBlockServesItWithoutDecodingAgain)
{
    // The first block fills in steps as small reads use it up; content that
    // fits it is still served again from it.
    for (const size_t size : {size_t{5000}, size_t{40000}, size_t{65536}}) {
        const Bytes plain = SampleText(size);
        IEosStream* inner = nullptr;
        auto reader = Reader(ZlibDeflate(plain, true), true, &inner);
        ASSERT_TRUE(ReadAll(reader.get(), 1000) == plain) << size;
        const int64_t innerEnd = inner->Tell();
        ASSERT_GT(innerEnd, 0);
        EXPECT_EQ(reader->SeekToBegin(), kOk);
        EXPECT_EQ(inner->Tell(), innerEnd) << size; // the inner stream was not touched
        EXPECT_TRUE(ReadAll(reader.get()) == plain) << size;
        // A seek back within the block filled so far does not decode either.
        EXPECT_EQ(reader->Seek(static_cast<int64_t>(size / 3), kEosSeekBegin), kOk);
        unsigned char byte = 0;
        int64_t got = 0;
        ASSERT_EQ(reader->Read(&byte, 1, &got), kOk);
        EXPECT_EQ(byte, plain[size / 3]) << size;
        EXPECT_EQ(inner->Tell(), innerEnd) << size;
    }
}

TEST(DeflateStreamTest, RewindOfSeveralBlocksDecodesFromTheStart)
{
    const Bytes plain = SampleText(300000);
    IEosStream* inner = nullptr;
    auto reader = Reader(ZlibDeflate(plain, false), false, &inner);
    ASSERT_TRUE(ReadAll(reader.get(), 50000) == plain);
    EXPECT_EQ(reader->SeekToBegin(), kOk);
    EXPECT_EQ(inner->Tell(), 0);
    EXPECT_EQ(reader->GetSize(), -1);
    EXPECT_TRUE(ReadAll(reader.get(), 50000) == plain);
}

TEST(DeflateStreamTest, SeekingAReaderForwardAndBackward)
{
    const Bytes plain = SampleText(300000, 9);
    auto reader = Reader(ZlibDeflate(plain, false), false);
    Bytes buffer(200000);
    int64_t got = 0;
    ASSERT_EQ(reader->Read(buffer.data(), 200000, &got), kOk);
    ASSERT_EQ(got, 200000);

    // Back by 10 bytes: the same bytes again.
    ASSERT_EQ(reader->Seek(-10, kEosSeekCurrent), kOk);
    EXPECT_EQ(reader->Tell(), 199990);
    ASSERT_EQ(reader->Read(buffer.data(), 10, &got), kOk);
    EXPECT_EQ(std::memcmp(buffer.data(), plain.data() + 199990, 10), 0);

    // Far back into an earlier block, then forward across block ends.
    struct Target {
        int64_t offset;
        int origin;
        int64_t expected;
    };
    const Target targets[] = {{70000, kEosSeekBegin, 70000},
                              {5, kEosSeekBegin, 5},
                              {131072, kEosSeekCurrent, 131078},
                              {299999, kEosSeekBegin, 299999},
                              {65536, kEosSeekBegin, 65536}};
    for (const auto& t : targets) {
        ASSERT_EQ(reader->Seek(t.offset, t.origin), kOk) << t.offset;
        EXPECT_EQ(reader->Tell(), t.expected);
        int byte = 0;
        ASSERT_EQ(reader->ReadByte(&byte), kOk);
        EXPECT_EQ(byte, plain[static_cast<size_t>(t.expected)]);
    }

    // Past the end: refused, the reader stands at the end of the data.
    const int pastEnd = reader->Seek(300001, kEosSeekBegin);
    EXPECT_GE(pastEnd, 12070000);
    EXPECT_LT(pastEnd, 12080000);
    EXPECT_EQ(reader->Tell(), 300000);
    EXPECT_TRUE(reader->IsEOF());
    EXPECT_EQ(reader->Seek(0, kEosSeekEnd), kUnsupportedAlgorithm);
}

TEST(DeflateStreamTest, WriterRefusesDataAfterItsFinalFlush)
{
    auto* sink = new CEosDynamicMemoryStream();
    IEosStream* inner = sink;
    CEosDeflateStream writer(&inner, false);
    ASSERT_EQ(writer.Open(kEosOpenWrite), kOk);
    const Bytes plain = SampleText(70000);
    ASSERT_EQ(writer.Write(plain.data(), 70000), kOk);
    EXPECT_EQ(writer.SetSize(10), kNotSupported);
    EXPECT_EQ(writer.SeekToBegin(), kNotSupported);
    EXPECT_GE(writer.Seek(0, kEosSeekBegin), 12070000); // no seeking back over encoded data
    EXPECT_EQ(writer.Tell(), 70000);
    // Bytes of the block not yet encoded may still be rewritten.
    ASSERT_EQ(writer.Seek(-10, kEosSeekEnd), kOk);
    ASSERT_EQ(writer.Write(plain.data() + 69990, 10), kOk);
    ASSERT_EQ(writer.Flush(), kOk);
    EXPECT_GE(writer.Write(plain.data(), 1), 12070000);
    ASSERT_EQ(writer.Close(), kOk);
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(ContentOf(sink), false, &inflated));
    EXPECT_TRUE(inflated == plain);
}

TEST(DeflateStreamTest, ClearAndReopenStartAFreshWriter)
{
    auto* sink = new CEosDynamicMemoryStream();
    IEosStream* inner = sink;
    CEosDeflateStream writer(&inner, true);
    ASSERT_EQ(writer.Open(kEosOpenWrite), kOk);
    const Bytes first = SampleText(70000, 1);
    const Bytes second = SampleText(3000, 2);
    ASSERT_EQ(writer.Write(first.data(), 70000), kOk);
    ASSERT_EQ(writer.Flush(), kOk);
    ASSERT_EQ(writer.Clear(), kOk);
    EXPECT_EQ(writer.GetSize(), 0);
    ASSERT_EQ(writer.Write(second.data(), 3000), kOk);
    ASSERT_EQ(writer.Close(), kOk);
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(ContentOf(sink), true, &inflated));
    EXPECT_TRUE(inflated == second);
}

TEST(DeflateStreamTest, TruncatedDataIsReportedAfterTheBytesBeforeIt)
{
    const Bytes plain = SampleNoise(200000, 4);
    const Bytes packed = ZlibDeflate(plain, false);
    // Cut inside the last stretch of compressed data: the first blocks
    // decode, the rest cannot.
    const Bytes truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() * 3 / 4));
    auto reader = Reader(truncated, false);
    Bytes buffer(plain.size());
    int64_t got = -1;
    EXPECT_EQ(reader->Read(buffer.data(), static_cast<int64_t>(buffer.size()), &got), kStreamDecodeFailed);
    ASSERT_GT(got, 65536);
    ASSERT_LT(got, static_cast<int64_t>(plain.size()));
    EXPECT_EQ(std::memcmp(buffer.data(), plain.data(), static_cast<size_t>(got)), 0);
    EXPECT_EQ(reader->Tell(), got);

    // The reader then stands at its end and keeps reporting the failure.
    int byte = 0;
    EXPECT_EQ(reader->PeekByte(&byte), kStreamDecodeFailed);
    EXPECT_EQ(byte, -1);
    EXPECT_EQ(reader->Read(buffer.data(), 10, &got), kStreamDecodeFailed);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(reader->IsEOF());
    EXPECT_EQ(reader->GetSize(), -1); // a damaged part has no size

    // Rewound, it decodes again and meets the same failure.
    EXPECT_EQ(reader->SeekToBegin(), kOk);
    EXPECT_EQ(reader->Seek(static_cast<int64_t>(plain.size()) - 1, kEosSeekBegin), kStreamDecodeFailed);
}

// An inner stream that, like a decoding decorator, cannot tell its end ahead
// of an empty read.
class CNoEndStream : public CEosDynamicMemoryStream {
public:
    bool IsEOF() override { return !IsOpen(); }
};

TEST(DeflateStreamTest, TruncationIsFoundOverAnInnerStreamThatCannotTellItsEnd)
{
    const Bytes plain = SampleText(150000, 8);
    const Bytes packed = ZlibDeflate(plain, true);
    for (size_t keep : {packed.size() / 2, packed.size() - 1}) {
        auto* source = new CNoEndStream();
        ASSERT_EQ(source->Open(kEosOpenWrite), kOk);
        ASSERT_EQ(source->Write(packed.data(), static_cast<int64_t>(keep)), kOk);
        IEosStream* inner = source;
        CEosDeflateStream reader(&inner, true);
        ASSERT_EQ(reader.Open(kEosOpenRead), kOk);
        // Asking for more than there is: the missing end must be noticed.
        Bytes buffer(plain.size() + 1);
        int64_t got = -1;
        EXPECT_EQ(reader.Read(buffer.data(), static_cast<int64_t>(buffer.size()), &got), kStreamDecodeFailed);
        ASSERT_GT(got, 0);
        ASSERT_LE(got, static_cast<int64_t>(plain.size()));
        EXPECT_EQ(std::memcmp(buffer.data(), plain.data(), static_cast<size_t>(got)), 0);
    }
    // Complete data over the same kind of inner stream reads whole.
    auto* source = new CNoEndStream();
    ASSERT_EQ(source->Open(kEosOpenWrite), kOk);
    ASSERT_EQ(source->Write(packed.data(), static_cast<int64_t>(packed.size())), kOk);
    IEosStream* inner = source;
    CEosDeflateStream reader(&inner, true);
    ASSERT_EQ(reader.Open(kEosOpenRead), kOk);
    EXPECT_TRUE(ReadAll(&reader, 65536) == plain);
}

TEST(DeflateStreamTest, DamagedDataFailsEveryWayItIsRead)
{
    const Bytes plain = SampleText(10000);
    Bytes corrupt = ZlibDeflate(plain, false);
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    const Bytes garbage = SampleNoise(500, 11);
    const Bytes twoBytes = {0x78, 0x9C}; // a zlib header and nothing more

    for (const Bytes* input : std::initializer_list<const Bytes*>{&corrupt, &garbage, &twoBytes}) {
        auto reader = Reader(*input, false);
        Bytes buffer(plain.size() + 10);
        int64_t got = -1;
        EXPECT_NE(reader->Read(buffer.data(), static_cast<int64_t>(buffer.size()), &got), kOk);
        EXPECT_LE(got, static_cast<int64_t>(plain.size()));

        // Loading and copying report the failure instead of a short content.
        auto again = Reader(*input, false);
        unsigned char* loaded = nullptr;
        int64_t length = 0;
        EXPECT_NE(LoadStream(again.get(), &loaded, &length), kOk);
        EXPECT_EQ(loaded, nullptr);
        delete[] loaded;
    }
}

// An inner stream that hands out at most a few bytes a read, so that the
// trailer of zlib data arrives over several of the reader's refills.
class CTrickleStream : public CEosDynamicMemoryStream {
public:
    explicit CTrickleStream(int64_t most) : m_most(most) {}
    int Read(void* buffer, int64_t count, int64_t* read) override
    {
        return CEosDynamicMemoryStream::Read(buffer, std::min(count, m_most), read);
    }

private:
    int64_t m_most;
};

TEST(DeflateStreamTest, TheAdlerTrailerIsCheckedWhereverItsBytesArrive)
{
    const Bytes plain = SampleText(70000, 5);
    const Bytes packed = ZlibDeflate(plain, false);
    struct Case {
        int damagedFromEnd; // 0: intact; 1-4: that trailer byte flipped
        int64_t trickle;    // most bytes an inner read gives
    };
    for (const Case c : {Case{0, 1 << 20}, Case{0, 1}, Case{0, 3}, Case{1, 1 << 20}, Case{4, 1 << 20}, Case{1, 1},
                         Case{2, 3}, Case{3, 1}, Case{4, 3}, Case{4, 2}}) {
        Bytes input = packed;
        if (c.damagedFromEnd > 0)
            input[input.size() - static_cast<size_t>(c.damagedFromEnd)] ^= 0x01;
        auto* source = new CTrickleStream(c.trickle);
        ASSERT_EQ(source->Open(kEosOpenWrite), kOk);
        ASSERT_EQ(source->Write(input.data(), static_cast<int64_t>(input.size())), kOk);
        IEosStream* inner = source;
        CEosDeflateStream reader(&inner, false);
        ASSERT_EQ(reader.Open(kEosOpenRead), kOk);
        Bytes buffer(plain.size() + 1);
        int64_t got = -1;
        const int result = reader.Read(buffer.data(), static_cast<int64_t>(buffer.size()), &got);
        if (c.damagedFromEnd == 0) {
            EXPECT_EQ(result, kOk) << c.trickle;
            ASSERT_EQ(got, static_cast<int64_t>(plain.size())) << c.trickle;
        } else {
            EXPECT_EQ(result, kStreamDecodeFailed) << c.damagedFromEnd << " " << c.trickle;
            ASSERT_LE(got, static_cast<int64_t>(plain.size()));
        }
        EXPECT_EQ(std::memcmp(buffer.data(), plain.data(), static_cast<size_t>(std::max<int64_t>(got, 0))), 0);
    }
}

// Data that comes whole in the first read and data given a byte at a time
// answer the same bytes and the same code, intact or damaged, under a limit
// or not.
TEST(DeflateStreamTest, DataReadWholeAnswersAsTheStreamDoes)
{
    const Bytes plain = SampleText(40000, 11);
    struct Case {
        const char* name;
        bool raw;
        int damage;    // 0 none; 1 a trailer byte; 2 cut short; 3 bytes after the end; 4 a data byte
        int64_t limit; // -1 none
    };
    const Case cases[] = {
        {"zlib", false, 0, -1},          {"raw", true, 0, -1},
        {"damaged trailer", false, 1, -1}, {"cut short", false, 2, -1},
        {"raw cut short", true, 2, -1},    {"bytes after the end", false, 3, -1},
        {"damaged data", false, 4, -1},    {"limit at the size", false, 0, 40000},
        {"limit below the size", false, 0, 39999}, {"raw limit below", true, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes input = ZlibDeflate(plain, c.raw, 9);
        ASSERT_LT(input.size(), 60000u) << "the whole data fits one read";
        if (c.damage == 1)
            input.back() ^= 0x10;
        if (c.damage == 2)
            input.resize(input.size() / 2);
        if (c.damage == 3)
            input.insert(input.end(), {'x', 'y', 'z'});
        if (c.damage == 4)
            input[input.size() / 3] ^= 0x55;
        int results[2] = {};
        Bytes outputs[2];
        for (int trickle : {0, 1}) {
            auto* source = new CTrickleStream(trickle == 1 ? 1 : 1 << 20);
            ASSERT_EQ(source->Open(kEosOpenWrite), kOk);
            ASSERT_EQ(source->Write(input.data(), static_cast<int64_t>(input.size())), kOk);
            IEosStream* inner = source;
            CEosDeflateStream reader(&inner, c.raw);
            reader.SetOutputLimit(c.limit);
            ASSERT_EQ(reader.Open(kEosOpenRead), kOk);
            Bytes buffer(plain.size() + 10);
            int64_t got = 0;
            results[trickle] = reader.Read(buffer.data(), static_cast<int64_t>(buffer.size()), &got);
            buffer.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
            outputs[trickle] = buffer;
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_TRUE(outputs[0] == outputs[1]) << outputs[0].size() << " against " << outputs[1].size();
        if (c.damage == 0 && (c.limit < 0 || c.limit >= 40000)) {
            EXPECT_EQ(results[0], kOk);
            EXPECT_TRUE(outputs[0] == plain);
        }
    }
}

// Damaged data that zlib refuses and more lenient inflaters decode: the
// reader delivers at most what zlib delivers before its failure, and fails.
TEST(DeflateStreamTest, DamagedDataGivesNoByteZlibWouldNotGive)
{
    struct Case {
        const char* name;
        bool raw;
        Bytes packed;
    };
    const Case cases[] = {
        // A fixed block: the literal 'A', then the unused length code 286.
        {"unused fixed length code", true, {0x73, 0x1C, 0x03, 0x00}},
        // A fixed block: 'A', then a copy from the unused distance code 30.
        {"unused fixed distance code", true, {0x73, 0x04, 0x3E, 0x00}},
        // A dynamic block declaring 287 length codes (286 at most) whose
        // codes are complete: 'A' and the block's end.
        {"too many length codes", true,
         {0xF5, 0xC0, 0x81, 0x00, 0x00, 0x00, 0x00, 0x80, 0x20, 0xB6, 0xFC, 0xA5, 0x26, 0x39, 0x01}},
        // The same inside zlib's header and a trailer that matches "A".
        {"too many length codes, zlib data", false,
         {0x78, 0x01, 0xF5, 0xC0, 0x81, 0x00, 0x00, 0x00, 0x00, 0x80, 0x20, 0xB6, 0xFC, 0xA5, 0x26, 0x39, 0x01, 0x00,
          0x42, 0x00, 0x42}},
        // Found by the fuzzer: 'A' repeated, then the unused length code.
        {"fuzzer's input", true,
         {0xCB, 0xCB, 0x1D, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE5, 0xA9, 0x46, 0xA9, 0x46, 0xD0, 0x12,
          0xB6, 0x00, 0x41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes zlib;
        ASSERT_FALSE(ZlibInflate(c.packed, c.raw, &zlib));
        for (const int64_t limit : {int64_t(-1), int64_t(4096)}) {
            auto reader = Reader(c.packed, c.raw);
            reader->SetOutputLimit(limit);
            Bytes buffer(8192);
            int64_t got = -1;
            EXPECT_NE(reader->Read(buffer.data(), static_cast<int64_t>(buffer.size()), &got), kOk);
            ASSERT_GE(got, 0);
            ASSERT_LE(got, static_cast<int64_t>(zlib.size()));
            EXPECT_EQ(std::memcmp(buffer.data(), zlib.data(), static_cast<size_t>(got)), 0);
        }
    }
}

TEST(DeflateStreamTest, EmptyInnerStreamIsEmptyContent)
{
    auto reader = Reader(Bytes(), true);
    int byte = 0;
    EXPECT_EQ(reader->PeekByte(&byte), kOk);
    EXPECT_EQ(byte, -1);
    EXPECT_TRUE(reader->IsEOF());
    EXPECT_EQ(reader->GetSize(), 0);
}

TEST(DeflateStreamTest, StackedDecoratorsRoundTrip)
{
    // Deflate over deflate: the outer reader meets the inner reader's empty
    // read at a block end before the inner one reports its end.
    for (size_t size : {65536u, 131072u, 100000u}) {
        const Bytes plain = SampleNoise(size, static_cast<uint32_t>(size));
        auto* sink = new CEosDynamicMemoryStream();
        IEosStream* bottom = sink;
        IEosStream* middle = new CEosDeflateStream(&bottom, false);
        CEosDeflateStream top(&middle, true); // owns the sink through the middle
        ASSERT_EQ(top.Open(kEosOpenWrite), kOk);
        ASSERT_EQ(top.Write(plain.data(), static_cast<int64_t>(size)), kOk);
        ASSERT_EQ(top.Close(), kOk);
        const Bytes twice = ContentOf(sink);
        Bytes once;
        ASSERT_TRUE(ZlibInflate(twice, false, &once));
        Bytes back;
        ASSERT_TRUE(ZlibInflate(once, true, &back));
        EXPECT_TRUE(back == plain);

        IEosStream* source = MakeGrowable(twice, kEosOpenRead);
        IEosStream* inner = new CEosDeflateStream(&source, false);
        CEosDeflateStream reader(&inner, true);
        ASSERT_EQ(reader.Open(kEosOpenRead), kOk);
        EXPECT_TRUE(ReadAll(&reader, 65536) == plain) << size;
    }
}

TEST(DeflateStreamTest, ByteReadsAcrossBlockEnds)
{
    const Bytes plain = SampleText(140000, 6);
    auto reader = Reader(ZlibDeflate(plain, true), true);
    Bytes back;
    int byte = 0;
    while (reader->ReadByte(&byte) == kOk && byte != -1)
        back.push_back(static_cast<unsigned char>(byte));
    EXPECT_TRUE(back == plain);
}

TEST(DeflateStreamTest, CloneReadsIndependently)
{
    const Bytes plain = SampleText(100000);
    auto reader = Reader(ZlibDeflate(plain, false), false);
    Bytes head(1000);
    int64_t got = 0;
    ASSERT_EQ(reader->Read(head.data(), 1000, &got), kOk);
    std::unique_ptr<IEosStream> copy(reader->Clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Open(kEosOpenRead), kOk);
    EXPECT_TRUE(ReadAll(copy.get()) == plain);
    EXPECT_EQ(reader->Tell(), 1000);
    EXPECT_TRUE(ReadAll(reader.get()) == Bytes(plain.begin() + 1000, plain.end()));
}

TEST(DeflateStreamTest, ConstructionAndDisposal)
{
    IEosStream* none = nullptr;
    EXPECT_THROW(CEosDeflateStream(&none, false), std::invalid_argument);

    // An open inner stream is closed when it is taken; Discard passes down.
    bool destroyed = false;
    IEosStream* inner = new CDestroyFlagStream(&destroyed);
    ASSERT_EQ(inner->Open(kEosOpenWrite), kOk);
    IEosStream* observed = inner;
    auto* writer = new CEosDeflateStream(&inner, false);
    EXPECT_FALSE(observed->IsOpen());
    ASSERT_EQ(writer->Open(kEosOpenWrite), kOk);
    EXPECT_EQ(writer->SetAccess(0), kFailed);
    EXPECT_EQ(writer->SetAccess(kEosAccessWrite), kOk);
    writer->Discard();
    EXPECT_TRUE(destroyed);
}

} // namespace

namespace {

struct LimitCase {
    size_t plainSize;
    int64_t limit;
    int64_t piece; // read piece: below a block goes through the current block, above it decodes directly
    bool fits;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.plainSize << " bytes, limit " << c.limit << ", read by " << c.piece;
}

class DeflateOutputLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(DeflateOutputLimitTest, ReaderStopsAtItsLimit)
{
    const LimitCase c = GetParam();
    const Bytes plain(c.plainSize, 'z'); // compresses about a thousandfold
    auto reader = Reader(ZlibDeflate(plain, true), true);
    reader->SetOutputLimit(c.limit);
    Bytes back;
    Bytes buffer(static_cast<size_t>(c.piece));
    int result = kOk;
    for (;;) {
        int64_t got = 0;
        result = reader->Read(buffer.data(), c.piece, &got);
        back.insert(back.end(), buffer.begin(), buffer.begin() + got);
        if (result != kOk || got == 0)
            break;
    }
    if (c.fits) {
        EXPECT_EQ(result, kOk);
        EXPECT_TRUE(back == plain);
        EXPECT_EQ(reader->GetSize(), static_cast<int64_t>(c.plainSize));
    } else {
        EXPECT_EQ(result, kStreamDecodeFailed);
        EXPECT_EQ(static_cast<int64_t>(back.size()), c.limit);
        EXPECT_EQ(reader->GetSize(), -1);
    }

    // A clone keeps the limit.
    std::unique_ptr<IEosStream> copy(reader->Clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Open(kEosOpenRead), kOk);
    Bytes whole(c.plainSize + 1);
    int64_t got = 0;
    EXPECT_EQ(copy->Read(whole.data(), static_cast<int64_t>(whole.size()), &got), c.fits ? kOk : kStreamDecodeFailed);
    EXPECT_EQ(got, c.fits ? static_cast<int64_t>(c.plainSize) : c.limit);
}

INSTANTIATE_TEST_SUITE_P(Limits, DeflateOutputLimitTest,
                         testing::Values(LimitCase{0, 0, 100, true}, LimitCase{1, 0, 100, false},
                                         LimitCase{5000, 5000, 100, true}, LimitCase{5000, 5000, 1 << 20, true},
                                         LimitCase{5000, 4999, 100, false}, LimitCase{5000, 4999, 1 << 20, false},
                                         LimitCase{5000, 1 << 20, 1 << 20, true},
                                         LimitCase{4 << 20, 65536, 65536, false},
                                         LimitCase{4 << 20, 100000, 1 << 20, false}));

TEST(DeflateStreamTest, BuffersFromACacheGoBackWhenTheStreamCloses)
{
    auto cache = std::make_shared<CStreamBufferCache>(8);
    // Spares left full of other streams' bytes.
    std::unique_ptr<unsigned char[]> junk[3];
    for (auto& buffer : junk) {
        buffer = cache->Take();
        std::memset(buffer.get(), 0x5A, CStreamBufferCache::kBufferSize);
    }
    for (auto& buffer : junk)
        cache->Give(std::move(buffer));
    ASSERT_EQ(cache->SpareCount(), 3u);
    const Bytes plain = SampleText(300000, 17);
    const Bytes packed = ZlibDeflate(plain, true);
    IEosStream* inner = MakeGrowable(packed, kEosOpenNone);
    CEosDeflateStream reader(&inner, true);
    reader.UseBufferCache(cache);
    // Through the current block and straight into the caller's buffer, and
    // again from a clone while the first reader still holds its buffers.
    for (int64_t piece : {int64_t{1000}, int64_t{1} << 20}) {
        const size_t spares = cache->SpareCount();
        ASSERT_EQ(reader.Open(kEosOpenRead), kOk);
        EXPECT_TRUE(ReadAll(&reader, piece) == plain) << piece;
        std::unique_ptr<IEosStream> clone(reader.Clone());
        ASSERT_TRUE(clone);
        ASSERT_EQ(clone->Open(kEosOpenRead), kOk);
        EXPECT_TRUE(ReadAll(clone.get(), piece) == plain) << piece;
        EXPECT_LT(cache->SpareCount(), spares) << piece;
        clone->Close();
        ASSERT_EQ(reader.Close(), kOk);
        EXPECT_GE(cache->SpareCount(), spares);
    }

    // A writer's buffer comes from the cache too.
    auto* sink = new CEosDynamicMemoryStream();
    IEosStream* target = sink;
    CEosDeflateStream writer(&target, false);
    writer.UseBufferCache(cache);
    ASSERT_EQ(writer.Open(kEosOpenWrite), kOk);
    ASSERT_EQ(writer.Write(plain.data(), static_cast<int64_t>(plain.size())), kOk);
    ASSERT_EQ(writer.Close(), kOk);
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(ContentOf(sink), false, &inflated));
    EXPECT_TRUE(inflated == plain);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
