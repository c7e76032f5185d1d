/*
 * Steps through text runs one at a time, along a single linked chain or across the chains of the
 * text objects an iterator yields. Both cursors start before the first run, so Next must succeed
 * before Current gives one. Neither owns the runs, which must outlive the cursor.
 */
#include "Engine/VELM/PageContent/Units/TextCursor.h"

#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

bool CXEKRunCursor::Next()
{
    if (started == 0) {
        started = 1;
        return current != nullptr;
    }
    if (current == nullptr)
        return false;
    current = current->next;
    return current != nullptr;
}

CXEKObjectWalk::CXEKObjectWalk(CXEKPageObjectIterator* iterator) : iterator(iterator) {}

// Defined here because deleting the owned iterator needs its complete type, which the header only
// declares.
CXEKObjectWalk::~CXEKObjectWalk() = default;

bool CXEKObjectWalk::Next()
{
    if (!iterator)
        return false;
    if (run != nullptr)
        run = run->next;
    // Loops so that objects without runs are passed over: with run counts 2, 0, 1, the third call
    // skips the second object and lands on the third's run.
    while (run == nullptr) {
        if (!iterator->Next()) {
            unit = nullptr;
            return false;
        }
        // The walk is made over text objects; anything else has no runs.
        CXEKPageObject* object = iterator->GetObject();
        CXEKGraphicUnit* found = object != nullptr ? object->GetUnit() : nullptr;
        unit = found != nullptr && found->GetResourceKind() == kXEKKindText ? static_cast<CXEKTextUnit*>(found)
                                                                           : nullptr;
        run = unit != nullptr ? unit->firstTextCode : nullptr;
    }
    return true;
}

void CXEKObjectWalk::Current(CXEKPageObject** object, CFloatMatrix* transform, CXEKTextUnit** unitOut,
                             CXEKTextCode** runOut) const
{
    // Before the first Next and after the end, run is null, so the requested outputs are reset,
    // not left stale.
    const bool on = iterator && run != nullptr;
    if (object != nullptr)
        *object = on ? iterator->GetObject() : nullptr;
    if (transform != nullptr)
        *transform = on ? iterator->GetTransform() : CFloatMatrix();
    if (unitOut != nullptr)
        *unitOut = on ? unit : nullptr;
    if (runOut != nullptr)
        *runOut = on ? run : nullptr;
}

void CXEKObjectWalk::Release()
{
    iterator.reset();
    unit = nullptr;
    run = nullptr;
}
