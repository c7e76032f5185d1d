/*
 * Keeps produced glyph bitmaps in an open-addressed table, their pixels appended to one block per
 * generation. Add and AddMissing both go through Store, which starts over when a limit is reached,
 * numbers the context and claims a slot. Lifetime rests on one count per generation: it starts at
 * kLive, Release takes views off it in per-thread batches, and Retire swaps kLive for the number
 * handed out, so that whichever subtraction reaches zero frees the block.
 */
#include "Engine/Render/Font/GlyphBitmapMemo.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Generations are made and dropped by the font caches of every thread.
std::atomic<size_t> g_liveGenerations{0};

} // namespace

// What this thread has let go into one generation and not yet taken off its
// count. The generation cannot be freed meanwhile: its count still includes
// these views.
struct GlyphGenerationReleases {
    CGlyphBitmapGeneration* generation = nullptr;
    int64_t count = 0;

    // Runs at thread exit, so views still pending on an ending thread are taken off the shared
    // count.
    ~GlyphGenerationReleases() { Flush(); }
    void Flush()
    {
        CGlyphBitmapGeneration* held = generation;
        generation = nullptr;
        CGlyphBitmapGeneration::Subtract(held, count);
        count = 0;
    }
};

namespace {

thread_local GlyphGenerationReleases t_pending;

} // namespace

CGlyphBitmapGeneration* CGlyphBitmapGeneration::Create(size_t capacity)
{
    // One allocation holds the counter object with the pixels directly behind it, which is what
    // Pixels() relies on when it starts at this + 1.
    void* memory = std::malloc(sizeof(CGlyphBitmapGeneration) + capacity);
    if (memory == nullptr) {
        return nullptr;
    }
    g_liveGenerations.fetch_add(1, std::memory_order_relaxed);
    return new (memory) CGlyphBitmapGeneration;
}

size_t CGlyphBitmapGeneration::LiveCount() { return g_liveGenerations.load(std::memory_order_relaxed); }

void CGlyphBitmapGeneration::Release(CGlyphBitmapGeneration* generation)
{
    if (generation == nullptr) {
        return;
    }
    // Only a change of generation touches the shared count: three releases into A and then one
    // into B subtract 3 from A once and leave 1 pending for B.
    if (generation != t_pending.generation) {
        t_pending.Flush();
        t_pending.generation = generation;
    }
    ++t_pending.count;
}

void CGlyphBitmapGeneration::Subtract(CGlyphBitmapGeneration* generation, int64_t count)
{
    // fetch_sub returns the value before the subtraction, so equality with count means zero has
    // just been reached and this caller frees the block. The acquire-release order puts other
    // threads' earlier use of the pixels before the free.
    if (generation != nullptr && generation->m_refs.fetch_sub(count, std::memory_order_acq_rel) == count) {
        generation->~CGlyphBitmapGeneration();
        std::free(generation);
        g_liveGenerations.fetch_sub(1, std::memory_order_relaxed);
    }
}

// With 5 views handed out and 3 already taken off, the count is kLive - 3; subtracting kLive - 5
// leaves 2, and the last of those to be flushed frees the block. Had all 5 been taken off, it
// would reach zero here.
void CGlyphBitmapGeneration::Retire(CGlyphBitmapGeneration* generation, int64_t handedOut)
{
    if (generation == nullptr) {
        return;
    }
    // What this thread let go is counted now, so that a generation whose
    // views all went on this thread goes at once.
    if (t_pending.generation == generation) {
        t_pending.Flush();
    }
    // Trade the live mark for the views handed out; what remains is the
    // number still held.
    Subtract(generation, kLive - handedOut);
}

CGlyphBitmapMemo::~CGlyphBitmapMemo() { Clear(); }

size_t CGlyphBitmapMemo::ContextSlot(const GlyphMemoContext& context) const
{
    // The fields overlap in the mix, which only costs extra probes, since the full comparison
    // below decides.
    uint64_t h = (reinterpret_cast<uintptr_t>(context.face) >> 4) ^ (uint64_t(context.pixelWidth) << 20) ^
                 (uint64_t(context.pixelHeight) << 36) ^ (uint64_t(static_cast<uint32_t>(context.loadFlags)) << 8) ^
                 (uint64_t(context.vertical != 0) << 52) ^ (uint64_t(context.convert != 0) << 53) ^
                 (uint64_t(static_cast<uint32_t>(context.phase) & 3) << 54) ^ (uint64_t(context.byIndex != 0) << 56) ^
                 (uint64_t(static_cast<uint32_t>(context.style)) << 57) ^
                 (uint64_t(static_cast<uint32_t>(context.weight)) << 24) ^
                 (uint64_t(static_cast<uint32_t>(context.italicAngle)) << 40);
    h *= 0x9E3779B97F4A7C15ull;
    // Ends because Store keeps at most 256 contexts in these 512 slots, so a probe reaches a match
    // or an empty slot.
    for (size_t i = static_cast<size_t>(h >> 40) & (kContextSlots - 1);; i = (i + 1) & (kContextSlots - 1)) {
        const uint16_t number = m_contextIndex[i];
        if (number == 0 || m_contexts[number - 1] == context) {
            return i;
        }
    }
}

int CGlyphBitmapMemo::FindContext(const GlyphMemoContext& context) const
{
    // An empty slot holds 0, which becomes the -1 for an unknown context.
    return static_cast<int>(m_contextIndex[ContextSlot(context)]) - 1;
}

// Store must have made room first: there is no check here against the end of m_contexts.
int CGlyphBitmapMemo::AddContext(const GlyphMemoContext& context)
{
    const size_t slot = ContextSlot(context);
    if (m_contextIndex[slot] == 0) {
        m_contexts[m_contextCount] = context;
        m_contextIndex[slot] = static_cast<uint16_t>(++m_contextCount);
    }
    return m_contextIndex[slot] - 1;
}

GlyphMemoEntry* CGlyphBitmapMemo::Add(const GlyphMemoContext& context, const GlyphMemoGlyph& glyph, int width, int rows,
                                      int left, int top)
{
    // These are the ranges of the entry's 16-bit fields; a value outside them would be cut off
    // when stored.
    if (width <= 0 || rows <= 0 || width > UINT16_MAX || rows > UINT16_MAX || left < INT16_MIN || left > INT16_MAX ||
        top < INT16_MIN || top > INT16_MAX) {
        return nullptr;
    }
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(rows);
    // One bitmap may take at most a sixteenth of the budget, 65536 pixels: 256 by 256 fits, 257 by
    // 256 does not.
    if (pixels > kByteBudget / 16) {
        return nullptr;
    }
    GlyphMemoEntry* entry = Store(context, glyph, static_cast<size_t>(pixels));
    if (entry != nullptr) {
        entry->width = static_cast<uint16_t>(width);
        entry->rows = static_cast<uint16_t>(rows);
        entry->left = static_cast<int16_t>(left);
        entry->top = static_cast<int16_t>(top);
    }
    return entry;
}

GlyphMemoEntry* CGlyphBitmapMemo::AddMissing(const GlyphMemoContext& context, const GlyphMemoGlyph& glyph)
{
    GlyphMemoEntry* entry = Store(context, glyph, 0);
    if (entry != nullptr) {
        entry->missing = 1;
    }
    return entry;
}

GlyphMemoEntry* CGlyphBitmapMemo::Store(const GlyphMemoContext& context, const GlyphMemoGlyph& glyph, size_t pixels)
{
    if (!m_slots) {
        // The trailing parentheses zero the table, and a zero tag marks a slot as empty.
        m_slots.reset(new (std::nothrow) GlyphMemoEntry[kSlots]());
        if (!m_slots) {
            return nullptr;
        }
    }
    // Stopping at half the slots keeps empty ones in the table, without which the probe loops here
    // and in Find would not end. A full context list matters only when this context is new.
    if (m_entries >= kMaxEntries || m_bytes + pixels > kByteBudget ||
        (m_contextCount == kMaxContexts && FindContext(context) < 0)) {
        // Leaves m_current null, so new storage is made below while views of the old bitmaps keep
        // theirs.
        Clear();
    }
    if (m_current == nullptr) {
        m_current = CGlyphBitmapGeneration::Create(kByteBudget);
        if (m_current == nullptr) {
            return nullptr;
        }
        m_handedOut = 0;
    }
    const int number = AddContext(context);
    const uint32_t tag = Tag(number, glyph);
    size_t i = Hash(tag, glyph) & (kSlots - 1);
    // Keys are not compared: adding one twice would take two slots, and Find would go on returning
    // the first.
    while (m_slots[i].tag != 0) {
        i = (i + 1) & (kSlots - 1);
    }
    GlyphMemoEntry& entry = m_slots[i];
    entry = GlyphMemoEntry{};
    entry.tag = tag;
    entry.code = glyph.code;
    entry.unicode = glyph.unicode;
    entry.fallbackGlyph = glyph.fallbackGlyph;
    entry.offset = static_cast<uint32_t>(m_bytes);
    m_bytes += pixels;
    ++m_entries;
    return &entry;
}

void CGlyphBitmapMemo::Clear()
{
    if (m_slots && m_entries > 0) {
        // Resetting the tags is enough, as Store rewrites the whole slot when it claims it.
        for (size_t i = 0; i < kSlots; ++i) {
            m_slots[i].tag = 0;
        }
    }
    CGlyphBitmapGeneration::Retire(m_current, m_handedOut);
    m_current = nullptr;
    m_handedOut = 0;
    if (m_contextCount > 0) {
        std::memset(m_contextIndex, 0, sizeof(m_contextIndex));
    }
    m_contextCount = 0;
    m_bytes = 0;
    m_entries = 0;
    // Tells holders of context numbers that those numbers no longer apply.
    ++m_generation;
}
