// Default bodies of the interface and the free functions over streams.
#include "Engine/Base/Stream/IEosStream.h"

#include <gtest/gtest.h>

#include <memory>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/MD5.h"
#include "Engine/Base/Stream/DeflateStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

using StreamPtr = std::unique_ptr<IEosStream>;

// Values outside 0 to 5 are not refused: -1 and 6 give the same access as modes 0 and 1.
TEST(IEosStreamTest, AccessFromOpenMode)
{
    const int expected[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 0}, {5, 0}, {6, 1}, {-1, 1}};
    for (const auto& e : expected)
        EXPECT_EQ(AccessFromOpenMode(e[0]), e[1]) << e[0];
}

// A growable stream whose chosen operation answers "a called operation
// failed", to see which place each default body reports.
class CFailingStream : public CEosDynamicMemoryStream {
public:
    int PeekByte(int* byte) override { return failPeek ? kFailed : CEosDynamicMemoryStream::PeekByte(byte); }
    int Clear() override { return failClear ? kFailed : CEosDynamicMemoryStream::Clear(); }
    int SeekToBegin() override { return failRewind ? kFailed : CEosDynamicMemoryStream::SeekToBegin(); }
    // All three are off at first, so the stream behaves like its base class until a test switches
    // on one failure.
    bool failPeek = false;
    bool failClear = false;
    bool failRewind = false;
};

// The default bodies call other virtual methods and replace a failure of theirs with a code of
// their own. Three different codes come back here for the same kFailed, so a caller can tell which
// step went wrong.
TEST(IEosStreamTest, DefaultBodiesReportTheirOwnPlace)
{
    CFailingStream s;
    s.failClear = true;
    // Opening for writing clears the stream. When that fails, Open must leave the stream closed
    // rather than half open.
    EXPECT_EQ(s.Open(kEosOpenWrite), 12060133);
    EXPECT_FALSE(s.IsOpen());
    s.failClear = false;
    s.failRewind = true;
    // Opening for reading rewinds instead, so the failing rewind is what is reported, with a
    // different code.
    EXPECT_EQ(s.Open(kEosOpenRead), 12060138);
    EXPECT_FALSE(s.IsOpen());
    s.failRewind = false;
    ASSERT_EQ(s.Open(kEosOpenReadWrite), kOk);
    s.failPeek = true;
    int byte = 0;
    EXPECT_EQ(s.ReadByte(&byte), 12060026);
    // PeekByte is still set to fail, so this result shows that the null pointer is refused before
    // the byte is fetched.
    EXPECT_EQ(s.ReadByte(nullptr), kInvalidArgument);
}

TEST(IEosStreamTest, ValidOpenModesAndAccessValues)
{
    CEosDynamicMemoryStream s;
    // Runs one step past each end of the valid range 0 to 5, and the loop below does the same for
    // 0 to 2.
    for (int mode = -1; mode <= 6; ++mode)
        EXPECT_EQ(s.IsValidOpenMode(mode), mode >= 0 && mode <= 5) << mode;
    for (int access = -1; access <= 3; ++access)
        EXPECT_EQ(s.IsValidAccess(access), access >= 0 && access <= 2) << access;
}

TEST(IEosStreamTest, ReleaseStreamNullsThePointer)
{
    bool destroyed = false;
    IEosStream* s = new CDestroyFlagStream(&destroyed);
    // Clears the caller's pointer as well as destroying the stream, which makes the second call
    // harmless. A null address is accepted too.
    ReleaseStream(&s);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(s, nullptr);
    ReleaseStream(&s);
    ReleaseStream(nullptr);
}

TEST(IEosStreamTest, CopyStreamRefusalsInTheirOrder)
{
    struct Case {
        const char* name;
        bool nullDestination;
        int destinationMode; // 0: closed
        int sourceMode;
        int64_t offset;
        int64_t length;
        int expected;
    };
    // Some rows break two rules at once to fix the order of the checks. A negative offset with
    // both streams closed gives kInvalidArgument, so arguments come before open states. A
    // read-only destination with a write-only source gives kStreamNotWritable, so the destination
    // comes first. The last row passes all of these and fails only in the seek, as offset 5 is
    // past the 4 source bytes.
    const Case cases[] = {
        {"null destination", true, kEosOpenWrite, kEosOpenRead, 0, 0, kInvalidArgument},
        {"negative offset", false, kEosOpenNone, kEosOpenNone, -1, 0, kInvalidArgument},
        {"negative length", false, kEosOpenNone, kEosOpenNone, 0, -1, kInvalidArgument},
        {"destination closed", false, kEosOpenNone, kEosOpenRead, 0, 0, kStreamNotOpen},
        {"source closed", false, kEosOpenWrite, kEosOpenNone, 0, 0, kStreamNotOpen},
        {"destination read-only", false, kEosOpenRead, kEosOpenWrite, 0, 0, kStreamNotWritable},
        {"source write-only", false, kEosOpenWrite, kEosOpenWrite, 0, 0, kStreamNotReadable},
        {"source seek past its end", false, kEosOpenWrite, kEosOpenRead, 5, 0, Location(1202, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamPtr source(MakeGrowable({1, 2, 3, 4}, kEosOpenRead));
        StreamPtr destination(MakeGrowable({9}, kEosOpenRead));
        // Reopens each stream in the row's mode. The results are not checked, since kEosOpenNone
        // is there to leave the stream closed.
        source->Open(c.sourceMode);
        destination->Open(c.destinationMode);
        EXPECT_EQ(CopyStream(c.nullDestination ? nullptr : destination.get(), source.get(), nullptr, 0, 0, c.offset,
                             c.length),
                  c.expected);
        // CopyStream must not open a closed destination on the caller's behalf.
        if (c.destinationMode == kEosOpenNone) {
            EXPECT_FALSE(destination->IsOpen());
        }
    }
    StreamPtr one(MakeGrowable({1}, kEosOpenRead));
    EXPECT_EQ(CopyStream(one.get(), nullptr, nullptr, 0, 0, 0, 0), kInvalidArgument);
}

TEST(IEosStreamTest, CopyStreamPlacesAndCountsTheBytes)
{
    struct Case {
        const char* name;
        int destinationOrigin;
        int sourceOrigin;
        int64_t offset;
        int64_t length;
        Bytes expected;
    };
    const Bytes start = {'a', 'b', 'c', 'd', 'e', 'f'};
    // The source is 1, 2, 4. Origin 0 is the start and 2 the end, the offset applies to the
    // source, and a length of 0 means everything up to the source's end. From offset 1 only 2 and
    // 4 are copied, so they replace 'a' and 'b' and the rest of the destination stays.
    const Case cases[] = {
        {"overwrite from the start, nothing cut", 0, 0, 0, 0, {1, 2, 4, 'd', 'e', 'f'}},
        {"append", 2, 0, 0, 0, {'a', 'b', 'c', 'd', 'e', 'f', 1, 2, 4}},
        {"length above the source", 0, 0, 0, 10, {1, 2, 4, 'd', 'e', 'f'}},
        {"from an offset", 0, 0, 1, 0, {2, 4, 'c', 'd', 'e', 'f'}},
        {"a limited length", 2, 0, 1, 1, {'a', 'b', 'c', 'd', 'e', 'f', 2}},
        {"from the end: nothing", 2, 2, 0, 0, {'a', 'b', 'c', 'd', 'e', 'f'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamPtr source(MakeGrowable({1, 2, 4}, kEosOpenRead));
        StreamPtr destination(MakeGrowable(start, kEosOpenReadWrite));
        EXPECT_EQ(CopyStream(destination.get(), source.get(), nullptr, c.destinationOrigin, c.sourceOrigin, c.offset,
                             c.length),
                  kOk);
        EXPECT_EQ(ContentOf(destination.get()), c.expected);
    }

    StreamPtr source(MakeGrowable({1, 2, 4}, kEosOpenRead));
    StreamPtr destination(MakeGrowable({}, kEosOpenWrite));
    // Starts at a value other than zero to show that the checksum is set and not added to: 1 ^ 2 ^
    // 4 is 0x07, while carrying on from 0xAA would give 0xAD.
    unsigned char x = 0xAA;
    EXPECT_EQ(CopyStream(destination.get(), source.get(), &x, 0, 0, 0, 0), kOk);
    EXPECT_EQ(x, 0x07);
}

TEST(IEosStreamTest, CopyStreamOverManyChunks)
{
    const Bytes text = SampleText(200000);
    StreamPtr source(MakeGrowable(text, kEosOpenRead));
    StreamPtr destination(MakeGrowable({}, kEosOpenWrite));
    unsigned char x = 0;
    // Copies source bytes 1000 up to 151000 of 200000, so the copy has to stop at its length and
    // not at the source's end. The checksum must cover all chunks, not just the last.
    ASSERT_EQ(CopyStream(destination.get(), source.get(), &x, 0, 0, 1000, 150000), kOk);
    const Bytes expected(text.begin() + 1000, text.begin() + 151000);
    EXPECT_EQ(x, ByteXorChecksum(expected.data(), static_cast<int64_t>(expected.size())));
    EXPECT_TRUE(ContentOf(destination.get()) == expected);
}

TEST(IEosStreamTest, CopyStreamFailuresOnEitherSide)
{
    // The source cannot be decoded.
    IEosStream* garbage = MakeGrowable(SampleNoise(1000), kEosOpenRead);
    CEosDeflateStream broken(&garbage, false);
    // Opening succeeds even on noise, so the decoding failure appears only once CopyStream reads.
    ASSERT_EQ(broken.Open(kEosOpenRead), kOk);
    StreamPtr sink(MakeGrowable({}, kEosOpenWrite));
    EXPECT_EQ(CopyStream(sink.get(), &broken, nullptr, 0, 0, 0, 0), kStreamCopyFailed);

    // The destination is full.
    Bytes small(10);
    // Ten bytes of fixed memory against a source of 20, so the destination runs out of room part
    // way.
    CEosMemoryStream full(small.data(), 10, 0);
    ASSERT_EQ(full.Open(kEosOpenWrite), kOk);
    StreamPtr source(MakeGrowable(SampleText(20), kEosOpenRead));
    EXPECT_EQ(CopyStream(&full, source.get(), nullptr, 0, 0, 0, 0), kStreamCopyFailed);
}

TEST(IEosStreamTest, LoadStreamReadsWholeStreams)
{
    const Bytes text = SampleText(100000);
    const Bytes packed = ZlibDeflate(text, false);
    IEosStream* inner = MakeGrowable(packed, kEosOpenRead);
    CEosDeflateStream decoder(&inner, false);
    ASSERT_EQ(decoder.Open(kEosOpenRead), kOk);
    StreamPtr plain(MakeGrowable(text, kEosOpenRead));
    ASSERT_EQ(plain->Seek(500, kEosSeekBegin), kOk); // loading starts from the start
    StreamPtr empty(MakeGrowable({}, kEosOpenRead));

    struct Case {
        IEosStream* stream;
        Bytes expected;
    };
    // The same call has to work for a decoding stream, for a stream not at its start and for an
    // empty one.
    const Case cases[] = {{&decoder, text}, {plain.get(), text}, {empty.get(), {}}};
    for (const auto& c : cases) {
        unsigned char* data = nullptr;
        int64_t length = -1;
        ASSERT_EQ(LoadStream(c.stream, &data, &length), kOk);
        // Holds for the empty stream as well: it yields a real buffer with length 0, not a null
        // pointer.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(length, static_cast<int64_t>(c.expected.size()));
        EXPECT_TRUE(Bytes(data, data + length) == c.expected);
        // LoadStream leaves the buffer to the caller, who frees it with the array form of delete.
        delete[] data;
    }
    unsigned char* data = nullptr;
    int64_t length = 0;
    EXPECT_EQ(LoadStream(nullptr, &data, &length), kInvalidArgument);
    EXPECT_EQ(LoadStream(plain.get(), nullptr, &length), kInvalidArgument);
    EXPECT_EQ(LoadStream(plain.get(), &data, nullptr), kInvalidArgument);
}

TEST(IEosStreamTest, CopyToMemoryStream)
{
    const Bytes text = SampleText(3000);
    StreamPtr source(MakeGrowable(text, kEosOpenRead));
    // The copy must hold all 3000 bytes, not only the 2900 after this position.
    ASSERT_EQ(source->Seek(100, kEosSeekBegin), kOk);
    StreamPtr copy(CopyToMemoryStream(source.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetType(), kEosStreamDynamicMemory);
    EXPECT_EQ(copy->GetAccess(), kEosAccessWrite);
    EXPECT_EQ(copy->Tell(), 0);
    EXPECT_EQ(ContentOf(copy.get()), text);

    EXPECT_EQ(CopyToMemoryStream(nullptr), nullptr);
    StreamPtr closed(MakeGrowable(text, kEosOpenRead));
    // A closed source gives a null result, so a caller can tell it from an empty stream.
    closed->Close();
    EXPECT_EQ(CopyToMemoryStream(closed.get()), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
