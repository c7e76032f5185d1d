/*
 * Keeps a document's page tree and a flat, 1-based page list in step, and writes the tree out as
 * XML. The tree owns the pages; the list and the ID index only point at them, so each edit changes
 * the tree first and then mends both. Build derives the list from the tree and relies on the
 * counts of the sets, which CountPages must have summed from the innermost set outwards. After
 * that, inserting and removing steer by those counts, skipping whole nested sets without entering
 * them.
 */
#include "Engine/VELM/Document/PageMap.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Result codes that tell which step failed. Some are returned as they stand, as for a page without
// an ID; the others go to Propagate together with the result of the call they belong to.
constexpr int kPageMapFile = EngineResult::LocationFile::kXEKPageMap;
constexpr int kRefNoID = Location(kPageMapFile, 64);
constexpr int kRefID = Location(kPageMapFile, 65);
constexpr int kRefNoBaseLoc = Location(kPageMapFile, 68);
constexpr int kRefBaseLoc = Location(kPageMapFile, 72);
constexpr int kSetCount = Location(kPageMapFile, 104);
constexpr int kSetTemplates = Location(kPageMapFile, 113);
constexpr int kSetTemplate = Location(kPageMapFile, 116);
constexpr int kNestedStart = Location(kPageMapFile, 137);
constexpr int kNestedContent = Location(kPageMapFile, 138);
constexpr int kNestedEnd = Location(kPageMapFile, 139);
constexpr int kPageStart = Location(kPageMapFile, 129);
constexpr int kPageContent = Location(kPageMapFile, 130);
constexpr int kPageEnd = Location(kPageMapFile, 131);
constexpr int kEnsureRoot = Location(kPageMapFile, 383);
constexpr int kSectionsStart = Location(kPageMapFile, 472);
constexpr int kSectionsContent = Location(kPageMapFile, 473);
constexpr int kSectionsEnd = Location(kPageMapFile, 474);
constexpr int kNoRoot = Location(kPageMapFile, 478);
constexpr int kRootStart = Location(kPageMapFile, 479);
constexpr int kRootContent = Location(kPageMapFile, 480);
constexpr int kRootEnd = Location(kPageMapFile, 481);

int WriteInt(CXMLWriter& writer, const wchar_t* name, int32_t value, int location)
{
    return Propagate(WriteIntAttribute(writer, name, value), location);
}

int WritePageMapText(CXMLWriter& writer, const wchar_t* name, const CWideString& value, int location)
{
    return Propagate(WriteTextAttribute(writer, name, value), location);
}

// A path of plain steps below a folder: not from the root, no empty step
// (a doubled or final separator), no "." or ".." step, no backslash.
// Joined to a folder it only appends to it.
bool IsPlainRelativePath(const CWideString& path)
{
    const wchar_t* p = path.GetString();
    if (p == nullptr || p[0] == 0 || p[0] == L'/')
        return false;
    // The loop also runs on the closing zero, so the last step is checked like the others. "a/b"
    // has steps of length 1 and 1 and passes; "a//b" and "a/" each yield a step of length 0 and
    // fail. A step such as "..." or ".x" is an ordinary name here.
    for (const wchar_t* step = p;; ++p) {
        if (*p == L'\\')
            return false;
        if (*p != L'/' && *p != 0)
            continue;
        const size_t length = static_cast<size_t>(p - step);
        if (length == 0 || (step[0] == L'.' && (length == 1 || (length == 2 && step[1] == L'.'))))
            return false;
        // A text cut short by a zero is combined the long way.
        if (*p == 0)
            return static_cast<size_t>(p - path.GetString()) == static_cast<size_t>(path.GetLength());
        step = p + 1;
    }
}

// Visits every page reference of the tree in document order with the
// template list it inherits; an explicit stack keeps deep trees off the
// call stack.
template <class Visit>
bool WalkPages(CXEKPageSet* root, Visit&& visit)
{
    // One set being walked: the next entry to look at and the template list in force there, which
    // is the set's own or the one handed down to it.
    struct Frame {
        CXEKPageSet* set;
        size_t next;
        const std::vector<int>* templates;
    };
    std::vector<Frame> stack;
    if (root != nullptr)
        stack.push_back({root, 0, root->templateIDs});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.set->entries == nullptr || frame.next >= frame.set->entries->size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before a nested set is pushed, so the walk resumes behind that
        // set. The push may also move the stack's storage, which is why frame is not used after
        // it.
        CXEKNode* entry = (*frame.set->entries)[frame.next++];
        if (entry == nullptr)
            continue;
        const std::vector<int>* inherited = frame.templates;
        // Both kinds are final: their type answers at once where a cast
        // would search the hierarchy, twice for every page of the book.
        const std::type_info& kind = typeid(*entry);
        // An entry of neither kind is passed over. A false from the visitor ends the whole walk,
        // not just the current set.
        if (kind == typeid(CXEKPageSet)) {
            auto* nested = static_cast<CXEKPageSet*>(entry);
            stack.push_back({nested, 0, nested->templateIDs != nullptr ? nested->templateIDs : inherited});
        } else if (kind == typeid(CXEKPageRef) && !visit(static_cast<CXEKPageRef*>(entry), inherited)) {
            return false;
        }
    }
    return true;
}

} // namespace

int CXEKPageRef::Write(CXMLWriter* writer) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (id == 0)
        return kRefNoID;
    int result = WriteInt(*writer, L"ID", id, kRefID);
    if (result != EngineResult::kOk)
        return result;
    // The ID attribute has already gone to the writer when this is found, so a failure here leaves
    // the element begun.
    if (baseLoc.IsEmpty())
        return kRefNoBaseLoc;
    // The path is made relative in a copy; the page keeps the path it was resolved to.
    CWideString path = baseLoc;
    writer->MakeRelative(path);
    return WritePageMapText(*writer, L"BaseLoc", path, kRefBaseLoc);
}

CXEKPageSet::~CXEKPageSet()
{
    delete templateIDs;
    // Nested sets are taken apart one at a time, never recursively.
    std::vector<std::vector<CXEKNode*>*> pending;
    if (entries != nullptr)
        pending.push_back(entries);
    entries = nullptr;
    // Each nested set loses its entries to the pending stack before it is deleted, so its own
    // destructor finds no list and stops after freeing its template IDs. Without that, the nesting
    // of the tree would become recursion depth and the lists would be freed twice.
    while (!pending.empty()) {
        std::vector<CXEKNode*>* list = pending.back();
        pending.pop_back();
        for (CXEKNode* entry : *list) {
            if (auto* set = dynamic_cast<CXEKPageSet*>(entry); set != nullptr && set->entries != nullptr) {
                pending.push_back(set->entries);
                set->entries = nullptr;
            }
            delete entry;
        }
        delete list;
    }
}

int CXEKPageSet::CountPages()
{
    // Nested sets ended before this one and hold their own counts; the sum
    // saturates rather than overflow on a hostile tree.
    int64_t total = 0;
    if (entries != nullptr) {
        for (const CXEKNode* entry : *entries) {
            const auto* set = dynamic_cast<const CXEKPageSet*>(entry);
            total += set != nullptr ? set->count : 1;
            // Clamped after each addition, so total never exceeds the 32-bit maximum by more than
            // one count and the cast below loses nothing. Two pages and a nested set of 3 give 5.
            if (total > std::numeric_limits<int32_t>::max())
                total = std::numeric_limits<int32_t>::max();
        }
    }
    count = static_cast<int32_t>(total);
    return EngineResult::kOk;
}

// The tree owns the reference only once this returns kOk; on a failure it still belongs to the
// caller. Counts are raised on the way back out of the recursion, so a failed insertion leaves
// those of the enclosing sets as they were.
int CXEKPageSet::InsertRef(int32_t n, CXEKPageRef* ref, const std::vector<int>* inherited)
{
    const std::vector<int>* own = templateIDs != nullptr ? templateIDs : inherited;
    if (entries == nullptr) {
        entries = new (std::nothrow) std::vector<CXEKNode*>();
        if (entries == nullptr)
            return EngineResult::kOutOfMemory;
        entries->push_back(ref);
        ref->SetParent(this);
        ++count;
        return EngineResult::kOk;
    }
    if (n < 1 || n > count + 1)
        return EngineResult::kFailed;
    // Appending stays at this level even when the last entry is a nested set: with a single nested
    // set of 2 pages, position 3 lands beside that set and takes this set's templates, not the
    // nested one's.
    if (n == count + 1) {
        entries->push_back(ref);
        ref->SetParent(this);
        ref->templates = own;
        ++count;
        return EngineResult::kOk;
    }
    for (size_t i = 0; i < entries->size(); ++i) {
        CXEKNode* entry = (*entries)[i];
        if (auto* set = dynamic_cast<CXEKPageSet*>(entry); set != nullptr) {
            // Here n is counted from the current entry on. With a page, a nested set of 2 and
            // another page, position 3 becomes 2 after the first page, and the nested set takes it
            // as its second. Position 4 becomes 3, exceeds the set's 2, and goes in before the
            // last page as n = 1.
            if (set->count >= n) {
                const int result = set->InsertRef(n, ref, own);
                if (result == EngineResult::kOk)
                    ++count;
                return result;
            }
            n -= set->count;
        } else if (n == 1) {
            entries->insert(entries->begin() + static_cast<std::ptrdiff_t>(i), ref);
            ref->SetParent(this);
            ref->templates = own;
            ++count;
            return EngineResult::kOk;
        } else {
            --n;
        }
    }
    // Reached when the entries add up to fewer pages than count promised.
    return EngineResult::kFailed;
}

int CXEKPageSet::Write(CXMLWriter* writer, int32_t profile, int32_t version) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    int result = WriteInt(*writer, L"Count", count, kSetCount);
    // The newer format takes the whole ID list, kXEKFormat11 only the first ID, and older versions
    // no Template attribute at all. An empty list is treated like a missing one.
    if (result == EngineResult::kOk && templateIDs != nullptr && !templateIDs->empty()) {
        if (version >= kXEKFormat12) {
            CWideString list;
            FormatIntList(*templateIDs, list);
            result = WritePageMapText(*writer, L"Template", list, kSetTemplates);
        } else if (version == kXEKFormat11) {
            result = WriteInt(*writer, L"Template", templateIDs->front(), kSetTemplate);
        }
    }
    // A set without a list is complete with its attributes alone, so this exit serves success as
    // well as failure.
    if (result != EngineResult::kOk || entries == nullptr)
        return result;
    // Nested sets are written by recursion, each inside its own PageSet element. The first failure
    // ends the loop, with the elements around it left open.
    for (const CXEKNode* entry : *entries) {
        if (const auto* set = dynamic_cast<const CXEKPageSet*>(entry); set != nullptr) {
            result = Propagate(writer->StartElement(L"PageSet"), kNestedStart);
            if (result == EngineResult::kOk)
                result = Propagate(set->Write(writer, profile, version), kNestedContent);
            if (result == EngineResult::kOk)
                result = Propagate(writer->EndElement(L"PageSet"), kNestedEnd);
        } else if (const auto* page = dynamic_cast<const CXEKPageRef*>(entry); page != nullptr) {
            result = Propagate(writer->StartElement(L"Page"), kPageStart);
            if (result == EngineResult::kOk)
                result = Propagate(page->Write(writer), kPageContent);
            if (result == EngineResult::kOk)
                result = Propagate(writer->EndElement(L"Page"), kPageEnd);
        }
        if (result != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}

XEKPageMap::~XEKPageMap()
{
    delete pageSections;
    // Frees the pages too, through the set's destructor. The page list and the ID index hold bare
    // pointers and free nothing.
    delete pageSet;
}

int XEKPageMapBuild(XEKPageMap* map) { return map != nullptr ? map->Build() : EngineResult::kFailed; }

int XEKPageMap::Build()
{
    // A negative count is taken as 0, since the cast to unsigned would turn it into a huge one.
    pageCount = pageSet != nullptr ? static_cast<uint32_t>(std::max(pageSet->count, 0)) : 0;
    pageTable.clear();
    idIndex.clear();
    // The count was summed from the tree, so it bounds the list; a hostile
    // count cannot make the reservation larger than the pages really read.
    pageTable.reserve(static_cast<size_t>(pageCount) + 1);
    // The null in front makes position and page number agree: the first page sees a size of 1 and
    // gets index 1.
    pageTable.push_back(nullptr);
    WalkPages(pageSet, [this](CXEKPageRef* page, const std::vector<int>* inherited) {
        page->index = static_cast<int32_t>(pageTable.size());
        // Points into the set that owns the list, so it holds only as long as that set and its
        // template list do.
        page->templates = inherited;
        pageTable.push_back(page);
        // A later page with the same ID takes the ID over.
        idIndex[page->id] = page;
        return true;
    });
    return EngineResult::kOk;
}

void XEKPageMap::KeepFirst(uint32_t count)
{
    if (pageCount <= count)
        return;
    // One slot more than count, for the null entry: a count of 2 keeps slots 0, 1 and 2.
    pageTable.resize(static_cast<size_t>(count) + 1);
    pageCount = count;
    // The IDs of the pages cut off must go as well, or a lookup would find a page the list no
    // longer has. This reads each page's index, so the indexes must be current.
    for (auto it = idIndex.begin(); it != idIndex.end();) {
        if (it->second == nullptr || it->second->index > static_cast<int32_t>(count))
            it = idIndex.erase(it);
        else
            ++it;
    }
}

int XEKPageMap::EnsureRoot()
{
    if (pageSet == nullptr) {
        pageSet = new (std::nothrow) CXEKPageSet();
        if (pageSet == nullptr)
            return EngineResult::kOutOfMemory;
        pageSet->entries = new (std::nothrow) std::vector<CXEKNode*>();
        if (pageSet->entries == nullptr) {
            // A set without its list is not left behind; the map is again without a root and the
            // call can be repeated.
            delete pageSet;
            pageSet = nullptr;
            return Propagate(EngineResult::kOutOfMemory, kEnsureRoot);
        }
    }
    return Build();
}

int XEKPageMap::ResolvePagePaths(std::vector<CWideString>& paths, const CWideString& folder)
{
    // The folder's own form once: a page path of plain steps joins it as
    // the full combination would, without walking the folder for every
    // page of the book.
    CWideString base;
    if (!folder.IsEmpty())
        CombinePath(base, folder);
    size_t counter = 1;
    const bool fits = WalkPages(pageSet, [&](CXEKPageRef* page, const std::vector<int>* inherited) {
        // Slot 0 is left alone, so paths needs one element more than there are pages: a size of 3
        // serves two pages and the third ends the walk with kFailed. The pages before it keep
        // their changed paths and indexes.
        if (counter >= paths.size())
            return false;
        if (!folder.IsEmpty()) {
            if (IsPlainRelativePath(page->baseLoc))
                page->baseLoc.Insert(0, base.GetString());
            else
                CombinePath(page->baseLoc, folder);
        }
        paths[counter] = page->baseLoc;
        page->index = static_cast<int32_t>(counter);
        page->templates = inherited;
        ++counter;
        return true;
    });
    return fits ? EngineResult::kOk : EngineResult::kFailed;
}

int32_t XEKPageMap::GetPageId(uint32_t index) const
{
    if (index == 0 || index >= pageTable.size() || pageTable[index] == nullptr)
        return 0;
    return pageTable[index]->id;
}

uint32_t XEKPageMap::GetPageIndex(int32_t id) const
{
    const auto found = idIndex.find(id);
    if (found == idIndex.end())
        return 0;
    // The page's position in the list: its resolved index when it has one,
    // else looked up.
    const CXEKPageRef* page = found->second;
    // The stored index counts only if that slot really holds this page. The test for a positive
    // value comes first, as a negative one would turn huge in the cast.
    if (page->index > 0 && static_cast<size_t>(page->index) < pageTable.size() && pageTable[page->index] == page)
        return static_cast<uint32_t>(page->index);
    for (size_t i = 1; i < pageTable.size(); ++i) {
        if (pageTable[i] == page)
            return static_cast<uint32_t>(i);
    }
    return 0;
}

// Null stands both for an index that is no page and for a page that inherits no templates.
const std::vector<int>* XEKPageMap::GetInheritedTemplates(uint32_t index) const
{
    if (index == 0 || index >= pageTable.size() || pageTable[index] == nullptr)
        return nullptr;
    return pageTable[index]->templates;
}

// Call it with the first slot that shifted; the slots before it keep their numbers.
void XEKPageMap::Renumber(size_t from)
{
    for (size_t i = from; i < pageTable.size(); ++i) {
        if (pageTable[i] != nullptr)
            pageTable[i]->index = static_cast<int32_t>(i);
    }
}

int XEKPageMap::InsertPage(uint32_t index, int32_t id, const CWideString& baseLoc)
{
    if (pageSet == nullptr) {
        const int made = EnsureRoot();
        if (made != EngineResult::kOk)
            return made;
    }
    // The list's size counts the null entry, so it equals the position just behind the last page:
    // with two pages the size is 3, and index 3 appends.
    if (index == 0 || index > pageTable.size())
        return EngineResult::kFailed;
    auto ref = std::unique_ptr<CXEKPageRef>(new (std::nothrow) CXEKPageRef());
    if (ref == nullptr)
        return EngineResult::kOutOfMemory;
    ref->id = id;
    ref->baseLoc = baseLoc;
    ref->index = static_cast<int32_t>(index);
    // The tree goes first because it can refuse. Until it accepts, the unique_ptr frees the page
    // on return, and the list and the ID index are untouched. The top set has no enclosing set,
    // hence no inherited templates.
    const int result = pageSet->InsertRef(static_cast<int32_t>(index), ref.get(), nullptr);
    if (result != EngineResult::kOk)
        return result;
    CXEKPageRef* page = ref.release();
    pageTable.insert(pageTable.begin() + index, page);
    Renumber(index);
    // The new page takes the ID over from a page that already had it.
    idIndex[id] = page;
    pageCount = static_cast<uint32_t>(pageSet->count);
    return EngineResult::kOk;
}

int XEKPageMap::RemovePage(uint32_t index)
{
    if (pageSet == nullptr || index == 0 || index >= pageTable.size() ||
        index > static_cast<uint32_t>(std::max(pageSet->count, 0)))
        return EngineResult::kFailed;
    // Down the tree to the index-th page, remembering the sets on the way.
    std::vector<CXEKPageSet*> path;
    CXEKPageSet* set = pageSet;
    int64_t n = index;
    size_t at = 0;
    bool found = false;
    while (set != nullptr && !found) {
        path.push_back(set);
        CXEKPageSet* next = nullptr;
        if (set->entries == nullptr)
            break;
        for (at = 0; at < set->entries->size(); ++at) {
            CXEKNode* entry = (*set->entries)[at];
            if (auto* nested = dynamic_cast<CXEKPageSet*>(entry); nested != nullptr) {
                // With a page, a nested set of 2 and another page, index 3 becomes 2 after the
                // first page, so the nested set is entered and its second page is the one. A set
                // with count 0 is never entered, as n is at least 1.
                if (nested->count >= n) {
                    next = nested;
                    break;
                }
                n -= nested->count;
            } else if (n == 1) {
                found = true;
                break;
            } else {
                --n;
            }
        }
        if (!found)
            set = next;
        if (!found && next == nullptr)
            break;
    }
    if (!found)
        return EngineResult::kFailed;
    auto* page = static_cast<CXEKPageRef*>((*set->entries)[at]);
    // Counts drop only now that the page is found, so a failed search changes nothing. Every set
    // from the top down to the page's own holds one page less; a set left empty stays in the tree.
    for (CXEKPageSet* on : path)
        --on->count;
    const auto indexed = idIndex.find(page->id);
    // The ID may have passed to another page with the same number, whose entry must stay.
    if (indexed != idIndex.end() && indexed->second == page)
        idIndex.erase(indexed);
    set->entries->erase(set->entries->begin() + static_cast<std::ptrdiff_t>(at));
    for (size_t i = 1; i < pageTable.size(); ++i) {
        if (pageTable[i] == page) {
            pageTable.erase(pageTable.begin() + static_cast<std::ptrdiff_t>(i));
            // The erased slot now holds the following page, so numbering starts there.
            Renumber(i);
            break;
        }
    }
    // Last, once the tree, the list and the ID index have let go of it; the ID lookup above still
    // read the page.
    delete page;
    pageCount = static_cast<uint32_t>(std::max(pageSet->count, 0));
    return EngineResult::kOk;
}

int XEKPageMap::Write(CXMLWriter* writer, int32_t profile, int32_t version) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    int result = EngineResult::kOk;
    // Sections come before the page set, and are left out for older versions, for profile 1 and
    // when there are none.
    if (XEKPageSections::Count(pageSections) > 0 && version >= kXEKFormat11 && profile != 1) {
        result = Propagate(writer->StartElement(L"PageSections"), kSectionsStart);
        if (result == EngineResult::kOk)
            result = Propagate(XEKPageSections::Write(pageSections, writer, profile, version), kSectionsContent);
        if (result == EngineResult::kOk)
            result = Propagate(writer->EndElement(L"PageSections"), kSectionsEnd);
        if (result != EngineResult::kOk)
            return result;
    }
    // A missing tree is an error of its own, found only after the sections may have been written.
    if (pageSet == nullptr)
        return kNoRoot;
    result = Propagate(writer->StartElement(L"PageSet"), kRootStart);
    if (result == EngineResult::kOk)
        result = Propagate(pageSet->Write(writer, profile, version), kRootContent);
    if (result == EngineResult::kOk)
        result = Propagate(writer->EndElement(L"PageSet"), kRootEnd);
    return result;
}
