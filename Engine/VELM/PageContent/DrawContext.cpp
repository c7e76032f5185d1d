/*
 * Keeps the device's clips in step with the page object being drawn, and answers which objects are
 * hidden. One saved device state stands behind the current clips and is restored before different
 * ones are set, so the clips of two objects do not add up. The hide table is a vector sorted by
 * key, and Set, HideOf and Lookup rely on that order for their binary searches.
 */
#include "Engine/VELM/PageContent/DrawContext.h"

#include <algorithm>

#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/PageContent/PageContent.h"

void CXEKDrawContext::ApplyClips(CXEKPageObject* object)
{
    if (device == nullptr)
        return;
    const bool hasClips = object != nullptr && object->GetClipCount() > 0;
    if (savedState != nullptr) {
        // With equal clips the newer object becomes the one to compare with, so the next call no
        // longer needs the older one.
        if (hasClips && object->ClipsEqual(clipOwner)) {
            clipOwner = object;
            return;
        }
        device->RestoreState(savedState);
        savedState = nullptr;
        clipOwner = nullptr;
    }
    if (!hasClips)
        return;
    // Saved before the first clip, so that one restore removes them all.
    savedState = device->SaveState();
    for (const CXEKPageAreaList* clip : *object->clips)
        clip->ApplyClip(device, matrix);
    clipOwner = object;
}

void CXEKObjectStateTable::Set(uintptr_t key, uint8_t hide, uint8_t hideWhenPrinting)
{
    if (key == 0)
        return;
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& entry, uintptr_t value) { return entry.key < value; });
    if (at != m_entries.end() && at->key == key) {
        at->hide = hide;
        at->hideWhenPrinting = hideWhenPrinting;
        return;
    }
    // Inserting at the lower bound keeps the keys sorted and unique.
    m_entries.insert(at, Entry{key, hide, hideWhenPrinting});
}

uint8_t CXEKObjectStateTable::HideOf(uintptr_t key) const
{
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& entry, uintptr_t value) { return entry.key < value; });
    return at != m_entries.end() && at->key == key ? at->hide : 0;
}

bool CXEKObjectStateTable::Lookup(uintptr_t key, IDrawDevice* device) const
{
    if (device == nullptr)
        return false;
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& entry, uintptr_t value) { return entry.key < value; });
    if (at == m_entries.end() || at->key != key)
        return false;
    return device->GetAttachOption() == 0 ? at->hide != 0 : at->hideWhenPrinting != 0;
}
