// The font cache's memo of the glyph bitmaps it has produced: a repeated
// upright glyph costs one probe of a flat table instead of a charmap lookup,
// a bitmap-cache lookup, coverage conversion and a copy.
//
// What a bitmap depends on besides the glyph (face, pixel size, load flags,
// vertical forms, conversion) is a context, numbered by the memo; a slot holds
// the context number, the glyph's own key and where its pixels are, so that a
// probe reads one slot and nothing else.
//
// Pixels are cut from the storage of the memo's current generation. A view
// showing one of them holds the generation, not the bitmap, so handing out and
// letting go cost no atomic step in the common case: hand-outs are counted
// under the cache mutex, and each thread sums up what it lets go into one
// generation and takes it off the shared count only when it moves on to
// another generation, retires this one, or ends. Starting over (the memo is
// full, or a face entry is freed) retires the generation; its storage goes
// when every view has been let go and counted.
//
// Contexts name a face entry by its address: whoever frees an entry clears the
// memo first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

struct GlyphMemoContext {
    const void* face = nullptr;
    uint32_t pixelWidth = 0; // in 1/64 pixel
    uint32_t pixelHeight = 0;
    int32_t loadFlags = 0;
    int32_t vertical = 0;
    int32_t convert = 0;
    int32_t phase = 0;   // quarter pixels the glyph is moved right by
    int32_t byIndex = 0; // nonzero: keys are the face's glyph indices
    // The synthetic style the bitmaps are drawn with: style bits, weight and
    // slant in degrees (all zero when none).
    int32_t style = 0;
    int32_t weight = 0;
    int32_t italicAngle = 0;

    bool operator==(const GlyphMemoContext& o) const
    {
        return face == o.face && pixelWidth == o.pixelWidth && pixelHeight == o.pixelHeight &&
               loadFlags == o.loadFlags && vertical == o.vertical && convert == o.convert && phase == o.phase &&
               byIndex == o.byIndex && style == o.style && weight == o.weight && italicAngle == o.italicAngle;
    }
};

// The glyph request's part of a key.
struct GlyphMemoGlyph {
    int32_t code = 0;
    int32_t unicode = 0;
    int32_t fallbackGlyph = 0;
    int32_t codeOnly = 0;
};

// One slot: 32 bytes, two to a cache line.
struct GlyphMemoEntry {
    uint32_t tag; // context number + 1 (0: empty slot), top bit: code only
    int32_t code;
    int32_t unicode;
    int32_t fallbackGlyph;
    uint32_t offset; // of the pixels in the generation's storage
    uint16_t width;  // 8-bit coverage spanning 0..255, rows packed at the width
    uint16_t rows;
    int16_t left; // bearings in pixels
    int16_t top;
    uint8_t source;  // what produced it, as the memo's owner counts (the way, the face)
    uint8_t missing; // the face has no such glyph; no pixels
};

// Pixel storage of one generation of the memo, shared with the views showing
// its bitmaps.
class CGlyphBitmapGeneration {
public:
    // Storage for this many bytes of pixels; null when out of memory.
    static CGlyphBitmapGeneration* Create(size_t capacity);
    // A view lets go of the generation, on any thread.
    static void Release(CGlyphBitmapGeneration* generation);
    // The memo lets go after handing out `handedOut` views.
    static void Retire(CGlyphBitmapGeneration* generation, int64_t handedOut);
    // Generations not freed yet, in the whole process.
    static size_t LiveCount();

    uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(this + 1); }

private:
    friend struct GlyphGenerationReleases;
    // Views not yet let go go below this before the generation is retired; it
    // is far beyond any number of hand-outs, so the count cannot reach 0 early.
    static constexpr int64_t kLive = int64_t(1) << 62;

    CGlyphBitmapGeneration() = default;
    static void Subtract(CGlyphBitmapGeneration* generation, int64_t count);

    alignas(16) std::atomic<int64_t> m_refs{kLive};
};

class CGlyphBitmapMemo {
public:
    static constexpr size_t kSlots = 8192;
    static constexpr size_t kMaxEntries = kSlots / 2;
    static constexpr size_t kByteBudget = 1 << 20;
    static constexpr size_t kMaxContexts = 256;

    CGlyphBitmapMemo() = default;
    ~CGlyphBitmapMemo();
    CGlyphBitmapMemo(const CGlyphBitmapMemo&) = delete;
    CGlyphBitmapMemo& operator=(const CGlyphBitmapMemo&) = delete;

    // The number of a known context, -1 when unknown. Numbers hold until the
    // memo starts over, which changes Generation().
    int FindContext(const GlyphMemoContext& context) const;
    uint64_t Generation() const { return m_generation; }

    const GlyphMemoEntry* Find(int context, const GlyphMemoGlyph& glyph) const
    {
        if (!m_slots || context < 0) {
            return nullptr;
        }
        const uint32_t tag = Tag(context, glyph);
        for (size_t i = Hash(tag, glyph) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            const GlyphMemoEntry& slot = m_slots[i];
            if (slot.tag == tag && slot.code == glyph.code && slot.unicode == glyph.unicode &&
                slot.fallbackGlyph == glyph.fallbackGlyph) {
                return &slot;
            }
            if (slot.tag == 0) {
                return nullptr;
            }
        }
    }
    // Room for a bitmap of the size under the key, its pixels to be filled by
    // the caller through PixelsOf; null when it cannot be kept (too large,
    // bearings out of range, out of memory). Starts over when the memo is
    // full.
    GlyphMemoEntry* Add(const GlyphMemoContext& context, const GlyphMemoGlyph& glyph, int width, int rows, int left,
                        int top);
    // Remembers that the face has no glyph for the key (or one without
    // pixels); the entry, null when it cannot be kept.
    GlyphMemoEntry* AddMissing(const GlyphMemoContext& context, const GlyphMemoGlyph& glyph);
    uint8_t* PixelsOf(const GlyphMemoEntry& entry) { return m_current->Pixels() + entry.offset; }
    // The pixels of a found bitmap for a view, and the generation the view
    // holds until it lets go (CGlyphBitmapGeneration::Release).
    uint8_t* HandOut(const GlyphMemoEntry& entry, CGlyphBitmapGeneration** holder)
    {
        ++m_handedOut;
        *holder = m_current;
        return m_current->Pixels() + entry.offset;
    }
    void Clear();
    size_t Bytes() const { return m_bytes; }
    size_t Entries() const { return m_entries; }
    size_t Contexts() const { return m_contextCount; }

private:
    static uint32_t Tag(int context, const GlyphMemoGlyph& glyph)
    {
        return (static_cast<uint32_t>(context) + 1) | (glyph.codeOnly != 0 ? 0x80000000u : 0);
    }
    static size_t Hash(uint32_t tag, const GlyphMemoGlyph& glyph)
    {
        uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(glyph.unicode)) << 32) ^
                     static_cast<uint32_t>(glyph.code) ^ (static_cast<uint64_t>(tag) << 20) ^
                     (static_cast<uint64_t>(static_cast<uint32_t>(glyph.fallbackGlyph)) << 44);
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 40);
    }
    static constexpr size_t kContextSlots = 2 * kMaxContexts;
    // The index slot holding the context's number, or the empty one where it
    // would go.
    size_t ContextSlot(const GlyphMemoContext& context) const;
    int AddContext(const GlyphMemoContext& context);
    GlyphMemoEntry* Store(const GlyphMemoContext& context, const GlyphMemoGlyph& glyph, size_t pixels);

    std::unique_ptr<GlyphMemoEntry[]> m_slots;
    GlyphMemoContext m_contexts[kMaxContexts];
    uint16_t m_contextIndex[kContextSlots] = {}; // context number + 1, 0 empty
    size_t m_contextCount = 0;
    CGlyphBitmapGeneration* m_current = nullptr;
    int64_t m_handedOut = 0; // views given m_current
    uint64_t m_generation = 0;
    size_t m_bytes = 0;
    size_t m_entries = 0;
};
