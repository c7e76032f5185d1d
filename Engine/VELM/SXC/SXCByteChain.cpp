/*
 * Collects bytes of unknown total length in a list of fixed-size blocks, so growing never moves
 * bytes already stored. Appending fills the last block before adding another; the contents come
 * out block by block through NextBlock or in one piece through CopyTo.
 */
#include "Engine/VELM/SXC/SXCByteChain.h"

#include <cstring>

// The list always holds at least one block; appending and Reset rely on it.
CSXCByteChain::CSXCByteChain() { m_blocks.emplace_back(new Block); }

void CSXCByteChain::Append(const void* bytes, int64_t count)
{
    if (bytes == nullptr || count <= 0)
        return;
    const auto* in = static_cast<const uint8_t*>(bytes);
    m_size += count;
    while (count > 0) {
        Block* last = m_blocks.back().get();
        if (last->used == kBlockSize) {
            m_blocks.emplace_back(new Block);
            last = m_blocks.back().get();
        }
        // With 10 bytes free and 25 to add, 10 go here and the rest starts a new block.
        int64_t n = kBlockSize - last->used;
        if (n > count)
            n = count;
        std::memcpy(last->bytes + last->used, in, static_cast<size_t>(n));
        last->used += static_cast<int32_t>(n);
        in += n;
        count -= n;
    }
}

void CSXCByteChain::AppendByte(uint8_t byte)
{
    Block* last = m_blocks.back().get();
    if (last->used == kBlockSize) {
        m_blocks.emplace_back(new Block);
        last = m_blocks.back().get();
    }
    last->bytes[last->used++] = byte;
    ++m_size;
}

// A block counts as read once handed out, so appending should be finished first.
const uint8_t* CSXCByteChain::NextBlock(int32_t* length)
{
    while (m_readBlock < m_blocks.size()) {
        const Block* block = m_blocks[m_readBlock++].get();
        if (block->used > 0) {
            if (length != nullptr)
                *length = block->used;
            return block->bytes;
        }
    }
    if (length != nullptr)
        *length = 0;
    return nullptr;
}

// out must have room for m_size bytes; the NextBlock cursor plays no part.
void CSXCByteChain::CopyTo(uint8_t* out) const
{
    for (const auto& block : m_blocks) {
        if (block->used > 0)
            std::memcpy(out, block->bytes, static_cast<size_t>(block->used));
        out += block->used;
    }
}

void CSXCByteChain::Reset()
{
    m_blocks.resize(1);
    m_blocks.front()->used = 0;
    m_readBlock = 0;
    m_size = 0;
}
