/*
 * Reads which layers a document has and whether each is on, then answers visibility questions from
 * that state. ReadOptionalContent collects the groups and sorts them by object number; after that
 * OFF, the View usage and Order are applied through FindOCGroup, whose binary search depends on
 * the sorting. Visibility checks read the resulting on flags, through the expression when a
 * membership has one and otherwise through its policy. The parent links that ReadOCOrder sets play
 * no part in those checks.
 */
#include "Engine/PDF/Document/OptionalContent.h"

#include <algorithm>
#include <cstring>

#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

bool IsIndirectDict(const CDPKValue& value)
{
    // The kind is tested first because the object pointer is then used without a null check.
    return value.IsDict() && value.GetObject()->IsIndirect();
}

bool IsName(const CDPKValue& value, const char* text)
{
    return value.IsName() && std::strcmp(value.GetName(), text) == 0;
}

// Whether an array holds the name.
bool ArrayHasName(const CDPKArray* array, const char* text)
{
    for (int i = 0; i < array->GetCount(); ++i) {
        CDPKValue element;
        array->GetAtRaw(element, i);
        if (IsName(element, text))
            return true;
    }
    return false;
}

} // namespace

const DPKOCGroup* CDPKOptionalContent::GroupAt(int index) const
{
    if (index < 0 || index >= GetOCGroupCount())
        return nullptr;
    return m_groups[static_cast<size_t>(index)].get();
}

// Groups are appended to m_groups, so a second read needs FreeOptionalContentGroups first. A false
// result can leave groups behind, since a missing D is noticed only after they are stored.
bool CDPKOptionalContent::ReadOptionalContent(const CDPKValue& root)
{
    const CDPKDict* rootDict = root.GetDict();
    if (rootDict == nullptr)
        return false;
    CDPKValue properties;
    rootDict->Get(properties, DPKNames::OCProperties);
    const CDPKDict* propertiesDict = properties.GetDict();
    if (propertiesDict == nullptr)
        return false;
    CDPKValue ocgs;
    propertiesDict->Get(ocgs, DPKNames::OCGs);
    const CDPKArray* ocgArray = ocgs.GetArray();
    if (ocgArray == nullptr)
        return false;

    for (int i = 0; i < ocgArray->GetCount(); ++i) {
        CDPKValue element;
        ocgArray->GetAt(element, i);
        // Groups are identified by object number, which a direct dictionary does not have.
        if (!IsIndirectDict(element))
            continue;
        CDPKValue name;
        element.GetDict()->Get(name, DPKNames::Name);
        const CDPKString* text = name.GetString();
        // A group without a Name string is left out, so later lookups of it find nothing.
        if (text == nullptr)
            continue;
        auto group = std::make_unique<DPKOCGroup>();
        DPKDecodeTextString(text->GetBytes(), group->name, text->GetLength());
        group->objectNumber = element.GetObject()->GetObjNum();
        group->generation = static_cast<uint16_t>(element.GetObject()->GetGenNum());
        m_groups.push_back(std::move(group));
    }
    // Must come before the first FindOCGroup call below. Groups with the same object number keep
    // their order from the OCGs array.
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const auto& a, const auto& b) { return a->objectNumber < b->objectNumber; });

    CDPKValue config;
    propertiesDict->Get(config, DPKNames::D);
    const CDPKDict* configDict = config.GetDict();
    if (configDict == nullptr)
        return false;

    CDPKValue off;
    configDict->Get(off, DPKNames::OFF);
    if (const CDPKArray* offArray = off.GetArray()) {
        for (int i = 0; i < offArray->GetCount(); ++i) {
            CDPKValue element;
            offArray->GetAt(element, i);
            const CDPKObject* object = element.GetObject();
            if (object == nullptr || !object->IsIndirect())
                continue;
            // Groups start out on, so only those listed in OFF change here; a reference to an
            // unknown group is ignored.
            if (DPKOCGroup* group = FindOCGroup(object->GetObjNum(), object->GetGenNum()))
                group->on = false;
        }
    }

    CDPKValue as;
    configDict->Get(as, DPKNames::AS);
    // Runs after OFF and so overrides it: a group listed in OFF whose ViewState is ON ends up on.
    if (const CDPKArray* asArray = as.GetArray()) {
        for (int i = 0; i < asArray->GetCount(); ++i) {
            CDPKValue entry;
            asArray->GetAt(entry, i);
            const CDPKDict* entryDict = entry.GetDict();
            if (entryDict == nullptr)
                continue;
            CDPKValue event;
            entryDict->Get(event, DPKNames::Event);
            if (!IsName(event, "View"))
                continue;
            // Only the first View entry counts, whatever its Category.
            CDPKValue category;
            entryDict->Get(category, DPKNames::Category);
            const CDPKArray* categories = category.GetArray();
            if (categories != nullptr && ArrayHasName(categories, "View")) {
                CDPKValue usageGroups;
                entryDict->Get(usageGroups, DPKNames::OCGs);
                if (const CDPKArray* groups = usageGroups.GetArray()) {
                    for (int k = 0; k < groups->GetCount(); ++k) {
                        CDPKValue element;
                        groups->GetAt(element, k);
                        const CDPKDict* groupDict = element.GetDict();
                        if (groupDict == nullptr)
                            continue;
                        CDPKValue usage;
                        groupDict->Get(usage, DPKNames::Usage);
                        const CDPKDict* usageDict = usage.GetDict();
                        if (usageDict == nullptr)
                            continue;
                        CDPKValue view;
                        usageDict->Get(view, DPKNames::View);
                        const CDPKDict* viewDict = view.GetDict();
                        if (viewDict == nullptr)
                            continue;
                        CDPKValue state;
                        viewDict->Get(state, DPKNames::ViewState);
                        if (!state.IsName())
                            continue;
                        // Any name other than OFF turns the group on; a state that is no name has
                        // already been skipped and leaves the flag as it was.
                        if (DPKOCGroup* group = GroupOf(element))
                            group->on = !IsName(state, "OFF");
                    }
                }
            }
            break;
        }
    }

    CDPKValue order;
    configDict->Get(order, DPKNames::Order);
    if (order.IsArray())
        ReadOCOrder(order, nullptr, 0);
    return true;
}

// The order value must be an array, because its pointer is used unchecked; both callers test that
// first. A nested array belongs to the group just before it: in [A [B C] D], B and C get A as
// parent, and D stays without one. An array that follows anything else, such as a string or
// another array, is read with no parent, even inside a nested array. For a group listed under
// several parents the last one read stays.
void CDPKOptionalContent::ReadOCOrder(const CDPKValue& order, DPKOCGroup* parent, int depth)
{
    // The outermost array is depth 0, so 21 levels are read before nesting is cut off.
    if (depth > kMaxDepth)
        return;
    const CDPKArray* array = order.GetArray();
    CDPKValue previous;
    for (int i = 0; i < array->GetCount(); ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        if (element.IsArray()) {
            DPKOCGroup* nestParent = IsIndirectDict(previous) ? GroupOf(previous) : nullptr;
            ReadOCOrder(element, nestParent, depth + 1);
        } else if (IsIndirectDict(element) && parent != nullptr) {
            if (DPKOCGroup* group = GroupOf(element))
                group->parent = parent;
        }
        // Set for each kind of element, so that a nested array looks only at its direct neighbour.
        previous = element;
    }
}

// With object numbers 5, 9 and 12, a search for 12 meets 9 at index 1, moves low to 2 and returns
// 2. The generation is no part of the sort order, so a mismatch ends the search instead of trying
// the neighbours.
int CDPKOptionalContent::FindOCGroupIndex(int objectNumber, int generation) const
{
    int low = 0;
    int high = GetOCGroupCount() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const DPKOCGroup& group = *m_groups[static_cast<size_t>(middle)];
        if (group.objectNumber == objectNumber)
            return group.generation == generation ? middle : -1;
        if (group.objectNumber < objectNumber)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// The pointer stays owned by m_groups and is valid until FreeOptionalContentGroups; memberships
// that keep such pointers must not be evaluated after that.
DPKOCGroup* CDPKOptionalContent::FindOCGroup(int objectNumber, int generation) const
{
    const int index = FindOCGroupIndex(objectNumber, generation);
    return index >= 0 ? m_groups[static_cast<size_t>(index)].get() : nullptr;
}

DPKOCGroup* CDPKOptionalContent::GroupOf(const CDPKValue& value) const
{
    const CDPKObject* object = value.GetObject();
    if (!value.IsDict() || object == nullptr)
        return nullptr;
    if (!object->IsIndirect())
        return FindOCGroup(-1, 0);
    return FindOCGroup(object->GetObjNum(), object->GetGenNum());
}

int CDPKOptionalContent::GetOCVisibilityPolicy(const CDPKValue& membership)
{
    const CDPKDict* dict = membership.GetDict();
    if (dict == nullptr)
        return kDPKOCAnyOn;
    CDPKValue policy;
    dict->Get(policy, DPKNames::P);
    if (IsName(policy, "AllOn"))
        return kDPKOCAllOn;
    if (IsName(policy, "AnyOff"))
        return kDPKOCAnyOff;
    if (IsName(policy, "AllOff"))
        return kDPKOCAllOff;
    return kDPKOCAnyOn;
}

// The operator is at index 0 and its operands follow. For [And A [Not B]] with A on and B off, A
// passes, the nested call gives true and the loop runs out, so the result is true. A missing or
// unknown operator, fewer than two elements or too deep nesting gives false.
bool CDPKOptionalContent::EvalOCExpression(const CDPKValue& expression, int depth) const
{
    const CDPKArray* array = expression.GetArray();
    if (depth > kMaxDepth || array == nullptr || array->GetCount() < 2)
        return false;
    CDPKValue op;
    array->GetAt(op, 0);
    if (!op.IsName())
        return false;

    if (IsName(op, "Not")) {
        CDPKValue operand;
        array->GetAt(operand, 1);
        if (operand.IsArray())
            return !EvalOCExpression(operand, depth + 1);
        if (const DPKOCGroup* group = GroupOf(operand))
            return !group->on;
        // An operand without a known group gives false here; it is not taken as an off group to be
        // inverted.
        return false;
    }
    const bool isAnd = IsName(op, "And");
    if (!isAnd && !IsName(op, "Or"))
        return false;
    for (int i = 1; i < array->GetCount(); ++i) {
        CDPKValue operand;
        array->GetAt(operand, i);
        if (operand.IsArray()) {
            const bool value = EvalOCExpression(operand, depth + 1);
            if (isAnd && !value)
                return false;
            if (!isAnd && value)
                return true;
        } else if (operand.IsDict()) {
            const DPKOCGroup* group = GroupOf(operand);
            // An unknown group makes this expression false, even under Or, unless an earlier
            // operand has already decided it. Operands that are neither arrays nor dictionaries
            // are skipped.
            if (group == nullptr)
                return false;
            if (isAnd && !group->on)
                return false;
            if (!isAnd && group->on)
                return true;
        }
    }
    // No operand decided the result: And has met nothing false, Or nothing true.
    return isAnd;
}

bool CDPKOptionalContent::IsOCMembershipVisible(const DPKOCMembership& membership) const
{
    // An expression array takes precedence; groups and policy are then not looked at.
    if (membership.expression.IsArray())
        return EvalOCExpression(membership.expression, 0);
    // A null entry counts as an off group, so it fails AllOn and satisfies AnyOff.
    const auto on = [](const DPKOCGroup* group) { return group != nullptr && group->on; };
    const auto& groups = membership.groups;
    // For an empty list AllOn and AllOff hold, while AnyOn and AnyOff do not.
    switch (membership.policy) {
    case kDPKOCAllOn:
        return std::all_of(groups.begin(), groups.end(), on);
    case kDPKOCAnyOn:
        return std::any_of(groups.begin(), groups.end(), on);
    case kDPKOCAnyOff:
        return std::any_of(groups.begin(), groups.end(), [&](const DPKOCGroup* g) { return !on(g); });
    case kDPKOCAllOff:
        return std::none_of(groups.begin(), groups.end(), on);
    default:
        return true;
    }
}
