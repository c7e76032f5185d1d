/*
 * Reads a link's action, highlight mode and text quadrilaterals from its dictionary, and writes
 * the last two back. Read fills the fields after the base class has read the common keys; the
 * getters and the editor made by NewEditor work on those fields, and WriteKind carries them into
 * the dictionary. The action goes one way only: WriteKind leaves Dest and A alone.
 */
#include "Engine/PDF/Annot/LinkAnnot.h"

#include <cstring>

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/IDPKAnnotOwner.h"
#include "Engine/PDF/Annot/LinkEditor.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/PDFEngine.h"

namespace {

constexpr int kLinkQuadNumbers = 8;

struct ModeName {
    const char* name;
    int mode;
};
constexpr ModeName kModes[] = {
    {"I", kDPKHighlightInvert},
    {"N", kDPKHighlightNone},
    {"O", kDPKHighlightOutline},
    {"P", kDPKHighlightPush},
};

} // namespace

void* CDPKLinkAnnot::QueryInterface(int id)
{
    // The cast comes before the pointer turns into void*: the class has two bases at different
    // addresses, and the caller must get the one it asked for.
    if (id == kDPKAnnotInterfaceLink)
        return static_cast<IDPKLinkAnnotation*>(this);
    if (id == kDPKAnnotInterfaceLinkEditor)
        return DPKKindEditor<IDPKLinkAnnotationEditor>(GetEditor());
    return CDPKAnnotation::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKLinkAnnot::NewEditor() { return new CDPKLinkAnnotEditor(this); }

void CDPKLinkAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict == nullptr || owner == nullptr)
        return;
    // Invert is what a link without H has, so it is written by removing the key.
    if (m_highlightMode == kDPKHighlightInvert) {
        dict->Remove(DPKNames::H);
    } else {
        // A mode that is not in kModes matches no entry, and H then stays as it was.
        for (const ModeName& entry : kModes) {
            if (entry.mode != m_highlightMode)
                continue;
            CDPKValue value;
            value.SetName(owner->GetNamePool()->Intern(entry.name));
            dict->Set(DPKNames::H, value);
        }
    }
    if (m_quadPoints.empty())
        dict->Remove(DPKNames::QuadPoints);
    else
        DPKWriteQuadPoints(owner, *dict, m_quadPoints.data(), GetQuadPoints(nullptr));
}

int CDPKLinkAnnot::GetQuadPoints(const double** points)
{
    if (points != nullptr)
        *points = m_quadPoints.empty() ? nullptr : m_quadPoints.data();
    // Eight numbers make one quadrilateral: 16 stored numbers give a count of 2.
    return static_cast<int>(m_quadPoints.size() / kLinkQuadNumbers);
}

void CDPKLinkAnnot::Read(const CDPKValue& dictionary)
{
    // The base goes first, since m_rect is needed for the quadrilaterals below.
    CDPKAnnotation::Read(dictionary);
    const CDPKDict* dict = dictionary.GetDict();
    if (dict == nullptr)
        return;
    IDPKDestinationSource* document = m_owner != nullptr ? m_owner->DestinationSource() : nullptr;
    CDPKValue dest;
    dict->Get(dest, DPKNames::Dest);
    // Dest wins: A is looked at only when Dest is missing or null.
    if (dest.IsNone() || dest.IsNull()) {
        CDPKValue a;
        dict->Get(a, DPKNames::A);
        if (a.IsDict())
            m_action = CDPKAction::Create(a, document, "");
    } else {
        m_action = CDPKAction::CreateFromDest(dest, document);
    }

    CDPKValue mode;
    dict->Get(mode, DPKNames::H);
    if (mode.IsName()) {
        for (const ModeName& entry : kModes) {
            if (std::strcmp(mode.GetName(), entry.name) == 0)
                m_highlightMode = entry.mode;
        }
    }

    CDPKValue quads;
    dict->Get(quads, DPKNames::QuadPoints);
    if (const CDPKArray* array = quads.GetArray(); array != nullptr)
        m_quadPoints = DPKReadQuadPoints(*array, m_rect);
}

bool DPKLinkActionName(IDPKAnnotation& annotation, std::string* name)
{
    name->clear();
    auto* link = annotation.GetKind() == kDPKAnnotLink ? dynamic_cast<CDPKLinkAnnot*>(&annotation) : nullptr;
    const CDPKAction* action = link != nullptr ? link->Action() : nullptr;
    if (action == nullptr)
        return false;
    if (action->GetType() == kDPKActionNamed)
        *name = static_cast<const CDPKNamedAction*>(action)->Name();
    else if (action->GetType() == kDPKActionOther)
        *name = static_cast<const CDPKOtherAction*>(action)->Name();
    // True says that the link has an action; the name is still empty when the action is neither a
    // named one nor of the other kind.
    return true;
}
