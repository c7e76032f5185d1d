// A model object known by a unit ID: resources, graphic units, form
// controls and forms. Its ID becomes known once its element has ended and
// its checks passed: to the resource part that holds it, so pages and other
// resources find it by ID and kind, or else to the document.
//
// IDs below 0 are temporary: handed out while a 1.0 document is edited, they
// are written as the package's largest unit ID plus their magnitude, so they
// never meet an ID already stored.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"

#include "Engine/VELM/PageContent/Node.h"

class CXEKResourceCluster;
class CXMLWriter;

// Resource kinds: the key of the per-kind ID tables of a resource part.
enum XEKResourceKind {
    kXEKKindNone = 0,
    kXEKKindTemplatePage = 1,
    kXEKKindPageBlock = 2,
    kXEKKindPageObject = 3,
    kXEKKindPieceStyle = 4,
    kXEKKindForm = 5,
    kXEKKindPageAnimation = 6,
    kXEKKindColorSpace = 7,
    kXEKKindDrawParam = 8,
    kXEKKindFontFile = 9,
    kXEKKindFont = 10,
    kXEKKindScript = 11,
    kXEKKindFunction = 12,
    kXEKKindText = 13,
    kXEKKindPath = 14,
    kXEKKindImageFile = 15,
    kXEKKindImage = 16,
    kXEKKindAudio = 17,
    kXEKKindVideo = 18,
    kXEKKindComposite = 19,
    kXEKKindShading = 20,
    // Creation kinds only: the shading made answers 20.
    kXEKKindAxialShading = 21,
    kXEKKindRadialShading = 22,
    kXEKKindTriangleShading = 23,
    kXEKKindPattern = 24,
    kXEKKindFormControl = 25,
    kXEKKindTable = 26,
    kXEKKindCount = 28
};

// Interface ids an ID object answers besides 0 (the object itself).
constexpr int kXEKResourceInterfaceId = 22;
constexpr int kXEKIdElementInterfaceId = 102;

class CXEKIdObject : public CXEKNode {
public:
    int GetTypeCode() const override { return 6; }
    virtual int GetResourceKind() const { return kXEKKindNone; }
    int GetKind() const { return GetResourceKind(); }
    // Graphic units (and form controls) answer true.
    virtual bool IsGraphicUnit() const { return false; }
    // Within a kind, the type that names the object's element where a kind
    // has several (a shading's geometry, a form control's type); 0 else.
    virtual int GetItemType() const { return 0; }
    // 0: the object; 102: its companion (made when its class has one, null
    // otherwise); any other id: null.
    virtual void* QueryInterface(int interfaceId);
    // Appends the part names of the files the object keeps in the package
    // beside its own element; nothing for most objects.
    virtual void CollectFilePaths(std::vector<CWideString>& /*paths*/) const {}

    // Enters the ID in the ID tables of the resource part when the
    // collection is a cluster of one (taking the part's security segments),
    // else in the document's table of unit IDs; a taken ID is reported with
    // 1171 and the first object keeps it. 0, also without a context (an
    // object read on its own has no table to join); 8 without memory.
    int RegisterId(CXEKNode* collection);
    // The completion hook of elements whose parent is set when they end:
    // 5 without a parent.
    static int BindParent(CXEKIdObject* object, CXEKNode* parent);

    // Whether the edits a resource cluster passes to all its items (its
    // ApplyToItems2 and ApplyToItems4) reach objects of this class; a cluster
    // asks its first item. None do unless a class says so.
    virtual bool IsEditable() const { return false; }
    // The value a cluster hands to the item with a key (SetItemValue); an
    // object without such a value ignores it.
    virtual void SetValue(int32_t value) { (void)value; }

    int32_t id = 0;
    // Security segments of the resource set and of the resource part the
    // object was read from; 0 for none.
    int32_t setSegment = 0;
    int32_t partSegment = 0;
};

// The companion of an ID object: it renumbers the ID when the object joins
// another document, writes the ID attribute and tells the resource part
// that holds the object that the part must be written again.
class CXEKIdObjectElement : public CXEKElement {
public:
    using CXEKElement::CXEKElement;

    // The ID is renumbered through the new context's ID map (kept when the
    // context renumbers nothing), then the node joins the context.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // Records the owner as a changed resource of its resource part; a
    // change anywhere else goes no further.
    void OnChildModified() override;

    // 22: the owner; other ids: the owner's answer.
    virtual void* QueryInterface(int interfaceId);
    // The attributes and children of the owner's element; this base writes
    // the ID only.
    virtual int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version);
    // The "ID" attribute: temporary IDs become the package's largest unit ID
    // plus their magnitude. 5 without a writer.
    int WriteId(CXMLWriter* writer);
    // The two- and four-argument edits a resource cluster passes to every
    // item: 0, or the edit's code. A companion without such edits does
    // nothing.
    virtual int ApplyEdit2(int32_t a, int32_t b);
    virtual int ApplyEdit4(int32_t a, int32_t b, int32_t c, int32_t d);

protected:
    CXEKIdObject& Owner() const { return *static_cast<CXEKIdObject*>(m_owner); }
};
