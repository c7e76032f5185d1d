// A node of a package's folder tree: a folder or a part, with its children
// in insertion order.
#pragma once

#include "Engine/Base/WideString.h"

class IVPKNode {
public:
    virtual ~IVPKNode() = default;

    virtual const CWideString& GetName() const = 0;
    virtual bool HasChildren() const = 0;
    virtual bool IsRoot() const = 0;
    virtual bool IsFolder() const = 0;
    virtual IVPKNode* GetParent() const = 0;
    // The first child, with the enumeration cursor set to it; null when
    // there is none.
    virtual IVPKNode* GetFirstChild() = 0;
    // The child after the cursor, which moves to it; null at the end. Any
    // change of the children puts the cursor at the end.
    virtual IVPKNode* GetNextChild() = 0;
    virtual IVPKNode* FindChild(const CWideString& name) const = 0;
    // A part child of that name (the existing part when there is one); 5051
    // for an empty name or a folder of that name.
    virtual int AddPart(const CWideString& name, IVPKNode** out) = 0;
    // A folder child of that name, or the existing child of that name
    // whatever its kind; 5051 for an empty name.
    virtual int AddFolder(const CWideString& name, IVPKNode** out) = 0;
    // Removes and destroys the child with its subtree; 5052 for an empty name.
    virtual int RemoveChild(const CWideString& name) = 0;
    // "/" for the root; "/a/b" for a part, "/a/" for a folder.
    virtual void GetPath(CWideString& out) const = 0;
};
