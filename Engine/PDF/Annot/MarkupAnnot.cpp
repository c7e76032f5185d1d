/*
 * Moves the keys that markup annotations share, and those of pop-ups, between the dictionary and
 * the fields. Reading starts in the base class, which stores the dictionary that ReadMarkup and
 * the pop-up's Read then use. The pop-up, reply and parent links are not read here: they come in
 * through their setters and go out through LinkValue, and when that gives nothing the key is
 * removed. Writing also removes the keys of fields that are unset or at their default.
 */
#include "Engine/PDF/Annot/MarkupAnnot.h"

#include <cmath>
#include <cstring>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Annot/AnnotEditor.h"
#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/IDPKAnnotOwner.h"
#include "Engine/PDF/Annot/NoteEditors.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/NewObject.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/PdfScalars.h"

namespace {

// An opacity this close to 1 is the default and is not written.
constexpr double kMarkupOpaqueTolerance = 0.0001;

} // namespace

void* CDPKMarkupBase::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceMarkup)
        return static_cast<IDPKMarkupAnnotation*>(this);
    if (id == kDPKAnnotInterfaceMarkupEditor) {
        // A subtype can supply its own editor through NewEditor, so the real type is tested; an
        // editor that is not a CDPKMarkupBaseEditor gives null.
        auto* editor = dynamic_cast<CDPKMarkupBaseEditor*>(static_cast<CDPKAnnotationEditor*>(GetEditor()));
        return editor != nullptr ? static_cast<IDPKMarkupAnnotationEditor*>(editor) : nullptr;
    }
    return CDPKAnnotation::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKMarkupBase::NewEditor() { return new CDPKMarkupBaseEditor(this); }

void CDPKMarkupBase::WriteShared()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    // Without a dictionary or an owner the markup keys are skipped, but WriteCommon is still
    // called, as on the normal path.
    if (dict == nullptr || owner == nullptr) {
        WriteCommon();
        return;
    }
    CDPKValue value;
    if (LinkValue(m_popup, value))
        dict->Set(DPKNames::Popup, value);
    else
        dict->Remove(DPKNames::Popup);

    if (m_title == nullptr) {
        dict->Remove(DPKNames::T);
    } else {
        DPKWideToTextString(value, owner, m_title.get());
        // If the conversion gives no string, the T entry already in the dictionary stays.
        if (value.GetString() != nullptr)
            dict->Set(DPKNames::T, value);
    }

    // An opacity of 0.99995 is only 0.00005 from 1, so CA is removed; 0.5 is written.
    if (std::fabs(m_opacity - 1.0) <= kMarkupOpaqueTolerance) {
        dict->Remove(DPKNames::CA);
    } else {
        DPKMakeReal(value, m_opacity);
        dict->Set(DPKNames::CA, value);
    }

    // A date that cannot be converted leaves the existing entry in place.
    if (m_creationDate == nullptr)
        dict->Remove(DPKNames::CreationDate);
    else if (DPKWideToDateString(value, owner, m_creationDate.get()))
        dict->Set(DPKNames::CreationDate, value);

    // A holder of its own, because value is reused for RT before the target is stored. RT only
    // says how IRT is meant, so the two are set and removed together.
    CDPKValue target;
    if (LinkValue(m_inReplyTo, target)) {
        value.SetName(m_replyType != kDPKReplyTypeReply ? DPKNames::Group : DPKNames::R);
        dict->Set(DPKNames::RT, value);
        dict->Set(DPKNames::IRT, target);
    } else {
        dict->Remove(DPKNames::RT);
        dict->Remove(DPKNames::IRT);
    }

    if (m_intent == nullptr) {
        dict->Remove(DPKNames::IT);
    } else {
        std::unique_ptr<char[]> narrow(WideToNarrowPath(m_intent.get(), kCodePageLocale));
        // A failed conversion keeps the old IT entry.
        if (narrow != nullptr) {
            value.SetName(owner->GetNamePool()->Intern(narrow.get()));
            dict->Set(DPKNames::IT, value);
        }
    }
    WriteCommon();
}

void CDPKMarkupBase::Read(const CDPKValue& dictionary)
{
    CDPKAnnotation::Read(dictionary);
    ReadMarkup();
}

void CDPKMarkupBase::ReadMarkup()
{
    // CDPKAnnotation::Read must have run before, since the keys are taken from m_dictionary.
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    m_title = DPKReadTextEntry(*dict, DPKNames::T);
    CDPKValue value;
    dict->Get(value, DPKNames::CA);
    // Without a numeric CA the opacity keeps its initial 1.0.
    if (value.IsNumber())
        m_opacity = value.GetNumber();
    m_creationDate = DPKReadTextEntry(*dict, DPKNames::CreationDate);
    dict->Get(value, DPKNames::RT);
    if (value.IsName()) {
        // The match is exact; any other name leaves the reply type unchanged, which is a plain
        // reply on a new object.
        if (std::strcmp(value.GetName(), "R") == 0)
            m_replyType = kDPKReplyTypeReply;
        else if (std::strcmp(value.GetName(), "Group") == 0)
            m_replyType = kDPKReplyTypeGroup;
    }
    dict->Get(value, DPKNames::IT);
    if (auto intent = DPKNameToWide(value); intent != nullptr)
        m_intent = std::move(intent);
}

void* CDPKPopupAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfacePopup)
        return static_cast<IDPKPopupAnnotation*>(this);
    if (id == kDPKAnnotInterfacePopupEditor)
        return DPKKindEditor<IDPKPopupAnnotationEditor>(GetEditor());
    return CDPKAnnotation::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKPopupAnnot::NewEditor() { return new CDPKPopupAnnotEditor(this); }

void CDPKPopupAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    // A pop-up without Open counts as closed, so only true is written.
    if (m_open) {
        value.SetBool(true);
        dict->Set(DPKNames::Open, value);
    } else {
        dict->Remove(DPKNames::Open);
    }
    if (LinkValue(m_parent, value))
        dict->Set(DPKNames::Parent, value);
    else
        dict->Remove(DPKNames::Parent);
}

void CDPKPopupAnnot::Read(const CDPKValue& dictionary)
{
    CDPKAnnotation::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    CDPKValue open;
    if (dict != nullptr)
        dict->Get(open, DPKNames::Open);
    // Anything but a boolean leaves the pop-up closed, as it was created.
    if (open.IsBool())
        m_open = open.GetBool();
}
