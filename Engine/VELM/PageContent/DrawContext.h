// One drawing pass over a page: the device, the page matrix the clips are
// applied under and the clips currently set on the device, so that page
// objects with the same clips share one saved device state; and the table
// of page objects a pass hides.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/FloatMatrix.h"

class CDrawState;
class CXEKPageObject;
class IDrawDevice;

class CXEKDrawContext {
public:
    CXEKDrawContext(IDrawDevice* device, const CFloatMatrix& matrix) : device(device), matrix(matrix) {}
    ~CXEKDrawContext() { Release(); }
    CXEKDrawContext(const CXEKDrawContext&) = delete;
    CXEKDrawContext& operator=(const CXEKDrawContext&) = delete;

    // Sets the object's clips on the device, keeping them when they equal
    // the clips already set; null (or an object without clips) restores the
    // device state saved for the last clips.
    void ApplyClips(CXEKPageObject* object);
    void Release() { ApplyClips(nullptr); }

    IDrawDevice* device = nullptr;
    CFloatMatrix matrix;
    CXEKPageObject* clipOwner = nullptr;
    CDrawState* savedState = nullptr;
};

// Page objects hidden on screen or when printing, by the object's address.
class CXEKObjectStateTable {
public:
    struct Entry {
        uintptr_t key = 0;
        uint8_t hide = 0;
        uint8_t hideWhenPrinting = 0;
    };

    // Key 0 is ignored; an existing key has both bytes replaced.
    void Set(uintptr_t key, uint8_t hide, uint8_t hideWhenPrinting);
    // Whether the object is hidden on the device; false without a device.
    bool Lookup(uintptr_t key, IDrawDevice* device) const;
    // The key's hide byte; 0 when it was never set.
    uint8_t HideOf(uintptr_t key) const;
    void Clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};
