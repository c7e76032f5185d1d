/*
 * Two adapters are checked: one that puts 32-bit sizes and 0/1 results in front of a 64-bit engine
 * stream, and one that opens a file by path. The first is tested without a stream, over a plain
 * memory stream, over a stream claiming a huge size, and over the stream kinds in kStreamKinds.
 * Sizes and positions that are unknown or do not fit come back as -1, and a short read returns 1
 * but still delivers its bytes and their count. The file adapter is tested for creating, emptying,
 * failing to open and deleting.
 */
#include "Engine/VELM/SXC/XEKStreamWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "support/bytes/StreamKinds.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// A memory stream that claims the size and position of a very large part.
class HugeStream : public CEosMemoryStream {
public:
    explicit HugeStream(void* buffer) : CEosMemoryStream(buffer, 4, 4) {}
    // 3 << 30 is 3221225472, above the int32_t maximum of 2147483647; cut to 32 bits it would turn
    // into -1073741824. The shift is done in int64_t because it would overflow an int.
    int64_t GetSize() override { return int64_t{3} << 30; }
    int64_t Tell() override { return int64_t{3} << 30; }
};

TEST(XEKStreamWrapperTest, WithoutStreamEverythingFails)
{
    CXEKStreamWrapper wrapper(nullptr);
    uint8_t byte = 0;
    // Starts at 5 so that the check below proves a failed Read sets the count to 0.
    int32_t count = 5;
    char buffer[4];
    // Reporting the end lets a loop that reads until EOF stop.
    EXPECT_TRUE(wrapper.IsEOF());
    EXPECT_EQ(wrapper.GetSize(), -1);
    EXPECT_EQ(wrapper.Tell(), -1);
    EXPECT_EQ(wrapper.IsFileStream(), 0);
    EXPECT_EQ(wrapper.Clear(), 1);
    EXPECT_EQ(wrapper.ReadByte(&byte), 1);
    EXPECT_EQ(wrapper.PeekByte(&byte), 1);
    EXPECT_EQ(wrapper.Read(buffer, 4, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(wrapper.WriteByte(1), 1);
    EXPECT_EQ(wrapper.Write(buffer, 4), 1);
    EXPECT_EQ(wrapper.Seek(0, 0), 1);
    EXPECT_EQ(wrapper.SkipByte(), 1);
    // These two calls have no result to check; they just have to return without using the null
    // stream.
    wrapper.Flush();
    wrapper.SeekToBegin();
}

TEST(XEKStreamWrapperTest, ForwardsToTheEngineStream)
{
    std::string data = "0123456789";
    EosMemoryStreamParam param{data.data(), 10, 10};
    IEosStream* stream = nullptr;
    ASSERT_EQ(CreateStream(&stream, kEosStreamMemory, &param, kEosOpenRead), 0);
    CXEKStreamWrapper wrapper(stream);
    EXPECT_EQ(wrapper.GetSize(), 10);
    // An origin other than 1 and 2 seeks from the beginning.
    EXPECT_EQ(wrapper.Seek(3, 7), 0);
    // From here the position is traced by hand: the peek stays at 3, the skip moves to 4, the
    // relative seek to 6, and ReadByte returns '6' and moves to 7.
    EXPECT_EQ(wrapper.Tell(), 3);
    uint8_t byte = 0;
    EXPECT_EQ(wrapper.PeekByte(&byte), 0);
    EXPECT_EQ(byte, '3');
    EXPECT_EQ(wrapper.SkipByte(), 0);
    EXPECT_EQ(wrapper.Seek(2, 1), 0);
    EXPECT_EQ(wrapper.ReadByte(&byte), 0);
    EXPECT_EQ(byte, '6');
    char buffer[8] = {};
    int32_t count = 0;
    // Eight bytes are asked for and three are left. The result is 1, yet the three bytes are
    // delivered and counted, so a caller has to look at count even on failure.
    EXPECT_EQ(wrapper.Read(buffer, 8, &count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(wrapper.ReadByte(&byte), 1);
    EXPECT_TRUE(wrapper.IsEOF());
    // Origin 2 counts from the end: 10 - 4 = 6. Seeking back also works after the end was hit.
    EXPECT_EQ(wrapper.Seek(-4, 2), 0);
    EXPECT_EQ(wrapper.Read(buffer, 4, &count), 0);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // The wrapper does not own the stream it was given; the test releases it.
    ReleaseStream(&stream);
}

TEST(XEKStreamWrapperTest, SizesBeyondThirtyTwoBitsAreNotCut)
{
    char bytes[4] = {};
    HugeStream huge(bytes);
    // The stream is constructed directly rather than through CreateStream, so it has to be opened
    // by hand.
    ASSERT_EQ(huge.Open(kEosOpenRead), 0);
    CXEKStreamWrapper wrapper(&huge);
    EXPECT_EQ(wrapper.GetSize(), -1);
    EXPECT_EQ(wrapper.Tell(), -1);
    EXPECT_EQ(wrapper.Write(bytes, 1), 1);
}

// The wrapper over each kind of engine stream: reads, seeks, the size, a
// short read at the end and the failures, as the binary XML codec meets them.
class XEKStreamWrapperKindTest : public testing::TestWithParam<StreamKind> {};

TEST_P(XEKStreamWrapperKindTest, ReadsSeeksAndFailsAsTheModuleExpects)
{
    const Bytes content = SampleText(3000, 5);
    const int32_t n = static_cast<int32_t>(content.size());
    // Declared before the stream, and so destroyed after it, because make is given a pointer to
    // it.
    StreamKeep keep;
    std::unique_ptr<IEosStream> stream(GetParam().make(&keep, content));
    ASSERT_EQ(stream->Open(kEosOpenRead), 0);
    CXEKStreamWrapper wrapper(stream.get());
    // Some kinds learn their size only on reaching the end, and -1 stands for unknown until then.
    EXPECT_EQ(wrapper.GetSize(), GetParam().sizeKnownBeforeEnd ? n : -1);
    EXPECT_FALSE(wrapper.IsEOF());

    Bytes got(16);
    int32_t count = -1;
    EXPECT_EQ(wrapper.Read(got.data(), 10, &count), 0);
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, content.begin()));
    // Origin 1 is relative: the read above left the position at 10, and 10 + 1990 = 2000.
    EXPECT_EQ(wrapper.Seek(1990, 1), 0);
    EXPECT_EQ(wrapper.Tell(), 2000);
    uint8_t byte = 0;
    EXPECT_EQ(wrapper.PeekByte(&byte), 0);
    EXPECT_EQ(byte, content[2000]);
    EXPECT_EQ(wrapper.ReadByte(&byte), 0);
    EXPECT_EQ(byte, content[2000]);
    EXPECT_EQ(wrapper.SkipByte(), 0);
    EXPECT_EQ(wrapper.Tell(), 2002);

    // Past the end: refused; the position stays, except that a decoder has
    // walked to the end looking for it.
    EXPECT_EQ(wrapper.Seek(n + 1, 0), 1);
    EXPECT_EQ(wrapper.Tell(), GetParam().randomAccess ? 2002 : n);

    // A short read at the end reports failure with what came.
    EXPECT_EQ(wrapper.Seek(n - 3, 0), 0);
    EXPECT_EQ(wrapper.Read(got.data(), 8, &count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 3, content.end() - 3));
    EXPECT_EQ(wrapper.ReadByte(&byte), 1);
    EXPECT_EQ(wrapper.SkipByte(), 1);
    EXPECT_TRUE(wrapper.IsEOF());
    EXPECT_EQ(wrapper.GetSize(), n); // known once the end is reached

    // Read-only: writes and emptying fail; bad arguments fail.
    EXPECT_EQ(wrapper.Write("x", 1), 1);
    EXPECT_EQ(wrapper.WriteByte('x'), 1);
    EXPECT_EQ(wrapper.Clear(), 1);
    EXPECT_EQ(wrapper.Read(nullptr, 1, &count), 1);
    EXPECT_EQ(wrapper.Read(got.data(), -1, &count), 1);

    // Back from the end, and from the start again.
    if (GetParam().randomAccess) {
        EXPECT_EQ(wrapper.Seek(-2, 2), 0);
        EXPECT_EQ(wrapper.ReadByte(&byte), 0);
        EXPECT_EQ(byte, content[n - 2]);
    }
    // Returning to the start has to work for all kinds, even after the end was reached.
    wrapper.SeekToBegin();
    EXPECT_EQ(wrapper.ReadByte(&byte), 0);
    EXPECT_EQ(byte, content[0]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, XEKStreamWrapperKindTest, testing::ValuesIn(kStreamKinds),
                         [](const testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

TEST(XEKFileStreamWrapperTest, WritingCreatesOrEmptiesTheFile)
{
    ScratchFolder scratch;
    // The first pass creates the file. The second starts with 26 characters of old content, more
    // than the 12 written, so a file that was not emptied would show a leftover tail.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        if (existed)
            scratch.WriteFile("out.bin", "old content that goes away");
        std::unique_ptr<CXEKFileStreamWrapper> file =
            CXEKFileStreamWrapper::Open(scratch.WideJoin("out.bin").c_str(), true);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->IsFileStream(), 0);
        EXPECT_EQ(file->GetSize(), 0);
        EXPECT_EQ(file->Write("hello world!", 12), 0);
        // A writer may seek back and overwrite.
        EXPECT_EQ(file->Seek(0, 0), 0);
        EXPECT_EQ(file->WriteByte('H'), 0);
        // Overwriting the first byte leaves the size at 12, although the position is now 1.
        EXPECT_EQ(file->GetSize(), 12);
        // Closed before the file is read back, so that the written data has reached it.
        EXPECT_EQ(file->Close(), 0);
        EXPECT_EQ(ScratchFolder::ReadFile(scratch.Join("out.bin")), "Hello world!");
    }
}

TEST(XEKFileStreamWrapperTest, UnopenableFilesGiveNoStream)
{
    ScratchFolder scratch;
    // Reading needs an existing file. Writing creates the file but not missing folders, and a null
    // or empty path gives no stream in either mode.
    EXPECT_FALSE(CXEKFileStreamWrapper::Open(scratch.WideJoin("missing").c_str(), false));
    EXPECT_FALSE(CXEKFileStreamWrapper::Open(scratch.WideJoin("no/folder/file").c_str(), true));
    EXPECT_FALSE(CXEKFileStreamWrapper::Open(nullptr, false));
    EXPECT_FALSE(CXEKFileStreamWrapper::Open(L"", true));
}

TEST(XEKFileStreamWrapperTest, DiscardDeletesTheFile)
{
    ScratchFolder scratch;
    scratch.WriteFile("gone.bin", "x");
    // release() takes the object away from the smart pointer, so nothing in the test deletes it
    // after Discard.
    CXEKFileStreamWrapper::Open(scratch.WideJoin("gone.bin").c_str(), false).release()->Discard();
    EXPECT_EQ(ScratchFolder::ReadFile(scratch.Join("gone.bin")), "<missing>");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
