/*
 * Exercises the low-level pieces under the SXC codec: a byte chain that collects data in blocks, a
 * zlib stream that inflates into memory or writes a file, and conversions between wide and narrow
 * text. Known input goes in, and the result is compared with a std::string, literal bytes or the
 * output of SxcDeflate. The file writer is driven in order: open, plain write, begin deflate,
 * write, end deflate, close.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/SXC/SXCByteChain.h"
#include "Engine/VELM/SXC/SXCCodeConvert.h"
#include "Engine/VELM/SXC/SXCZStream.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/SxcFileBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(SXCByteChainTest, AppendsAcrossBlocks)
{
    CSXCByteChain chain;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        // Lengths cycle through 0 to 12, so empty pieces are appended as well. Thirteen rounds of
        // 78 bytes make 1014, and the next pieces of 0, 1, 2, 3 and 4 bytes end exactly at 1024,
        // so the following one starts on a block boundary.
        const std::string piece(static_cast<size_t>(i % 13), static_cast<char>('a' + i % 26));
        chain.Append(piece.data(), static_cast<int64_t>(piece.size()));
        expected += piece;
    }
    chain.AppendByte('!');
    expected += '!';
    // A null source and a negative length must both add nothing, which the size check below
    // proves.
    chain.Append(nullptr, 5);
    chain.Append("x", -1);
    EXPECT_EQ(chain.GetSize(), static_cast<int64_t>(expected.size()));
    std::string back;
    int32_t length = 0;
    int blocks = 0;
    while (const uint8_t* block = chain.NextBlock(&length)) {
        EXPECT_LE(length, CSXCByteChain::kBlockSize);
        back.append(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
        ++blocks;
    }
    EXPECT_EQ(back, expected);
    // The pieces total 23 * 78 = 1794 bytes and the '!' makes 1795, so rounding up gives 2 blocks.
    EXPECT_EQ(blocks, static_cast<int>((expected.size() + 1023) / 1024));
    std::string copy(expected.size(), '\0');
    // The loop above has already walked to the end, yet CopyTo must still deliver the content from
    // its first byte.
    chain.CopyTo(reinterpret_cast<uint8_t*>(copy.data()));
    EXPECT_EQ(copy, expected);
}

TEST(SXCZStreamTest, InflatesWholeCutAndLimitedStreams)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i * 31) + ",";
    const SxcBytes plain(text.begin(), text.end());
    const SxcBytes z = SxcDeflate(plain);
    struct Case {
        const char* label;
        size_t length;
        // A limit of -1 means no limit; otherwise it caps the inflated bytes, and a limit equal to
        // the content's size still counts as complete.
        int64_t limit;
        bool complete;
    };
    const Case cases[] = {
        {"whole", z.size(), -1, true},
        {"limit exactly the size", z.size(), static_cast<int64_t>(plain.size()), true},
        {"limit below the size", z.size(), 100, false},
        {"cut in half", z.size() / 2, -1, false},
    };
    for (const Case& c : cases) {
        CSXCZStream stream;
        EXPECT_EQ(stream.InflateFrom(z.data(), static_cast<int64_t>(c.length), c.limit), c.complete) << c.label;
        SxcBytes out(static_cast<size_t>(stream.InflatedSize()));
        EXPECT_EQ(stream.ReadInflated(out.data(), static_cast<int64_t>(out.size())), stream.InflatedSize());
        // What was produced is the start of the content.
        EXPECT_GT(out.size(), 0u) << c.label;
        // This form of std::equal reads out.size() bytes from plain, so it relies on the stream
        // never producing more than the original content.
        EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin())) << c.label;
        if (c.complete) {
            EXPECT_EQ(out.size(), plain.size()) << c.label;
        }
    }
}

TEST(SXCZStreamTest, WritesCompressedSections)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.WideJoin("z.bin");
    CSXCZStream stream;
    ASSERT_TRUE(stream.OpenOutput(path.c_str(), 1));
    EXPECT_EQ(stream.Write("head", 4), 0);
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_EQ(stream.BeginDeflate(), 0);
    // Inside a compressed section there is no position to report, so Tell gives -1.
    EXPECT_EQ(stream.Tell(), -1);
    const std::string body(10000, 'q');
    EXPECT_EQ(stream.Write(body.data(), static_cast<int32_t>(body.size())), 0);
    EXPECT_EQ(stream.EndDeflate(), 0);
    EXPECT_EQ(stream.Close(), 0);
    const std::string file = ScratchFolder::ReadFile(scratch.Join("z.bin"));
    EXPECT_EQ(file.substr(0, 4), "head");
    // Comparing compressed bytes, not inflated ones, ties the stream's deflate settings to those
    // of SxcDeflate; changing either side alone fails here.
    EXPECT_EQ(SxcBytes(file.begin() + 4, file.end()), SxcDeflate(SxcBytes(body.begin(), body.end())));
    EXPECT_FALSE(stream.OpenOutput(nullptr, 1));
    EXPECT_FALSE(stream.OpenOutput(scratch.WideJoin("no/folder/z.bin").c_str(), 1));
}

TEST(SXCCodeConvertTest, NarrowForms)
{
    const wchar_t text[] = L"a\u00e9\U0001F600";
    // The length -1 reads up to the terminator. The result is a new[] array that the caller must
    // release with delete[].
    char* utf8 = SXCToNarrow(text, true, -1);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, "a\xC3\xA9\xF0\x9F\x98\x80");
    delete[] utf8;
    char* cut = SXCToNarrow(text, true, 1);
    EXPECT_STREQ(cut, "a");
    delete[] cut;
    // The tests run in C.UTF-8.
    char* local = SXCToNarrow(text, false, -1);
    ASSERT_NE(local, nullptr);
    EXPECT_STREQ(local, "a\xC3\xA9\xF0\x9F\x98\x80");
    delete[] local;
    // A lone surrogate has no UTF-8 form, so the whole conversion yields null, not a shortened
    // string.
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(SXCToNarrow(surrogate, true, -1), nullptr);
    EXPECT_EQ(SXCToNarrow(nullptr, true, -1), nullptr);
    std::wstring wide;
    EXPECT_TRUE(SXCAppendUTF8AsWide(wide, "x\xF0\x9F\x98\x80", 5));
    EXPECT_EQ(wide, L"x\U0001F600");
    EXPECT_FALSE(SXCAppendUTF8AsWide(wide, "\xC3", 1));
    const char in[] = "\xE4\xB8\xAD";
    const char* from = in;
    size_t inLeft = 3;
    wchar_t out[2] = {};
    char* to = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    // The three bytes E4 B8 AD carry the bits 0100 111000 101101, which is U+4E2D.
    EXPECT_EQ(SXCCodeConvert(kSXCUTF8ToWide, &from, &inLeft, &to, &outLeft), 0);
    EXPECT_EQ(out[0], L'\u4e2d');
    EXPECT_EQ(SXCCodeConvert(9, &from, &inLeft, &to, &outLeft), -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
