#include "Engine/PDF/Annot/AnnotList.h"

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/NewObject.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

bool IsIndirect(const CDPKValue& value)
{
    const CDPKObject* object = value.GetObject();
    return object != nullptr && object->IsIndirect() && object->GetObjNum() > 0;
}

// One dictionary: numbered ones by number and generation, a direct one only
// as itself (every direct dictionary is a dictionary of its own).
bool SameDictionary(const CDPKValue& a, const CDPKValue& b)
{
    const CDPKObject* x = a.GetObject();
    const CDPKObject* y = b.GetObject();
    if (x == nullptr || y == nullptr)
        return false;
    if (IsIndirect(a) && IsIndirect(b))
        return x->GetObjNum() == y->GetObjNum() && x->GetGenNum() == y->GetGenNum();
    return x == y;
}

} // namespace

CDPKAnnotListEditor::CDPKAnnotListEditor(CDPKAnnotList* list) : CDPKChangeTracker(list) {}

void* CDPKAnnotListEditor::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceObject)
        return this;
    if (id == kDPKAnnotInterfaceListEditor)
        return static_cast<IDPKAnnotListEditor*>(this);
    return nullptr;
}

int CDPKAnnotListEditor::RemoveAllAnnots()
{
    static_cast<CDPKAnnotList*>(m_target)->RemoveAll();
    return 1;
}

CDPKAnnotList::CDPKAnnotList(CDPKDoc* owner, const CDPKValue& annots, int state) : m_owner(owner), m_annots(annots)
{
    m_changeState = state;
    const CDPKArray* array = m_annots.GetArray();
    for (int i = 0; array != nullptr && i < array->GetCount(); ++i) {
        CDPKValue entry;
        array->GetAt(entry, i);
        if (!entry.IsDict())
            continue;
        std::unique_ptr<CDPKAnnotation> annotation = CDPKAnnotation::Create(owner, entry, m_annots);
        if (annotation == nullptr)
            continue;
        if (annotation->Appearance() != nullptr && annotation->Appearance()->BlendFlag())
            m_blend = true;
        annotation->SetAttachmentStore(&m_attachments);
        m_annotations.push_back(std::move(annotation));
    }
    LinkRelated();
}

CDPKAnnotation* CDPKAnnotList::FindByDictionary(const CDPKValue& value) const
{
    if (!value.IsDict())
        return nullptr;
    for (const auto& annotation : m_annotations) {
        if (SameDictionary(annotation->Dictionary(), value))
            return annotation.get();
    }
    return nullptr;
}

void CDPKAnnotList::LinkRelated()
{
    for (const auto& annotation : m_annotations) {
        const CDPKDict* dict = annotation->Dictionary().GetDict();
        if (dict == nullptr)
            continue;
        CDPKValue value;
        if (annotation->IsMarkup()) {
            auto* markup = static_cast<CDPKMarkupBase*>(annotation.get());
            dict->Get(value, DPKNames::Popup);
            markup->SetPopup(FindByDictionary(value));
            dict->Get(value, DPKNames::IRT);
            markup->SetInReplyTo(FindByDictionary(value));
        } else if (annotation->GetKind() == kDPKAnnotPopup) {
            dict->Get(value, DPKNames::Parent);
            static_cast<CDPKPopupAnnot*>(annotation.get())->SetParent(FindByDictionary(value));
        }
    }
}

CDPKAnnotList::~CDPKAnnotList()
{
    m_annotations.clear();
    m_annots.Drop();
}

CDPKChangeTracker* CDPKAnnotList::GetEditor()
{
    if (m_editor == nullptr)
        m_editor = new CDPKAnnotListEditor(this);
    return m_editor;
}

void* CDPKAnnotList::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceObject)
        return this;
    if (id == kDPKAnnotInterfaceList)
        return static_cast<IDPKAnnotList*>(this);
    if (id == kDPKAnnotInterfaceListEditor)
        return static_cast<IDPKAnnotListEditor*>(static_cast<CDPKAnnotListEditor*>(GetEditor()));
    return nullptr;
}

IDPKAnnotation* CDPKAnnotList::GetAt(unsigned index)
{
    return index < m_annotations.size() ? m_annotations[index].get() : nullptr;
}

int CDPKAnnotList::IndexOf(IDPKAnnotation* annotation)
{
    for (size_t i = 0; i < m_annotations.size(); ++i) {
        if (static_cast<IDPKAnnotation*>(m_annotations[i].get()) == annotation)
            return static_cast<int>(i);
    }
    return -1;
}

void CDPKAnnotList::RemoveAll()
{
    for (const auto& annotation : m_annotations) {
        if (annotation->GetChangeState() == kDPKChangeNew)
            continue;
        annotation->SetChangeState(kDPKChangeDeleted);
        // A dictionary written inside the Annots array has no number to free:
        // it goes with the emptied array.
        if (m_owner == nullptr || !IsIndirect(annotation->Dictionary()))
            continue;
        auto record = std::make_unique<CDPKNewObject>();
        record->value = annotation->Dictionary();
        record->changeKind = CDPKNewObject::kFreed;
        m_owner->QueueObject(std::move(record));
    }
    m_annotations.clear();
    if (CDPKArray* array = m_annots.GetArray(); array != nullptr)
        array->ClearElements();
    if (m_changeState == kDPKChangeNone)
        m_changeState = kDPKChangeChanged;
}

void CDPKAnnotList::MarkSaved()
{
    for (const auto& annotation : m_annotations)
        annotation->MarkSaved();
    m_deletionSaved = m_changeState == kDPKChangeDeleted;
    if (m_changeState == kDPKChangeChanged || m_changeState == kDPKChangeNew)
        m_changeState = kDPKChangeNone;
}

int CDPKAnnotList::Commit()
{
    // A list whose removal is in the file already has nothing more to say.
    if (m_changeState == kDPKChangeDeleted && m_deletionSaved)
        return 0;
    bool arrayChanged = false;
    for (const auto& annotation : m_annotations) {
        const bool direct = !IsIndirect(annotation->Dictionary());
        annotation->Commit();
        // A dictionary inside the array reaches the file only with the
        // array; it also has to be written again when it became an object
        // of its own (a pop-up or reply target that is now referred to).
        if (direct && (annotation->GetChangeState() != kDPKChangeNone || IsIndirect(annotation->Dictionary())))
            arrayChanged = true;
    }
    if (arrayChanged && m_changeState == kDPKChangeNone)
        m_changeState = kDPKChangeChanged;
    if (m_changeState == kDPKChangeNone)
        return 0;
    if (!IsIndirect(m_annots))
        return 1;
    if (m_owner != nullptr) {
        auto record = std::make_unique<CDPKNewObject>();
        record->value = m_annots;
        if (m_changeState == kDPKChangeDeleted) {
            record->changeKind = CDPKNewObject::kFreed;
        } else {
            WriteBack();
            record->changeKind = m_changeState == kDPKChangeNew ? CDPKNewObject::kNew : CDPKNewObject::kChanged;
        }
        m_owner->QueueObject(std::move(record));
    }
    return 0;
}
