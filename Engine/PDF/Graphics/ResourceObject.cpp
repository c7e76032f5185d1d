#include "Engine/PDF/Graphics/ResourceObject.h"

#include <cassert>
#include <new>

#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/PDF/Image/Image.h"

CDPKResourceObject* CDPKResourceObject::Create(int kind)
{
    switch (kind) {
    case kDPKResourceFontText:
        return new (std::nothrow) CDPKFontResource;
    case kDPKResourcePath:
        return new (std::nothrow) CDPKPath;
    case kDPKResourceImage:
        return new (std::nothrow) CDPKImage;
    case kDPKResourceForm:
        return new (std::nothrow) CDPKForm;
    case kDPKResourceTilingPattern:
        return new (std::nothrow) CDPKTilingPattern;
    case kDPKResourceClipMask:
        return new (std::nothrow) CDPKClipMask;
    case kDPKResourceShading:
        return new (std::nothrow) CDPKShading;
    default:
        return nullptr;
    }
}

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
    const int count = --m_refCount;
    if (count != 0)
        return count;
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
