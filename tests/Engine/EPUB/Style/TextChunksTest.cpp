/*
 * Checks how text chunks appended one after another are joined into one string, how UTF-16
 * surrogate pairs are merged on the way, and what the counts and the single-chunk text give for
 * no, one or several chunks.
 */
#include "Engine/EPUB/Style/TextChunks.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

std::wstring Joined(const CEPKTextChunks& chunks)
{
    CWideString out;
    chunks.JoinChunks(out);
    return out.GetString();
}

TEST(TextChunks, SurrogatePairsBecomeOneCharacter)
{
    CEPKTextChunks chunks;
    // Four units go in and three characters come out, because 0xD83D 0xDE00 becomes U+1F600. The
    // expected length of 3 relies on a wchar_t that holds that character whole.
    const uint16_t pair[] = {'a', 0xD83D, 0xDE00, 'b'};
    chunks.AppendUtf16Chunk(pair, 4);
    EXPECT_EQ(Joined(chunks), L"a\U0001F600b");
    EXPECT_EQ(chunks.TotalLength(), 3u);
    EXPECT_EQ(std::wstring(chunks.SingleChunkText()), L"a\U0001F600b");

    // Halves in two chunks, with an empty chunk between.
    CEPKTextChunks split;
    const uint16_t high[] = {'x', 0xD83D};
    const uint16_t low[] = {0xDE00, 'y'};
    split.AppendUtf16Chunk(high, 2);
    // A null buffer adds no text whatever length is passed, yet it counts as a chunk, hence the 3
    // below.
    split.AppendUtf16Chunk(nullptr, 5);
    split.AppendUtf16Chunk(low, 2);
    EXPECT_EQ(Joined(split), L"x\U0001F600y");
    EXPECT_EQ(split.TotalLength(), 3u);
    EXPECT_EQ(split.ChunkCount(), 3u);
    EXPECT_EQ(split.SingleChunkText(), nullptr);

    // Lone halves stay as they are.
    CEPKTextChunks lone;
    const uint16_t units[] = {0xDE00, 'a', 0xD83D};
    lone.AppendUtf16Chunk(units, 3);
    EXPECT_EQ(Joined(lone), std::wstring({wchar_t(0xDE00), L'a', wchar_t(0xD83D)}));
}

TEST(TextChunks, EmptyBuffers)
{
    CEPKTextChunks chunks;
    EXPECT_EQ(Joined(chunks), L"");
    EXPECT_EQ(chunks.SingleChunkText(), nullptr);
    const uint16_t text[] = {'a'};
    // One chunk of length zero gives an empty string, not the null that no chunks give.
    chunks.AppendUtf16Chunk(text, 0);
    EXPECT_EQ(chunks.ChunkCount(), 1u);
    EXPECT_EQ(std::wstring(chunks.SingleChunkText()), L"");
    EXPECT_EQ(Joined(chunks), L"");
    chunks.AppendChunk(L"bc", 2);
    EXPECT_EQ(Joined(chunks), L"bc");
    chunks.ClearChunks();
    EXPECT_EQ(chunks.ChunkCount(), 0u);
    EXPECT_EQ(chunks.TotalLength(), 0u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
