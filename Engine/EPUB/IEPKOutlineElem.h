// An EPUB book's outline and its entries: each entry's title, children and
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

// The outline: its top-level entries in order.
class IEPKOutline {
public:
    virtual IEPKOutlineElem* GetFirstEntry() = 0;
    // The top-level entry after the given one; null after the last.
    virtual IEPKOutlineElem* GetNextEntry(IEPKOutlineElem* entry) = 0;
    virtual ~IEPKOutline() = default;
};

// Calls visit(entry, level) for every entry of the outline in document
// order, level 0 at the top. (The tree is no deeper than the navPoint
// limit, so the walk's recursion is bounded.)
template <class Visit>
void ForEachOutlineEntry(IEPKOutlineElem* parent, int level, Visit& visit)
{
    for (IEPKOutlineElem* entry = parent->GetFirstChild(); entry != nullptr; entry = parent->GetNextChild(entry)) {
        visit(entry, level);
        ForEachOutlineEntry(entry, level + 1, visit);
    }
}

template <class Visit>
void ForEachOutlineEntry(IEPKOutline& outline, Visit visit)
{
    for (IEPKOutlineElem* entry = outline.GetFirstEntry(); entry != nullptr; entry = outline.GetNextEntry(entry)) {
        visit(entry, 0);
        ForEachOutlineEntry(entry, 1, visit);
    }
}
