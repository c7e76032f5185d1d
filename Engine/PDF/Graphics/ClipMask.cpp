/*
 * Records saves and restores as bits and replays them one per Draw call. Recording never lets
 * restores outnumber saves, and ClearRange balances them at the end of the run. Replay keeps one
 * token for each save still open on the device.
 */
#include "Engine/PDF/Graphics/ClipMask.h"

#include "Engine/Render/Device/IPDFDrawDevice.h"

void CDPKClipMask::InsertBits(bool bit)
{
    m_bits.push_back(bit);
    ++m_eventCount;
}

void CDPKClipMask::RecordSave()
{
    InsertBits(true);
    ++m_saves;
}

int CDPKClipMask::PushBit()
{
    if (m_restores >= m_saves)
        return 0;
    InsertBits(false);
    ++m_restores;
    return 1;
}

int CDPKClipMask::ClearRange()
{
    m_closed = 1;
    int appended = 0;
    // With three saves and one restore recorded, two zeros are appended and 2 is returned.
    while (m_restores < m_saves) {
        InsertBits(false);
        ++m_restores;
        ++appended;
    }
    return appended;
}

int CDPKClipMask::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix&, const DPKRect*, int, CDPKGState*,
                       void*, void*)
{
    if (device == nullptr || m_playPosition >= m_eventCount)
        return 0;
    const bool save = m_bits[static_cast<size_t>(m_playPosition)];
    ++m_playPosition;
    if (save) {
        m_tokens.push_back(device->SaveCanvas(context));
    } else if (!m_tokens.empty()) {
        // The device restores its most recent save, which is the token's.
        device->RestoreCanvas(context);
        m_tokens.pop_back();
    }
    // Only a closed mask wraps to its first bit; an open one waits at the end for further bits.
    if (m_closed && m_playPosition >= m_eventCount)
        m_playPosition = 0;
    return 1;
}

void CDPKClipMask::RewindReplay()
{
    m_playPosition = 0;
    m_closed = 0;
    m_tokens.clear();
}
