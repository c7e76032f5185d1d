/*
 * Collects pieces of text as separate zero-terminated chunks and copies them into one string on
 * request. Both append methods go through one template, which turns surrogate pairs into whole
 * characters, even when the two halves lie in different chunks. The running total leaves out the
 * terminators, so the join can size its buffer before it copies.
 */
#include "Engine/EPUB/Style/TextChunks.h"

namespace {

bool IsHigh(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
wchar_t Pair(uint32_t high, uint32_t low)
{
    // D83D with DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which needs a wchar_t wider
    // than 16 bits.
    return static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
}

template <class Unit>
void Append(std::vector<std::vector<wchar_t>>& chunks, size_t& total, const Unit* text, int count)
{
    std::vector<wchar_t> chunk;
    int i = 0;
    if (text != nullptr && count > 0) {
        // A high surrogate that ended the chunk before pairs with this one's
        // first unit.
        std::vector<wchar_t>* before = nullptr;
        // An empty chunk holds only its terminator and is passed over, so a pair is still joined
        // when one lies between its halves.
        for (auto it = chunks.rbegin(); it != chunks.rend() && before == nullptr; ++it) {
            if (it->size() > 1)
                before = &*it;
        }
        const uint32_t first = static_cast<uint32_t>(text[0]);
        if (before != nullptr && IsLow(first) && IsHigh(static_cast<uint32_t>((*before)[before->size() - 2]))) {
            // The whole character replaces the high half, which total already counts, so this
            // chunk starts at its second unit; a chunk of one unit ends up empty.
            wchar_t& last = (*before)[before->size() - 2];
            last = Pair(static_cast<uint32_t>(last), first);
            i = 1;
        }
        chunk.reserve(static_cast<size_t>(count - i) + 1);
        for (; i < count; ++i) {
            const uint32_t unit = static_cast<uint32_t>(text[i]);
            if (IsHigh(unit) && i + 1 < count && IsLow(static_cast<uint32_t>(text[i + 1]))) {
                chunk.push_back(Pair(unit, static_cast<uint32_t>(text[i + 1])));
                ++i;
            } else {
                chunk.push_back(static_cast<wchar_t>(unit));
            }
        }
        total += chunk.size();
    }
    chunk.push_back(0);
    chunks.push_back(std::move(chunk));
}

} // namespace

void CEPKTextChunks::AppendUtf16Chunk(const uint16_t* text, int count) { Append(m_chunks, m_total, text, count); }

void CEPKTextChunks::AppendChunk(const wchar_t* text, int count) { Append(m_chunks, m_total, text, count); }

void CEPKTextChunks::JoinChunks(CWideString& out) const
{
    out.Clear();
    if (m_total == 0)
        return;
    wchar_t* buffer = out.Allocate(static_cast<uint32_t>(m_total));
    if (buffer == nullptr)
        return;
    for (const auto& chunk : m_chunks) {
        // The bound i + 1 leaves out the chunk's terminator.
        for (size_t i = 0; i + 1 < chunk.size(); ++i)
            *buffer++ = chunk[i];
    }
}

void CEPKTextChunks::ClearChunks()
{
    m_chunks.clear();
    m_total = 0;
}

// A single empty chunk gives an empty string, not null. The pointer reads the chunk's own storage
// and ends with it.
const wchar_t* CEPKTextChunks::SingleChunkText() const { return m_chunks.size() == 1 ? m_chunks[0].data() : nullptr; }
