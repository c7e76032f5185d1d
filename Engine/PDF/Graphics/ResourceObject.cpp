/*
 * Supplies neutral defaults for the optional virtual methods and ends the objects' lifetimes
 * through Release and DeleteIfOwned, which share one test of the kind.
 */
#include "Engine/PDF/Graphics/ResourceObject.h"

#include <cassert>

bool CDPKResourceObject::HitTest(double, double, const DPKMatrix&) { return false; }

int CDPKResourceObject::ReservedRect(DPKRect* rect)
{
    if (rect != nullptr)
        *rect = DPKRect{0, 0, 0, 0};
    return 0;
}

void CDPKResourceObject::GetBBox(DPKRect*, CDPKGState*) {}

int CDPKResourceObject::ReservedValue() { return 0; }

bool CDPKResourceObject::IsSelfDeleting(int kind) { return kind >= 0 && kind <= 8 && kind != 4; }

int CDPKResourceObject::Release()
{
    // Only a count of exactly 0 deletes; a negative one is just returned.
    const int count = --m_refCount;
    if (count != 0)
        return count;
    // No member may be read after this delete, hence the literal 0 below.
    if (IsSelfDeleting(GetKind()))
        delete this;
    return 0;
}

void CDPKResourceObject::DeleteIfOwned(CDPKResourceObject* object)
{
    if (object == nullptr)
        return;
    // Deleting an object somebody still holds would leave that holder with a
    // dangling pointer.
    assert(object->m_refCount == 0);
    if (IsSelfDeleting(object->GetKind()))
        delete object;
}
