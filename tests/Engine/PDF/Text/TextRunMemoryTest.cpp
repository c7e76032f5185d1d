#include "Engine/PDF/Text/TextRunMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

struct Piece {
    void* at;
    size_t bytes;
    size_t alignment;
};

// Pieces of every size class and beyond it, each filled with its own byte,
// stay apart, are aligned as asked, and keep their bytes until freed.
TEST(TextRunMemory, PiecesStayApartAndAligned)
{
    CDPKTextRunMemory memory;
    const size_t kSizes[] = {1, 8, 16, 17, 32, 33, 100, 256, 300, 512, 513, 5000, 70000};
    std::vector<Piece> pieces;
    for (int round = 0; round < 200; ++round) {
        for (size_t bytes : kSizes) {
            const size_t alignment = bytes % 2 == 0 ? alignof(std::max_align_t) : alignof(double);
            Piece piece{memory.allocate(bytes, alignment), bytes, alignment};
            ASSERT_EQ(reinterpret_cast<uintptr_t>(piece.at) % alignment, 0u) << bytes;
            std::memset(piece.at, static_cast<int>(pieces.size() % 251), bytes);
            pieces.push_back(piece);
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(pieces[i].at);
        for (size_t k = 0; k < pieces[i].bytes; ++k)
            ASSERT_EQ(bytes[k], i % 251) << "piece " << i << " byte " << k;
    }
    for (const Piece& piece : pieces)
        memory.deallocate(piece.at, piece.bytes, piece.alignment);
}

// A freed piece serves the next request of its size class; a request of
// another class does not get it.
TEST(TextRunMemory, FreedPiecesComeBackForTheirSize)
{
    CDPKTextRunMemory memory;
    void* first = memory.allocate(24, 8);
    void* other = memory.allocate(64, 8);
    memory.deallocate(first, 24, 8);
    void* sixtyFour = memory.allocate(64, 8);
    EXPECT_NE(sixtyFour, first);
    EXPECT_NE(sixtyFour, other);
    EXPECT_EQ(memory.allocate(32, 8), first);
    memory.Release();
    // After a release the memory serves requests again from new blocks.
    void* again = memory.allocate(24, 8);
    ASSERT_NE(again, nullptr);
    std::memset(again, 0x5A, 24);
    memory.deallocate(again, 24, 8);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
