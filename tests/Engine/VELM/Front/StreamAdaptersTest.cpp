/*
 * Exercises two stream adapters that face opposite ways. CXEKCallerStream presents a caller's
 * IXEKStream to code that works with IEosStream, and CXEKPartStream presents an engine stream as a
 * read-only IXEKStream. For the first, VectorStream plays the caller's object: a test sets its
 * answer and failure switches, drives the adapter, then checks the returned code along with the
 * bytes and call counters left behind. The two interfaces report success differently, Open
 * answering 0 on the engine side and 1 on the caller's, so expected values change with the adapter
 * under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/VELM/Binding/StreamAdapters.h"

namespace ORVIA_UNITY_ID {

namespace {

using EngineResult::Location;

// A caller's stream over a byte vector that counts what reaches it, so the
// tests see which calls the adapter passes on.
class VectorStream final : public IXEKStream {
public:
    explicit VectorStream(std::string bytes, bool readOnly = false) : data(std::move(bytes)), readOnly(readOnly) {}

    // The copy takes the bytes and the read-only flag but starts at position 0 with fresh counters
    // and default answers. Whoever asked for it owns it.
    IXEKStream* Clone() override { return cloneable ? new VectorStream(data, readOnly) : nullptr; }
    int Open(int) override { return openAnswer; }
    void Close() override { ++closes; }
    int64_t GetSize() override { return static_cast<int64_t>(data.size()); }
    // The call is counted before it is checked, so even a refused seek shows in the counter. Any
    // origin other than 0 or 1 counts from the end. A target before the start leaves the position
    // alone, while one past the end is accepted.
    int64_t Seek(int64_t offset, int origin) override
    {
        ++seeks;
        const int64_t base = origin == 0 ? 0 : origin == 1 ? pos : static_cast<int64_t>(data.size());
        if (base + offset < 0)
            return -1;
        pos = base + offset;
        return pos;
    }
    int64_t Tell() override
    {
        ++tells;
        return pos;
    }
    int IsReadOnly() override { return readOnly ? 1 : 0; }
    int64_t Read(void* buffer, int64_t count) override
    {
        if (failReads)
            return -1;
        // A position past the end would make the difference negative; clamping it to 0 turns such
        // a read into an answer of 0 bytes. At position 9 of 11, a request for 5 gives 2.
        const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(data.size()) - pos);
        const int64_t n = std::min(count, left);
        std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
        pos += n;
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (failWrites)
            return -1;
        const auto* bytes = static_cast<const char*>(buffer);
        // Growing first matters because std::string::replace throws when its start lies beyond the
        // end. Writing 3 bytes at position 2 of "abc" resizes it to 5, and the replacement then
        // keeps that length.
        if (pos + count > static_cast<int64_t>(data.size()))
            data.resize(static_cast<size_t>(pos + count));
        data.replace(static_cast<size_t>(pos), static_cast<size_t>(count), bytes, static_cast<size_t>(count));
        pos += count;
        return count;
    }
    int Flush() override { return flushAnswer; }

    std::string data;
    bool readOnly;
    int64_t pos = 0;
    // The defaults mean success, yet they differ: Open succeeds with 1, Flush with 0.
    int openAnswer = 1;
    int flushAnswer = 0;
    bool failReads = false;
    bool failWrites = false;
    bool cloneable = true;
    int closes = 0;
    int seeks = 0;
    int tells = 0;
};

TEST(CallerStreamTest, ReadsSeeksAndWritesThroughTheCallersStream)
{
    VectorStream caller("hello world");
    CXEKCallerStream stream(&caller);
    ASSERT_EQ(stream.Open(kEosOpenReadWrite), 0);
    EXPECT_EQ(stream.GetSize(), 11);
    EXPECT_EQ(stream.GetAccess(), kEosAccessReadWrite);

    char buffer[5] = {};
    int64_t read = 0;
    ASSERT_EQ(stream.Read(buffer, 5, &read), 0);
    EXPECT_EQ(read, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    // Five back from the end of 11 bytes is position 6, the 'w'.
    ASSERT_EQ(stream.Seek(-5, kEosSeekEnd), 0);
    int byte = 0;
    ASSERT_EQ(stream.ReadByte(&byte), 0);
    EXPECT_EQ(byte, 'w');
    ASSERT_EQ(stream.Seek(0, kEosSeekBegin), 0);
    ASSERT_EQ(stream.Write("J", 1), 0);
    EXPECT_EQ(caller.data, "Jello world");

    ASSERT_EQ(stream.Seek(0, kEosSeekEnd), 0);
    EXPECT_TRUE(stream.IsEOF());
    // Reaching the end is no error: the call still answers 0 and the byte becomes -1.
    ASSERT_EQ(stream.ReadByte(&byte), 0);
    EXPECT_EQ(byte, -1);
}

TEST(CallerStreamTest, EveryOperationWithoutACallerStreamGivesItsCode)
{
    // With no caller, operations that return a result code each give their own Location, while
    // size and position can only answer -1. IsEOF answers true, so a loop reading until the end
    // stops.
    CXEKCallerStream stream(nullptr);
    char buffer[4];
    int64_t read = 0;
    int byte = 0;
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.Open(kEosOpenRead), Location(999, 50));
    EXPECT_EQ(stream.Clear(), Location(999, 38));
    EXPECT_EQ(stream.SeekToBegin(), Location(999, 68));
    EXPECT_EQ(stream.ReadByte(&byte), Location(999, 109));
    EXPECT_EQ(stream.Read(buffer, 4, &read), Location(999, 128));
    EXPECT_EQ(stream.Write("x", 1), Location(999, 144));
    EXPECT_EQ(stream.Flush(), Location(999, 155));
    EXPECT_EQ(stream.Seek(0, kEosSeekBegin), Location(999, 178));
    EXPECT_EQ(stream.SetAccess(kEosAccessRead), Location(999, 230));
    EXPECT_EQ(stream.GetSize(), -1);
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(stream.GetAccess(), kEosAccessRead);
    EXPECT_EQ(stream.Clone(), nullptr);
}

TEST(CallerStreamTest, ReadOnlyCallerRefusesWritingButAcceptsReadAccess)
{
    VectorStream caller("abc", /*readOnly=*/true);
    CXEKCallerStream stream(&caller);
    EXPECT_EQ(stream.GetAccess(), kEosAccessRead);
    // The second number tells the causes apart: Write gives 144 without a caller, 145 for a
    // read-only one and 147 when the caller's write fails.
    EXPECT_EQ(stream.Write("x", 1), Location(999, 145));
    EXPECT_EQ(stream.WriteByte('x'), Location(999, 145));
    EXPECT_EQ(stream.Flush(), Location(999, 156));
    EXPECT_EQ(stream.Clear(), Location(999, 39));
    EXPECT_EQ(stream.SetAccess(kEosAccessRead), 0);
    EXPECT_EQ(stream.SetAccess(kEosAccessReadWrite), Location(999, 232));
    EXPECT_EQ(caller.data, "abc");
}

TEST(CallerStreamTest, CallerFailuresBecomeTheAdaptersCodes)
{
    VectorStream caller("abc");
    CXEKCallerStream stream(&caller);
    caller.openAnswer = 0;
    EXPECT_EQ(stream.Open(kEosOpenRead), Location(999, 54));
    caller.failReads = true;
    char buffer[2];
    int64_t read = 0;
    EXPECT_EQ(stream.Read(buffer, 2, &read), Location(999, 132));
    // The count started at 0, so -1 shows that the failed read overwrote it.
    EXPECT_EQ(read, -1);
    caller.failWrites = true;
    EXPECT_EQ(stream.Write("x", 1), Location(999, 147));
    caller.flushAnswer = 1;
    EXPECT_EQ(stream.Flush(), Location(999, 158));
    // VectorStream answers -1 for a target below 0, which the adapter turns into its own code.
    EXPECT_EQ(stream.Seek(-10, kEosSeekBegin), Location(999, 198));
    EXPECT_EQ(stream.PeekByte(nullptr), 7);
    EXPECT_EQ(stream.SetSize(0), 3);
}

TEST(CallerStreamTest, UnknownSeekOriginNeverReachesTheCaller)
{
    VectorStream caller("abc");
    CXEKCallerStream stream(&caller);
    // VectorStream would take origin 3 as the end and succeed, so the 7 has to come from the
    // adapter; the untouched counter confirms it.
    EXPECT_EQ(stream.Seek(0, 3), 7);
    EXPECT_EQ(caller.seeks, 0);
}

TEST(CallerStreamTest, EmptyStreamIsAtItsEndWithoutAskingThePosition)
{
    VectorStream caller("");
    CXEKCallerStream stream(&caller);
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(caller.tells, 0);
}

// The caller's interface cannot truncate, so clearing a stream that holds
// bytes must not report success while the old bytes stay.
TEST(CallerStreamTest, ClearRefusesAStreamThatStillHoldsBytes)
{
    VectorStream full("old bytes");
    CXEKCallerStream fullStream(&full);
    EXPECT_EQ(fullStream.Clear(), EngineResult::kNotSupported);
    EXPECT_EQ(full.data, "old bytes");

    VectorStream empty("");
    CXEKCallerStream emptyStream(&empty);
    EXPECT_EQ(emptyStream.Clear(), 0);
    empty.flushAnswer = 1;
    // The adapter's own flush code passes through.
    EXPECT_EQ(emptyStream.Clear(), Location(999, 158));
}

TEST(CallerStreamTest, CloneWrapsTheCallersCloneAndCloseLeavesTheCallersObject)
{
    VectorStream caller("abc");
    {
        // The inner block destroys the adapter before the closes are counted.
        CXEKCallerStream stream(&caller);
        IEosStream* copy = stream.Clone();
        ASSERT_NE(copy, nullptr);
        char buffer[3];
        int64_t read = 0;
        ASSERT_EQ(copy->Read(buffer, 3, &read), 0);
        EXPECT_EQ(std::string(buffer, 3), "abc");
        // The clone's caller stream is a new object nobody else holds: it
        // goes with its adapter (the leak checker of the sanitizer build
        // would see it otherwise).
        EXPECT_NE(static_cast<CXEKCallerStream*>(copy)->GetCaller(), &caller);
        delete copy;
        caller.cloneable = false;
        EXPECT_EQ(stream.Clone(), nullptr);
    }
    // Nothing here calls Close directly, so the single close comes from the adapter's destruction.
    // Deleting the copy closed the cloned caller stream, which has its own counter.
    EXPECT_EQ(caller.closes, 1);
}

class PartStreamTest : public ::testing::Test {
protected:
    // There is no terminating zero, so strings built from this array need an explicit length.
    char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
};

TEST_F(PartStreamTest, ReadsAndSeeksTheEngineStream)
{
    // The engine stream is on the heap and handed over with owns set, so the test must not delete
    // it.
    CXEKPartStream stream(new CEosMemoryStream(bytes, 8, 8), /*owns=*/true);
    ASSERT_EQ(stream.Open(1), 1);
    EXPECT_EQ(stream.GetSize(), 8);
    // 8 - 3 = 5, which leaves three bytes for the read of 8 below.
    EXPECT_EQ(stream.Seek(-3, 2), 5);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "fgh");
    EXPECT_EQ(stream.Tell(), 8);
    EXPECT_EQ(stream.Seek(0, 3), -1);
    EXPECT_EQ(stream.Seek(-1, 0), -1);
}

TEST_F(PartStreamTest, IsReadOnlyAndOffersNoClone)
{
    // Declared outside the block so that it outlives the adapter, which does not own it and must
    // not delete it.
    CEosMemoryStream engine(bytes, 8, 8);
    {
        CXEKPartStream stream(&engine, /*owns=*/false);
        ASSERT_EQ(stream.Open(0), 1);
        EXPECT_EQ(stream.IsReadOnly(), 1);
        EXPECT_EQ(stream.Write("zz", 2), -1);
        EXPECT_EQ(stream.Clone(), nullptr);
        EXPECT_EQ(stream.Flush(), 0);
    }
    EXPECT_EQ(std::string(bytes, 8), "abcdefgh");
}

TEST(PartStreamNullTest, WithoutAStreamEveryQueryFails)
{
    // Owning a null stream must also survive destruction. Open signals failure with 0 here, the
    // other calls with -1.
    CXEKPartStream stream(nullptr, true);
    char buffer[1];
    EXPECT_EQ(stream.Open(1), 0);
    EXPECT_EQ(stream.GetSize(), -1);
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_EQ(stream.Seek(0, 0), -1);
    EXPECT_EQ(stream.Read(buffer, 1), -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
