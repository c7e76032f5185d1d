// Story fragments and the items they hold: collecting reflow items, position
// lookups, copying into another document, and the fragment's companion with
// its edits and writer.
#include <algorithm>
#include <new>

#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/FragmentElement.h"
#include "Engine/VELM/Structure/PageStoryLink.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// Destroys the items a position query collected.
struct CCollected {
    // The collect routines fill this with raw heap pointers, and a position query hands none of
    // them on, so each of its return paths relies on this list to free them.
    XEKHtmlItemList items;
    XEKStoryPositions positions;
    ~CCollected()
    {
        for (CXEKHtmlItem* item : items)
            delete item;
    }
};

} // namespace

// Returns -1 for a null child as well as for an unknown type, because dynamic_cast of null gives
// null. Clone skips children with a negative kind and Write ignores them, so a new child type has
// to be recognised here before either will handle it.
int XEKStoryItemKind(const CXEKNode* child)
{
    if (const auto* item = dynamic_cast<const CXEKStoryObjectBase*>(child))
        return item->GetKind();
    if (dynamic_cast<const CXEKPiece*>(child) != nullptr)
        return kXEKStoryPiece;
    if (dynamic_cast<const CXEKRuby*>(child) != nullptr)
        return kXEKStoryRuby;
    return -1;
}

// Wraps CollectItems to remember how many items this object added. The list usually holds the
// items of earlier siblings already, so the count is a difference: 10 items before and 13 after
// gives 3. GetLength adds these counts up later.
int CXEKStoryObjectBase::Collect(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                                 XEKStoryPositions* positions)
{
    m_collected = 0;
    const size_t before = list.size();
    CollectItems(list, page, pages, mode, positions);
    m_collected = static_cast<int32_t>(list.size() - before);
    return m_collected;
}

// Either dimension is enough: a box with left and right both 5 but top 0 and bottom 10 has extent.
// It is false only when both pairs of edges coincide.
bool CXEKStoryObjectBase::HasExtent() const
{
    const CDoubleRect box = GetBox();
    return box.left != box.right || box.top != box.bottom;
}

// Finds the record matching object, line and index, or else the closest one it can settle on: the
// last record of the wanted line, or the last of the object's first run if that line never turns
// up. Both cases return 1, so the result does not tell an exact hit from a near one. With no
// record of the object it returns 0 and sets the index to 0.
int CXEKStoryObjectBase::FindPosition(CXEKPage* page, int mode, const XEKStoryPosition& position, int* index)
{
    CCollected collected;
    // Calls CollectItems rather than Collect, so a query leaves m_collected as the last real
    // collection set it.
    CollectItems(collected.items, page, nullptr, mode, &collected.positions);
    int found = -1;
    bool lineMatched = false;
    for (size_t i = 0; i < collected.positions.size(); ++i) {
        const XEKStoryPosition& record = collected.positions[i];
        const bool sameObject = record.objectID == position.objectID;
        if (sameObject && record.line == position.line && record.index == position.index) {
            if (index != nullptr)
                *index = static_cast<int>(i);
            return 1;
        }
        // Once the run of records in the wanted object (and, after a first
        // hit, the wanted line) ends, later records are other text.
        if (!sameObject || (lineMatched && record.line != position.line)) {
            if (found >= 0)
                break;
            continue;
        }
        found = static_cast<int>(i);
        lineMatched = lineMatched || record.line == position.line;
    }
    if (index != nullptr)
        *index = std::max(found, 0);
    return found >= 0 ? 1 : 0;
}

// Clamps n instead of rejecting it: with 5 records, n = 9 gives the last record and n = -3 the
// first. It returns 0, leaving the output untouched, only when the object yields no records.
int CXEKStoryObjectBase::GetPositionAt(CXEKPage* page, int mode, int n, XEKStoryPosition* out)
{
    CCollected collected;
    CollectItems(collected.items, page, nullptr, mode, &collected.positions);
    if (collected.positions.empty())
        return 0;
    const size_t at = n < 0 ? 0 : std::min(static_cast<size_t>(n), collected.positions.size() - 1);
    if (out != nullptr)
        *out = collected.positions[at];
    return 1;
}

// Turns the marker into at most one item, chosen by its type. A type not listed, a space or tab
// count below 1, or a failed allocation adds neither an item nor a record, which keeps the two
// lists in step.
void CXEKMarker::CollectItems(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                              XEKStoryPositions* positions)
{
    (void)page, (void)pages, (void)mode;
    CXEKHtmlItem* item = nullptr;
    switch (type) {
    case kSpace:
        // A value of 3 makes one text item of three spaces, not three items. The check also keeps
        // a negative value from becoming a huge size in the cast.
        if (value > 0)
            item = new (std::nothrow) CXEKHtmlText(std::wstring(static_cast<size_t>(value), L' ').c_str(), 0, 0);
        break;
    case kTab:
        // The value only decides whether there is a tab: any value from 1 up gives a single tab
        // character.
        if (value >= 1)
            item = new (std::nothrow) CXEKHtmlText(L"\t", 0, 0);
        break;
    case kNewLine:
        item = new (std::nothrow) CXEKHtmlBreak(value == 0 ? 1 : 0);
        break;
    case kNewParagraph:
        item = new (std::nothrow) CXEKHtmlText(L"\n", value == 0 ? 1 : 0, 1);
        break;
    case kNewPage:
        item = new (std::nothrow) CXEKHtmlPageBreak();
        break;
    default:
        break;
    }
    if (item == nullptr)
        return;
    list.push_back(item);
    // One default record stands for the whole item, however many characters it has;
    // CollectChildren copes with the shortfall.
    if (positions != nullptr)
        positions->push_back({});
}

CXEKFragment::~CXEKFragment()
{
    delete name;
    XEKDeleteOwnedList(items);
}

CXEKElement* CXEKFragment::GetElement() { return EnsureElement(); }

// The companion holds the editing and writing half of the fragment and is made on demand. It can
// be null when it cannot be created, so callers test the result.
CXEKFragmentElement* CXEKFragment::EnsureElement() { return EnsureCompanion<CXEKFragmentElement>(); }

// The result is an untyped pointer, so each case first converts to the exact interface type; a
// caller must cast it back to that same type. Asking for the editor interface creates the
// companion if it does not exist yet.
void* CXEKFragment::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case 0:
        return this;
    case IXEKFragment::kInterfaceId:
        return static_cast<IXEKFragment*>(this);
    case IXEKFragmentEditor::kInterfaceId: {
        CXEKFragmentElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKFragmentEditor*>(element) : nullptr;
    }
    default:
        return nullptr;
    }
}

// An empty name is reported as null, just like a missing one. The pointer refers to the fragment's
// own string, so it must not be kept across SetName or the fragment's destruction.
const wchar_t* CXEKFragment::GetName() const
{
    return name != nullptr && !name->IsEmpty() ? name->GetString() : nullptr;
}

// The child list may not exist before the first insertion, so the range test against
// GetChildCount() must come before the list is dereferenced.
CXEKNode* CXEKFragment::GetChild(int n) const
{
    return n >= 0 && n < GetChildCount() ? (*items)[static_cast<size_t>(n)] : nullptr;
}

// Counts items, not characters, and uses what the last collection left behind instead of
// collecting anew. A marker that collected 1 item and pieces with counts of 4 and -1 give 1 + 4 +
// 0 = 5.
int32_t CXEKFragment::GetLength() const
{
    int32_t length = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        const CXEKNode* child = (*items)[static_cast<size_t>(i)];
        if (const auto* item = dynamic_cast<const CXEKStoryObjectBase*>(child))
            length += item->GetCollectedCount();
        // Pieces hold most of a story's text: a fragment of pieces only
        // still has items.
        else if (const auto* piece = dynamic_cast<const CXEKPiece*>(child))
            length += std::max(piece->itemCount, 0);
    }
    return length;
}

// Appends the items of the children in order. When itemChars is given, it receives exactly one
// entry for each item appended here, in the same order, even if that entry is empty.
void CXEKFragment::CollectChildren(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                                   std::vector<XEKCharMap>* itemChars)
{
    XEKStoryPositions positions;
    // Records are requested only when a character map is wanted, which spares the builders that
    // work otherwise.
    XEKStoryPositions* wanted = itemChars != nullptr ? &positions : nullptr;
    for (int i = 0; i < GetChildCount(); ++i) {
        CXEKNode* child = (*items)[static_cast<size_t>(i)];
        const size_t before = list.size();
        // The records belong to one child at a time; without this, leftovers of one child would be
        // assigned to the items of the next.
        positions.clear();
        if (auto* item = dynamic_cast<CXEKStoryObjectBase*>(child))
            item->Collect(list, page, pages, mode, wanted);
        // Pieces carry the text of the page objects they name.
        else if (auto* piece = dynamic_cast<CXEKPiece*>(child))
            piece->Collect(list, pageID, page, mode, wanted);
        if (itemChars == nullptr)
            continue;
        // The child's records are handed out to its items by their lengths;
        // builders that give one record for several characters (a run of
        // spaces) or change the text (spelt-out ligatures) leave an item
        // short, and its last record (or its predecessor's) stands for the
        // rest.
        size_t next = 0;
        // The cursor runs on across the child's items. With items of length 3 and 2 but only 4
        // records, the first item gets records 0 to 2 and the second gets record 3 alone.
        for (size_t k = before; k < list.size(); ++k) {
            XEKCharMap chars;
            const int length = std::max(list[k]->GetLength(), 0);
            for (int c = 0; c < length && next < positions.size(); ++c)
                chars.push_back(positions[next++]);
            itemChars->push_back(std::move(chars));
        }
    }
}

CXEKPage* CXEKFragment::GetPage(CXEKPageHolder* pages) const
{
    return pages != nullptr ? pages->GetPage(pageID) : nullptr;
}

// Ends the fragment's text with a line feed unless the last item already separates it from what
// follows. It judges by the last item in the list, so it has to run straight after the fragment's
// own children were collected. It extends only the item list, not a character map.
void CXEKFragment::AppendNewline(XEKHtmlItemList& list)
{
    if (GetChildCount() == 0)
        return;
    if (!list.empty()) {
        const CXEKHtmlItem* last = list.back();
        if (last->GetKind() == kXEKItemPageBreak)
            return;
        // An image placed floating or as a paragraph of its own already
        // stands apart from the text.
        if (last->GetKind() == kXEKItemImage && last->placement < 2)
            return;
    }
    auto* feed = new (std::nothrow) CXEKHtmlText(L"\n", 0, 1);
    if (feed == nullptr)
        return;
    list.push_back(feed);
    // The feed is credited to the last child so that GetLength includes it. Collect resets that
    // count, which is why the adjustment must follow the collection.
    if (auto* item = dynamic_cast<CXEKStoryObjectBase*>(items->back()))
        item->AdjustCollectedCount(1);
}

// Makes a deep copy for the given context. Null means either a failure or that nothing was there
// to copy, since a copy without children is discarded. The page ID is taken over unchanged, so it
// still refers to the source's numbering until RemapIDs translates it.
CXEKFragment* CXEKFragment::Clone(CXEKDocContext* context) const
{
    auto* copy = new (std::nothrow) CXEKFragment();
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    copy->pageID = pageID;
    if (name != nullptr && (copy->name = new (std::nothrow) CWideString(*name)) == nullptr) {
        delete copy;
        return nullptr;
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        CXEKNode* child = (*items)[static_cast<size_t>(i)];
        CXEKNode* made = nullptr;
        if (const auto* marker = dynamic_cast<const CXEKMarker*>(child)) {
            CXEKMarkerElement* element = const_cast<CXEKMarker*>(marker)->EnsureElement();
            made = element != nullptr ? element->Clone(context) : nullptr;
        } else if (auto* piece = dynamic_cast<CXEKPiece*>(child)) {
            made = CXEKPiece::Clone(piece->EnsureElement(), context);
        } else if (const auto* ruby = dynamic_cast<const CXEKRuby*>(child)) {
            made = CXEKRuby::Clone(ruby, context);
        } else if (XEKStoryItemKind(child) < 0) {
            continue;
        }
        // A piece or ruby group that cannot be copied fails the copy rather
        // than leave its text out of the merged story.
        if (made == nullptr) {
            delete copy;
            return nullptr;
        }
        // Uses the plain InsertChild, which neither registers pieces with a page nor marks
        // anything modified. Until it succeeds the new child is in no list, so the failure path
        // deletes it separately from the copy.
        if (copy->EnsureElement() == nullptr || copy->EnsureElement()->InsertChild(copy->GetChildCount(), made) != 0) {
            delete made;
            delete copy;
            return nullptr;
        }
        made->SetParent(copy);
    }
    if (copy->GetChildCount() == 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Translates the fragment's page reference and those inside its pieces in place. Run it once per
// copy, as a second pass would look up IDs that are already translated.
void CXEKFragment::RemapIDs(const CXEKIDMap& map)
{
    pageID = map.Translate(pageID);
    for (int i = 0; i < GetChildCount(); ++i) {
        if (auto* piece = dynamic_cast<CXEKPiece*>((*items)[static_cast<size_t>(i)]))
            piece->RemapReferences(map);
    }
}

// Answers for the fragment as well, so a caller can move between the two halves from either side.
// Identifiers not handled here go on to the fragment, which makes identifier 0 yield the fragment
// and not this companion.
void* CXEKFragmentElement::QueryInterface(int interfaceId)
{
    if (interfaceId == IXEKFragmentEditor::kInterfaceId)
        return static_cast<IXEKFragmentEditor*>(this);
    if (interfaceId == IXEKFragment::kInterfaceId)
        return static_cast<IXEKFragment*>(&Fragment());
    return Fragment().QueryInterface(interfaceId);
}

void CXEKFragmentElement::SetName(const wchar_t* name)
{
    CXEKFragment& fragment = Fragment();
    if (fragment.name == nullptr)
        fragment.name = new (std::nothrow) CWideString();
    // A null name is stored as an empty string, which GetName reports as null again and Write
    // leaves out.
    if (fragment.name != nullptr)
        *fragment.name = name != nullptr ? name : L"";
    SetModified();
}

void CXEKFragmentElement::SetPageID(int32_t id)
{
    Fragment().pageID = id;
    SetModified();
}

// The bare list operation: it sets no parent, registers no piece and marks nothing modified, so
// callers do what they need of that themselves. The index is clamped: in a list of 3, 9 appends
// and -1 goes to the front. On failure the child is not in the list and still belongs to the
// caller.
int CXEKFragmentElement::InsertChild(int index, CXEKNode* child)
{
    CXEKFragment& fragment = Fragment();
    if (fragment.items == nullptr && (fragment.items = new (std::nothrow) std::vector<CXEKNode*>()) == nullptr)
        return EngineResult::kOutOfMemory;
    std::vector<CXEKNode*>& list = *fragment.items;
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size());
    try {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), child);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Null when there is no page holder, the page is not found or the page has no link object; callers
// then simply skip the registration.
CXEKPageStoryLink* CXEKFragmentElement::StoryLinkOfPage() const
{
    CXEKPage* page = Fragment().GetPage(m_pages);
    return page != nullptr ? page->GetStoryLink() : nullptr;
}

// Shared tail of the Insert functions. It takes ownership of the child, deletes it if insertion
// fails, and then returns the caller's own failure code. A null child means the caller's
// allocation failed.
int CXEKFragmentElement::InsertNew(int index, CXEKNode* child, int failure, CXEKNode** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (child == nullptr)
        return EngineResult::kOutOfMemory;
    child->SetParent(&Fragment());
    if (InsertChild(index, child) != EngineResult::kOk) {
        delete child;
        return failure;
    }
    // Registration waits until the piece is in the list, so the failure path above has nothing to
    // undo. RemoveChild makes the matching RemovePiece call.
    if (auto* piece = dynamic_cast<CXEKPiece*>(child)) {
        if (CXEKPageStoryLink* links = StoryLinkOfPage())
            links->AddPiece(piece);
    }
    SetModified();
    if (out != nullptr)
        *out = child;
    return EngineResult::kOk;
}

int CXEKFragmentElement::InsertPiece(int index, CXEKNode** out)
{
    return InsertNew(index, new (std::nothrow) CXEKPiece(), kInsertPiece, out);
}

int CXEKFragmentElement::InsertMarker(int index, CXEKNode** out)
{
    return InsertNew(index, new (std::nothrow) CXEKMarker(), kInsertMarker, out);
}

int CXEKFragmentElement::InsertRubyGroup(int index, CXEKNode** out)
{
    return InsertNew(index, new (std::nothrow) CXEKRuby(), kInsertRuby, out);
}

// The target is the index the child has afterwards. Moving 0 to 2 in A B C D first leaves B C D
// and then gives B C A D. An equal source and target is refused as an invalid argument.
int CXEKFragmentElement::MoveChild(int from, int to)
{
    CXEKFragment& fragment = Fragment();
    if (fragment.items == nullptr)
        return kMoveWithoutChildren;
    const int count = fragment.GetChildCount();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return EngineResult::kInvalidArgument;
    std::vector<CXEKNode*>& list = *fragment.items;
    CXEKNode* child = list[static_cast<size_t>(from)];
    list.erase(list.begin() + from);
    // The erase before this left spare capacity, so the insert need not reallocate and the child
    // cannot get lost between the two steps.
    list.insert(list.begin() + to, child);
    SetModified();
    return EngineResult::kOk;
}

// Takes child n of another fragment, or of this one, without copying it. Both fragments must be on
// the same page, so a moved piece can keep its existing registration with that page.
int CXEKFragmentElement::MoveChildFrom(int index, IXEKFragment* other, int n)
{
    if (other == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKFragment& fragment = Fragment();
    if (other->GetPageID() != fragment.pageID)
        return kMoveOtherPage;
    auto* source = static_cast<CXEKFragment*>(other->QueryInterface(kXEKInterfaceObject));
    CXEKNode* child = other->GetChild(n);
    if (source == nullptr || child == nullptr)
        return EngineResult::kInvalidArgument;
    if (source == &fragment) {
        // Within one list the child leaves its place first, so no stale
        // index can take away a neighbour instead.
        std::vector<CXEKNode*>& list = *fragment.items;
        list.erase(list.begin() + n);
        // The index is clamped against the list already shortened by one, so it too names the
        // final position.
        const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), child);
        SetModified();
        return EngineResult::kOk;
    }
    // Inserting before removing means that a failed insertion leaves the child where it was, still
    // held by its source.
    if (InsertChild(index, child) != EngineResult::kOk)
        return kMoveInsert;
    child->SetParent(&fragment);
    SetModified();
    CXEKFragmentElement* sourceElement = source->EnsureElement();
    if (sourceElement != nullptr) {
        // Passing false drops only the list entry; the child lives on in this fragment and its
        // page registration stays.
        sourceElement->RemoveChild(n, false);
    } else {
        // Without a companion the entry is still erased directly, since otherwise both fragments
        // would hold the same child.
        source->items->erase(source->items->begin() + n);
    }
    return EngineResult::kOk;
}

// With destroy set, the child is unregistered and deleted. Without it, the child only leaves the
// list: the caller takes it over, its parent pointer is not changed, and a piece stays registered
// with the page.
int CXEKFragmentElement::RemoveChild(int n, bool destroy)
{
    CXEKFragment& fragment = Fragment();
    if (fragment.items == nullptr)
        return EngineResult::kFailed;
    if (n < 0 || n >= fragment.GetChildCount())
        return EngineResult::kInvalidArgument;
    CXEKNode* child = (*fragment.items)[static_cast<size_t>(n)];
    if (auto* piece = dynamic_cast<CXEKPiece*>(child); piece != nullptr && destroy) {
        // The page's link object is told while the piece still exists; after the delete below, the
        // pointer could no longer be used.
        if (CXEKPageStoryLink* links = StoryLinkOfPage())
            links->RemovePiece(piece);
    }
    fragment.items->erase(fragment.items->begin() + n);
    if (destroy)
        delete child;
    SetModified();
    return EngineResult::kOk;
}

// Writes the attributes and children into an element the caller has already started. Attributes
// come first because XML allows them only in the start tag, ahead of child elements. Each stage
// has its own error code, and an error stops at once, leaving what was already written in the
// writer.
int CXEKFragmentElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    (void)profile;
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKFragment& fragment = Fragment();
    if (fragment.name != nullptr && !fragment.name->IsEmpty() &&
        WriteTextAttribute(*writer, L"Name", *fragment.name) != EngineResult::kOk)
        return kWriteName;
    // The name is optional but the page is not: a fragment with page ID 0 is refused.
    if (fragment.pageID == 0)
        return kNoPageID;
    if (writer->StartAttribute(L"PageID") != 0 || writer->WriteLong(fragment.pageID) != 0 ||
        writer->EndAttribute() != 0)
        return kWritePageID;
    for (int i = 0; i < fragment.GetChildCount(); ++i) {
        CXEKNode* child = fragment.GetChild(i);
        switch (XEKStoryItemKind(child)) {
        case kXEKStoryMarker: {
            CXEKMarkerElement* element = static_cast<CXEKMarker*>(child)->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if (writer->StartElement(L"Marker") != 0)
                return kMarkerStart;
            if (element->Save(writer) != EngineResult::kOk)
                return kMarkerContent;
            if (writer->EndElement(L"Marker") != 0)
                return kMarkerEnd;
            break;
        }
        case kXEKStoryPiece:
        case kXEKStoryRuby: {
            const bool piece = XEKStoryItemKind(child) == kXEKStoryPiece;
            // Versions before 1.2 know no ruby groups.
            if (!piece && version <= 0x101)
                break;
            // The cast gives null both for a missing companion and for one that does not implement
            // the writer interface, so both end in the same error.
            auto* element = dynamic_cast<IXEKStoryItemWriter*>(child->GetElement());
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            const wchar_t* tag = piece ? L"Piece" : L"RubyGroup";
            if (writer->StartElement(tag) != 0)
                return piece ? kPieceStart : kRubyStart;
            if (element->Write(writer, profile, version) != EngineResult::kOk)
                return piece ? kPieceContent : kRubyContent;
            if (writer->EndElement(tag) != 0)
                return piece ? kPieceEnd : kRubyEnd;
            break;
        }
        default:
            break;
        }
    }
    return EngineResult::kOk;
}
