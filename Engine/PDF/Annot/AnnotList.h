// CDPKAnnotList: the annotations of one PDF page, one object per dictionary
// of the page's Annots array in array order (entries that are no
// dictionary, or have no Subtype name, are left out). The page owns the
// list; the list owns its annotations, its editor and the store their
// embedded files decode through. After reading, markup annotations are
// linked to their pop-ups and to what they reply to, pop-ups to their
// parents. At a save the list
// queues its own changes and those of its annotations.
#pragma once

#include <memory>
#include <vector>

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Annot/IDPKAnnotation.h"
#include "Engine/PDF/Object/ChangeTracker.h"
#include "Engine/PDF/Object/RefHolder.h"

class CDPKAnnotList;
class IDPKAnnotOwner;

// The list's editor: the only way annotations are added to a page or taken
// away. It changes the dictionaries and the Annots array in memory and
// records what the next save writes or frees.
class CDPKAnnotListEditor final : public CDPKChangeTracker, public IDPKAnnotListEditor {
public:
    explicit CDPKAnnotListEditor(CDPKAnnotList* list);
    void* QueryInterface(int id) override;
    IDPKAnnotation* CreateAnnot(int kind) override;
    int RemoveAnnot(int index) override;
    int RemoveAllAnnots() override;

    // The provisional object number the next new dictionary gets: one
    // counter for the process, so new dictionaries of any document stay
    // apart until their save numbers them.
    static int NextProvisionalNumber();

private:
    CDPKAnnotList* List() const;
};

class CDPKAnnotList final : public CDPKRefHolder, public IDPKAnnotList {
public:
    // annots: the page's Annots array (a copy is held). state: 0 for a list
    // read from the file, 2 for a new one.
    CDPKAnnotList(IDPKAnnotOwner* owner, const CDPKValue& annots, int state);
    ~CDPKAnnotList() override;

    // The editor, made on first use.
    CDPKChangeTracker* GetEditor() override;
    void* QueryInterface(int id) override;
    int GetCount() override { return static_cast<int>(m_annotations.size()); }
    IDPKAnnotation* GetAt(unsigned index) override;
    int IndexOf(IDPKAnnotation* annotation) override;

    // Lets every annotation queue its changes; then, when the list changed:
    // an indirect Annots array is queued by the list's state and 0 returned;
    // 1 when the array lives inside the page dictionary (the page must be
    // written). 0 for an unchanged list.
    int Commit();
    // Nothing to write back for the list itself.
    void WriteBack() {}
    // After a save that wrote the update: the list and its annotations
    // count as unchanged, so the next save writes only what changes after.
    void MarkSaved();

    // Removes every annotation: those read from the file are queued to be
    // freed, all are destroyed, the array is emptied, and an unchanged list
    // becomes changed.
    void RemoveAll();
    // Appends a new annotation of kind (see CDPKAnnotListEditor); null for a
    // kind that cannot be made.
    CDPKAnnotation* Add(int kind);
    // Removes the annotation at index; the count left or -1.
    int Remove(int index);

    // Some appearance blends: the page draws in a transparency group.
    bool BlendFlag() const { return m_blend; }
    const CDPKValue& Annots() const { return m_annots; }
    const std::vector<std::unique_ptr<CDPKAnnotation>>& Annotations() const { return m_annotations; }
    IDPKAnnotOwner* Owner() const { return m_owner; }

private:
    // Popup, IRT and Parent become links to annotations of this list.
    void LinkRelated();
    // The first annotation whose dictionary is value's; null for none.
    CDPKAnnotation* FindByDictionary(const CDPKValue& value) const;
    // Every pop-up, parent and in-reply-to link of the other annotations to
    // removed is cleared (their dictionaries are written again without it),
    // so nothing reads the removed object after it is destroyed.
    void Unlink(const CDPKAnnotation* removed);
    // Queues a removed annotation read from the file to be freed.
    void QueueFreed(CDPKAnnotation& annotation);

    IDPKAnnotOwner* m_owner; // not owned
    CDPKAttachmentStore m_attachments;
    CDPKValue m_annots;
    std::vector<std::unique_ptr<CDPKAnnotation>> m_annotations;
    bool m_blend = false;
    // The list was removed and that removal is saved.
    bool m_deletionSaved = false;
};
