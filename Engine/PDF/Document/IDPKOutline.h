// IDPKOutline: a PDF book's outline. Items are addressed by serial numbers
// (0 the root) so that a caller keeps no pointers into the document; the
// children of an item are read from the file the first time they are asked
// for, so a large outline costs only what is expanded.
#pragma once

#include <cstdint>

// Interface ids GetInterface answers with the outline.
constexpr int kDPKOutlineInterfaceObject = 0;
constexpr int kDPKOutlineInterfaceOutline = 3;

// How of GetRelatedItem.
constexpr int kDPKOutlineFirstChild = 0;
constexpr int kDPKOutlineNextSibling = 1;
constexpr int kDPKOutlineRoot = 3;

// What the outline hands out about an item; the title belongs to the item.
struct __DPK_OUTLINEINFO {
    int serial;
    const wchar_t* title; // null when the item has no Title
    uint8_t hasChildren;  // First is a dictionary
    uint8_t open;         // Count is positive
};

class IDPKOutline {
public:
    virtual ~IDPKOutline() = default;
    // The outline for ids 0 and 3, else null.
    virtual void* GetInterface(int id) = 0;
    // |Count| of the Outlines dictionary, else the number of items read.
    virtual int GetChildCount() = 0;
    // The info of an item other than the root; 1 or 0.
    virtual int GetChildTitle(int serial, __DPK_OUTLINEINFO* info) = 0;
    virtual int HasChildAction(int serial) = 0;
    // With a block: the action's GetInfo into it. Without: its kind into
    // *kind and 1. 0 when the item has no action.
    virtual int GetChildAction(int serial, int ignored, int* kind, void* block) = 0;
    // The 1-based page the item leads to; 0 when none.
    virtual int GetChildPage(int serial) = 0;
    // The serial of the item that best matches a 1-based page, or -1.
    virtual int FindChildByPage(int page) = 0;
    // how 0: the first child; 1: the next sibling; 3: the root. 1 filled, 0
    // none.
    virtual int GetRelatedItem(int serial, __DPK_OUTLINEINFO* info, int how) = 0;
    // Drops one reference; the count left.
    virtual int Release() = 0;
};
