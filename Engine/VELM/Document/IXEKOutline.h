// The outline as the reading kit walks it: the root's interface, and each
// entry's title, flags, colour, actions and children.
#pragma once

#include <cstdint>

class IXEKActions;

class IXEKOutlineElem {
public:
    static constexpr int kInterfaceID = 51;
    // The entry's editing interface, its companion.
    static constexpr int kEditorID = 129;
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKOutlineElem() = default;
    // Null when the title is empty.
    virtual const wchar_t* GetTitle() const = 0;
    virtual uint8_t GetExpanded() const = 0;
    virtual uint8_t GetTextStyle() const = 0;
    // A, R, G, B.
    virtual void GetTextColor(int32_t argb[4]) const = 0;
    // Null when the entry has no actions.
    virtual IXEKActions* GetActions() const = 0;
    virtual int GetChildCount() const = 0;
    // Null unless the index is below the count.
    virtual IXEKOutlineElem* GetChild(int n) const = 0;
};

class IXEKOutline {
public:
    static constexpr int kInterfaceID = 50;
    // The root companion's interface.
    static constexpr int kEditorID = 128;
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKOutline() = default;
};
