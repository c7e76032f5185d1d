// The root of the VELM model objects: every object the binding makes for an
// element knows the document context it belongs to and the object that
// holds it. Objects are destroyed through their virtual destructor, so an
// owner can release any child without knowing its class.
#pragma once

#include <cstdint>

class CXEKDocContext;

class CXEKNode {
public:
    CXEKNode() = default;
    virtual ~CXEKNode() = default;
    CXEKNode(const CXEKNode&) = delete;
    CXEKNode& operator=(const CXEKNode&) = delete;

    virtual int GetTypeCode() const { return 0; }
    // Records the parent and takes its document context: 0, or 1 without a
    // parent. The common start hook of structural elements.
    virtual int SetParent(CXEKNode* parent);
    // SetParent for the elements that must have a parent: 5 without one.
    int SetParentChecked(CXEKNode* parent);
    // Takes the parent's document context only: 0, or 1 without a parent.
    int AttachDocument(CXEKNode* parent);

    CXEKNode* GetParent() const { return m_parent; }
    CXEKDocContext* GetContext() const { return m_context; }
    void SetContext(CXEKDocContext* context) { m_context = context; }

private:
    CXEKDocContext* m_context = nullptr;
    CXEKNode* m_parent = nullptr;
};
