/*
 * Turns the navigation records of an opened package into a tree of outline entries and lets
 * callers walk it sibling by sibling. BuildOutline takes the nested navPoints when there are any,
 * and otherwise makes one flat level from a reference list. Each list of children owns its entries
 * and keeps one cursor, which First and Next share, so two interleaved walks over the same list
 * stay correct but lose the quick step.
 */
#include "Engine/EPUB/Outline.h"

#include <new>

#include "Engine/EPUB/NcxReader.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/PackageRecords.h"

IEPKOutlineElem* CEPKOutlineChildren::First()
{
    m_cursor = 0;
    return m_children.empty() ? nullptr : m_children.front().get();
}

// The cursor normally stands on the child handed out last, so the check hits at once. After First
// on three children, Next(first) finds it at 0, moves the cursor to 1 and returns the second. Any
// other child is searched for from the front, and one not in this list gives null and leaves the
// cursor alone.
IEPKOutlineElem* CEPKOutlineChildren::Next(IEPKOutlineElem* child)
{
    if (child == nullptr)
        return nullptr;
    size_t at = m_cursor;
    if (at >= m_children.size() || m_children[at].get() != child) {
        for (at = 0; at < m_children.size() && m_children[at].get() != child; ++at) {
        }
        if (at == m_children.size())
            return nullptr;
    }
    m_cursor = at + 1;
    return m_cursor < m_children.size() ? m_children[m_cursor].get() : nullptr;
}

void CEPKOutlineChildren::Add(std::unique_ptr<CEPKOutlineElem> child) { m_children.push_back(std::move(child)); }

void CEPKOutlineChildren::Clear()
{
    m_children.clear();
    m_cursor = 0;
}

CEPKOutlineElem::CEPKOutlineElem(const wchar_t* title, const EPKLinkTarget& target) : m_title(title)
{
    // Chapter 0 marks a target without an item; the package counts chapters from 1.
    m_target.chapter = target.item != nullptr ? target.item->spineIndex : 0;
    m_target.anchor = target.anchor.GetStringOrNull();
}

CEPKOutlineElem::~CEPKOutlineElem() = default;

CEPKOutline::CEPKOutline(const CEPKPackage* package) : m_package(package) {}

CEPKOutline::~CEPKOutline() = default;

bool CEPKOutline::BuildOutline()
{
    // Frees the old entries, so element pointers handed out earlier dangle from here on.
    m_entries.Clear();
    if (m_package == nullptr)
        return true;
    try {
        if (!m_package->NcxEntries().empty()) {
            // Walked with a stack of its own, so that no tree, however deep,
            // recurses; entries below the deepest level hang under their
            // ancestor at that level, in document order.
            struct Level {
                const std::vector<std::unique_ptr<EPKNavPoint>>* points;
                size_t next;
                CEPKOutlineElem* parent; // null at the top
                int depth;               // of the entries made at this level
            };
            std::vector<Level> levels{{&m_package->NcxEntries(), 0, nullptr, 1}};
            m_entries.Reserve(m_package->NcxEntries().size());
            while (!levels.empty()) {
                Level& level = levels.back();
                if (level.next == level.points->size()) {
                    levels.pop_back();
                    continue;
                }
                const EPKNavPoint& point = *(*level.points)[level.next++];
                auto entry = std::make_unique<CEPKOutlineElem>(point.label.GetString(), point.target);
                // Moving the entry into its list empties the unique_ptr, but the element stays at
                // its address.
                CEPKOutlineElem* made = entry.get();
                // The push_back below may reallocate the stack and leave level dangling, so its
                // parent and depth are copied first.
                CEPKOutlineElem* parent = level.parent;
                const int depth = level.depth;
                if (parent != nullptr) {
                    parent->m_children.Add(std::move(entry));
                    parent->m_hasChildren = true;
                } else {
                    m_entries.Add(std::move(entry));
                }
                if (point.children && !point.children->empty()) {
                    if (depth <= kEPKMaxNavPointDepth) {
                        made->m_children.Reserve(point.children->size());
                        levels.push_back({point.children.get(), 0, made, depth + 1});
                    } else {
                        // Same parent and depth again: these children become siblings placed right
                        // after their own navPoint's entry, since this level resumes only when
                        // theirs is used up.
                        levels.push_back({point.children.get(), 0, parent, depth});
                    }
                }
            }
        } else {
            const auto& references =
                !m_package->SecondReferences().empty() ? m_package->SecondReferences() : m_package->GuideReferences();
            for (const auto& reference : references)
                m_entries.Add(std::make_unique<CEPKOutlineElem>(reference->title.GetString(), reference->target));
        }
    } catch (const std::bad_alloc&) {
        m_entries.Clear();
        return false;
    }
    m_entries.MoveToEnd();
    return true;
}
