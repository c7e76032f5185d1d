/*
 * Keeps a page's annotation objects in step with the Annots array they were read from. The
 * constructor makes the objects and then links them to each other; the editor adds and removes
 * through the list, which changes array and objects together. Removal queues the freed
 * dictionaries with the owner at once, while other changes wait in the change states until Commit
 * queues them. MarkSaved then resets those states, so it belongs after a save that succeeded.
 * Links between annotations are bare pointers and must be cleared before their target is
 * destroyed.
 */
#include "Engine/PDF/Annot/AnnotList.h"

#include <atomic>

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotFactory.h"
#include "Engine/PDF/Annot/IDPKAnnotOwner.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NewObject.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

// An object with number 0 or below counts as direct here, even when it is flagged as indirect.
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
    // Two values may hold separate objects for one numbered dictionary, so numbers decide when
    // both are indirect. A mixed pair falls through to the comparison by address.
    if (IsIndirect(a) && IsIndirect(b))
        return x->GetObjNum() == y->GetObjNum() && x->GetGenNum() == y->GetGenNum();
    return x == y;
}

} // namespace

CDPKAnnotListEditor::CDPKAnnotListEditor(CDPKAnnotList* list) : CDPKChangeTracker(list) {}

CDPKAnnotList* CDPKAnnotListEditor::List() const { return static_cast<CDPKAnnotList*>(m_target); }

void* CDPKAnnotListEditor::QueryInterface(int id) { return List()->QueryInterface(id); }

int CDPKAnnotListEditor::NextProvisionalNumber()
{
    // Relaxed order is enough: callers need distinct numbers, and no other data is handed over
    // through the counter. Two threads asking at once get, say, 0 and 1.
    static std::atomic<int> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

IDPKAnnotation* CDPKAnnotListEditor::CreateAnnot(int kind)
{
    CDPKAnnotation* annotation = List()->Add(kind);
    // A refused kind returns here, before the list is marked as changed.
    if (annotation == nullptr)
        return nullptr;
    MarkChangedIfIdle();
    return annotation;
}

int CDPKAnnotListEditor::RemoveAnnot(int index) { return List()->Remove(index); }

int CDPKAnnotListEditor::RemoveAllAnnots()
{
    List()->RemoveAll();
    return 1;
}

CDPKAnnotList::CDPKAnnotList(IDPKAnnotOwner* owner, const CDPKValue& annots, int state)
    : m_owner(owner), m_annots(annots)
{
    // Set in the body because the field belongs to a base class and cannot stand in the
    // initialiser list.
    m_changeState = state;
    const CDPKArray* array = m_annots.GetArray();
    for (int i = 0; array != nullptr && i < array->GetCount(); ++i) {
        CDPKValue entry;
        array->GetAt(entry, i);
        // Skipped entries make list and array indices differ: an array of null, A, B gives A index
        // 0 and B index 1. Remove therefore searches for the array position.
        if (!entry.IsDict())
            continue;
        std::unique_ptr<CDPKAnnotation> annotation = CDPKAnnotFactory::Create(owner, entry, m_annots);
        if (annotation == nullptr)
            continue;
        // Comes before the blend test, so that the test sees the annotation as this call leaves
        // it. One blending appearance is enough to set m_blend.
        annotation->MakeDefaultLook();
        if (annotation->ShownAppearance() != nullptr && annotation->ShownAppearance()->BlendFlag())
            m_blend = true;
        // The annotation gets the address of a member, so it must not outlive this list.
        annotation->SetAttachmentStore(&m_attachments);
        m_annotations.push_back(std::move(annotation));
    }
    // Waits until the whole array is read, since an annotation may name a pop-up or reply target
    // that stands further on.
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
            // A missing key, or a dictionary that is not among this list's annotations, gives null
            // and so no link.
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
    // The annotations go first, while the attachment store and the array they were given still
    // exist.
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
    // The cast goes through the editor class because a void pointer must carry the exact address
    // of the requested interface, which can differ from that of the tracker base. Asking for this
    // interface makes the editor if there is none yet.
    if (id == kDPKAnnotInterfaceListEditor)
        return static_cast<IDPKAnnotListEditor*>(static_cast<CDPKAnnotListEditor*>(GetEditor()));
    return nullptr;
}

IDPKAnnotation* CDPKAnnotList::GetAt(unsigned index)
{
    // A negative index passed by a caller arrives as a large unsigned number and gives null.
    return index < m_annotations.size() ? m_annotations[index].get() : nullptr;
}

int CDPKAnnotList::IndexOf(IDPKAnnotation* annotation)
{
    for (size_t i = 0; i < m_annotations.size(); ++i) {
        // Both sides are compared as the interface pointer, since the object may start at another
        // address. Null or an annotation of another list ends in -1.
        if (static_cast<IDPKAnnotation*>(m_annotations[i].get()) == annotation)
            return static_cast<int>(i);
    }
    return -1;
}

void CDPKAnnotList::QueueFreed(CDPKAnnotation& annotation)
{
    // Set before the test below, so that an annotation with a direct dictionary is marked as
    // deleted too, although nothing is queued for it.
    annotation.SetChangeState(kDPKChangeDeleted);
    // A dictionary written inside the Annots array has no number to free:
    // it goes with the array's element.
    if (m_owner == nullptr || !IsIndirect(annotation.Dictionary()))
        return;
    auto record = std::make_unique<CDPKNewObject>();
    record->value = annotation.Dictionary();
    record->changeKind = CDPKNewObject::kFreed;
    m_owner->QueueObject(std::move(record));
}

// Must run while removed still exists. A reply read from the file whose target goes gets a null
// link and turns from unchanged to changed; one that is new or changed already keeps its state.
void CDPKAnnotList::Unlink(const CDPKAnnotation* removed)
{
    const auto* gone = static_cast<const IDPKAnnotation*>(removed);
    for (const auto& annotation : m_annotations) {
        bool cleared = false;
        if (annotation->IsMarkup()) {
            auto* markup = static_cast<CDPKMarkupBase*>(annotation.get());
            if (markup->GetPopup() == gone) {
                markup->SetPopup(nullptr);
                cleared = true;
            }
            if (markup->GetInReplyTo() == gone) {
                markup->SetInReplyTo(nullptr);
                cleared = true;
            }
        } else if (annotation->GetKind() == kDPKAnnotPopup) {
            auto* popup = static_cast<CDPKPopupAnnot*>(annotation.get());
            if (popup->GetParent() == gone) {
                popup->SetParent(nullptr);
                cleared = true;
            }
        }
        // The dictionary still names the removed object: written again, it
        // loses that key instead of pointing at a freed number.
        if (cleared && annotation->GetChangeState() == kDPKChangeNone)
            annotation->SetChangeState(kDPKChangeChanged);
    }
}

CDPKAnnotation* CDPKAnnotList::Add(int kind)
{
    if (!CDPKAnnotation::IsCreatable(kind) || !m_annots.IsArray())
        return nullptr;
    std::unique_ptr<CDPKAnnotation> annotation =
        CDPKAnnotFactory::CreateNew(m_owner, kind, CDPKAnnotListEditor::NextProvisionalNumber(), m_annots);
    CDPKArray* array = m_annots.GetArray();
    // Both are tested before anything is appended, so a failure leaves array and list as they
    // were. The provisional number is spent all the same, and the gap does no harm.
    if (annotation == nullptr || array == nullptr)
        return nullptr;
    array->Append(annotation->Dictionary());
    annotation->SetAttachmentStore(&m_attachments);
    m_annotations.push_back(std::move(annotation));
    // The local pointer is empty after the move, hence back(). The result stays valid when the
    // vector grows, because only the owning pointers move, not the annotations.
    return m_annotations.back().get();
}

int CDPKAnnotList::Remove(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_annotations.size() || m_annotations[size_t(index)] == nullptr)
        return -1;
    CDPKAnnotation& annotation = *m_annotations[size_t(index)];
    CDPKArray* array = m_annots.GetArray();
    // The position in the array, not in the list: with null, A, B in the array, Remove(1) takes B
    // and finds entry 2.
    int entry = -1;
    for (int i = 0; array != nullptr && i < array->GetCount() && entry < 0; ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        // By identity: two direct dictionaries are never the same entry,
        // whatever numbers they carry.
        if (SameDictionary(element, annotation.Dictionary()))
            entry = i;
    }
    // Nothing has been changed up to here, so -1 means that list, array and queue are untouched.
    if (entry < 0)
        return -1;
    // A new annotation has never been written, so there is no object in the file to free.
    if (annotation.GetChangeState() != kDPKChangeNew) {
        QueueFreed(annotation);
        // Its appearance from the file goes with it.
        if (annotation.Appearance() != nullptr)
            annotation.RemoveAppearance();
    }
    // The array loses an element, so it is written again in either case.
    if (m_changeState == kDPKChangeNone)
        m_changeState = kDPKChangeChanged;
    // Erasing comes last because annotation is a reference into the vector's object: Unlink still
    // needs it, and it dangles afterwards. The result is the count left, so 0 means the last one
    // went and not a failure.
    array->RemoveAt(entry);
    Unlink(&annotation);
    m_annotations.erase(m_annotations.begin() + index);
    return static_cast<int>(m_annotations.size());
}

void CDPKAnnotList::RemoveAll()
{
    // Counts down with an unsigned index: three annotations give 2, 1, 0, and an empty list skips
    // the loop. The links are cleared in this pass, before the clear() below destroys any object.
    for (size_t i = m_annotations.size(); i-- > 0;) {
        CDPKAnnotation& annotation = *m_annotations[i];
        if (annotation.GetChangeState() != kDPKChangeNew)
            QueueFreed(annotation);
        // They all go, but none may keep a link to one destroyed before it.
        if (annotation.IsMarkup()) {
            static_cast<CDPKMarkupBase&>(annotation).SetPopup(nullptr);
            static_cast<CDPKMarkupBase&>(annotation).SetInReplyTo(nullptr);
        } else if (annotation.GetKind() == kDPKAnnotPopup) {
            static_cast<CDPKPopupAnnot&>(annotation).SetParent(nullptr);
        }
    }
    m_annotations.clear();
    if (CDPKArray* array = m_annots.GetArray(); array != nullptr)
        array->ClearElements();
    // A new list stays new, so that Commit still queues its array as kNew. An unchanged list
    // becomes changed even if it was empty.
    if (m_changeState == kDPKChangeNone)
        m_changeState = kDPKChangeChanged;
}

void CDPKAnnotList::MarkSaved()
{
    for (const auto& annotation : m_annotations)
        annotation->MarkSaved();
    // Deleted is the state that survives a save; this flag keeps the next Commit from queueing the
    // same removal again.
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
        // Taken before the annotation's Commit, which may turn the dictionary into an object of
        // its own; the test below needs both the old and the new answer.
        const bool direct = !IsIndirect(annotation->Dictionary());
        annotation->Commit();
        // A dictionary inside the array reaches the file only with the
        // array; it also has to be written again when it became an object
        // of its own (a pop-up or reply target that is now referred to).
        if (direct && (annotation->GetChangeState() != kDPKChangeNone || IsIndirect(annotation->Dictionary())))
            arrayChanged = true;
    }
    // One changed annotation with a direct dictionary is enough: an unchanged list becomes
    // changed, and an indirect array is queued as kChanged. Without this step the edit would not
    // reach the file.
    if (arrayChanged && m_changeState == kDPKChangeNone)
        m_changeState = kDPKChangeChanged;
    if (m_changeState == kDPKChangeNone)
        return 0;
    // The array has no number to queue it under, so 1 tells the caller that the page holding it
    // must be written.
    if (!IsIndirect(m_annots))
        return 1;
    if (m_owner != nullptr) {
        auto record = std::make_unique<CDPKNewObject>();
        record->value = m_annots;
        // Deletion is tested first, as a removed array is queued to be freed and needs no writing
        // back.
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
