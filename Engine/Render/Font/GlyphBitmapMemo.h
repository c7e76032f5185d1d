// The font cache's memo of the glyph bitmaps it has produced: a repeated
// upright glyph costs one table probe instead of a charmap lookup, a
// bitmap-cache lookup, coverage conversion and a copy. Bitmaps are immutable
// blocks shared by the memo and the views showing them, counted atomically so
// that a view lets go of its block without the cache mutex; the last holder
// frees it.
//
// Keys name a face entry by its address: whoever frees an entry clears the
// memo first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

struct GlyphMemoKey {
    const void* face = nullptr;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    int32_t loadFlags = 0;
    int32_t code = 0;
    int32_t unicode = 0;
    int32_t codeOnly = 0;
    int32_t fallbackGlyph = 0;
    int32_t vertical = 0;
    int32_t convert = 0;

    bool operator==(const GlyphMemoKey& o) const
    {
        return face == o.face && unicode == o.unicode && code == o.code && pixelWidth == o.pixelWidth &&
               pixelHeight == o.pixelHeight && loadFlags == o.loadFlags && codeOnly == o.codeOnly &&
               fallbackGlyph == o.fallbackGlyph && vertical == o.vertical && convert == o.convert;
    }
    uint32_t Hash() const
    {
        uint64_t h = (reinterpret_cast<uintptr_t>(face) >> 4) ^
                     (static_cast<uint64_t>(static_cast<uint32_t>(unicode)) << 20) ^ static_cast<uint32_t>(code) ^
                     (static_cast<uint64_t>(pixelWidth) << 40) ^ (static_cast<uint64_t>(pixelHeight) << 50) ^
                     (static_cast<uint64_t>(static_cast<uint32_t>(loadFlags)) << 8);
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<uint32_t>(h >> 32);
    }
};

// 8-bit coverage spanning 0..255, rows packed at the width, after the key it
// was made for.
struct GlyphBitmapBlock {
    std::atomic<int> refs;
    GlyphMemoKey key;
    int width;
    int rows;
    int left;   // bearings in pixels
    int top;
    int source; // CFontCache::GlyphSource that produced it
    bool missing; // the face has no such glyph; no pixels
    uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(this + 1); }
    static void Retain(GlyphBitmapBlock* block) { block->refs.fetch_add(1, std::memory_order_relaxed); }
    static void Release(GlyphBitmapBlock* block);
    size_t Bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(rows); }
};

class CGlyphBitmapMemo {
public:
    static constexpr size_t kSlots = 8192;
    static constexpr size_t kMaxEntries = kSlots / 2;
    static constexpr size_t kByteBudget = 1 << 20;

    CGlyphBitmapMemo() = default;
    ~CGlyphBitmapMemo();
    CGlyphBitmapMemo(const CGlyphBitmapMemo&) = delete;
    CGlyphBitmapMemo& operator=(const CGlyphBitmapMemo&) = delete;

    GlyphBitmapBlock* Find(const GlyphMemoKey& key, uint32_t hash) const
    {
        if (!m_slots) {
            return nullptr;
        }
        for (size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            const Slot& slot = m_slots[i];
            if (slot.block == nullptr) {
                return nullptr;
            }
            if (slot.hash == hash && slot.block->key == key) {
                return slot.block;
            }
        }
    }
    // A new block of the size, stored under the key, pixels to be filled by
    // the caller; null when it cannot be kept. Starts over when the memo is
    // full.
    GlyphBitmapBlock* Add(const GlyphMemoKey& key, uint32_t hash, int width, int rows);
    // Remembers that the face has no glyph for the key.
    void AddMissing(const GlyphMemoKey& key, uint32_t hash);
    void Clear();
    size_t Bytes() const { return m_bytes; }
    size_t Entries() const { return m_entries; }

private:
    GlyphBitmapBlock* Store(const GlyphMemoKey& key, uint32_t hash, size_t pixels);

    // Slots stay small so that a probe touches little memory; the key lives
    // in the block.
    struct Slot {
        GlyphBitmapBlock* block = nullptr;
        uint32_t hash = 0;
    };

    std::unique_ptr<Slot[]> m_slots;
    size_t m_bytes = 0;
    size_t m_entries = 0;
};
