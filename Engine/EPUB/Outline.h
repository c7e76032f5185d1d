// The outline of an EPUB book: a tree of entries built from the NCX's
// navPoints or, when the book has none, a flat list of its guide references.
// Titles and anchors point into the package's records and are valid while
// the package lives.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Engine/EPUB/IEPKOutlineElem.h"

class CEPKPackage;
class CEPKOutlineElem;
struct EPKLinkTarget;

// Children of an outline node, iterated with a cursor: walking them in
// order costs one step per call.
class CEPKOutlineChildren {
public:
    IEPKOutlineElem* First();
    IEPKOutlineElem* Next(IEPKOutlineElem* child);
    void Add(std::unique_ptr<CEPKOutlineElem> child);
    // Room for that many children in all.
    void Reserve(size_t count) { m_children.reserve(count); }
    void Clear();
    bool Empty() const { return m_children.empty(); }
    size_t Size() const { return m_children.size(); }
    // Leaves the cursor past the last child.
    void MoveToEnd() { m_cursor = m_children.size(); }

private:
    std::vector<std::unique_ptr<CEPKOutlineElem>> m_children;
    size_t m_cursor = 0;
};

class CEPKOutlineElem : public IEPKOutlineElem {
public:
    CEPKOutlineElem(const wchar_t* title, const EPKLinkTarget& target);
    ~CEPKOutlineElem() override;

    const wchar_t* GetTitle() override { return m_title; }
    bool HasChildren() override { return m_hasChildren; }
    EPKOutlineTarget* GetTarget() override { return &m_target; }
    IEPKOutlineElem* GetFirstChild() override { return m_children.First(); }
    IEPKOutlineElem* GetNextChild(IEPKOutlineElem* child) override { return m_children.Next(child); }

private:
    friend class CEPKOutline;

    CEPKOutlineChildren m_children;
    const wchar_t* m_title;
    bool m_hasChildren = false;
    EPKOutlineTarget m_target;
};

class CEPKOutline : public IEPKOutline {
public:
    explicit CEPKOutline(const CEPKPackage* package);
    ~CEPKOutline() override;
    CEPKOutline(const CEPKOutline&) = delete;
    CEPKOutline& operator=(const CEPKOutline&) = delete;

    virtual IEPKOutlineElem* GetFirstChild() { return m_entries.First(); }
    virtual IEPKOutlineElem* GetNextChild(IEPKOutlineElem* child) { return m_entries.Next(child); }
    IEPKOutlineElem* GetFirstEntry() override { return GetFirstChild(); }
    IEPKOutlineElem* GetNextEntry(IEPKOutlineElem* entry) override { return GetNextChild(entry); }

    // Builds the entries afresh: the NCX's navPoints with their nesting (no
    // deeper than the navPoint tree's limit), else the package's second
    // reference list, else its guide references. False when memory runs
    // out (the outline is then empty).
    bool BuildOutline();
    size_t Count() const { return m_entries.Size(); }

private:
    const CEPKPackage* m_package;
    CEPKOutlineChildren m_entries;
};
