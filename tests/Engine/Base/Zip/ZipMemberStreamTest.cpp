#include "Engine/Base/Zip/ZipMemberStream.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"

#include "support/bytes/StreamFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

namespace ORVIA_UNITY_ID {

namespace {

using namespace EngineResult;

uint32_t Crc(const Bytes& bytes)
{
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

struct Member {
    std::unique_ptr<IEosStream> stream;
    explicit Member(const Bytes& content, uint32_t crc)
    {
        IEosStream* inner = MakeGrowable(content, kEosOpenNone);
        stream.reset(new CZipMemberStream(&inner, crc));
    }
};

// Bytes taken one at a time count like any other read; bytes only peeked
// at or skipped do not, until a read covers them.
TEST(ZipMemberStreamTest, EveryWayOfReadingCountsOnlyWhatWasRead)
{
    const Bytes content = SampleText(100, 3);
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right checksum" : "wrong checksum");
        const int verdict = right ? kOk : kStreamDecodeFailed;
        Member m(content, right ? Crc(content) : Crc(content) ^ 1);
        IEosStream* s = m.stream.get();
        EXPECT_EQ(s->GetType(), kEosStreamDynamicMemory); // the inner stream's

        ASSERT_EQ(s->Open(kEosOpenRead), kOk);
        int byte = 0;
        for (size_t i = 0; i + 1 < content.size(); ++i)
            ASSERT_EQ(s->ReadByte(&byte), kOk);
        EXPECT_EQ(s->ReadByte(&byte), verdict);
        EXPECT_EQ(byte, content.back());
        s->Close();

        // Peeked and skipped: the end is reached without the bytes.
        ASSERT_EQ(s->Open(kEosOpenRead), kOk);
        ASSERT_EQ(s->PeekByte(&byte), kOk);
        ASSERT_EQ(s->SkipByte(), kOk);
        Bytes rest(content.size());
        int64_t got = 0;
        EXPECT_EQ(s->Read(rest.data(), 200, &got), kOk);
        EXPECT_EQ(got, 99);
        // Read again from the start, the checksum is complete at the end.
        ASSERT_EQ(s->Seek(0, kEosSeekBegin), kOk);
        EXPECT_EQ(s->Read(rest.data(), 50, &got), kOk);
        EXPECT_EQ(s->Read(rest.data(), 50, &got), verdict);
        s->Close();
    }
}

TEST(ZipMemberStreamTest, AnEmptyMemberIsCheckedAtItsFirstRead)
{
    Member right(Bytes{}, 0), wrong(Bytes{}, 0x12345678);
    unsigned char byte = 0;
    int64_t got = 1;
    ASSERT_EQ(right.stream->Open(kEosOpenRead), kOk);
    EXPECT_EQ(right.stream->Read(&byte, 1, &got), kOk);
    EXPECT_EQ(got, 0);
    ASSERT_EQ(wrong.stream->Open(kEosOpenRead), kOk);
    EXPECT_EQ(wrong.stream->Read(&byte, 1, &got), kStreamDecodeFailed);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
