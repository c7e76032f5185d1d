/*
 * Builds a timeline from the animation sets of a page, then measures, plays and draws it. The
 * timeline is made on demand: edits through the companion element set needsRebuild, and the
 * methods that use the timeline call Reset, which drops the old animators, steps and object list
 * and lets Rebuild make new ones. Start applies the animators for a step and remembers those that
 * took effect, and Stop restores them. Animators point to items inside the sets, so edits to the
 * sets and the life of the animators are tied together.
 */
#include "Engine/VELM/Interactive/Animation.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Interactive/Animator.h"
#include "Engine/VELM/Interactive/IXEKAnimatedPage.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"

namespace {

// Null selects the built-in factory. The pointer is read anew for each animator, so an exchange
// during a rebuild can give one timeline animators from both factories.
std::atomic<XEKAnimatorFactory> g_animatorFactory{nullptr};

constexpr int kPageAnimationInterfaceId = 79;
constexpr int kPageAnimationEditorId = 156;
constexpr double kMillisecondsPerSecond = 1000.0;


// A time of the timeline in seconds.
struct XEKSpan {
    double time = 0;
    bool indefinite = false;
};

// CDuration counts milliseconds, so 2500 becomes 2.5. The time is carried over even when the flag
// says the end is indefinite.
XEKSpan Seconds(const CDuration& value) { return {value.value / kMillisecondsPerSecond, value.indefinite}; }

// Whether b ends later than a, an indefinite end being the latest.
bool EndsLater(const XEKSpan& a, const XEKSpan& b) { return !a.indefinite && (b.indefinite || b.time > a.time); }

} // namespace

// Gives back the factory that was set before, so the caller can restore it later. Null returns to
// the built-in one.
XEKAnimatorFactory XEKSetAnimatorFactory(XEKAnimatorFactory factory) { return g_animatorFactory.exchange(factory); }

// The timeline's one way to its animators: the factory, unless a test put
// its own in place.
static CXEKAnimator* MakeAnimator(uint32_t step, CXEKPageObject* pageObject, CXEKAnimation* item, const CDuration& base)
{
    // Read once, so the null test and the call use the same pointer even if another thread
    // exchanges it in between.
    const XEKAnimatorFactory factory = g_animatorFactory.load();
    return factory != nullptr ? factory(step, pageObject, item, base)
                              : XEKCreateAnimatorForItem(step, pageObject, item, base);
}

// The set owns its ID list and its items, so a pointer obtained from GetItem is valid only as long
// as the set.
CXEKAnimationSet::~CXEKAnimationSet()
{
    delete refIDList;
    XEKDeleteOwnedList(animations);
}

// An index out of range gives 0, and Rebuild takes an ID of 0 as no target, so it can use the
// result without a check of its own.
int32_t CXEKAnimationSet::GetTargetId(int n) const
{
    return n >= 0 && n < GetTargetCount() ? (*refIDList)[static_cast<size_t>(n)] : 0;
}

CXEKAnimation* CXEKAnimationSet::GetItem(int n) const
{
    return n >= 0 && n < GetItemCount() ? (*animations)[static_cast<size_t>(n)] : nullptr;
}

// --- the animation state ----------------------------------------------------

CXEKPageAnimation::~CXEKPageAnimation()
{
    // The animators hold pointers to items in the sets, so they are deleted before the sets.
    DestroyAnimators();
    // ownsSets decides whether the sets are deleted or only the list that holds them. The list
    // itself belongs to this object either way.
    if (ownsSets)
        XEKDeleteOwnedList(sets);
    else
        delete sets;
}

CXEKElement* CXEKPageAnimation::GetElement() { return EnsureElement(); }

CXEKPageAnimationElement* CXEKPageAnimation::EnsureElement() { return EnsureCompanion<CXEKPageAnimationElement>(); }

void* CXEKPageAnimation::QueryInterface(int interfaceId)
{
    if (interfaceId == kPageAnimationInterfaceId)
        return this;
    if (interfaceId == kPageAnimationEditorId)
        return EnsureElement();
    return CXEKIdObject::QueryInterface(interfaceId);
}

CXEKAnimationSet* CXEKPageAnimation::GetAnimationSet(int index) const
{
    return index >= 0 && index < GetAnimationSetCount() ? (*sets)[static_cast<size_t>(index)] : nullptr;
}

// Not a plain getter: when a change is pending, the call rebuilds the timeline and destroys the
// old animators.
int CXEKPageAnimation::GetStepCount()
{
    Reset();
    return static_cast<int>(steps.size());
}

// Each output may be null, and none is written when the index is out of range. The duration is in
// seconds.
int CXEKPageAnimation::GetStep(int index, int* byClick, double* duration, uint8_t* indefinite)
{
    Reset();
    if (index < 0 || static_cast<size_t>(index) >= steps.size())
        return EngineResult::kInvalidArgument;
    const XEKAnimationStep& step = steps[static_cast<size_t>(index)];
    if (byClick != nullptr)
        *byClick = step.byClick != 0 ? 1 : 0;
    if (duration != nullptr)
        *duration = step.duration;
    if (indefinite != nullptr)
        *indefinite = step.indefinite;
    return EngineResult::kOk;
}

int CXEKPageAnimation::GetPageTimeSpan(XEKAnimationTime* start, XEKAnimationTime* end)
{
    Reset();
    const int count = GetAnimationSetCount();
    if (count == 0)
        return EngineResult::kFailed;
    const CXEKAnimationSet* first = (*sets)[0];
    const CXEKAnimationSet* last = (*sets)[static_cast<size_t>(count) - 1];
    // An empty set needs no check of its own. Its item count of 0 asks for item -1, GetItem
    // returns null, and GetTimeSpan fails on that.
    return GetTimeSpan(first->GetItem(0), last->GetItem(last->GetItemCount() - 1), start, end);
}

int CXEKPageAnimation::GetSetTimeSpan(const CXEKAnimationSet* set, XEKAnimationTime* start, XEKAnimationTime* end)
{
    if (set == nullptr)
        return EngineResult::kInvalidArgument;
    Reset();
    return GetTimeSpan(set->GetItem(0), set->GetItem(set->GetItemCount() - 1), start, end);
}

// Walks the animators in timeline order from the first one of the start item until it meets one of
// the end item, keeping the latest end on the way. The outputs are written only on success. Since
// this method is const and does not rebuild, its callers run Reset first.
int CXEKPageAnimation::GetTimeSpan(const CXEKAnimation* startItem, const CXEKAnimation* endItem,
                                   XEKAnimationTime* start, XEKAnimationTime* end) const
{
    if (startItem == nullptr || endItem == nullptr || start == nullptr || end == nullptr)
        return EngineResult::kFailed;
    const auto first = std::find_if(animators.begin(), animators.end(),
                                    [&](const CXEKAnimator* animator) { return animator->item == startItem; });
    if (first == animators.end())
        return EngineResult::kFailed;
    const XEKSpan begin = Seconds((*first)->begin);
    int32_t endStep = static_cast<int32_t>((*first)->step);
    XEKSpan last = begin;
    for (auto it = first; it != animators.end(); ++it) {
        const CXEKAnimator& animator = **it;
        const XEKSpan animatorEnd = Seconds(animator.end);
        // Times start again at zero in each step, so ends can be compared only within one step. If
        // step 0 ends at 8 seconds and step 1 at 3, the span ends in step 1 at 3.
        if (static_cast<int32_t>(animator.step) > endStep) {
            endStep = static_cast<int32_t>(animator.step);
            last = animatorEnd;
        } else if (EndsLater(last, animatorEnd)) {
            last = animatorEnd;
        }
        if (animator.item == endItem) {
            start->step = static_cast<int32_t>((*first)->step);
            start->time = begin.time;
            start->indefinite = begin.indefinite ? 1 : 0;
            end->step = endStep;
            end->time = last.time;
            end->indefinite = last.indefinite ? 1 : 0;
            return EngineResult::kOk;
        }
    }
    return EngineResult::kFailed;
}

void CXEKPageAnimation::DestroyAnimators()
{
    // The entries of running are borrowed from animators, so they are cleared before the objects
    // behind them are deleted.
    running.clear();
    for (CXEKAnimator* animator : animators)
        delete animator;
    animators.clear();
}

int CXEKPageAnimation::Reset()
{
    if (needsRebuild == 0)
        return EngineResult::kOk;
    steps.clear();
    // The flags have to come off while the list still says which objects carry them.
    for (CXEKPageObject* object : animatedObjects)
        object->animated = false;
    animatedObjects.clear();
    DestroyAnimators();
    // Cleared before the rebuild and not after it, so a change flagged while Rebuild runs stays
    // pending for the next call.
    needsRebuild = 0;
    Rebuild();
    return EngineResult::kOk;
}

// Walks the sets in order with two marks on the clock of the current step: from, where a set
// begins, and upTo, the end reached so far. It appends to steps, animators and animatedObjects and
// expects them empty, as Reset leaves them.
void CXEKPageAnimation::Rebuild()
{
    if (sets == nullptr)
        return;
    uint32_t step = 0;
    XEKSpan from;
    XEKSpan upTo;
    std::vector<CXEKPageObject*> objects;
    std::unordered_set<const CXEKPageObject*> seen;
    std::vector<CXEKPageObject*> targets;
    for (CXEKAnimationSet* set : *sets) {
        const int kind = set->GetStartKind();
        const bool opensTimeline = steps.empty();
        // The first set opens step 0 whatever its kind; the kind only decides whether that step
        // waits for a click.
        if (opensTimeline)
            steps.push_back({kind == CXEKAnimationSet::kByClick ? 1 : 0, 0, 0});
        if (kind == CXEKAnimationSet::kWithPrevious) {
            upTo = from;
        } else if (kind == CXEKAnimationSet::kAfterPrevious) {
            // If the set before ended at 4 seconds, this one begins at 4. When its animators then
            // end at 7, upTo and the length of the step become 7.
            from = upTo;
        } else if (kind == CXEKAnimationSet::kByClick) {
            // A click in the first set already has its step from above. A later click adds one and
            // sets both marks back to zero.
            if (!opensTimeline) {
                steps.push_back({1, 0, 0});
                ++step;
                from = XEKSpan();
                upTo = XEKSpan();
            }
        } else {
            continue;
        }
        targets.clear();
        for (int n = 0; n < set->GetTargetCount(); ++n) {
            const int32_t targetId = set->GetTargetId(n);
            CXEKPageObject* object = targetId != 0 ? FindPageObject(targetId) : nullptr;
            if (object == nullptr)
                continue;
            targets.push_back(object);
            // An object named by several sets gets animators for each of them but enters objects
            // once, so DrawFrame meets it a single time.
            if (seen.insert(object).second)
                objects.push_back(object);
        }
        // The set is reported and adds no animators, but a step it has opened remains, with length
        // 0 if no other set fills it.
        if (targets.empty()) {
            XEKReportModelError(this, kNoTarget, nullptr, id, kXEKDiagError);
            continue;
        }
        // The marks are in seconds and the animator takes milliseconds, so 2.5 is passed as 2500.
        const CDuration base{from.time * kMillisecondsPerSecond, from.indefinite};
        // Makes one animator for each pair of item and target, item by item: 2 items on 3 targets
        // give 6. GetTimeSpan depends on the animators staying in this order.
        for (int n = 0; n < set->GetItemCount(); ++n) {
            for (CXEKPageObject* object : targets) {
                CXEKAnimator* animator = MakeAnimator(step, object, set->GetItem(n), base);
                if (animator == nullptr) {
                    XEKReportModelError(this, kNoAnimator, nullptr, id, kXEKDiagError);
                    continue;
                }
                animators.push_back(animator);
                const XEKSpan end = Seconds(animator->end);
                if (EndsLater(upTo, end))
                    upTo = end;
            }
        }
        XEKAnimationStep& last = steps.back();
        // The length of a step only grows. A set that ends earlier than the length so far leaves
        // it alone, and an indefinite length stays indefinite.
        const XEKSpan length{last.duration, last.indefinite != 0};
        if (EndsLater(length, upTo)) {
            last.duration = upTo.time;
            last.indefinite = upTo.indefinite ? 1 : 0;
        }
    }
    SortInPageOrder(objects);
    for (CXEKPageObject* object : objects) {
        object->animated = true;
        animatedObjects.push_back(object);
    }
}

int CXEKPageAnimation::Start(int step, const CDuration* time)
{
    Reset();
    if (step < 0 || static_cast<size_t>(step) >= steps.size())
        return EngineResult::kInvalidArgument;
    // A second start fails while animators are still applied, so Stop has to come between two
    // starts.
    if (!running.empty())
        return EngineResult::kFailed;
    // Only animators whose Apply returned true are remembered, and Stop restores just those.
    for (CXEKAnimator* animator : animators)
        if (animator->Apply(static_cast<uint32_t>(step), time))
            running.push_back(animator);
    return EngineResult::kOk;
}

void CXEKPageAnimation::Stop()
{
    Reset();
    // Restored in the reverse of the order in which they were applied, so of two animators on one
    // object the earlier one is undone last.
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        (*it)->Restore();
    running.clear();
}

void CXEKPageAnimation::DrawFrame(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKObjectStateTable* states)
{
    Reset();
    CXEKDrawContext context(device, matrix);
    // The list is already in page order, so objects drawn later lie on top. Given a state table,
    // an object is drawn here only when its lookup returns false.
    for (CXEKPageObject* object : animatedObjects)
        if (states == nullptr || !states->Lookup(reinterpret_cast<uintptr_t>(object), device))
            object->Draw(device, matrix, &context, nullptr);
    context.Release();
}

// --- the companion ----------------------------------------------------------

void* CXEKPageAnimationElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kPageAnimationInterfaceId)
        return m_owner;
    if (interfaceId == kPageAnimationEditorId)
        return this;
    return CXEKIdObjectElement::QueryInterface(interfaceId);
}

// Marks the timeline as stale and leaves the rebuild to the next Reset, so a run of edits costs
// one rebuild.
void CXEKPageAnimationElement::SetModified()
{
    Owner().needsRebuild = 1;
    CXEKIdObjectElement::SetModified();
}

void CXEKPageAnimationElement::NotifyChange(int kind)
{
    Owner().needsRebuild = 1;
    CXEKIdObjectElement::NotifyChange(kind);
}

void CXEKPageAnimationElement::OnChildChanged(CXEKNode* child, int kind)
{
    Owner().needsRebuild = 1;
    CXEKIdObjectElement::OnChildChanged(child, kind);
}

CXEKAnimationSet* CXEKPageAnimationElement::InsertAnimationSet(int index)
{
    CXEKPageAnimation& owner = Owner();
    if (owner.sets == nullptr) {
        owner.sets = new (std::nothrow) std::vector<CXEKAnimationSet*>();
        if (owner.sets == nullptr)
            return nullptr;
    }
    auto* set = new (std::nothrow) CXEKAnimationSet();
    if (set == nullptr)
        return nullptr;
    set->SetParent(&owner);
    // The index is brought into range instead of refused: with three sets, -2 inserts at 0 and 10
    // inserts at 3, the end.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), owner.sets->size());
    try {
        owner.sets->insert(owner.sets->begin() + static_cast<std::ptrdiff_t>(at), set);
    } catch (const std::bad_alloc&) {
        // The list did not take the set when insert threw, so it has to be deleted here.
        delete set;
        return nullptr;
    }
    SetModified();
    return set;
}

int CXEKPageAnimationElement::RemoveAnimationSet(int index)
{
    CXEKPageAnimation& owner = Owner();
    if (index < 0 || index >= owner.GetAnimationSetCount())
        return EngineResult::kFailed;
    // The animators of the old timeline point into the set: they go first.
    owner.needsRebuild = 1;
    owner.Reset();
    CXEKAnimationSet* set = (*owner.sets)[static_cast<size_t>(index)];
    owner.sets->erase(owner.sets->begin() + index);
    delete set;
    SetModified();
    return EngineResult::kOk;
}

int CXEKPageAnimationElement::MoveAnimationSet(int from, int to)
{
    const int result = MovePointerInVector(Owner().sets, from, to);
    // A failed move leaves the timeline valid, so no rebuild is asked for.
    if (result == EngineResult::kOk)
        SetModified();
    return result;
}

// Moves the sets of the other state behind those already here, in their order. A null, empty or
// identical state, or one that does not own its sets, adds nothing, and the context is still set
// at the end.
int CXEKPageAnimationElement::TakeAnimationsFrom(CXEKPageAnimation* other, CXEKDocContext* context,
                                                 const XEKPartCopyInfo* copy)
{
    CXEKPageAnimation& owner = Owner();
    if (other != nullptr && other != &owner && other->ownsSets && other->GetAnimationSetCount() > 0) {
        if (owner.sets == nullptr) {
            owner.sets = new (std::nothrow) std::vector<CXEKAnimationSet*>();
            if (owner.sets == nullptr)
                return EngineResult::kOutOfMemory;
        }
        try {
            // Room is made before the first set moves, so the push_back calls below cannot throw
            // halfway and leave a set in both lists.
            owner.sets->reserve(owner.sets->size() + other->sets->size());
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        // The other state's animators point into the sets that move.
        other->needsRebuild = 1;
        other->Reset();
        for (CXEKAnimationSet* set : *other->sets) {
            set->SetParent(&owner);
            set->SetContext(context);
            for (int n = 0; n < set->GetItemCount(); ++n)
                set->GetItem(n)->SetContext(context);
            owner.sets->push_back(set);
        }
        // The sets belong to this state alone: left in the other list they
        // would be built into its timeline and edited from there too.
        other->sets->clear();
        other->needsRebuild = 1;
        if (other->HasElement())
            other->EnsureElement()->SetModified();
        SetModified();
    }
    CXEKIdObjectElement::SetContext(context, copy);
    return EngineResult::kOk;
}

CXEKPageObject* CXEKPageAnimation::FindPageObject(int32_t id) const
{
    // A parent that is null or not an animated page gives null, so no target is found and Rebuild
    // reports the sets that name one.
    auto* page = dynamic_cast<IXEKAnimatedPage*>(GetParent());
    return page != nullptr ? page->GetObjectById(id) : nullptr;
}

void CXEKPageAnimation::SortInPageOrder(std::vector<CXEKPageObject*>& objects) const
{
    const auto* page = dynamic_cast<const IXEKAnimatedPage*>(GetParent());
    const CXEKPageContent* content = page != nullptr ? page->GetAnimatedContent() : nullptr;
    if (content == nullptr || objects.size() < 2)
        return;
    // Overlapping animated objects must stack as the page stacks them, not
    // by where they happen to lie in memory.
    std::unordered_map<const CXEKPageObject*, size_t> order;
    CXEKPageObjectIterator iterator;
    iterator.Init(content->layer);
    // The index counts the objects in the order the iterator gives them. If an object came up
    // twice, emplace would keep its first place.
    for (size_t index = 0; iterator.Next(); ++index)
        order.emplace(iterator.GetObject(), index);
    // An object the walk did not meet ranks after all those it did, and the stable sort keeps such
    // objects in the order the sets named them.
    const auto rank = [&](const CXEKPageObject* object) {
        const auto found = order.find(object);
        return found != order.end() ? found->second : order.size();
    };
    std::stable_sort(objects.begin(), objects.end(),
                     [&](const CXEKPageObject* a, const CXEKPageObject* b) { return rank(a) < rank(b); });
}
