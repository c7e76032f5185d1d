// The behaviour every stream kind shares, as one table: each kind against
// each operation in the states where the status codes differ.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/DeflateStream.h"
#include "Engine/Base/Stream/FileStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/ReadOnlySubStream.h"
#include "support/bytes/StreamFixtures.h"
#include "support/bytes/StreamKinds.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

// kLoc and kNA are markers in the expected table, not results. StatusOfEveryOperation turns kLoc
// into a lower bound check and skips a kNA cell before the operation runs.
constexpr int kLoc = -1000; // a location code of the kind
constexpr int kNA = -2000;  // the operation does not apply to the kind

// The order carries meaning. The enumerators index kOpNames and Kind::expected, and Run compares
// against kReadOnWriter to decide how to open the stream. The values up to kClearClosed run on a
// closed stream, those from kReadNegativeCount to kWidenAccessOnReader on a reader, and the rest
// on a writer. A new operation has to go into its group and at the same position in the names and
// in every row of kKinds.
enum Op {
    kOpenMode6,
    kOpenMode4,
    kOpenMode2,
    kReadClosed,
    kWriteClosed,
    kPeekClosed,
    kSeekClosed,
    kFlushClosed,
    kClearClosed,
    kReadNegativeCount,
    kReadNullBuffer,
    kWriteOnReader,
    kClearOnReader,
    kSetSizeOnReader,
    kFlushOnReader,
    kSeekOrigin3,
    kSeekPastEnd,
    kSeekNegative,
    kSeekFromEndPlusOne,
    kWidenAccessOnReader,
    kReadOnWriter,
    kPeekOnWriter,
    kWriteNegativeLength,
    kWriteNullData,
    kSetSizeOnWriter,
    kOpCount
};

// Indexed by Op. The array size is fixed by kOpCount, so a forgotten name would compile and leave
// a null pointer at the end.
const char* const kOpNames[kOpCount] = {
    "OpenMode6",      "OpenMode4",     "OpenMode2",           "ReadClosed",         "WriteClosed",
    "PeekClosed",     "SeekClosed",    "FlushClosed",         "ClearClosed",        "ReadNegativeCount",
    "ReadNullBuffer", "WriteOnReader", "ClearOnReader",       "SetSizeOnReader",    "FlushOnReader",
    "SeekOrigin3",    "SeekPastEnd",   "SeekNegative",        "SeekFromEndPlusOne", "WidenAccessOnReader",
    "ReadOnWriter",   "PeekOnWriter",  "WriteNegativeLength", "WriteNullData",      "SetSizeOnWriter"};

// The content every kind shows when opened for reading.
const Bytes kContent = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

// One row of the table: a stream kind and the status it must give for each Op. The statuses are
// matched by position alone, and a row that is too short is filled up with zeros.
struct Kind {
    const StreamKind* kind;
    int expected[kOpCount];
};

// GoogleTest finds this by argument lookup and prints the kind's name for a failing parameter
// instead of its raw bytes.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.kind->name; }

// clang-format off
const Kind kKinds[] = {
    {&kStreamKinds[0],
     {kStreamBadOpenMode, kOk, kOk, kStreamNotOpen, kStreamNotOpen, kStreamNotOpen, kStreamNotOpen,
      kStreamNotOpen, kStreamNotOpen, kLoc, kLoc, kStreamNotWritable, kStreamNotWritable,
      kStreamNotWritable, kStreamNotWritable, kInvalidArgument, kLoc, kLoc, kLoc, kLoc,
      kStreamNotReadable, kStreamNotReadable, kInvalidArgument, kInvalidArgument, kOk}},
    {&kStreamKinds[1],
     {kStreamBadOpenMode, kOk, kOk, kStreamNotOpen, kStreamNotOpen, kStreamNotOpen, kStreamNotOpen,
      kStreamNotOpen, kStreamNotOpen, kLoc, kLoc, kStreamNotWritable, kStreamNotWritable,
      kStreamNotWritable, kStreamNotWritable, kInvalidArgument, kLoc, kLoc, kLoc, kLoc,
      kStreamNotReadable, kStreamNotReadable, kLoc, kLoc, kOk}},
    {&kStreamKinds[2],
     {kStreamBadOpenMode, kOk, kOk, kStreamNotOpen, kStreamNotOpen, kStreamNotOpen, kStreamNotOpen,
      kOk, kStreamNotOpen, kLoc, kInvalidArgument, kStreamNotWritable, kStreamNotWritable,
      kStreamNotWritable, kOk, kInvalidArgument, kLoc, kLoc, kLoc, kLoc,
      kStreamNotReadable, kStreamNotReadable, kLoc, kLoc, kOk}},
    {&kStreamKinds[3],
     {kStreamBadOpenMode, kStreamBadOpenMode, kStreamBadOpenMode, kStreamNotOpen,
      kUnsupportedAlgorithm, kStreamNotOpen, kStreamNotOpen, kUnsupportedAlgorithm,
      kUnsupportedAlgorithm, kInvalidArgument, kInvalidArgument, kUnsupportedAlgorithm,
      kUnsupportedAlgorithm, kUnsupportedAlgorithm, kUnsupportedAlgorithm, kInvalidArgument, kLoc,
      kLoc, kLoc, kFailed, kNA, kNA, kNA, kNA, kNA}},
    {&kStreamKinds[4],
     {kStreamBadOpenMode, kStreamBadOpenMode, kOk, kStreamNotOpen, kStreamNotOpen, kStreamNotOpen,
      kStreamNotOpen, kStreamNotOpen, kStreamNotOpen, kLoc, kInvalidArgument, kStreamNotWritable,
      kLoc, kStreamNotWritable, kStreamNotWritable, kInvalidArgument, kLoc, kLoc,
      kUnsupportedAlgorithm, kLoc, kStreamNotReadable, kStreamNotReadable, kLoc, kLoc,
      kNotSupported}},
    {&kStreamKinds[5],
     {kStreamBadOpenMode, kStreamBadOpenMode, kOk, kStreamNotOpen, kStreamNotOpen, kStreamNotOpen,
      kStreamNotOpen, kStreamNotOpen, kStreamNotOpen, kLoc, kInvalidArgument, kStreamNotWritable,
      kLoc, kStreamNotWritable, kStreamNotWritable, kInvalidArgument, kLoc, kLoc,
      kUnsupportedAlgorithm, kLoc, kStreamNotReadable, kStreamNotReadable, kLoc, kLoc,
      kNotSupported}},
};
// clang-format on

class StreamContractTest : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override { m_stream.reset(Make()); }

    // The caller owns the returned stream, while m_keep holds what the stream needs to stay alive
    // beside it. Both SetUp and the status loop put the result straight into m_stream.
    IEosStream* Make() { return GetParam().kind->make(&m_keep, kContent); }

    // Runs the operation in the state it names and returns its status.
    int Run(Op op)
    {
        IEosStream* s = m_stream.get();
        unsigned char buffer[32] = {};
        int64_t got = 0;
        int byte = 0;
        const int64_t size = static_cast<int64_t>(kContent.size());
        // These operations run on the stream just as Make returned it, without an Open before
        // them. Everything else leaves through the default and is opened below.
        switch (op) {
        case kOpenMode6:
            return s->Open(6);
        case kOpenMode4:
            return s->Open(kEosOpenReadWrite);
        case kOpenMode2:
            return s->Open(kEosOpenWrite);
        case kReadClosed:
            return s->Read(buffer, 1, &got);
        case kWriteClosed:
            return s->Write(buffer, 1);
        case kPeekClosed:
            return s->PeekByte(&byte);
        case kSeekClosed:
            return s->Seek(0, kEosSeekBegin);
        case kFlushClosed:
            return s->Flush();
        case kClearClosed:
            return s->Clear();
        default:
            break;
        }
        // The enum order makes this single comparison pick out the operations that need an open
        // reader.
        if (op < kReadOnWriter) {
            EXPECT_EQ(s->Open(kEosOpenRead), kOk);
            switch (op) {
            case kReadNegativeCount:
                return s->Read(buffer, -1, &got);
            case kReadNullBuffer:
                return s->Read(nullptr, 1, &got);
            case kWriteOnReader:
                return s->Write(buffer, 1);
            case kClearOnReader:
                return s->Clear();
            case kSetSizeOnReader:
                return s->SetSize(3);
            case kFlushOnReader:
                return s->Flush();
            case kSeekOrigin3:
                return s->Seek(0, 3);
            case kSeekPastEnd:
                // The content has 10 bytes, so this asks for position 11, the first one past what
                // a seek accepts. Position 10 itself is allowed, as RefusedSeekLeavesThePosition
                // shows.
                return s->Seek(size + 1, kEosSeekBegin);
            case kSeekNegative:
                return s->Seek(-1, kEosSeekBegin);
            case kSeekFromEndPlusOne:
                // The last two rows expect kUnsupportedAlgorithm here, because those kinds refuse
                // the end as an origin, whatever the offset.
                return s->Seek(1, kEosSeekEnd);
            case kWidenAccessOnReader:
                return s->SetAccess(kEosAccessWrite);
            default:
                break;
            }
        }
        // Only writer operations are left. The kind that cannot be opened for writing has kNA in
        // all of these cells, otherwise this check would fail for it.
        EXPECT_EQ(s->Open(kEosOpenWrite), kOk);
        switch (op) {
        case kReadOnWriter:
            return s->Read(buffer, 1, &got);
        case kPeekOnWriter:
            return s->PeekByte(&byte);
        case kWriteNegativeLength:
            return s->Write(buffer, -1);
        case kWriteNullData:
            return s->Write(nullptr, 1);
        case kSetSizeOnWriter:
            return s->SetSize(3);
        default:
            break;
        }
        // Reached only by an Op that has no case above. The recorded failure matters because the
        // kOk returned next could match the table by chance.
        ADD_FAILURE() << "unknown operation";
        return kOk;
    }

    StreamKeep m_keep; // declared first: outlives the stream
    std::unique_ptr<IEosStream> m_stream;
};

// Runs every applicable operation on a stream of its own, so that no status depends on what an
// earlier operation left behind.
TEST_P(StreamContractTest, StatusOfEveryOperation)
{
    for (int op = 0; op < kOpCount; ++op) {
        const int expected = GetParam().expected[op];
        if (expected == kNA)
            continue;
        SCOPED_TRACE(kOpNames[op]);
        // The old stream is destroyed first. With the second reset alone, Make would already be
        // using m_keep again while the old stream still lived.
        m_stream.reset();
        m_stream.reset(Make());
        const int result = Run(static_cast<Op>(op));
        // Only the lower bound of a location code is checked, so the table does not depend on the
        // exact place in the kind that reports it.
        if (expected == kLoc)
            EXPECT_GE(result, 12010000) << "expected a location code, got " << result;
        else
            EXPECT_EQ(result, expected);
    }
}

// A closed stream claims to be at its end, so a loop that runs until IsEOF stops at once. The test
// also checks that mode 0 closes an open stream and that a refused mode leaves it closed.
TEST_P(StreamContractTest, ClosedStreamReportsNoPosition)
{
    IEosStream* s = m_stream.get();
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(s->Tell(), -1);
    EXPECT_TRUE(s->IsEOF());
    EXPECT_EQ(s->GetType(), GetParam().kind->type);
    EXPECT_EQ(s->Open(kEosOpenRead), kOk);
    EXPECT_TRUE(s->IsOpen());
    EXPECT_EQ(s->Open(kEosOpenNone), kOk); // mode 0 only closes
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(s->Open(6), kStreamBadOpenMode);
    EXPECT_FALSE(s->IsOpen());
}

TEST_P(StreamContractTest, ReaderDeliversTheContentAndStopsAtTheEnd)
{
    IEosStream* s = m_stream.get();
    ASSERT_EQ(s->Open(kEosOpenRead), kOk);
    EXPECT_EQ(s->GetAccess(), kEosAccessRead);
    EXPECT_EQ(s->IsRandomAccess(), GetParam().kind->randomAccess);
    // A kind that learns its size only by reading answers -1 here. After the end has been reached
    // below, every kind must answer 10.
    EXPECT_EQ(s->GetSize(), GetParam().kind->sizeKnownBeforeEnd ? 10 : -1);
    EXPECT_EQ(s->Tell(), 0);

    int byte = 0;
    EXPECT_EQ(s->PeekByte(&byte), kOk);
    EXPECT_EQ(byte, '0');
    EXPECT_EQ(s->ReadByte(&byte), kOk);
    EXPECT_EQ(byte, '0');
    EXPECT_EQ(s->Tell(), 1);

    int64_t got = -1;
    unsigned char buffer[32] = {};
    // A read of zero bytes succeeds and still has to store its count, which is why got starts at
    // -1.
    EXPECT_EQ(s->Read(buffer, 0, &got), kOk);
    EXPECT_EQ(got, 0);
    // One byte is already consumed, so a request for 32 delivers the remaining 9. A short read is
    // a success, not an error.
    EXPECT_EQ(s->Read(buffer, sizeof(buffer), &got), kOk);
    ASSERT_EQ(got, 9);
    EXPECT_EQ(std::memcmp(buffer, kContent.data() + 1, 9), 0);
    EXPECT_EQ(s->Tell(), 10);
    EXPECT_TRUE(s->IsEOF());
    EXPECT_EQ(s->GetSize(), 10);

    // At the end: byte -1 with result 0, a read of nothing, no movement.
    EXPECT_EQ(s->ReadByte(&byte), kOk);
    EXPECT_EQ(byte, -1);
    EXPECT_EQ(s->Read(buffer, 4, &got), kOk);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(s->Tell(), 10);

    // Back to the start and over the content again.
    EXPECT_EQ(s->SeekToBegin(), kOk);
    EXPECT_EQ(ReadAll(s, 3), kContent);
}

// Seeks that would leave the range have to fail without moving the stream, including offsets that
// overflow when added to the position.
TEST_P(StreamContractTest, RefusedSeekLeavesThePosition)
{
    IEosStream* s = m_stream.get();
    ASSERT_EQ(s->Open(kEosOpenRead), kOk);
    ASSERT_EQ(s->Seek(4, kEosSeekBegin), kOk);
    // From position 4 this leads to -1.
    EXPECT_NE(s->Seek(-5, kEosSeekCurrent), kOk);
    EXPECT_EQ(s->Tell(), 4);
    // 4 + INT64_MAX does not fit into 64 bits. The sum must be refused and not wrap round to a
    // negative position.
    EXPECT_NE(s->Seek(INT64_MAX, kEosSeekCurrent), kOk);
    EXPECT_NE(s->Seek(INT64_MIN, kEosSeekCurrent), kOk);
    // Kinds without random access are not held to their old position after the two extreme seeks.
    // The absolute seek below gives every kind a known position again.
    if (GetParam().kind->randomAccess) {
        EXPECT_EQ(s->Tell(), 4);
    }
    // Seeking to the size is accepted.
    EXPECT_EQ(s->Seek(10, kEosSeekBegin), kOk);
    EXPECT_EQ(s->Tell(), 10);
    // 10 - 3 = 7, and the content is chosen so that the byte at position 7 is the character '7'.
    EXPECT_EQ(s->Seek(-3, kEosSeekCurrent), kOk);
    int byte = 0;
    EXPECT_EQ(s->PeekByte(&byte), kOk);
    EXPECT_EQ(byte, '7');
}

// The original is open at position 3 when it is cloned, and the copy is then read to its end. A
// position shared between the two would show up as a changed Tell at the end.
TEST_P(StreamContractTest, CloneIsAClosedStreamOverTheSameData)
{
    IEosStream* s = m_stream.get();
    ASSERT_EQ(s->Open(kEosOpenRead), kOk);
    ASSERT_EQ(s->Seek(3, kEosSeekBegin), kOk);
    std::unique_ptr<IEosStream> copy(s->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetType(), GetParam().kind->type);
    EXPECT_FALSE(copy->IsOpen());
    ASSERT_EQ(copy->Open(kEosOpenRead), kOk);
    EXPECT_EQ(ReadAll(copy.get()), kContent);
    // The original keeps its own position.
    EXPECT_EQ(s->Tell(), 3);
}

TEST_P(StreamContractTest, WriterRoundTripOrRefusal)
{
    IEosStream* s = m_stream.get();
    if (!GetParam().kind->writable) {
        EXPECT_EQ(s->Open(kEosOpenWrite), kStreamBadOpenMode);
        return;
    }
    ASSERT_EQ(s->Open(kEosOpenWrite), kOk);
    EXPECT_EQ(s->GetAccess(), kEosAccessWrite);
    // Opening for writing drops the ten bytes the kind started with.
    EXPECT_EQ(s->GetSize(), 0);
    const Bytes text = {'n', 'e', 'w', ' ', 't', 'e', 'x', 't'};
    EXPECT_EQ(s->Write(text.data(), 4), kOk);
    EXPECT_EQ(s->WriteByte(0x100 + 't'), kOk); // only the low 8 bits
    EXPECT_EQ(s->Write(text.data() + 5, 3), kOk);
    // An empty write succeeds and does not move the position: 4 + 1 + 3 bytes make the 8 expected
    // below.
    EXPECT_EQ(s->Write(text.data(), 0), kOk);
    EXPECT_EQ(s->Tell(), 8);
    EXPECT_EQ(s->GetSize(), 8);
    EXPECT_EQ(s->Close(), kOk);
    // Reading back needs a new Open, because the stream was open for writing only. The result must
    // be the new text alone, with nothing of the old content after it.
    ASSERT_EQ(s->Open(kEosOpenRead), kOk);
    EXPECT_EQ(ReadAll(s), text);
}

// The kind's name becomes part of the test name, so the names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, StreamContractTest, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.kind->name); });

} // namespace

}  // namespace ORVIA_UNITY_ID
