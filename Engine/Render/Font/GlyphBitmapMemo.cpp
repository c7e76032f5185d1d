#include "Engine/Render/Font/GlyphBitmapMemo.h"

#include <cstdlib>
#include <new>

CGlyphBitmapMemo::~CGlyphBitmapMemo()
{
    Clear();
}

GlyphBitmapBlock* CGlyphBitmapMemo::Add(const GlyphMemoKey& key, uint32_t hash, int width, int rows)
{
    if (width <= 0 || rows <= 0) {
        return nullptr;
    }
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(rows);
    if (pixels > kByteBudget / 16) {
        return nullptr;
    }
    GlyphBitmapBlock* block = Store(key, hash, static_cast<size_t>(pixels));
    if (block != nullptr) {
        block->width = width;
        block->rows = rows;
    }
    return block;
}

void CGlyphBitmapMemo::AddMissing(const GlyphMemoKey& key, uint32_t hash)
{
    if (GlyphBitmapBlock* block = Store(key, hash, 0)) {
        block->missing = true;
    }
}

GlyphBitmapBlock* CGlyphBitmapMemo::Store(const GlyphMemoKey& key, uint32_t hash, size_t pixels)
{
    const size_t weight = sizeof(GlyphBitmapBlock) + pixels;
    if (!m_slots) {
        m_slots.reset(new (std::nothrow) Slot[kSlots]);
        if (!m_slots) {
            return nullptr;
        }
    }
    if (m_entries >= kMaxEntries || m_bytes + weight > kByteBudget) {
        Clear();
    }
    auto* block = static_cast<GlyphBitmapBlock*>(std::malloc(weight));
    if (block == nullptr) {
        return nullptr;
    }
    new (block) GlyphBitmapBlock;
    block->refs.store(1, std::memory_order_relaxed);
    block->key = key;
    block->width = 0;
    block->rows = 0;
    block->left = 0;
    block->top = 0;
    block->source = 0;
    block->missing = false;
    size_t i = hash & (kSlots - 1);
    while (m_slots[i].block != nullptr) {
        i = (i + 1) & (kSlots - 1);
    }
    m_slots[i].hash = hash;
    m_slots[i].block = block;
    m_bytes += weight;
    ++m_entries;
    return block;
}

void CGlyphBitmapMemo::Clear()
{
    if (!m_slots) {
        return;
    }
    for (size_t i = 0; i < kSlots; ++i) {
        GlyphBitmapBlock::Release(m_slots[i].block);
        m_slots[i].block = nullptr;
    }
    m_bytes = 0;
    m_entries = 0;
}

void GlyphBitmapBlock::Release(GlyphBitmapBlock* block)
{
    if (block != nullptr && block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~GlyphBitmapBlock();
        std::free(block);
    }
}
