// CDPKTextRunMemory: where one page's text runs keep their arrays and list
// links. A page shows thousands of short runs, most of them merged into
// their neighbours soon after, and the general heap spends more time on
// them than the analysis itself: here a request is rounded up to one of a
// few sizes and served from a list of freed pieces of that size, or cut
// from a large block. Larger requests go to the heap. Blocks go back only
// on Release or with the object.
#pragma once

#include <bit>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

class CDPKTextRunMemory final : public std::pmr::memory_resource {
public:
    CDPKTextRunMemory() = default;
    ~CDPKTextRunMemory() override;
    CDPKTextRunMemory(const CDPKTextRunMemory&) = delete;
    CDPKTextRunMemory& operator=(const CDPKTextRunMemory&) = delete;

    // Gives every block back; nothing served before may be used afterwards.
    void Release();

    static constexpr size_t kSmallestPiece = 16;
    static constexpr size_t kLargestPiece = 512;

private:
    // Pieces of 16, 32, 64, 128, 256 and 512 bytes.
    static constexpr size_t kSmallest = kSmallestPiece;
    static constexpr size_t kSizes = 6;
    static constexpr size_t kLargest = kSmallest << (kSizes - 1);
    static_assert(kLargest == kLargestPiece);
    static_assert(kSmallest == 16, "the size classes below count from 16 bytes");
    static constexpr size_t kBlockBytes = 64 * 1024;

    struct FreePiece {
        FreePiece* next;
    };

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* piece, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    // The size class of a request (16 bytes and less: 0; 17 to 32: 1; and so
    // on), kSizes when the heap serves it.
    static size_t SizeClass(size_t bytes, size_t alignment)
    {
        if (bytes > kLargest || alignment > kSmallest)
            return kSizes;
        return bytes <= kSmallest ? 0 : static_cast<size_t>(std::bit_width(bytes - 1)) - 4;
    }

    FreePiece* m_free[kSizes] = {};
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_cursor = nullptr;
    std::byte* m_end = nullptr;
};
