// Editing actions through their companions, and carrying them along when
// pages are deleted, renumbered or copied into another document.
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/PageContent/IdObject.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// The codes below pair this file's id with a number of their own, so a returned result tells which
// step failed. They are values callers can receive, so changing a number changes the reported
// result.
constexpr int kActionsEditFile = EngineResult::LocationFile::kXEKActionsWrite;
constexpr int kMoveActionNoList = Location(kActionsEditFile, 98);
constexpr int kCopyNoAction = Location(kActionsEditFile, 159);
constexpr int kCopyNoElement = Location(kActionsEditFile, 162);
constexpr int kMoveOperationNoList = Location(kActionsEditFile, 307);
constexpr int kResetClearFailed = Location(kActionsEditFile, 1383);
constexpr int kResetStartFailed = Location(kActionsEditFile, 1384);
constexpr int kSetStartFailed = Location(kActionsEditFile, 1394);
constexpr int kLineToFailed = Location(kActionsEditFile, 1405);
constexpr int kQuadraticToFailed = Location(kActionsEditFile, 1416);
constexpr int kCubicToFailed = Location(kActionsEditFile, 1427);
constexpr int kArcToFailed = Location(kActionsEditFile, 1438);

// Indexes arrive unsigned; one beyond the int range is as bad as any other
// index past the end.
int ToIndex(uint32_t index) { return index > 0x7FFFFFFFu ? -1 : static_cast<int>(index); }

// Both indexes pass through ToIndex, so an index of 0x80000000 becomes -1 and is refused here
// instead of reaching MovePointerInVector as a negative position. The callers test for a missing
// list first, because each reports that case with its own code.
int MoveItem(auto* list, uint32_t from, uint32_t to)
{
    const int a = ToIndex(from);
    const int b = ToIndex(to);
    if (list != nullptr && (a < 0 || b < 0))
        return EngineResult::kInvalidArgument;
    return MovePointerInVector(list, a, b);
}

// Maps an id from the old document to the new one. Without a context, or with a context that has
// no map, the id comes back unchanged, so callers can run every id through here without testing
// first.
int32_t TranslateID(const CXEKDocContext* context, int32_t id)
{
    const CXEKIDMap* map = context != nullptr ? context->GetIDMap() : nullptr;
    return map != nullptr ? map->Translate(id) : id;
}

// Allocation failure gives null instead of an exception, which lets NewOperation and AddOperation
// report it through their return value.
template <class Op>
Op* MakeOperation()
{
    return new (std::nothrow) Op();
}

// The kind picks the concrete class, and that class later decides which companion EnsureElement
// makes. An unknown kind gives null just as a failed allocation does, so the caller can't tell the
// two apart.
CXEKActionOp* NewOperation(int kind)
{
    switch (kind) {
    case CXEKActionOp::kGoto:
        return MakeOperation<CXEKGotoAction>();
    case CXEKActionOp::kGotoR:
        return MakeOperation<CXEKGotoRAction>();
    case CXEKActionOp::kLaunch:
        return MakeOperation<CXEKLaunchAction>();
    case CXEKActionOp::kURI:
        return MakeOperation<CXEKURIAction>();
    case CXEKActionOp::kSound:
        return MakeOperation<CXEKSoundAction>();
    case CXEKActionOp::kMovie:
        return MakeOperation<CXEKMovieAction>();
    case CXEKActionOp::kSubmit:
        return MakeOperation<CXEKSubmitAction>();
    case CXEKActionOp::kReset:
        return MakeOperation<CXEKResetAction>();
    case CXEKActionOp::kRunScript:
        return MakeOperation<CXEKRunScriptAction>();
    default:
        return nullptr;
    }
}

// Null and empty names are left out, so the list gets no blank entries from here. Duplicates are
// not looked for: adding the same name twice stores it twice.
void AddFieldName(std::vector<CWideString>& fields, const wchar_t* name)
{
    if (name == nullptr || *name == 0)
        return;
    try {
        fields.emplace_back(name);
    } catch (const std::bad_alloc&) {
    }
}

// Null clears the field to an empty text, so setters built on this accept null as a way to remove
// a value.
void StoreText(CWideString& field, const wchar_t* text) { field = text != nullptr ? text : L""; }

} // namespace

// EnsureElement is resolved per operation class, so code that holds only a CXEKActionOp still gets
// the companion that fits its kind.
CXEKElement* CXEKActionOp::GetElement() { return EnsureElement(); }

// Each class names its own companion type here. The setters further down rely on that pairing when
// they cast m_owner back to the operation class, and so does RemapGotos when it casts the result
// to CXEKGotoActionElement. A new kind needs a line here and a case in NewOperation.
CXEKActionOpElement* CXEKGotoAction::EnsureElement() { return EnsureCompanion<CXEKGotoActionElement>(); }
CXEKActionOpElement* CXEKGotoRAction::EnsureElement() { return EnsureCompanion<CXEKGotoRActionElement>(); }
CXEKActionOpElement* CXEKLaunchAction::EnsureElement() { return EnsureCompanion<CXEKLaunchActionElement>(); }
CXEKActionOpElement* CXEKURIAction::EnsureElement() { return EnsureCompanion<CXEKURIActionElement>(); }
CXEKActionOpElement* CXEKSoundAction::EnsureElement() { return EnsureCompanion<CXEKSoundActionElement>(); }
CXEKActionOpElement* CXEKMovieAction::EnsureElement() { return EnsureCompanion<CXEKMovieActionElement>(); }
CXEKActionOpElement* CXEKSubmitAction::EnsureElement() { return EnsureCompanion<CXEKSubmitActionElement>(); }
CXEKActionOpElement* CXEKResetAction::EnsureElement() { return EnsureCompanion<CXEKResetActionElement>(); }
CXEKActionOpElement* CXEKRunScriptAction::EnsureElement() { return EnsureCompanion<CXEKRunScriptActionElement>(); }

CXEKElement* CXEKAction::GetElement() { return EnsureElement(); }

CXEKActionElement* CXEKAction::EnsureElement() { return EnsureCompanion<CXEKActionElement>(); }

CXEKElement* CXEKRegionPath::GetElement() { return EnsureCompanion<CXEKRegionPathElement>(); }

// The cast holds because GetElement just above asks for a CXEKRegionPathElement and nothing else.
CXEKRegionPathElement* CXEKRegionPath::EnsureRegionElement()
{
    return static_cast<CXEKRegionPathElement*>(GetElement());
}

// The set.

void CXEKActionsElement::SetHighlightMode(int32_t mode)
{
    Owner().highlightMode = mode;
    SetModified();
}

// An index past the end is ignored without marking the set as modified. The pointer leaves the
// list before the action is deleted, so the list doesn't hold a dangling entry.
void CXEKActionsElement::RemoveAction(uint32_t index)
{
    std::vector<CXEKAction*>* list = Owner().action;
    const int at = ToIndex(index);
    if (list == nullptr || at < 0 || at >= static_cast<int>(list->size()))
        return;
    CXEKAction* action = (*list)[static_cast<size_t>(at)];
    list->erase(list->begin() + at);
    delete action;
    SetModified();
}

// Prepares an action with an empty operation list and the set as its parent, but doesn't put it in
// the set's list. Until the caller has stored it, the caller must delete it on failure. On success
// the set's own list is sure to exist, which InsertAction depends on.
CXEKAction* CXEKActionsElement::MakeAction()
{
    CXEKActions& owner = Owner();
    if (owner.action == nullptr)
        owner.action = new (std::nothrow) std::vector<CXEKAction*>();
    if (owner.action == nullptr)
        return nullptr;
    auto* action = new (std::nothrow) CXEKAction();
    if (action == nullptr)
        return nullptr;
    action->operations = new (std::nothrow) std::vector<CXEKActionOp*>();
    if (action->operations == nullptr) {
        delete action;
        return nullptr;
    }
    action->SetParent(&owner);
    return action;
}

// The largest unsigned value becomes -1 in ToIndex, and InsertAction treats that as "at the end".
CXEKAction* CXEKActionsElement::AddAction() { return InsertAction(0xFFFFFFFFu); }

// Inserts before the action now at the index, or appends when there is none. With three actions,
// index 1 puts the new one second, while 3 or anything larger puts it last. A bad index is
// therefore no error here, unlike in MoveAction.
CXEKAction* CXEKActionsElement::InsertAction(uint32_t index)
{
    CXEKAction* action = MakeAction();
    if (action == nullptr)
        return nullptr;
    std::vector<CXEKAction*>& list = *Owner().action;
    const int at = ToIndex(index);
    try {
        if (at >= 0 && at < static_cast<int>(list.size()))
            list.insert(list.begin() + at, action);
        else
            list.push_back(action);
    } catch (const std::bad_alloc&) {
        // The list didn't take the action, so this is the last pointer to it.
        delete action;
        return nullptr;
    }
    SetModified();
    return action;
}

int CXEKActionsElement::MoveAction(uint32_t from, uint32_t to)
{
    if (Owner().action == nullptr)
        return kMoveActionNoList;
    const int result = MoveItem(Owner().action, from, to);
    if (result == EngineResult::kOk)
        SetModified();
    return result;
}

// Drops gotos whose page lies in the half-open range from first up to but not including last: with
// 3 and 5, pages 3 and 4 go and page 5 stays. The comparison is unsigned, so a last of -1 becomes
// the largest value and the range runs on to the end of the document. An action that loses all its
// operations stays in the set.
int CXEKActionsElement::RemoveGotosInRange(int32_t first, int32_t last)
{
    CXEKActions& owner = Owner();
    if (owner.action == nullptr)
        return EngineResult::kOk;
    const auto low = static_cast<uint32_t>(first);
    const auto high = static_cast<uint32_t>(last);
    bool changed = false;
    for (CXEKAction* action : *owner.action) {
        if (action == nullptr)
            continue;
        // The companion is fetched before the operations are touched, so a failed allocation can't
        // leave this action changed but unmarked.
        CXEKActionElement* element = action->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        std::vector<CXEKActionOp*>* list = action->operations;
        // The position advances only past entries that stay. After an erase the next operation has
        // moved into slot n, and stepping on would skip it.
        for (size_t n = 0; list != nullptr && n < list->size();) {
            auto* op = (*list)[n];
            if (op == nullptr || op->GetKind() != CXEKActionOp::kGoto) {
                ++n;
                continue;
            }
            const auto* go = static_cast<const CXEKGotoAction*>(op);
            // Page 0 stands for no page and is not compared with the range; such a goto is dropped
            // only when it has no anchor name either.
            const auto page = static_cast<uint32_t>(go->GetPageIndex());
            // A link to a named anchor leads somewhere even without a page.
            const bool keep = page != 0 ? (page < low || page >= high) : !go->dest.anchorName.IsEmpty();
            if (keep) {
                ++n;
                continue;
            }
            list->erase(list->begin() + static_cast<ptrdiff_t>(n));
            // Operations that another action took over are only unlinked here, since that action
            // releases them.
            if (action->ownsOperations)
                delete op;
            element->SetModified();
            changed = true;
        }
    }
    if (changed)
        SetModified();
    return EngineResult::kOk;
}

// Shifts page numbers from first onwards by offset and scales their target rectangle by factor.
// With first 5, offset -2 and factor 1, page 7 becomes 5 and page 4 is left alone. Changes are
// made through the goto's companion, which marks itself modified in each setter. If a companion
// can't be made the loop stops, and gotos handled before it keep their new values, so the call
// must not simply be repeated.
int CXEKActionsElement::RemapGotos(int32_t first, int32_t offset, double factor)
{
    CXEKActions& owner = Owner();
    if (owner.action == nullptr)
        return EngineResult::kOk;
    for (CXEKAction* action : *owner.action) {
        for (int n = 0; action != nullptr && n < action->GetOperationCount(); ++n) {
            CXEKActionOp* op = action->GetOperation(n);
            if (op == nullptr || op->GetKind() != CXEKActionOp::kGoto)
                continue;
            auto* go = static_cast<CXEKGotoAction*>(op);
            const int32_t page = go->GetPageIndex();
            if (static_cast<uint32_t>(page) < static_cast<uint32_t>(first))
                continue;
            auto* element = static_cast<CXEKGotoActionElement*>(go->EnsureElement());
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            // A goto without a page gets here only when first is 0. It has no number to shift, but
            // its rectangle is still scaled. The sum is unsigned so that a negative offset wraps
            // in a defined way: 7 plus 0xFFFFFFFE gives 5.
            if (page != 0)
                element->SetPageNum(static_cast<int32_t>(static_cast<uint32_t>(page) + static_cast<uint32_t>(offset)));
            element->SetLeft(go->dest.left * factor);
            element->SetTop(go->dest.top * factor);
            element->SetRight(go->dest.right * factor);
            element->SetBottom(go->dest.bottom * factor);
        }
    }
    return EngineResult::kOk;
}

// Gives this set a new action for each one in the other set. CopyFrom moves the operations and
// region paths instead of duplicating them, so the source set gives up their ownership. A failure
// partway leaves the actions appended so far in place.
int CXEKActionsElement::AppendCopies(CXEKActions* other, const XEKPartCopyInfo* copy)
{
    if (other == nullptr)
        return EngineResult::kInvalidArgument;
    if (other->action == nullptr || other->action->empty())
        return EngineResult::kOk;
    CXEKActions& owner = Owner();
    if (owner.action == nullptr)
        owner.action = new (std::nothrow) std::vector<CXEKAction*>();
    if (owner.action == nullptr)
        return EngineResult::kOutOfMemory;
    // By index over the count at the start: a set may copy its own actions.
    const size_t count = other->action->size();
    // If a set of two is appended to itself, n still takes only 0 and 1 although the list grows to
    // four. The entry is read afresh by index each time because push_back may move the list's
    // storage.
    for (size_t n = 0; n < count; ++n) {
        CXEKAction* source = (*other->action)[n];
        if (source == nullptr)
            continue;
        auto* action = new (std::nothrow) CXEKAction();
        if (action == nullptr)
            return kCopyNoAction;
        action->SetParent(&owner);
        CXEKActionElement* element = action->EnsureElement();
        if (element == nullptr) {
            delete action;
            return kCopyNoElement;
        }
        if (const int result = element->CopyFrom(source); result != EngineResult::kOk) {
            delete action;
            return result;
        }
        // This has to follow CopyFrom: only then does the new action hold the operations and paths
        // whose ids and pages must be translated for the new document.
        element->SetContext(owner.GetContext(), copy);
        try {
            owner.action->push_back(action);
        } catch (const std::bad_alloc&) {
            delete action;
            return EngineResult::kOutOfMemory;
        }
    }
    SetModified();
    return EngineResult::kOk;
}

// Passes the context down to each action, which passes it on to its paths and operations, and then
// sets its own. An action whose companion can't be made is skipped, as there is no way to report
// it from here.
void CXEKActionsElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKActions& owner = Owner();
    if (owner.action != nullptr)
        for (CXEKAction* action : *owner.action)
            if (CXEKActionElement* element = action != nullptr ? action->EnsureElement() : nullptr)
                element->SetContext(context, copy);
    CXEKElement::SetContext(context, copy);
}

// One action.

void CXEKActionElement::SetEvent(int32_t code)
{
    Owner().event = code;
    SetModified();
}

int CXEKActionElement::RemoveOperation(uint32_t index)
{
    CXEKAction& action = Owner();
    const int at = ToIndex(index);
    if (action.operations == nullptr || at < 0 || at >= static_cast<int>(action.operations->size()))
        return EngineResult::kInvalidArgument;
    CXEKActionOp* op = (*action.operations)[static_cast<size_t>(at)];
    action.operations->erase(action.operations->begin() + at);
    // Operations another action took over are that action's to release.
    if (action.ownsOperations)
        delete op;
    SetModified();
    return EngineResult::kOk;
}

// Removes the list itself as well as its entries, so a later AddOperation has to create a new one.
int CXEKActionElement::ClearOperations()
{
    CXEKAction& action = Owner();
    if (action.ownsOperations)
        XEKDeleteOwnedList(action.operations);
    delete action.operations;
    action.operations = nullptr;
    // With the list gone nothing borrowed is left, so the flag returns to owning. CopyFrom counts
    // on this, since it creates a missing list without setting the flag.
    action.ownsOperations = true;
    SetModified();
    return EngineResult::kOk;
}

int CXEKActionElement::MoveOperation(uint32_t from, uint32_t to)
{
    if (Owner().operations == nullptr)
        return kMoveOperationNoList;
    const int result = MoveItem(Owner().operations, from, to);
    if (result == EngineResult::kOk)
        SetModified();
    return result;
}

// Creates the region record and its area list on first use, so the first path needs no earlier
// call. Either may remain, empty, if a later step fails. The path's parent is the action, not the
// region record.
CXEKRegionPath* CXEKActionElement::AddRegionPath()
{
    CXEKAction& action = Owner();
    if (action.region == nullptr)
        action.region = new (std::nothrow) XEKRegion();
    if (action.region == nullptr)
        return nullptr;
    if (action.region->area == nullptr) {
        action.region->area = new (std::nothrow) std::vector<CXEKRegionPath*>();
        action.region->ownsAreas = true;
    }
    if (action.region->area == nullptr)
        return nullptr;
    auto* path = new (std::nothrow) CXEKRegionPath();
    if (path == nullptr)
        return nullptr;
    path->MarkPrepared();
    path->SetParent(&action);
    try {
        action.region->area->push_back(path);
    } catch (const std::bad_alloc&) {
        delete path;
        return nullptr;
    }
    SetModified();
    return path;
}

// Only the path is removed. The region record and its list stay even when this was the last path;
// ClearRegion removes those too.
int CXEKActionElement::RemoveRegionPath(uint32_t index)
{
    XEKRegion* region = Owner().region;
    const int at = ToIndex(index);
    if (region == nullptr || region->area == nullptr || at < 0 || at >= static_cast<int>(region->area->size()))
        return EngineResult::kInvalidArgument;
    CXEKRegionPath* path = (*region->area)[static_cast<size_t>(at)];
    region->area->erase(region->area->begin() + at);
    if (region->ownsAreas)
        delete path;
    SetModified();
    return EngineResult::kOk;
}

int CXEKActionElement::ClearRegion()
{
    CXEKAction& action = Owner();
    // The record's destructor releases the areas only while it owns them.
    delete action.region;
    action.region = nullptr;
    SetModified();
    return EngineResult::kOk;
}

CXEKActionOp* CXEKActionElement::AddOperation(int kind)
{
    CXEKAction& action = Owner();
    if (action.operations == nullptr) {
        action.operations = new (std::nothrow) std::vector<CXEKActionOp*>();
        if (action.operations == nullptr)
            return nullptr;
        // Set only for a list made here. A list that already exists keeps its flag, because its
        // entries may belong to another action.
        action.ownsOperations = true;
    }
    CXEKActionOp* op = NewOperation(kind);
    if (op == nullptr)
        return nullptr;
    op->SetParent(&action);
    try {
        action.operations->push_back(op);
    } catch (const std::bad_alloc&) {
        delete op;
        return nullptr;
    }
    SetModified();
    return op;
}

// Takes the event, and moves region paths and operations over from the other action after whatever
// this one already holds. The other action keeps its pointers but loses ownership, so those
// objects now live only as long as this action keeps them. Content the other action doesn't own is
// not taken: copying from the same action a second time brings over just the event.
int CXEKActionElement::CopyFrom(CXEKAction* other)
{
    if (other == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKAction& action = Owner();
    action.event = other->event;
    try {
        if (other->region != nullptr && other->region->ownsAreas && other->region->area != nullptr &&
            !other->region->area->empty()) {
            if (action.region == nullptr)
                action.region = new XEKRegion();
            if (action.region->area == nullptr)
                action.region->area = new std::vector<CXEKRegionPath*>();
            // Reserving first means the push_back calls below can't run out of memory, so the
            // paths are moved either all or not at all.
            action.region->area->reserve(action.region->area->size() + other->region->area->size());
            for (CXEKRegionPath* path : *other->region->area) {
                path->SetParent(&action);
                action.region->area->push_back(path);
            }
            // Ownership changes hands only once every path is in the new list. A failed allocation
            // before this point leaves the source as the owner. The operations below follow the
            // same order.
            other->region->ownsAreas = false;
        }
        if (other->ownsOperations && other->operations != nullptr) {
            if (action.operations == nullptr)
                action.operations = new std::vector<CXEKActionOp*>();
            action.operations->reserve(action.operations->size() + other->operations->size());
            for (CXEKActionOp* op : *other->operations) {
                op->SetParent(&action);
                action.operations->push_back(op);
            }
            other->ownsOperations = false;
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    SetModified();
    return EngineResult::kOk;
}

// Companions are created on demand for each path and operation, because ids and pages are
// translated in the companions' own SetContext, not in the operations.
void CXEKActionElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKAction& action = Owner();
    if (action.region != nullptr && action.region->area != nullptr)
        for (CXEKRegionPath* path : *action.region->area)
            if (CXEKElement* element = path != nullptr ? path->GetElement() : nullptr)
                element->SetContext(context, copy);
    if (action.operations != nullptr)
        for (CXEKActionOp* op : *action.operations)
            if (CXEKElement* element = op != nullptr ? op->EnsureElement() : nullptr)
                element->SetContext(context, copy);
    CXEKElement::SetContext(context, copy);
}

// Operations.

void CXEKActionOpElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKElement::SetContext(context, copy);
}

void CXEKDestElement::SetDestType(int32_t type)
{
    Dest().type = type;
    SetModified();
}

void CXEKDestElement::SetPageID(int32_t id)
{
    Dest().SetPageId(id);
    SetModified();
}

void CXEKDestElement::SetPageNum(int32_t number)
{
    Dest().SetPageIndex(number);
    SetModified();
}

void CXEKDestElement::SetAnchorName(const wchar_t* name)
{
    StoreText(Dest().anchorName, name);
    SetModified();
}

void CXEKDestElement::SetLeft(double value)
{
    Dest().left = value;
    SetModified();
}

void CXEKDestElement::SetRight(double value)
{
    Dest().right = value;
    SetModified();
}

void CXEKDestElement::SetTop(double value)
{
    Dest().top = value;
    SetModified();
}

void CXEKDestElement::SetBottom(double value)
{
    Dest().bottom = value;
    SetModified();
}

void CXEKDestElement::SetZoom(double value)
{
    Dest().zoom = value;
    SetModified();
}

// Moves the target to the new document. A page id takes precedence over a page number: the id goes
// through the id map, the number through the relocation. The anchor name is not touched here, so a
// link to a named anchor keeps its target even when the page is cleared.
void CXEKGotoActionElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKDest& dest = Dest();
    const XEKPageRelocation* pages = copy != nullptr ? copy->pages : nullptr;
    if (pages == nullptr) {
        // Without a relocation the old page means nothing in the new
        // document.
        dest.pageID = 0;
        dest.pageNum = 0;
    } else if (dest.pageID != 0) {
        dest.SetPageId(TranslateID(context, dest.pageID));
    } else if (dest.pageNum != 0) {
        // Only pages inside the copied range have a counterpart. With firstPage 5, count 3 and
        // newFirstPage 11, page 6 becomes 12, while page 8 was not copied and becomes 0, meaning
        // no page. The 64-bit values keep the sums from overflowing.
        const int64_t number = dest.pageNum;
        const int64_t first = pages->firstPage;
        dest.pageNum = number >= first && number < first + pages->count
                           ? static_cast<int32_t>(number + pages->newFirstPage - first)
                           : 0;
    }
    CXEKActionOpElement::SetContext(context, copy);
}

void CXEKGotoRActionElement::SetNewWindow(bool value)
{
    static_cast<CXEKGotoRAction*>(m_owner)->newWindow = value;
    SetModified();
}

void CXEKGotoRActionElement::SetFile(const wchar_t* file)
{
    StoreText(static_cast<CXEKGotoRAction*>(m_owner)->file, file);
    SetModified();
}

void CXEKGotoRActionElement::SetPageID(int32_t) { SetModified(); }

void CXEKLaunchActionElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    // The file reference has a companion of its own, which needs the new context as well as the
    // operation does.
    if (CXEKPartRefData* data = Op().file.EnsureElement())
        data->SetContext(context, copy);
    CXEKActionOpElement::SetContext(context, copy);
}

void CXEKLaunchActionElement::SetOSType(int32_t type)
{
    Op().osType = type;
    SetModified();
}

void CXEKLaunchActionElement::SetFile(const wchar_t* reference)
{
    if (reference != nullptr &&
        (WideCompareNoCaseN(reference, L"file://", 7) == 0 || WideCompareNoCaseN(reference, L"@", 1) == 0)) {
        Op().file.SetParent(&Op());
        Op().file.SetPath(reference);
    }
    SetModified();
}

int CXEKLaunchActionElement::SetFileData(const wchar_t* path)
{
    if (path == nullptr || *path == 0)
        return EngineResult::kInvalidArgument;
    CXEKLaunchAction& op = Op();
    CXEKPartRefData* data = op.file.EnsureElement();
    if (data == nullptr)
        return EngineResult::kOutOfMemory;
    int result = data->SetPathW(path);
    // A part name is made up only when the operation has none, so replacing the data of an
    // existing file keeps its name. The new name is built from the extension of the source path.
    // Without a context or namer no name can be made and the call returns kInvalidArgument,
    // although the data has already accepted the path.
    if (result == EngineResult::kOk && op.file.GetPath().IsEmpty()) {
        CXEKDocContext* context = op.GetContext();
        CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
        CWideString extension;
        GetFileExtension(CWideString(path), extension);
        CWideString name;
        result = namer != nullptr ? namer->NewLaunchFilePartName(extension, name) : EngineResult::kInvalidArgument;
        if (result == EngineResult::kOk)
            op.file.SetPath(name.GetString());
    }
    SetModified();
    return result;
}

void CXEKLaunchActionElement::SetParameters(const wchar_t* text)
{
    StoreText(Op().parameters, text);
    SetModified();
}

void CXEKURIActionElement::SetURI(const wchar_t* uri)
{
    StoreText(static_cast<CXEKURIAction*>(m_owner)->uri, uri);
    SetModified();
}

void CXEKURIActionElement::SetBase(const wchar_t* base)
{
    StoreText(static_cast<CXEKURIAction*>(m_owner)->base, base);
    SetModified();
}

void CXEKSoundActionElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    auto& op = *static_cast<CXEKSoundAction*>(m_owner);
    // The map is taken from the incoming context, not from the one the operation has so far. The
    // movie and script operations below translate their ids in the same way.
    op.sound = TranslateID(context, op.sound);
    CXEKActionOpElement::SetContext(context, copy);
}

void CXEKSoundActionElement::SetVolume(int32_t volume)
{
    static_cast<CXEKSoundAction*>(m_owner)->volume = volume;
    SetModified();
}

void CXEKSoundActionElement::SetSynchronous(bool value)
{
    static_cast<CXEKSoundAction*>(m_owner)->synchronous = value;
    SetModified();
}

void CXEKSoundActionElement::SetRepeat(bool value)
{
    static_cast<CXEKSoundAction*>(m_owner)->repeat = value;
    SetModified();
}

// Keeps the pointer and the id in step: both come from the same object, and null resets the id to
// 0.
void CXEKSoundActionElement::SetSound(CXEKIdObject* sound)
{
    auto& op = *static_cast<CXEKSoundAction*>(m_owner);
    op.soundResource = sound;
    op.sound = sound != nullptr ? sound->id : 0;
    SetModified();
}

void CXEKMovieActionElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    auto& op = *static_cast<CXEKMovieAction*>(m_owner);
    op.movie = TranslateID(context, op.movie);
    CXEKActionOpElement::SetContext(context, copy);
}

// Unlike the sound and script setters, this keeps only the id and no pointer to the object.
void CXEKMovieActionElement::SetMovie(CXEKIdObject* movie)
{
    static_cast<CXEKMovieAction*>(m_owner)->movie = movie != nullptr ? movie->id : 0;
    SetModified();
}

void CXEKMovieActionElement::SetOperator(int32_t code)
{
    static_cast<CXEKMovieAction*>(m_owner)->operatorCode = code;
    SetModified();
}

void CXEKSubmitActionElement::SetType(int32_t type)
{
    static_cast<CXEKSubmitAction*>(m_owner)->type = type;
    SetModified();
}

void CXEKSubmitActionElement::SetURI(const wchar_t* uri)
{
    StoreText(static_cast<CXEKSubmitAction*>(m_owner)->uri, uri);
    SetModified();
}

void CXEKSubmitActionElement::AddField(const wchar_t* name)
{
    AddFieldName(static_cast<CXEKSubmitAction*>(m_owner)->fields, name);
    SetModified();
}

void CXEKResetActionElement::AddField(const wchar_t* name)
{
    AddFieldName(static_cast<CXEKResetAction*>(m_owner)->fields, name);
    SetModified();
}

void CXEKRunScriptActionElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    auto& op = *static_cast<CXEKRunScriptAction*>(m_owner);
    op.script = TranslateID(context, op.script);
    CXEKActionOpElement::SetContext(context, copy);
}

void CXEKRunScriptActionElement::SetRefresh(bool value)
{
    static_cast<CXEKRunScriptAction*>(m_owner)->refresh = value;
    SetModified();
}

void CXEKRunScriptActionElement::SetScript(CXEKIdObject* script)
{
    auto& op = *static_cast<CXEKRunScriptAction*>(m_owner);
    op.scriptResource = script;
    op.script = script != nullptr ? script->id : 0;
    SetModified();
}

// Region areas.

namespace {

// The follow-up of a region edit: bounds and the modified mark on success.
int AfterRegionEdit(CXEKRegionPathElement& element, int result, int location)
{
    // The edit has already run as an argument of the call, so this sees only its result. On
    // failure the bounds and the modified mark stay as they were, and the code is passed on
    // together with the caller's location.
    if (result != EngineResult::kOk)
        return Propagate(result, location);
    element.UpdateBounds();
    element.SetModified();
    return EngineResult::kOk;
}

// Valid only for companions whose owner is a path unit, as the region path companions here have.
CXEKPathUnit& PathOf(CXEKElement& element) { return *static_cast<CXEKPathUnit*>(element.GetOwner()); }

} // namespace

// Leaves a path with a start point at the origin, not an empty one. A failed Prepare counts only
// if the path has operations; with none there is nothing to clear and the reset goes ahead.
// Clearing must come before SetStartPoint, or the new start would be thrown away with the old
// operations.
int CXEKRegionPathElement::Reset()
{
    CXEKPathUnit& path = PathOf(*this);
    if (const int result = path.Prepare(); result != EngineResult::kOk && path.GetOpCount() != 0)
        return Propagate(result, kResetClearFailed);
    path.ClearOps();
    return AfterRegionEdit(*this, path.SetStartPoint(0, 0), kResetStartFailed);
}

int CXEKRegionPathElement::SetStart(double x, double y)
{
    // Doesn't clear the path first, which is what separates this from Reset.
    return AfterRegionEdit(*this, PathOf(*this).SetStartPoint(x, y), kSetStartFailed);
}

int CXEKRegionPathElement::LineTo(double x, double y)
{
    return AfterRegionEdit(*this, PathOf(*this).AddLine(x, y), kLineToFailed);
}

int CXEKRegionPathElement::QuadraticBezierTo(double cx, double cy, double x, double y)
{
    return AfterRegionEdit(*this, PathOf(*this).AddQuadraticBezier(cx, cy, x, y), kQuadraticToFailed);
}

int CXEKRegionPathElement::CubicBezierTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    return AfterRegionEdit(*this, PathOf(*this).AddCubicBezier(c1x, c1y, c2x, c2y, x, y), kCubicToFailed);
}

int CXEKRegionPathElement::ArcTo(double x, double y, double radiusX, double radiusY, double rotation, bool largeArc,
                                 bool sweep)
{
    // The end point comes first in this method's parameters but last in AddArc's. The coordinates,
    // radii and rotation are all doubles, so the compiler would not notice a mix-up in their
    // order.
    return AfterRegionEdit(*this, PathOf(*this).AddArc(radiusX, radiusY, rotation, largeArc, sweep, x, y),
                           kArcToFailed);
}
