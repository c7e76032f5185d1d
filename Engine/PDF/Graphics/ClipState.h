// CDPKClipState: the clip of a graphics state as one chain of path segments,
// every clip path in effect one after the other, each closed by its fill-rule
// record. A state and the states saved from it share one clip state (counted
// with a plain integer); a save opens a level that remembers the chain's
// tail, and the matching restore cuts the chain back to it.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/PDF/Graphics/SegmentNode.h"

class CDPKClipState {
public:
    // Count 0, empty chain, no levels.
    CDPKClipState() = default;
    CDPKClipState(const CDPKClipState&) = delete;
    CDPKClipState& operator=(const CDPKClipState&) = delete;

    int AddRef() { return ++m_refCount; }
    // At 0 the chain, the levels and the object are freed and 0 returned.
    int Release();

    // Appends a copy of every record of the chain that starts at first (the
    // copies do not link back into it); nothing for null. False when memory
    // ran out (the chain then holds the copies made so far).
    bool AddClipPath(const DPKSegmentNode* first);
    // Remembers the current tail (on a save).
    void PushLevel();
    // Frees the records after the last remembered tail and drops that level;
    // nothing without a level.
    void PopLevel();

    // The current clip path: the head of the chain, null when empty.
    const DPKSegmentNode* GetClipPath() const { return m_head; }
    int GetLevelCount() const { return static_cast<int>(m_levels.size()); }
    int GetRefCount() const { return m_refCount; }

private:
    ~CDPKClipState();

    int32_t m_refCount = 0;
    DPKSegmentNode* m_head = nullptr;
    DPKSegmentNode* m_tail = nullptr;
    std::vector<DPKSegmentNode*> m_levels;
};
