// The animator that moves a page object along a motion item's path.
#pragma once

#include <vector>

#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Animator.h"

// One vertex of the flattened path: the distance from the previous vertex
// of its subpath (0 at a subpath's start) and from the path's start.
struct XEKMotionEntry {
    CDoubleVector point;
    double segment = 0;
    double running = 0;
    // The segment's direction, its x and y over its length, worked out with
    // the table (0 for a segment too short to move along).
    double cosine = 0;
    double sine = 0;
};

class CXEKMotionAnimator final : public CXEKAnimator {
public:
    // Timing, the flattened path in document units, the rotation, and the
    // object's matrix as it is now: false when any of them fails.
    bool Init(CXEKPageObject* object, CXEKAnimation* item, const CDuration& base);
    // The length table of the vertices, subpaths starting at the indexes
    // (the first at 0); moving to the next subpath takes no length.
    bool BuildLengthTable(const std::vector<CDoubleVector>& points, const std::vector<int>& starts);
    bool Apply(uint32_t atStep, const CDuration* time) override;
    void Restore() override;

    // The index of the first entry whose running length reaches distance
    // (the table's size when none does), as a binary search finds it.
    size_t EntryAt(double distance);

    double GetTotalLength() const { return m_total; }
    const std::vector<XEKMotionEntry>& GetTable() const { return m_table; }

private:
    CXEKPageObject* m_target = nullptr;
    CFloatMatrix m_saved;
    int32_t m_rotateType = CXEKMotionAnimation::kRotateFixed;
    double m_angle = 0;
    double m_cos = 1;
    double m_sin = 0;
    std::vector<XEKMotionEntry> m_table;
    double m_total = 0;
    // Where the last search ended: frames mostly come in order, so the next
    // entry is mostly there or a few after it.
    size_t m_hint = 0;
};
