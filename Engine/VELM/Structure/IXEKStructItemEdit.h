// The editing interface (132) of a paragraph item of the story: its name,
// its paragraph style and the fragments that carry its text on the pages.
#pragma once

#include <cstdint>

class CXEKStructItem;
class IXEKFragment;

class IXEKStructItemEdit {
public:
    static constexpr int kInterfaceId = 132;

    // 132 this interface, 54 the paragraph item; any other ID is the
    // item's answer.
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKStructItemEdit() = default;

    // The name as given (null reads as empty): 0, or 8 without memory.
    virtual int SetName(const wchar_t* name) = 0;
    // A piece style ID; 0 (ClearStyleID) leaves the item without one.
    virtual int SetStyleID(int32_t id) = 0;
    virtual int ClearStyleID() = 0;
    // A new empty fragment at the index (appended when the index is not
    // below the count): 0 with it in out, 8 when it cannot be made, a
    // location code when it cannot be inserted.
    virtual int NewFragment(int index, IXEKFragment** out) = 0;
    // 0; a location code without fragments; 5 for an index not below the
    // count or the same index twice.
    virtual int MoveFragment(int from, int to) = 0;
    // Fragment sourceIndex of the other item moves to the index here; the
    // other item no longer holds it. 5 for a null source, this item as
    // source or a missing fragment.
    virtual int TakeFragment(int index, CXEKStructItem* source, int sourceIndex) = 0;
    // Removes and destroys the fragment, first marking its page's story
    // links stale: 0; a location code without fragments; 5 out of range.
    virtual int RemoveFragment(int index) = 0;
};
