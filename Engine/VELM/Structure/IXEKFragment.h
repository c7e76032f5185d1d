// The reading (41) and editing (120) interfaces of a story fragment: the
// stretch of a paragraph that lies on one page, with its pieces, markers and
// ruby groups in reading order.
#pragma once

#include <cstdint>

class CXEKNode;
class CXMLWriter;

class IXEKFragment {
public:
    static constexpr int kInterfaceId = 41;

    // 0 the fragment, 41 this interface, 120 the editing interface (made on
    // the first request); null for any other ID.
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKFragment() = default;

    // Null when there is no name or it is empty.
    virtual const wchar_t* GetName() const = 0;
    virtual int32_t GetPageID() const = 0;
    virtual int GetChildCount() const = 0;
    // Null out of range; XEKStoryItemKind tells the child's kind.
    virtual CXEKNode* GetChild(int n) const = 0;
};

class IXEKFragmentEditor {
public:
    static constexpr int kInterfaceId = 120;

    // 120 this interface, 41 the fragment's reading interface; any other
    // ID is the fragment's answer.
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKFragmentEditor() = default;

    virtual void SetName(const wchar_t* name) = 0;
    virtual void SetPageID(int32_t id) = 0;
    // A new child at the index (appended past the end): 0 with the child in
    // out, 8 when it cannot be made, a location code when it cannot be
    // inserted.
    virtual int InsertPiece(int index, CXEKNode** out) = 0;
    virtual int InsertMarker(int index, CXEKNode** out) = 0;
    virtual int InsertRubyGroup(int index, CXEKNode** out) = 0;
    // 0; a location code without children; 5 for a bad index or the same
    // index twice.
    virtual int MoveChild(int from, int to) = 0;
    // Moves child n of the other fragment (of the same page) to the index
    // here; the other fragment may be this one.
    virtual int MoveChildFrom(int index, IXEKFragment* other, int n) = 0;
    // Removes and destroys child n.
    virtual int RemoveChild(int n) = 0;
};
