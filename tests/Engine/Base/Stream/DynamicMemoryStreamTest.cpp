/*
 * Pins down a memory stream that keeps its content in chunks, doubling from 1024 to 65536 bytes
 * and constant from there. The chunk arithmetic is checked by itself; the other tests drive
 * opening, reading, writing, seeking, resizing and cloning. Content outlives Close, so the mode of
 * the next Open decides whether it is kept, emptied or left before a new origin.
 */
#include "Engine/Base/Stream/DynamicMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Engine/Base/EngineResult.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

TEST(DynamicMemoryStreamTest, ChunkGeometry)
{
    struct Case {
        size_t index;
        int64_t capacity;
        int64_t start;
    };
    // Chunks 0 to 5 hold 1024 + 2048 + ... + 32768 = 64512 bytes, which is where chunk 6 starts.
    // From there each chunk adds 65536, so chunk 100 starts 94 full chunks later.
    const Case cases[] = {{0, 1024, 0},      {1, 2048, 1024},    {5, 32768, 31744},
                          {6, 65536, 64512}, {7, 65536, 130048}, {100, 65536, 64512 + 94 * 65536}};
    for (const auto& c : cases) {
        EXPECT_EQ(CEosDynamicMemoryStream::ChunkCapacity(c.index), c.capacity) << c.index;
        EXPECT_EQ(CEosDynamicMemoryStream::ChunkStart(c.index), c.start) << c.index;
        // The first and the last byte of a chunk must both map back to it, which catches an error
        // of one at either edge.
        EXPECT_EQ(CEosDynamicMemoryStream::ChunkIndex(c.start), c.index);
        EXPECT_EQ(CEosDynamicMemoryStream::ChunkIndex(c.start + c.capacity - 1), c.index);
    }
}

TEST(DynamicMemoryStreamTest, ShortReadDeliversTheContentAndATerminator)
{
    std::unique_ptr<CEosDynamicMemoryStream> s(MakeGrowable(SampleText(1024), kEosOpenRead));
    EXPECT_EQ(s->GetSize(), 1024);
    // The 0xEE filler shows how far the read wrote: one zero after the 1024 bytes, not counted in
    // got, and nothing beyond it.
    Bytes buffer(2000, 0xEE);
    int64_t got = 0;
    ASSERT_EQ(s->Read(buffer.data(), 2000, &got), kOk);
    EXPECT_EQ(got, 1024);
    EXPECT_EQ(buffer[1024], 0);
    EXPECT_EQ(buffer[1025], 0xEE);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1024, SampleText(1024).begin()));
}

TEST(DynamicMemoryStreamTest, ContentSurvivesCloseUntilAnEmptyingOpen)
{
    const Bytes text = SampleText(5000);
    std::unique_ptr<CEosDynamicMemoryStream> s(MakeGrowable(text, kEosOpenRead));
    ASSERT_EQ(s->Close(), kOk);
    EXPECT_EQ(s->GetSize(), 5000); // also while closed
    EXPECT_EQ(ContentOf(s.get()), text);
    ASSERT_EQ(s->Open(kEosOpenReadWrite), kOk);
    EXPECT_EQ(s->GetSize(), 5000);
    // Reopened without a Close in between; this mode empties what the read-write open kept.
    ASSERT_EQ(s->Open(kEosOpenWrite), kOk);
    EXPECT_EQ(s->GetSize(), 0);
    EXPECT_EQ(ContentOf(s.get()), Bytes());
}

TEST(DynamicMemoryStreamTest, AppendKeepsTheOldContentOutsideTheStream)
{
    const Bytes old = SampleText(100, 1);
    std::unique_ptr<CEosDynamicMemoryStream> s(MakeGrowable(old, kEosOpenAppend));
    EXPECT_EQ(s->GetSize(), 0);
    EXPECT_EQ(s->Tell(), 0);
    const Bytes five = {'1', '2', '3', '4', '5'};
    ASSERT_EQ(s->Write(five.data(), 5), kOk);
    EXPECT_EQ(s->GetSize(), 5);
    // The old bytes lie before the origin: no seek reaches them.
    EXPECT_GE(s->Seek(-1, kEosSeekBegin), 12020000);
    // With 5 bytes in the stream this also aims at position -1.
    EXPECT_GE(s->Seek(-6, kEosSeekEnd), 12020000);
    EXPECT_EQ(s->Tell(), 5);
    // Clearing empties the stream, not the bytes before its origin.
    ASSERT_EQ(s->Clear(), kOk);
    ASSERT_EQ(s->Write(five.data(), 5), kOk);
    ASSERT_EQ(s->Close(), kOk);
    Bytes expected = old;
    expected.insert(expected.end(), five.begin(), five.end());
    // Once closed, the stream counts the old 100 bytes again, plus the 5 written after Clear.
    EXPECT_EQ(s->GetSize(), 105);
    EXPECT_EQ(ContentOf(s.get()), expected);
}

TEST(DynamicMemoryStreamTest, MatchesAByteModelAcrossChunks)
{
    CEosDynamicMemoryStream s;
    ASSERT_EQ(s.Open(kEosOpenTruncRW), kOk);
    CheckAgainstByteModel(&s, 12345, 400, 300000);
}

TEST(DynamicMemoryStreamTest, SizeAndSkipEdges)
{
    CEosDynamicMemoryStream s;
    ASSERT_EQ(s.Open(kEosOpenReadWrite), kOk);
    EXPECT_EQ(s.SetSize(-1), kInvalidArgument);
    EXPECT_EQ(s.SetSize(0), kOk);
    EXPECT_EQ(s.Seek(0, kEosSeekBegin), kOk);
    EXPECT_GE(s.SkipByte(), 12020000); // nothing to skip
    EXPECT_EQ(s.SetSize(3000), kOk);
    int byte = -2;
    ASSERT_EQ(s.Seek(2999, kEosSeekBegin), kOk);
    EXPECT_EQ(s.ReadByte(&byte), kOk);
    EXPECT_EQ(byte, 0); // grown bytes read as zeros
    // Reaching the end is no error: the code stays kOk and the byte becomes -1.
    EXPECT_EQ(s.ReadByte(&byte), kOk);
    EXPECT_EQ(byte, -1);
    const unsigned char one = 1;
    // The position is 3000, so this count would overflow the end offset. It must be refused before
    // the one-byte source is read.
    EXPECT_GE(s.Write(&one, INT64_MAX), 12020000);
    EXPECT_EQ(s.GetSize(), 3000);
}

TEST(DynamicMemoryStreamTest, CloneIsIndependent)
{
    const Bytes text = SampleText(70000);
    std::unique_ptr<CEosDynamicMemoryStream> s(MakeGrowable(text, kEosOpenReadWrite));
    std::unique_ptr<IEosStream> copy(s->Clone());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->IsOpen());
    EXPECT_EQ(copy->GetSize(), 70000);
    ASSERT_EQ(copy->Open(kEosOpenReadWrite), kOk);
    const Bytes x(100, 'x');
    ASSERT_EQ(copy->Write(x.data(), 100), kOk);
    ASSERT_EQ(copy->SetSize(80000), kOk);
    EXPECT_EQ(s->GetSize(), 70000);
    ASSERT_EQ(s->SeekToBegin(), kOk);
    EXPECT_EQ(ReadAll(s.get()), text);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
