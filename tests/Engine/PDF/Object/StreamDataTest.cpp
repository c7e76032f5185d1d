// Stream data in memory: copies, and Flate compression once before saving.
#include "Engine/PDF/Object/StreamData.h"

#include <gtest/gtest.h>

#include "support/bytes/CodecIo.h"
#include "support/common/FailingAllocations.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

// Takes exactly GetLength bytes, so the result can be compared with a plain vector even when the
// data contain zeros.
Bytes Data(const CDPKStreamData& holder) { return Bytes(holder.GetData(), holder.GetData() + holder.GetLength()); }

Bytes Inflate(const Bytes& zlib) { return CodecIo::Decode(5, zlib, nullptr).bytes; }

TEST(StreamDataTest, CompressesOnceToAZlibStream)
{
    struct Case {
        const char* label;
        Bytes plain;
    };
    // A fixed seed gives the same bytes on every run. Taking the top byte of each 32-bit step
    // yields data with little repetition, which deflate cannot make smaller.
    Bytes noise(20000);
    uint32_t x = 7;
    for (auto& b : noise) {
        x = x * 1664525 + 1013904223;
        b = uint8_t(x >> 24);
    }
    const Case cases[] = {{"zeros", Bytes(1000, 0)}, {"nothing", {}}, {"noise grows", noise}};
    for (const Case& c : cases) {
        CDPKStreamData holder;
        ASSERT_TRUE(holder.SetData(c.plain.data(), int32_t(c.plain.size())));
        EXPECT_FALSE(holder.IsCompressed());
        ASSERT_TRUE(holder.Compress()) << c.label;
        EXPECT_TRUE(holder.IsCompressed());
        const Bytes compressed = Data(holder);
        // A zlib header: deflate, a window no larger than 32 KB, check bits.
        ASSERT_GE(compressed.size(), 2u) << c.label;
        // The low four bits name the method, 8 for deflate. The high four bits give the window as
        // a power of two less 8, so 7 means 32 KB. The two bytes read as one big-endian number
        // must divide by 31: 0x78 0x9C is 30876 = 31 * 996.
        EXPECT_EQ(compressed[0] & 0x0F, 8) << c.label;
        EXPECT_LE(compressed[0] >> 4, 7) << c.label;
        EXPECT_EQ((compressed[0] * 256 + compressed[1]) % 31, 0) << c.label;
        EXPECT_EQ(Inflate(compressed), c.plain) << c.label;
        // The compressed data are followed by a zero byte that the length does not count.
        EXPECT_EQ(holder.GetData()[holder.GetLength()], 0) << c.label;
        ASSERT_TRUE(holder.Compress());
        EXPECT_EQ(Data(holder), compressed) << c.label << ": a second call changes nothing";
    }
    CDPKStreamData zeros;
    Bytes thousand(1000, 0);
    zeros.SetData(thousand.data(), 1000);
    zeros.Compress();
    EXPECT_LT(zeros.GetLength(), 30);
    CDPKStreamData empty;
    empty.Compress();
    // Empty input still makes a complete stream: 2 header bytes, 2 bytes for an empty deflate
    // block and 4 checksum bytes.
    EXPECT_EQ(empty.GetLength(), 8);
    CDPKStreamData grown;
    grown.SetData(noise.data(), int32_t(noise.size()));
    grown.Compress();
    // The result may be longer than the input, so an output buffer of the input's size would not
    // be enough.
    EXPECT_GT(grown.GetLength(), int32_t(noise.size()));
}

TEST(StreamDataTest, NewDataAreCompressedAgain)
{
    CDPKStreamData holder;
    Bytes first(500, 'a');
    holder.SetData(first.data(), 500);
    holder.Compress();
    Bytes second(700, 'b');
    ASSERT_TRUE(holder.SetData(second.data(), 700));
    // New data must reset the compressed state; otherwise the next Compress would do nothing and
    // leave plain bytes marked as compressed.
    EXPECT_FALSE(holder.IsCompressed());
    EXPECT_EQ(Data(holder), second);
    holder.Compress();
    EXPECT_EQ(Inflate(Data(holder)), second);
}

TEST(StreamDataTest, FailedCompressionKeepsThePlainData)
{
    CDPKStreamData holder;
    Bytes plain(100000, 'z');
    holder.SetData(plain.data(), 100000);
    {
        // The block ends the forced failure before the checks below, where Data has to allocate a
        // copy of all 100000 bytes.
        CFailingAllocations failing(90000);
        EXPECT_FALSE(holder.Compress());
    }
    EXPECT_FALSE(holder.IsCompressed());
    EXPECT_EQ(Data(holder), plain);
}

TEST(StreamDataTest, DataCopiesAndTheirArguments)
{
    CDPKStreamData holder;
    int32_t length = -1;
    // An empty holder still returns a usable pointer, and the length is overwritten with 0, so
    // null can be kept for failure.
    auto copy = holder.GetDataCopy(length);
    ASSERT_TRUE(copy);
    EXPECT_EQ(length, 0);

    const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(holder.SetData(nullptr, 3));
    EXPECT_FALSE(holder.SetData(bytes, -1));
    EXPECT_TRUE(holder.SetData(bytes, 4));
    // From its own bytes.
    EXPECT_TRUE(holder.SetData(holder.GetData() + 1, 2));
    EXPECT_EQ(Data(holder), (Bytes{'b', 'c'}));
    copy = holder.GetDataCopy(length);
    EXPECT_EQ(Bytes(copy.get(), copy.get() + length), (Bytes{'b', 'c'}));
    // Null is accepted with length 0 and empties the holder, whereas null with length 3 was
    // refused above.
    EXPECT_TRUE(holder.SetData(nullptr, 0));
    EXPECT_EQ(holder.GetLength(), 0);

    CPdfDocumentDouble doc;
    CDPKValue dict = doc.Dict({{"Length", PdfInteger(4)}});
    EXPECT_TRUE(holder.SetDataAndDict(&doc, bytes, 4, dict));
    EXPECT_EQ(holder.GetOwner(), &doc);
    // The holder refers to the same dictionary object as the caller's handle, not to a copy.
    EXPECT_EQ(holder.GetDictionary().GetDict(), dict.GetDict());
    EXPECT_EQ(Data(holder), Bytes(bytes, bytes + 4));

    CDPKStreamData* made = CDPKStreamData::Create();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->GetDictionary().IsNone());
    // Create hands ownership to the caller, who has to delete the object.
    delete made;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
