// The text accumulation buffer of the chapter reader: text arrives in pieces
// (character data is split wherever the XML parser's buffers end) and is
// joined once a run is complete.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

class CEPKTextChunks {
public:
    // Appends count UTF-16 units as one chunk; fewer than one unit or a null
    // text makes an empty chunk. A valid surrogate pair becomes one
    // character, also when its halves arrive in two chunks; a lone surrogate
    // is kept as it is.
    void AppendUtf16Chunk(const uint16_t* text, int count);
    // Wide text as one chunk, on the same rules.
    void AppendChunk(const wchar_t* text, int count);
    // Every chunk in one string; empty when there is nothing.
    void JoinChunks(CWideString& out) const;
    void ClearChunks();
    // The characters of the only chunk when there is exactly one, else null.
    const wchar_t* SingleChunkText() const;

    size_t TotalLength() const { return m_total; }
    size_t ChunkCount() const { return m_chunks.size(); }

private:
    std::vector<std::vector<wchar_t>> m_chunks; // each zero-terminated
    size_t m_total = 0;
};
