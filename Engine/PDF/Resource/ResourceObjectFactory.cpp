// CDPKResourceObject::Create: a kind of resource object to a new object of
// that kind. It stands apart from the base so that the kinds, which each
// build on the base, sit below the one place that knows them all: with the
// resources, above the graphics objects, the images and the fonts.
#include "Engine/PDF/Graphics/ResourceObject.h"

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
