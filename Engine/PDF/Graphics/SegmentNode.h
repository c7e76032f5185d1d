// DPKSegmentNode: one record of a path segment chain in device space, as the
// content interpreter builds it for clip states, the display list and the
// graphics and text lists. Kinds 0-6 are the path segment kinds (move, line,
// curve, v curve, y curve, rectangle, close); 7 and 8 end a path painted or
// clipped with the nonzero or the even-odd rule.
#pragma once

#include <cstdint>

struct DPKSegmentNode {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double x3 = 0;
    double y3 = 0;
    int32_t kind = 0;
    DPKSegmentNode* next = nullptr;
};

// The content interpreter's name for the same record.
using DPKPathSegment = DPKSegmentNode;

constexpr int32_t kDPKSegmentNonzeroEnd = 7;
constexpr int32_t kDPKSegmentEvenOddEnd = 8;

// Frees every record of the chain that starts at first, walking it (a chain
// may be long; no recursion).
void DPKFreeSegmentChain(DPKSegmentNode* first);
// A copy of the chain that starts at first (null for null); null when memory
// runs out, nothing of the copy left behind.
DPKSegmentNode* DPKCopySegmentChain(const DPKSegmentNode* first);
