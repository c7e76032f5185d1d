// The resource factory of resource parts and sets: the makers of every kind
// a part or a set can hold. Form controls are made by the control maker the
// document registers in its context.
#include "Engine/VELM/PageContent/Resources/ResourceFactory.h"

#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Expressions/Script.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/IXEKControlMaker.h"
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// Whether a cluster took the object: it then owns it even when indexing it
// failed afterwards.
bool HeldByCluster(const CXEKIdObject* object)
{
    // The parent link alone does not prove ownership, since it may be set without the object being
    // in the list. The list itself is searched for the pointer.
    const auto* group = dynamic_cast<const CXEKResourceCluster*>(object->GetParent());
    return group != nullptr && group->items != nullptr &&
           std::find(group->items->begin(), group->items->end(), object) != group->items->end();
}

} // namespace

// Gives a newly made object its ID and hands it to a resource part. It takes over the object: the
// caller gets back the same pointer, or null when the object could not be added, and must not
// delete it in either case.
CXEKIdObject* CXEKResourceFactoryElement::Adopt(CXEKIdObject* made, CXEKResourcePart** outPart)
{
    if (made == nullptr)
        return nullptr;
    CXEKDocContext* context = GetFactoryContext();
    // The ID is set before the object is added, so the part already sees it with its final ID.
    // Without a context the ID is 0.
    made->id = context != nullptr ? context->NextUnitID() : 0;
    if (AddResource(made, 0, outPart) != EngineResult::kOk) {
        // After a failure the object is deleted here just when no cluster holds it. Deleting one
        // that a cluster holds would leave a dangling pointer in its list, and the cluster would
        // delete it a second time.
        if (!HeldByCluster(made))
            delete made;
        return nullptr;
    }
    return made;
}

// Makes the kinds that are not graphic units; another kind gives null before anything is
// allocated. A failed allocation leaves a null pointer, which Adopt accepts and returns as null.
CXEKIdObject* CXEKResourceFactoryElement::CreateResource(int kind)
{
    CXEKIdObject* made = nullptr;
    switch (kind) {
    case kXEKKindColorSpace:
        made = new (std::nothrow) CXEKColorSpace();
        break;
    case kXEKKindDrawParam:
        made = new (std::nothrow) CXEKDrawParam();
        break;
    case kXEKKindFont:
        made = new (std::nothrow) CXEKFont();
        break;
    case kXEKKindScript:
        made = new (std::nothrow) CXEKScript();
        break;
    case kXEKKindFunction:
        made = new (std::nothrow) CXEKFunction();
        break;
    default:
        return nullptr;
    }
    CXEKIdObject* added = Adopt(made, nullptr);
    // The font is registered after Adopt because its context is read from the added object.
    // Without a context or a font cache this step is skipped and the font is still returned.
    if (kind == kXEKKindFont && added != nullptr) {
        CXEKDocContext* context = added->GetContext();
        if (context != nullptr && context->GetFontCache() != nullptr)
            context->GetFontCache()->RegisterFont(static_cast<CXEKFont*>(added));
    }
    return added;
}

// Makes a unit, has it adopted and then fills in the content it needs. Shadings are asked for by
// three separate kinds here, one for each class, and kXEKKindShading itself gives null.
CXEKGraphicUnit* CXEKResourceFactoryElement::CreateGraphicUnit(int kind)
{
    CXEKGraphicUnit* made = nullptr;
    switch (kind) {
    case kXEKKindText:
        made = new (std::nothrow) CXEKTextUnit();
        break;
    case kXEKKindPath:
        made = new (std::nothrow) CXEKPathUnit();
        break;
    case kXEKKindImage:
        made = new (std::nothrow) CXEKImageUnit();
        break;
    case kXEKKindAudio:
        made = new (std::nothrow) CXEKAudioUnit();
        break;
    case kXEKKindVideo:
        made = new (std::nothrow) CXEKVideoUnit();
        break;
    case kXEKKindComposite:
        made = new (std::nothrow) CXEKCompositeUnit();
        break;
    case kXEKKindAxialShading:
        made = new (std::nothrow) CXEKAxialShading();
        break;
    case kXEKKindRadialShading:
        made = new (std::nothrow) CXEKRadialShading();
        break;
    case kXEKKindTriangleShading:
        made = new (std::nothrow) CXEKTriangleShading();
        break;
    case kXEKKindPattern:
        made = new (std::nothrow) CXEKPatternUnit();
        break;
    default:
        return nullptr;
    }
    // The cast back is valid because Adopt returns the very object it was given, or null.
    auto* unit = static_cast<CXEKGraphicUnit*>(Adopt(made, nullptr));
    if (unit == nullptr)
        return nullptr;
    // A new composite starts with empty content of its own, so that page
    // blocks can be added to it at once; a new pattern with a cell holding
    // its first layer.
    if (auto* composite = dynamic_cast<CXEKCompositeUnit*>(unit); composite != nullptr && composite->content == nullptr) {
        // If this allocation fails, the composite is still returned, with its content left null.
        composite->content = new (std::nothrow) CXEKPageContent();
        if (composite->content != nullptr)
            composite->content->SetParent(composite);
    } else if (auto* pattern = dynamic_cast<CXEKPatternUnit*>(unit); pattern != nullptr) {
        // InitCell makes the cell, its companion and a first layer. Its code is not passed on, so
        // the returned pattern says nothing about whether that worked; a caller that depends on
        // the cell has to look at cellContent.
        if (auto* element = static_cast<CXEKPatternUnitElement*>(pattern->GetElement()))
            element->InitCell();
    }
    return unit;
}

CXEKFormControl* CXEKResourceFactoryElement::CreateControl(int controlKind)
{
    // The maker gets this factory along with the control kind and its answer is returned as it is;
    // neither an ID nor Adopt is applied here. Without a context or a registered maker the result
    // is null.
    CXEKDocContext* context = GetFactoryContext();
    IXEKControlMaker* maker = context != nullptr ? context->controlMaker : nullptr;
    return maker != nullptr ? maker->MakeControl(this, controlKind) : nullptr;
}
