// Animation sets and items: the attribute table, the companions that edit
// them and write their elements, and the TimeLine writer.
#include <cmath>
#include <new>

#include "Engine/Base/BracketList.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Animator.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// Codes 1..53; a name listed twice belongs to two unit kinds.
constexpr const wchar_t* kAttributeNames[kXEKAnimAttributeCount] = {
    L"_Offset",           L"Alpha",             L"Size",             L"HScale",           L"Width",
    L"Width",             L"MapUnit",           L"StartPoint",       L"EndPoint",         L"MapUnit",
    L"Eccentricity",      L"Angle",             L"Ellipse[0].Center", L"Ellipse[1].Center", L"Ellipse[0].Radius",
    L"Ellipse[1].Radius", L"Point[0].Pos",      L"Point[1].Pos",     L"Point[2].Pos",     L"Width",
    L"Height",            L"ViewportOrg",       L"XStep",            L"YStep",            L"UnitWidth",
    L"UnitHeight",        L"Width",             L"Height",           L"FillColor",        L"StrokeColor",
    L"FillColor",         L"StrokeColor",       L"StartColor",       L"EndColor",         L"Ellipse[0].Color",
    L"Ellipse[1].Color",  L"Point[0].Color",    L"Point[1].Color",   L"Point[2].Color",   L"Invisible",
    L"Stroke",            L"Fill",              L"ReadDirection",    L"CharDirection",    L"Stroke",
    L"Fill",              L"Rule",              L"MapType",          L"Extend",           L"MapType",
    L"Ellipse[0].Extend", L"Ellipse[1].Extend", L"ReflectMethod"};

// A rotation angle closer to 0 than this is not written.
constexpr double kAngleEpsilon = 0.0001;

// Writes one attribute through the writer's text form; the location code
// when the writer fails.
int WriteText(CXMLWriter& writer, const wchar_t* name, const CWideString& text, int location)
{
    return WriteTextAttribute(writer, name, text) == EngineResult::kOk ? EngineResult::kOk : location;
}

// A time that was not given is left out and still counts as success, so the caller's loop goes on.
// The count flag selects the seconds text form, which only RepeatCount asks for; the other times
// use the milliseconds form.
int WriteTime(CXMLWriter& writer, const wchar_t* name, const CDuration& value, bool count, int location)
{
    if (!XEKIsTimeGiven(value))
        return EngineResult::kOk;
    CWideString text;
    if (count)
        FormatTimeSeconds(value, text);
    else
        FormatTimeMilliseconds(value, text);
    return WriteText(writer, name, text, location);
}

} // namespace

// Codes start at 1 and the table at 0, so code 29 reads entry 28, "FillColor".
const wchar_t* XEKAnimAttributeName(int code)
{
    return code >= 1 && code <= kXEKAnimAttributeCount ? kAttributeNames[code - 1] : nullptr;
}

// Because the same name can stand at several codes, the result depends on the range. "Width" is at
// 5, 6, 20 and 27, so 1..28 gives 5; "FillColor" gives 0 in 1..28 but 29 in 29..39. The comparison
// is case-sensitive.
int XEKAnimAttributeCode(const wchar_t* name, int first, int last)
{
    if (name == nullptr)
        return 0;
    // Clamping both ends keeps code - 1 inside the table whatever range is passed; a range with
    // first above last runs no pass and ends at 0.
    for (int code = std::max(first, 1); code <= std::min(last, kXEKAnimAttributeCount); ++code)
        if (std::wcscmp(kAttributeNames[code - 1], name) == 0)
            return code;
    return 0;
}

// --- items --------------------------------------------------------------------

CXEKElement* CXEKAnimation::GetElement() { return EnsureElement(); }

// The companion ids lie 80 above the item ids (95 - 15), so a simple animation answers to 15 and
// 16 for itself and to 95 and 96 for its companion. A new kind has to keep that distance.
void* CXEKAnimation::QueryInterface(int interfaceId)
{
    if (interfaceId == kInterfaceId || interfaceId == KindInterfaceId())
        return this;
    if (interfaceId == kElementId || interfaceId == KindInterfaceId() + (kElementId - kInterfaceId))
        return EnsureElement();
    return nullptr;
}

// The three attribute kinds share this companion class, and motion items get their own.
// CXEKAnimationElement::WriteKind relies on the pairing when it casts its owner to an attribute
// item.
CXEKAnimationElement* CXEKAttributeAnimation::EnsureElement() { return EnsureCompanion<CXEKAnimationElement>(); }

// The code is looked up from the stored name at each call. With "StrokeColor" a colour or set item
// gives 30, while a simple item gives 0 because its range ends at 28.
int CXEKAttributeAnimation::GetAttributeCode() const
{
    return XEKAnimAttributeCode(attributeName.GetString(), FirstCode(), LastCode());
}

CXEKAnimationElement* CXEKMotionAnimation::EnsureElement() { return EnsureCompanion<CXEKMotionAnimationElement>(); }

// Like the setters below, it stores the value before calling SetModified, so anything that reacts
// to the change already reads the new value.
void CXEKAnimationElement::SetFrom(const wchar_t* text)
{
    Item().from = text;
    SetModified();
}

void CXEKAnimationElement::SetTo(const wchar_t* text)
{
    Item().to = text;
    SetModified();
}

// By reaches the written element only while To is empty; with both set, the stored text stays but
// is not written.
void CXEKAnimationElement::SetBy(const wchar_t* text)
{
    Item().by = text;
    SetModified();
}

// The times are stored without a check against each other. A value that XEKIsTimeGiven rejects
// makes the writer leave the attribute out.
void CXEKAnimationElement::SetBegin(const CDuration& value)
{
    Item().begin = value;
    SetModified();
}

void CXEKAnimationElement::SetEnd(const CDuration& value)
{
    Item().end = value;
    SetModified();
}

void CXEKAnimationElement::SetDuration(const CDuration& value)
{
    Item().duration = value;
    SetModified();
}

void CXEKAnimationElement::SetRepeatCount(const CDuration& value)
{
    Item().repeatCount = value;
    SetModified();
}

void CXEKAnimationElement::SetRepeatDuration(const CDuration& value)
{
    Item().repeatDuration = value;
    SetModified();
}

// Any number is stored, but WriteCommon writes a word only for 1, here "Freeze". Every other value
// writes no attribute; additive and accumulate follow the same rule with "Sum".
void CXEKAnimationElement::SetFill(int32_t value)
{
    Item().fill = value;
    SetModified();
}

void CXEKAnimationElement::SetAdditive(int32_t value)
{
    Item().additive = value;
    SetModified();
}

void CXEKAnimationElement::SetAccumulate(int32_t value)
{
    Item().accumulate = value;
    SetModified();
}

// The range is the item's own: code 29 is refused for a simple item (1-28) but accepted for a set
// item (1-53). A refused code changes nothing and announces no change.
int CXEKAnimationElement::SetAttributeByCode(int code)
{
    auto* item = dynamic_cast<CXEKAttributeAnimation*>(&Item());
    if (item == nullptr || code < item->FirstCode() || code > item->LastCode())
        return EngineResult::kInvalidArgument;
    // Only the name is kept, not the code. Code 27 stores "Width", and GetAttributeCode then
    // answers 5, the first "Width" in the range.
    item->attributeName = XEKAnimAttributeName(code);
    SetModified();
    return EngineResult::kOk;
}

// The attributes go into the element that the set's writer has already started. A failure returns
// at once, leaving the attributes written so far in place, so the caller has to give up the
// output.
int CXEKAnimationElement::Write(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const int result = WriteCommon(writer);
    return result != EngineResult::kOk ? result : WriteKind(writer);
}

int CXEKAnimationElement::WriteCommon(CXMLWriter* writer)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKAnimation& item = Item();
    int result = EngineResult::kOk;
    if (!item.from.IsEmpty() && (result = WriteText(*writer, L"From", item.from, kWriteFrom)) != EngineResult::kOk)
        return result;
    // To wins over By; a motion needs neither.
    if (!item.to.IsEmpty())
        result = WriteText(*writer, L"To", item.to, kWriteTo);
    else if (!item.by.IsEmpty())
        result = WriteText(*writer, L"By", item.by, kWriteBy);
    else if (item.GetKind() != CXEKAnimation::kMotion)
        result = kNoValue;
    // Stops on a failed write and also on kNoValue, which an attribute item gets when both To and
    // By are empty. A From alone is therefore not enough for it.
    if (result != EngineResult::kOk)
        return result;
    // Each row ties an attribute to its value, text form and failure code, and the row order is
    // the order of writing. The values are references into the item, so nothing is copied.
    const struct {
        const wchar_t* name;
        const CDuration& value;
        bool count;
        int location;
    } times[] = {{L"Begin", item.begin, false, kWriteBegin},
                 {L"End", item.end, false, kWriteEnd},
                 {L"Duration", item.duration, false, kWriteDuration},
                 {L"RepeatCount", item.repeatCount, true, kWriteRepeatCount},
                 {L"RepeatDuration", item.repeatDuration, false, kWriteRepeatDuration}};
    for (const auto& time : times)
        if ((result = WriteTime(*writer, time.name, time.value, time.count, time.location)) != EngineResult::kOk)
            return result;
    // These three settings are written only when they hold 1; leaving the attribute out stands for
    // every other value.
    const struct {
        const wchar_t* name;
        bool set;
        const wchar_t* word;
        int location;
    } flags[] = {{L"Fill", item.fill == 1, L"Freeze", kWriteFill},
                 {L"Additive", item.additive == 1, L"Sum", kWriteAdditive},
                 {L"Accumulate", item.accumulate == 1, L"Sum", kWriteAccumulate}};
    for (const auto& flag : flags)
        if (flag.set && (result = WriteText(*writer, flag.name, CWideString(flag.word), flag.location)) !=
                            EngineResult::kOk)
            return result;
    return EngineResult::kOk;
}

// Runs for simple, set and colour items, since motion overrides it; that makes the cast below
// valid. It takes the writer as non-null, which Write has checked.
int CXEKAnimationElement::WriteKind(CXMLWriter* writer)
{
    const auto& item = static_cast<const CXEKAttributeAnimation&>(Item());
    if (item.attributeName.IsEmpty()) {
        XEKReportModelError(&item, kNoAttributeName);
        return kNoAttributeName;
    }
    // The attribute is the same for the three kinds and only the failure code differs; after
    // simple and set, colour is the one kind left.
    const int location = item.GetKind() == CXEKAnimation::kSimple ? kWriteSimpleName
                         : item.GetKind() == CXEKAnimation::kSet  ? kWriteSetName
                                                                  : kWriteColorName;
    return WriteText(*writer, L"AttributeName", item.attributeName, location);
}

void CXEKMotionAnimationElement::SetPath(const wchar_t* text)
{
    Motion().path = text;
    SetModified();
}

// Types other than 1 to 3 are stored too, and WriteKind then writes no rotation attribute for
// them.
void CXEKMotionAnimationElement::SetRotateType(int32_t value)
{
    Motion().rotateType = value;
    SetModified();
}

// The angle counts in the output only while the type is kRotateFixed; for the two automatic types
// it is kept but not written.
void CXEKMotionAnimationElement::SetRotateAngle(double value)
{
    Motion().rotateAngle = value;
    SetModified();
}

// The path is optional. After it comes at most one rotation attribute: RotateAngle for the fixed
// type, RotateType for the automatic ones. A new item, fixed with angle 0, writes neither.
int CXEKMotionAnimationElement::WriteKind(CXMLWriter* writer)
{
    const CXEKMotionAnimation& motion = Motion();
    if (!motion.path.IsEmpty() && WriteTextAttribute(*writer, L"Path", motion.path) != EngineResult::kOk)
        return kWritePath;
    switch (motion.rotateType) {
    case CXEKMotionAnimation::kRotateFixed:
        // The size is compared without its sign, so -45 is written while 0.00005 is dropped as
        // zero.
        if (std::fabs(motion.rotateAngle) >= kAngleEpsilon &&
            WriteRealAttribute(*writer, L"RotateAngle", motion.rotateAngle) != EngineResult::kOk)
            return kWriteAngle;
        return EngineResult::kOk;
    case CXEKMotionAnimation::kRotateAutoReverse:
        return WriteText(*writer, L"RotateType", CWideString(L"AutoReverse"), kWriteReverse);
    case CXEKMotionAnimation::kRotateAuto:
        return WriteText(*writer, L"RotateType", CWideString(L"Auto"), kWriteAuto);
    default:
        return EngineResult::kOk;
    }
}

// --- sets ---------------------------------------------------------------------

CXEKElement* CXEKAnimationSet::GetElement() { return EnsureElement(); }

CXEKAnimationSetElement* CXEKAnimationSet::EnsureElement() { return EnsureCompanion<CXEKAnimationSetElement>(); }

void* CXEKAnimationSet::QueryInterface(int interfaceId)
{
    if (interfaceId == kInterfaceId)
        return this;
    if (interfaceId == kElementId)
        return EnsureElement();
    return nullptr;
}

// The IDs are copied, so the caller keeps its array. The new list is complete before the old one
// is deleted: running out of memory leaves the former targets in place, and ids may even point
// into the current list.
int CXEKAnimationSetElement::SetRefIDs(const int32_t* ids, int count)
{
    if (ids == nullptr || count <= 0)
        return EngineResult::kInvalidArgument;
    auto* list = new (std::nothrow) std::vector<int>();
    if (list == nullptr)
        return EngineResult::kOutOfMemory;
    try {
        list->assign(ids, ids + count);
    } catch (const std::bad_alloc&) {
        delete list;
        return EngineResult::kOutOfMemory;
    }
    delete Set().refIDList;
    Set().refIDList = list;
    SetModified();
    return EngineResult::kOk;
}

// The null pointer makes GetTargetCount give 0, and Write then refuses the set with kNoTargets
// until IDs are set again.
void CXEKAnimationSetElement::ClearRefIDs()
{
    delete Set().refIDList;
    Set().refIDList = nullptr;
    SetModified();
}

// The value is not checked here; Write answers kBadTrigger for anything outside 1 to 3.
void CXEKAnimationSetElement::SetTrigger(int32_t trigger)
{
    Set().trigger = trigger;
    SetModified();
}

// The set owns its items, so pointers to the removed item are invalid afterwards. Without a list
// the count is 0 and every index is refused.
int CXEKAnimationSetElement::RemoveItem(int index)
{
    CXEKAnimationSet& set = Set();
    if (index < 0 || index >= set.GetItemCount())
        return EngineResult::kInvalidArgument;
    CXEKAnimation* item = (*set.animations)[static_cast<size_t>(index)];
    set.animations->erase(set.animations->begin() + index);
    // Animators of a built timeline point at the item: the state drops them
    // when it hears of the change, before the item goes.
    SetModified();
    delete item;
    return EngineResult::kOk;
}

int CXEKAnimationSetElement::ClearItems()
{
    // The change is announced while the items still exist, because animators of a built timeline
    // may point at them; deleting first would leave those pointers dangling.
    SetModified();
    XEKDeleteOwnedList(Set().animations);
    return EngineResult::kOk;
}

// The order of items is the order in which they are written. Moving 0 to 2 in A, B, C gives B, C,
// A. A refused move announces no change.
int CXEKAnimationSetElement::MoveItem(int from, int to)
{
    if (Set().animations == nullptr)
        return kMoveNoList;
    const int result = MovePointerInVector(Set().animations, from, to);
    if (result == EngineResult::kOk)
        SetModified();
    return result;
}

// The list is made with the first item. On false the item has not been taken over and still
// belongs to the caller; a list left empty by a failed push_back does no harm, since it counts as
// no items.
bool CXEKAnimationSetElement::AppendItem(CXEKAnimation* item)
{
    CXEKAnimationSet& set = Set();
    if (set.animations == nullptr) {
        set.animations = new (std::nothrow) std::vector<CXEKAnimation*>();
        if (set.animations == nullptr)
            return false;
    }
    try {
        set.animations->push_back(item);
    } catch (const std::bad_alloc&) {
        return false;
    }
    item->SetParent(&set);
    SetModified();
    return true;
}

// On success the set owns the item and the caller only borrows the pointer. If the item cannot be
// appended it is deleted here, so null means that nothing was added.
template <class Item>
Item* CXEKAnimationSetElement::Add()
{
    auto* item = new (std::nothrow) Item();
    if (item != nullptr && !AppendItem(item)) {
        delete item;
        item = nullptr;
    }
    return item;
}

// The inline Add functions of the header are used from other source files, while the template's
// body is only here. These instantiations give the linker something to find; a new item kind needs
// its own line.
template CXEKSimpleAnimation* CXEKAnimationSetElement::Add<CXEKSimpleAnimation>();
template CXEKSetAnimation* CXEKAnimationSetElement::Add<CXEKSetAnimation>();
template CXEKMotionAnimation* CXEKAnimationSetElement::Add<CXEKMotionAnimation>();
template CXEKColorAnimation* CXEKAnimationSetElement::Add<CXEKColorAnimation>();

// Both attributes are written before the first child element, as XML requires. Every check returns
// at the point it fails, so earlier output may already be in the writer.
int CXEKAnimationSetElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKAnimationSet& set = Set();
    // This check also covers a null refIDList, which makes the dereference below valid.
    if (set.GetTargetCount() == 0)
        return kNoTargets;
    CWideString ids;
    FormatIntList(*set.refIDList, ids);
    if (WriteTextAttribute(*writer, L"RefIDList", ids) != EngineResult::kOk)
        return kWriteTargets;
    static constexpr const wchar_t* kTriggers[] = {L"Click", L"Sequence", L"Parallel"};
    static constexpr int kTriggerLocations[] = {kWriteClick, kWriteSequence, kWriteParallel};
    // Has to come before the arrays are indexed with trigger - 1: trigger 2 takes entry 1,
    // "Sequence" and kWriteSequence, while 0 would read in front of them.
    if (set.trigger < CXEKAnimationSet::kByClick || set.trigger > CXEKAnimationSet::kWithPrevious)
        return kBadTrigger;
    if (WriteTextAttribute(*writer, L"Trigger", CWideString(kTriggers[set.trigger - 1])) != EngineResult::kOk)
        return kTriggerLocations[set.trigger - 1];
    if (set.GetItemCount() == 0)
        return kNoItems;
    // Both arrays are indexed by the Kind value, so their order must match the enum: 0 simple, 1
    // set, 2 motion, 3 colour.
    static constexpr const wchar_t* kElements[] = {L"SimpleAnimation", L"SetAnimation", L"MotionAnimation",
                                                   L"ColorAnimation"};
    static constexpr int kElementLocations[] = {kWriteSimple, kWriteSet, kWriteMotion, kWriteColor};
    bool wrote = false;
    for (CXEKAnimation* item : *set.animations) {
        const int kind = item->GetKind();
        if (kind < CXEKAnimation::kSimple || kind > CXEKAnimation::kColor)
            continue;
        // The companion is fetched before the element is started, so a failure here leaves no
        // element open for this item.
        CXEKAnimationElement* element = item->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (writer->StartElement(kElements[kind]) != EngineResult::kOk)
            return kElementLocations[kind];
        const int result = element->Write(writer, profile, version);
        // The item's own code, such as kNoValue or kNoAttributeName, passes up unchanged, and the
        // started element stays unclosed.
        if (result != EngineResult::kOk)
            return result;
        if (writer->EndElement(kElements[kind]) != EngineResult::kOk)
            return kElementLocations[kind];
        wrote = true;
    }
    // Items of an unknown kind are skipped, so a list that is not empty can still write nothing;
    // that case is reported apart from kNoItems.
    return wrote ? EngineResult::kOk : kNoKnownItem;
}

// The IDs are rewritten in place before the base class takes over the context. Without a context
// or an ID map they stay as they are.
void CXEKAnimationSetElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKAnimationSet& set = Set();
    if (context != nullptr && set.refIDList != nullptr)
        if (const CXEKIDMap* map = context->GetIDMap())
            for (int& id : *set.refIDList)
                id = map->Translate(id);
    CXEKElement::SetContext(context, copy);
}

// --- the TimeLine writer ------------------------------------------------------

int CXEKPageAnimationElement::Save(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // Only the general failure is turned into this writer's location code; a more specific code
    // from WriteId passes through.
    int result = WriteId(writer);
    if (result != EngineResult::kOk)
        return result == EngineResult::kFailed ? kWriteIdFailed : result;
    const CXEKPageAnimation& owner = Owner();
    // Also guards the loop below, since the count is 0 when the list pointer is null. By then the
    // ID has already been written.
    if (owner.GetAnimationSetCount() == 0)
        return kNoSets;
    for (CXEKAnimationSet* set : *owner.sets) {
        CXEKAnimationSetElement* element = set->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (writer->StartElement(L"Animation") != EngineResult::kOk)
            return kWriteSet;
        result = element->Write(writer, profile, version);
        // As with the ID, a general failure becomes kWriteSet, while codes such as kNoTargets or
        // kBadTrigger tell the caller what was wrong in the set.
        if (result == EngineResult::kFailed)
            return kWriteSet;
        if (result != EngineResult::kOk)
            return result;
        if (writer->EndElement(L"Animation") != EngineResult::kOk)
            return kWriteSet;
    }
    return EngineResult::kOk;
}
