// CDPKOptionalContent: a document's optional-content groups (layers) and
// their visibility. The groups and their on/off state are read once at open
// from the default configuration (OFF, the View usage of AS, the Order
// hierarchy); pages then ask whether a membership is visible. The reader has
// no layer switches, so the state never changes after the open.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Object/PdfValue.h"

struct DPKOCGroup {
    CWideString name;            // the group's Name as a text string
    DPKOCGroup* parent = nullptr; // the group the Order array nests it under
    int objectNumber = 0;
    uint16_t generation = 0;
    bool on = true;
};

// Visibility policies of a membership.
constexpr int kDPKOCAllOn = 0;
constexpr int kDPKOCAnyOn = 1;
constexpr int kDPKOCAnyOff = 2;
constexpr int kDPKOCAllOff = 3;

// A membership as a page reads it: groups, a policy and an optional VE
// expression (an array; none when absent).
struct DPKOCMembership {
    std::vector<const DPKOCGroup*> groups;
    int policy = kDPKOCAnyOn;
    CDPKValue expression;
};

class CDPKOptionalContent {
public:
    // Deeper Order and VE nesting is not followed.
    static constexpr int kMaxDepth = 20;

    // Reads the groups of the catalog's OCProperties. False when
    // OCProperties, its OCGs or its D is missing or malformed; the caller
    // then frees what was read.
    bool ReadOptionalContent(const CDPKValue& root);
    void FreeOptionalContentGroups() { m_groups.clear(); }

    int GetOCGroupCount() const { return static_cast<int>(m_groups.size()); }
    const DPKOCGroup* GroupAt(int index) const;
    // Binary search by object number; the generation must match the entry
    // the search meets. -1 when absent.
    int FindOCGroupIndex(int objectNumber, int generation) const;
    DPKOCGroup* FindOCGroup(int objectNumber, int generation) const;
    // The group of a dictionary value: an indirect one by its number, a
    // direct one never has a group.
    DPKOCGroup* GroupOf(const CDPKValue& value) const;
    // P of a membership dictionary: AllOn 0, AnyOn 1, AnyOff 2, AllOff 3;
    // anything else 1.
    static int GetOCVisibilityPolicy(const CDPKValue& membership);
    bool EvalOCExpression(const CDPKValue& expression, int depth) const;
    bool IsOCMembershipVisible(const DPKOCMembership& membership) const;

private:
    void ReadOCOrder(const CDPKValue& order, DPKOCGroup* parent, int depth);

    std::vector<std::unique_ptr<DPKOCGroup>> m_groups; // by object number
};
