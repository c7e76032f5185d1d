// The root of the VELM model objects: every object the binding makes for an
// element knows the document context it belongs to and the object that
// holds it. Objects are destroyed through their virtual destructor, so an
// owner can release any child without knowing its class.
#pragma once

#include <cstdint>
#include <vector>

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
