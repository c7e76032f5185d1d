/*
 * Free functions that answer questions about a document, page or annotation through the engine's
 * own classes. The document functions first turn the interface into the implementation object,
 * then forward to it, and fall back to a neutral answer when there is none. Nothing is kept here
 * between calls.
 */
#include "Engine/PDF/PDFEngine.h"

#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/TextPage.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

CDPKDoc* DocumentObject(IDPKDoc& document)
{
    // The cast is unchecked, so this interface id must stay paired with CDPKDoc; callers must test
    // for null.
    return static_cast<CDPKDoc*>(document.GetInterface(kDPKDocInterfaceObject));
}

} // namespace

DPKOpenFailure DPKLastOpenFailure(IDPKDoc& document)
{
    const CDPKDoc* object = DocumentObject(document);
    return object != nullptr ? object->LastOpenFailure() : DPKOpenFailure::kNone;
}

int DPKGetLayerCount(IDPKDoc& document)
{
    const CDPKDoc* object = DocumentObject(document);
    return object != nullptr ? object->OptionalContent().GetOCGroupCount() : 0;
}

bool DPKGetLayer(IDPKDoc& document, int index, DPKLayerInfo* layer)
{
    const CDPKDoc* object = DocumentObject(document);
    const DPKOCGroup* group = object != nullptr ? object->OptionalContent().GroupAt(index) : nullptr;
    // On failure the caller's layer is left untouched.
    if (group == nullptr || layer == nullptr)
        return false;
    // Only the pointer is handed over, so it must not be used after the document goes.
    layer->name = group->name.GetString();
    layer->on = group->on;
    return true;
}

std::string DPKAnnotSubtypeName(IDPKAnnotation& annotation)
{
    if (const char* name = CDPKAnnotation::SubtypeName(annotation.GetKind()))
        return name;
    const auto* object = static_cast<const CDPKAnnotation*>(annotation.QueryInterface(kDPKAnnotInterfaceObject));
    const CDPKDict* dict = object != nullptr ? object->Dictionary().GetDict() : nullptr;
    CDPKValue subtype;
    // Without a dictionary, subtype stays unset and the result is empty.
    if (dict != nullptr)
        dict->Get(subtype, DPKNames::Subtype);
    return subtype.IsName() ? subtype.GetName() : "";
}

int DPKRenderHeldPage(IDPKDoc& document, IDPKPage& page, const DPKRenderRequest& request)
{
    CDPKDoc* object = DocumentObject(document);
    return object != nullptr ? object->RenderHeldPage(page, request) : 0;
}

int DPKTextHitTestPoint(IDPKPage& page, int x, int y)
{
    // The coordinates are passed on unconverted.
    const CDPKTextPage* text = page.GetTextAnalysis();
    return text != nullptr ? text->IsOnText(x, y) : 0;
}
