// CDPKClipMask: the q/Q nesting of one recorded content run as a string of
// bits (1 save, 0 restore). The mask sits in the drawing list wherever a
// state was saved or restored; each Draw plays the next bit against the
// device, saving or restoring its clip, so a recorded page replays its clips
// without the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/PDF/Graphics/ResourceObject.h"

class CDPKClipMask final : public CDPKResourceObject {
public:
    CDPKClipMask() = default;

    int GetKind() const override { return kDPKResourceClipMask; }
    // Plays one bit; nothing without a device or once every bit is played.
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;

    // q: appends a 1.
    void RecordSave();
    // Q: appends a 0 and answers 1 when a save is open; else 0, nothing kept.
    int PushBit();
    // End of the run: closes the mask and appends a 0 for every open save;
    // answers how many.
    int ClearRange();

    // Before the recorded items are drawn again: play from the first bit,
    // with no save of an earlier drawing left open.
    void RewindReplay();

    int GetEventCount() const { return m_eventCount; }
    int GetPlayPosition() const { return m_playPosition; }
    bool IsClosed() const { return m_closed != 0; }
    bool BitAt(int index) const { return m_bits[static_cast<size_t>(index)]; }

private:
    void InsertBits(bool bit);

    std::vector<bool> m_bits;
    std::vector<int32_t> m_tokens;
    uint8_t m_closed = 0;
    int32_t m_eventCount = 0;
    int32_t m_playPosition = 0;
    int32_t m_restores = 0;
    int32_t m_saves = 0;
};
