// CDPKAnnotation: one annotation of a PDF page, made from its dictionary by
// the factory of the page's annotation list (AnnotFactory.h), which sits
// above the subtypes. The base reads what every subtype shares (rectangle,
// border, colour, texts, flags, the normal appearance) and hit-tests links;
// every subtype of the factory's table has a class of its own, any other
// subtype is read as the base (CDPKGenericAnnot) with kind 0.
#pragma once

#include <memory>
#include <vector>

#include "Engine/PDF/Annot/IDPKAnnotation.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Object/RefHolder.h"

class CDPKAnnotAppearance;
class CDPKAnnotationEditor;
class CDPKArray;
class CDPKAttachmentStore;
class IDPKAnnotOwner;
class CDPKObjectOwner;

class CDPKAnnotation : public CDPKRefHolder, public IDPKAnnotation {
public:
    CDPKAnnotation(IDPKAnnotOwner* owner, int kind);
    ~CDPKAnnotation() override;

    // The kinds the factory can make new: not 13-16 (files, sounds and
    // movies) nor those outside 1-21.
    static bool IsCreatable(int kind);
    // The kind of a Subtype name; kDPKAnnotOther for names outside the table.
    static int KindOfSubtype(const char* name);
    // The Subtype name of a kind of the table; null for kind 0 and others.
    static const char* SubtypeName(int kind);

    void* QueryInterface(int id) override;
    virtual bool IsMarkup() const { return false; }
    // The editor, made on first call; null for the kinds that cannot be
    // changed.
    CDPKChangeTracker* GetEditor() override;
    // Writes the fields back into the dictionary: the Subtype, the kind's
    // own keys, then the shared ones.
    virtual void WriteBack();
    // Queues the dictionary in the owner's save queue by the change state:
    // changed, new (numbered first) or deleted.
    virtual void Commit();

    // The appearance object; without one a new empty Form XObject over the
    // rectangle (BBox the rectangle, Matrix moving its lower-left corner to
    // the origin) in memory.
    CDPKAnnotAppearance* BeginAppearance();
    // Makes the look drawn in place of a missing normal appearance (or of
    // one the form asks to be made again), as readers make one; nothing
    // when the kind has none. It is drawn only: the file never gets it.
    void MakeDefaultLook();
    // What the page draws: the made look, else the normal appearance; null
    // when there is neither.
    const CDPKAnnotAppearance* ShownAppearance() const;
    // Drops the appearance object. One read from the file leaves the
    // dictionary at once and its stream is queued to be freed.
    void RemoveAppearance();
    // After a save that wrote the update: what was written counts as
    // unchanged (the appearance's new content too).
    void MarkSaved();

    int GetKind() override { return m_kind; }
    int GetFlags() override { return m_flags; }
    const wchar_t* GetName() override { return m_name.get(); }
    const wchar_t* GetContents() override { return m_contents.get(); }
    DPKRect GetRect(DPKRect* rectangle) override;
    double GetBorderWidth() override { return m_borderWidth; }
    int GetDash(const double** dashes) override;
    int GetColor(const double** components) override;
    const wchar_t* GetModDate() override { return m_modDate.get(); }
    void SetVisible(bool visible) override { m_visible = visible; }

    // The list's store for embedded files; only the kinds that carry a file
    // take it.
    virtual void SetAttachmentStore(CDPKAttachmentStore* /*store*/) {}

    // True when the annotation is of kind and (x, y) lies in its Rect, all
    // bounds inclusive; the rectangle is then copied out.
    static bool HitTest(CDPKAnnotation* annotation, double x, double y, DPKRect* rectangle, int kind);

    bool IsVisible() const { return m_visible; }
    // Shown on the page: visible, and neither Hidden (2) nor NoView (32)
    // among the flags.
    bool IsShown() const;
    const CDPKValue& Dictionary() const { return m_dictionary; }
    CDPKAnnotAppearance* Appearance() const { return m_appearance.get(); }
    IDPKAnnotOwner* Owner() const { return m_owner; }

protected:
    friend class CDPKAnnotationEditor;
    friend class CDPKAnnotFactory;

    // Of a dictionary read from the file: keeps the page's Annots array and
    // reads the keys.
    void InitRead(const CDPKValue& dictionary, const CDPKValue& annots);
    // Of a new annotation: a fresh empty dictionary of the document,
    // numbered provisionally (number, generation -1) and holding /Type
    // /Annot; new (change state 2). False without the document's objects.
    bool InitNew(int number, const CDPKValue& annots);

    // A new editor of the class's kind; null where the kind cannot be
    // changed.
    virtual CDPKAnnotationEditor* NewEditor();
    // The keys of the kind itself, written before the shared ones.
    virtual void WriteKind() {}
    // The shared keys: the markup classes add theirs before the common ones.
    virtual void WriteShared() { WriteCommon(); }
    void WriteCommon();
    // The kinds whose border is a BS dictionary rather than a Border array.
    bool UsesBorderStyle() const;
    // The dictionary of a linked annotation as a reference: one without a
    // number of the file is numbered first. False (out null) without one.
    bool LinkValue(CDPKAnnotation* target, CDPKValue& out);
    // The document's object owner (its parser); null without one.
    CDPKObjectOwner* ObjectOwner() const;
    // value's heap object gets the document's next free number unless it
    // already has a number of the file (a provisional number, generation
    // -1 or number 0, does not count). True when it was numbered now.
    bool EnsureNumber(const CDPKValue& value);
    // Stores the dictionary and reads the common keys; subclasses read their
    // own after it.
    virtual void Read(const CDPKValue& dictionary);
    void ReadCommon();
    void ReadAppearance();
    // A new empty Form XObject in memory over the rectangle (or box, when
    // given): BBox that box, Matrix moving its lower-left corner to the
    // origin.
    bool NewAppearanceStream(CDPKValue& out, const DPKRect* box = nullptr);

    IDPKAnnotOwner* m_owner; // not owned
    std::unique_ptr<CDPKAnnotAppearance> m_appearance;
    std::unique_ptr<CDPKAnnotAppearance> m_madeAppearance;
    CDPKValue m_dictionary;
    CDPKValue m_annots;
    std::vector<double> m_color;
    double m_borderWidth = 1.0;
    std::vector<double> m_dash;
    int m_flags = 0;
    std::unique_ptr<wchar_t[]> m_contents;
    std::unique_ptr<wchar_t[]> m_name;
    std::unique_ptr<wchar_t[]> m_modDate;
    bool m_visible = true;
    DPKRect m_rect;
    int m_kind;
};

// Every subtype outside the factory's table (Widget, PrinterMark, ...):
// the common keys only, kind 0.
class CDPKGenericAnnot final : public CDPKAnnotation {
public:
    explicit CDPKGenericAnnot(IDPKAnnotOwner* owner) : CDPKAnnotation(owner, kDPKAnnotOther) {}
};
