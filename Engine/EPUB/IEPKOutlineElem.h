// An entry of an EPUB book's outline: its title, its children and its
// target, enough to show a table of contents and go to an entry without
// knowing EPUB.
#pragma once

// Where an outline entry leads.
struct EPKOutlineTarget {
    int chapter = 0;                 // 1-based spine chapter; 0 when the target is not in the spine
    const wchar_t* anchor = nullptr; // the fragment after "#"; null without one
    int page = 0;
    int reserved[8] = {};
};

class IEPKOutlineElem {
public:
    // Valid while the book's package lives.
    virtual const wchar_t* GetTitle() = 0;
    virtual bool HasChildren() = 0;
    // Null when the entry has no target.
    virtual EPKOutlineTarget* GetTarget() = 0;
    virtual IEPKOutlineElem* GetFirstChild() = 0;
    // The child after the given one; null after the last child and for an
    // entry that is not a child.
    virtual IEPKOutlineElem* GetNextChild(IEPKOutlineElem* child) = 0;
    virtual ~IEPKOutlineElem() = default;
};
