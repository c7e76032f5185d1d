#include "Engine/VELM/SXC/XEKStreamWrapper.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"

namespace {

// A memory stream that claims the size and position of a very large part.
class HugeStream : public CEosMemoryStream {
public:
    explicit HugeStream(void* buffer) : CEosMemoryStream(buffer, 4, 4) {}
    int64_t GetSize() override { return int64_t{3} << 30; }
    int64_t Tell() override { return int64_t{3} << 30; }
};

TEST(XEKStreamWrapperTest, WithoutStreamEverythingFails)
{
    CXEKStreamWrapper wrapper(nullptr);
    uint8_t byte = 0;
    int32_t count = 5;
    char buffer[4];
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
    EXPECT_EQ(wrapper.Read(buffer, 8, &count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(wrapper.ReadByte(&byte), 1);
    EXPECT_TRUE(wrapper.IsEOF());
    EXPECT_EQ(wrapper.Seek(-4, 2), 0);
    EXPECT_EQ(wrapper.Read(buffer, 4, &count), 0);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    ReleaseStream(&stream);
}

TEST(XEKStreamWrapperTest, SizesBeyondThirtyTwoBitsAreNotCut)
{
    char bytes[4] = {};
    HugeStream huge(bytes);
    ASSERT_EQ(huge.Open(kEosOpenRead), 0);
    CXEKStreamWrapper wrapper(&huge);
    EXPECT_EQ(wrapper.GetSize(), -1);
    EXPECT_EQ(wrapper.Tell(), -1);
    EXPECT_EQ(wrapper.Write(bytes, 1), 1);
}

} // namespace
