/*
 * Checks a stream laid over a fixed block of memory that the caller owns: what each open mode
 * makes of content already there, what happens at the capacity, and how access, construction and
 * cloning behave. The constructor takes the memory, its capacity and the length of the content it
 * already holds. The byte buffer is declared before the stream in each test, so the memory
 * outlives the stream that points into it. Many refusals are compared with >= 12040000, which
 * accepts any code from that value up, not one exact code.
 */
#include "Engine/Base/Stream/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "Engine/Base/EngineResult.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

TEST(MemoryStreamTest, AppendWritesAfterTheOldContentAndCloseShowsBoth)
{
    Bytes buffer = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0, 0, 0};
    CEosMemoryStream s(buffer.data(), 16, 10);
    ASSERT_EQ(s.Open(kEosOpenAppend), kOk);
    // While open for appending, size and position count only the new bytes. The 10 old ones leave
    // room for 16 - 10 = 6, and after Close the size is 10 + 6 = 16.
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.Tell(), 0);
    const Bytes six = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(s.Write(six.data(), 6), kOk);
    EXPECT_GE(s.Write(six.data(), 1), 12040000); // the buffer is full
    EXPECT_EQ(s.GetSize(), 6);
    ASSERT_EQ(s.Close(), kOk);
    EXPECT_EQ(s.GetSize(), 16);
    ASSERT_EQ(s.Open(kEosOpenRead), kOk);
    const Bytes expected = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(ReadAll(&s), expected);
    EXPECT_EQ(s.Close(), kOk);
    EXPECT_EQ(s.Close(), kOk); // closing twice changes nothing
    EXPECT_EQ(s.GetSize(), 16);
}

TEST(MemoryStreamTest, WriteThatDoesNotFitWritesNothing)
{
    Bytes buffer(8, '.');
    CEosMemoryStream s(buffer.data(), 8, 0);
    ASSERT_EQ(s.Open(kEosOpenReadWrite), kOk);
    const Bytes nine(9, 'x');
    EXPECT_GE(s.Write(nine.data(), 9), 12040000);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.Tell(), 0);
    // The refused write must not have stored the 8 bytes that would have fitted.
    EXPECT_EQ(buffer, Bytes(8, '.'));
    EXPECT_EQ(s.Write(nine.data(), 8), kOk);
    // The position is now 8, so 8 + INT64_MAX would overflow a signed sum. The refusal must also
    // come before any copying, as the source holds only nine bytes.
    EXPECT_GE(s.Write(nine.data(), INT64_MAX), 12040000);
}

TEST(MemoryStreamTest, SetSizeStaysBelowTheCapacity)
{
    Bytes buffer(16, 'x');
    CEosMemoryStream s(buffer.data(), 16, 10);
    ASSERT_EQ(s.Open(kEosOpenReadWrite), kOk);
    ASSERT_EQ(s.Seek(8, kEosSeekBegin), kOk);
    // SetSize stops one short of the capacity, 15 of 16, although writes may fill a buffer
    // completely.
    EXPECT_GE(s.SetSize(16), 12040000);
    EXPECT_GE(s.SetSize(-1), 12040000);
    EXPECT_EQ(s.SetSize(15), kOk);
    EXPECT_EQ(s.GetSize(), 15);
    EXPECT_EQ(s.SetSize(4), kOk);
    EXPECT_EQ(s.Tell(), 4); // moved back to the new end
}

TEST(MemoryStreamTest, OpenModesOnExistingContent)
{
    struct Case {
        int mode;
        int64_t size;
        int access;
    };
    // Append shows size 0 although it keeps the 10 old bytes; they count again after Close.
    const Case cases[] = {{kEosOpenRead, 10, kEosAccessRead},
                          {kEosOpenWrite, 0, kEosAccessWrite},
                          {kEosOpenAppend, 0, kEosAccessWrite},
                          {kEosOpenReadWrite, 10, kEosAccessReadWrite},
                          {kEosOpenTruncRW, 0, kEosAccessReadWrite}};
    for (const auto& c : cases) {
        Bytes buffer(16, 'x');
        CEosMemoryStream s(buffer.data(), 16, 10);
        ASSERT_EQ(s.Open(c.mode), kOk);
        EXPECT_EQ(s.GetSize(), c.size) << c.mode;
        EXPECT_EQ(s.GetAccess(), c.access) << c.mode;
        EXPECT_EQ(s.Tell(), 0);
    }
}

TEST(MemoryStreamTest, AccessCanOnlyBeNarrowed)
{
    Bytes buffer(4);
    CEosMemoryStream s(buffer.data(), 4, 0);
    EXPECT_GE(s.SetAccess(kEosAccessRead), 12040000); // closed
    ASSERT_EQ(s.Open(kEosOpenReadWrite), kOk);
    EXPECT_EQ(s.SetAccess(kEosAccessRead), kOk);
    EXPECT_GE(s.SetAccess(kEosAccessReadWrite), 12040000);
    EXPECT_GE(s.SetAccess(kEosAccessWrite), 12040000);
    EXPECT_EQ(s.SetAccess(kEosAccessRead), kOk);
    EXPECT_EQ(s.Write(buffer.data(), 1), kStreamNotWritable);
    // Opening again, with no Close between, restores full access after the narrowing.
    ASSERT_EQ(s.Open(kEosOpenReadWrite), kOk);
    EXPECT_GE(s.SetAccess(-1), 12040000);
    EXPECT_GE(s.SetAccess(3), 12040000);
    EXPECT_EQ(s.GetAccess(), kEosAccessReadWrite);
}

TEST(MemoryStreamTest, RefusedConstruction)
{
    Bytes buffer(4);
    EXPECT_THROW(CEosMemoryStream(nullptr, 4, 0), std::invalid_argument);
    EXPECT_THROW(CEosMemoryStream(buffer.data(), 4, 5), std::invalid_argument);
    EXPECT_THROW(CEosMemoryStream(buffer.data(), 4, -1), std::invalid_argument);
    // Content of 4 in a capacity of 3: Create answers null where the constructor throws. Content
    // equal to the capacity is accepted.
    EXPECT_EQ(CEosMemoryStream::Create(buffer.data(), 3, 4), nullptr);
    std::unique_ptr<CEosMemoryStream> made(CEosMemoryStream::Create(buffer.data(), 4, 4));
    EXPECT_NE(made, nullptr);
}

TEST(MemoryStreamTest, CloneSharesTheCallersBuffer)
{
    Bytes buffer = {'a', 'b', 'c', 0};
    CEosMemoryStream s(buffer.data(), 4, 3);
    std::unique_ptr<IEosStream> copy(s.Clone());
    ASSERT_TRUE(copy);
    // The clone was made before this write, so reading 'z' through it shows that both streams use
    // the same memory.
    ASSERT_EQ(s.Open(kEosOpenReadWrite), kOk);
    const unsigned char z = 'z';
    ASSERT_EQ(s.Write(&z, 1), kOk);
    ASSERT_EQ(copy->Open(kEosOpenRead), kOk);
    EXPECT_EQ(ReadAll(copy.get()), (Bytes{'z', 'b', 'c'}));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
