/*
 * Checks how regions combine with rectangles, from numeric operation codes up to the unbounded
 * plane. Probe points stand for whole areas, since membership is constant between box edges.
 */
#include "Engine/Render/Device/Region.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

TEST(RegionTest, OperationCodesCombineAsNamed)
{
    // Clip (0,0)-(4,1) combined with area (2,0)-(6,1), probed at x = 1, 3, 5.
    struct Case {
        int code;
        bool at1, at3, at5;
    } cases[] = {
        {0, false, true, true},  {1, false, true, false}, {2, true, true, true},   {3, true, false, true},
        {4, true, false, false}, {5, false, false, true}, {7, false, true, false}, {-1, false, true, false},
    };
    for (const Case& c : cases) {
        // OpRect changes the region in place, so each case starts from a new clip. Codes 7 and -1
        // expect the same result as 1, the intersection.
        CRegion clip(0, 0, 4, 1);
        clip.OpRect(2, 0, 6, 1, RegionOpFromCode(c.code));
        EXPECT_EQ(clip.ContainsPoint(1, 0), c.at1) << c.code;
        EXPECT_EQ(clip.ContainsPoint(3, 0), c.at3) << c.code;
        EXPECT_EQ(clip.ContainsPoint(5, 0), c.at5) << c.code;
    }
}

TEST(RegionTest, PlaneSurvivesOperations)
{
    CRegion plane = CRegion::Plane();
    EXPECT_TRUE(plane.IsPlane());
    EXPECT_TRUE(plane.ContainsPoint(INT32_MIN, INT32_MIN));
    EXPECT_TRUE(plane.ContainsPoint(INT32_MAX - 1, 0));
    plane.OpRect(-5, -5, 5, 5, RegionOp::kDifference);
    EXPECT_FALSE(plane.ContainsPoint(0, 0));
    EXPECT_TRUE(plane.ContainsPoint(5, 0));
    // Filling the hole exactly must give the plane again, not just a region covering the same
    // points in pieces.
    plane.OpRect(-5, -5, 5, 5, RegionOp::kUnion);
    EXPECT_TRUE(plane.IsPlane());
    EXPECT_TRUE(CRegion(3, 3, 3, 9).IsEmpty());
}

}  // namespace ORVIA_UNITY_ID
