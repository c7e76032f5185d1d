// The root of the VELM model objects and of their companions.
//
// Every object the binding makes for an element knows the document context
// it belongs to and the object that holds it; objects are destroyed through
// their virtual destructor, so an owner can release any child without knowing
// its class. A node may own a companion (CXEKElement), made on first request:
// the companion writes the node's element and carries a change up the tree
// until it reaches the companion of the package part that holds the node,
// which enters its owner into the context's set of modified nodes, so a save
// writes exactly the parts that changed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>
#include <vector>

#include "Engine/VELM/XEKInterface.h"

class CXEKDocContext;
class CXEKElement;

// Pages moved by a copy: the pages first..first+count-1 become
// newFirst..newFirst+count-1.
struct XEKPageRelocation {
    int32_t firstPage = 0;
    int32_t newFirstPage = 0;
    int32_t count = 0;
};

// The renaming of form fields that a copy into another document needs;
// made and read by the forms model.
struct XEKFormRename;

// What a copy into another document hands every companion of the copied
// sub-tree with the new context: where copied part files go, the security
// segments the source part is read and the copy written under, the scale of
// the copy, and the pages and form fields the copy moves or renames.
struct XEKPartCopyInfo {
    const wchar_t* folder = nullptr;
    int32_t sourceSegment = 0;
    int32_t targetSegment = 0;
    double scale = 1.0;
    const XEKPageRelocation* pages = nullptr;
    const XEKFormRename* forms = nullptr;
};

class CXEKNode {
public:
    CXEKNode() = default;
    // Deletes the companion.
    virtual ~CXEKNode();
    CXEKNode(const CXEKNode&) = delete;
    CXEKNode& operator=(const CXEKNode&) = delete;

    // The class's model type code.
    virtual int GetTypeCode() const = 0;
    // Stores the parent (null too) and takes its document context: 0, or 1
    // without a parent (the context then stays). The common start hook of
    // structural elements.
    virtual int SetParent(CXEKNode* parent);
    // The companion, made on the first call by the classes that have one;
    // null for the others.
    virtual CXEKElement* GetElement() { return nullptr; }
    // Whether the companion exists; none is made.
    virtual bool HasElement() const { return m_companion != nullptr; }

    // SetParent for the elements that must have a parent: 5 without one.
    int SetParentChecked(CXEKNode* parent);
    // Takes the parent's document context only: 0, or 1 without a parent.
    int AttachDocument(CXEKNode* parent);
    // The companion's modified state; false (and no companion made) without
    // one.
    bool IsModified() const;

    CXEKNode* GetParent() const { return m_parent; }
    CXEKDocContext* GetContext() const { return m_context; }
    void SetContext(CXEKDocContext* context) { m_context = context; }
    CXEKElement* GetExistingElement() const { return m_companion; }

protected:
    // The companion of class Element (constructed with this node), made on
    // the first call; null when memory runs out.
    template <class Element>
    Element* EnsureCompanion()
    {
        if (m_companion == nullptr)
            m_companion = new (std::nothrow) Element(this);
        return static_cast<Element*>(m_companion);
    }

private:
    CXEKElement* m_companion = nullptr;
    CXEKDocContext* m_context = nullptr;
    CXEKNode* m_parent = nullptr;
};

// The three bytes of a part companion: touched once, modified (the owner is
// then in the context's set of modified nodes) and notified (the change went
// up the tree once since the last clear).
struct XEKPartState {
    uint8_t touched = 0;
    uint8_t modified = 0;
    uint8_t notified = 0;
};

class CXEKElement {
public:
    explicit CXEKElement(CXEKNode* owner) : m_owner(owner) {}
    virtual ~CXEKElement() = default;
    CXEKElement(const CXEKElement&) = delete;
    CXEKElement& operator=(const CXEKElement&) = delete;

    virtual bool IsModified() const { return false; }
    virtual void Touch() {}
    // Takes the owner out of the context's set of modified nodes, leaving
    // the state bytes.
    virtual void ForgetModified() {}
    // The owner joins another context (a copy into another document);
    // copy is null where no part is copied.
    virtual void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy);
    virtual void SetModified() { NotifyChange(0); }
    // A change of the owner, of a kind the protocol carries unchanged.
    virtual void NotifyChange(int kind);
    // A change below the owner, passed on with the owner as the child.
    virtual void OnChildChanged(CXEKNode* child, int kind);
    virtual void OnChildModified();
    virtual void ClearModified() {}
    virtual void OnTouched() {}
    virtual void NotifyDocumentModified();

    CXEKNode* GetOwner() const { return m_owner; }

    // The part-state steps of the part companions.
    void SetFlagOnce(XEKPartState& state) const;
    void SetModifiedFlag(XEKPartState& state);
    void SetModifiedFlagAndNotify(XEKPartState& state);
    void SetNotifiedFlag(XEKPartState& state);
    void ClearModified(XEKPartState& state);
    void ForgetModified(const XEKPartState& state);

protected:
    // The companion of the owner's parent (made when its class has one), or
    // null.
    CXEKElement* ParentElement() const;

    CXEKNode* m_owner;
};

// The companion of an object stored as a package part of its own: the first
// companion a change meets on its way up that keeps the part state.
class CXEKPartElement : public CXEKElement {
public:
    using CXEKElement::CXEKElement;

    bool IsModified() const override { return m_state.modified != 0; }
    void Touch() override;
    void ForgetModified() override { CXEKElement::ForgetModified(m_state); }
    void NotifyChange(int kind) override;
    void OnChildChanged(CXEKNode* child, int kind) override;
    void OnChildModified() override { SetNotifiedFlag(m_state); }
    void ClearModified() override { CXEKElement::ClearModified(m_state); }

    const XEKPartState& GetState() const { return m_state; }

protected:
    XEKPartState m_state;
};

// The SetParent of a node that holds other nodes by value: the node takes
// its parent, then each held node takes the node, so they join its tree and
// document context. The node's own answer.
int XEKSetParentEmbedding(CXEKNode* node, CXEKNode* parent, std::initializer_list<CXEKNode*> embedded);

// Destroys every object of an owned list of pointers, then the list.
template <class T>
void XEKDeleteOwnedList(std::vector<T*>*& list)
{
    if (list == nullptr)
        return;
    for (T* item : *list)
        delete item;
    delete list;
    list = nullptr;
}

// Writes the code of a failed model check to the log of the object's
// context (nothing without a context or while the log is off); integer is
// the number the code's message shows, such as a unit ID.
void XEKReportModelError(const CXEKNode* node, int code, const wchar_t* text = nullptr, int integer = 0, int level = 2);
