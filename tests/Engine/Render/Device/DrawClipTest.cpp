/*
 * Exercises a clip as a set of whole pixels that starts as the unbounded plane and is then cut
 * down or extended by rectangles, paths and other clips. Results are checked through point and
 * rectangle queries and through the bounds, where a right and bottom of -1 stand for the unbounded
 * plane.
 */
#include "Engine/Render/Device/DrawClip.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Render/Device/DrawPath.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

TEST(DrawClipTest, NewClipIsThePlane)
{
    CDrawClip clip;
    CDoubleRect b;
    clip.GetBounds(&b);
    EXPECT_EQ(b, CDoubleRect(0, 0, -1, -1));
    EXPECT_TRUE(clip.ContainsPoint(-1e12, 1e9));
    EXPECT_TRUE(clip.ContainsRect(-5000, -5000, 5000, 5000));
    // The edges round one by one: 0.5 to 1, 0.4 to 0, 10.5 to 11 and 9.6 to 10.
    clip.IntersectRect(0.5, 0.4, 10.5, 9.6);
    clip.GetBounds(&b);
    EXPECT_EQ(b, CDoubleRect(1, 0, 11, 10));
    clip.SetInfinite();
    clip.GetBounds(&b);
    EXPECT_EQ(b, CDoubleRect(0, 0, -1, -1));
}

TEST(DrawClipTest, CoordinatesRoundHalfAwayFromZero)
{
    CDrawClip clip;
    clip.IntersectRect(-1, 3, 0, 4); // exactly pixel (-1, 3)
    // -0.5 rounds to -1 and is inside, while -0.4 rounds to 0, the excluded right edge.
    EXPECT_TRUE(clip.ContainsPoint(-0.5, 3));
    EXPECT_FALSE(clip.ContainsPoint(-0.4, 3));
    EXPECT_TRUE(clip.ContainsPoint(-1.4, 2.6));
    // A reversed rectangle is normalised first.
    CDrawClip other;
    other.IntersectRect(10, 10, 0, 0);
    CDoubleRect b;
    other.GetBounds(&b);
    EXPECT_EQ(b, CDoubleRect(0, 0, 10, 10));
}

TEST(DrawClipTest, RectanglesPathsAndClipsCombine)
{
    CDrawClip clip;
    clip.IntersectRect(0, 0, 100, 100);
    CDrawPath circle;
    circle.AddEllipse(-50, -50, 100, 100);
    clip.IntersectPath(&circle); // the quarter disc in the first quadrant
    EXPECT_TRUE(clip.ContainsPoint(10, 10));
    EXPECT_FALSE(clip.ContainsPoint(45, 45));
    EXPECT_FALSE(clip.ContainsPoint(-10, 10));
    // The corner (30, 30) is 42.4 from the centre, inside the radius of 50.
    EXPECT_TRUE(clip.IntersectsRect(30, 30, 60, 60));
    EXPECT_FALSE(clip.ContainsRect(0, 0, 60, 10));

    clip.UnionRect(200, 0, 210, 10);
    EXPECT_TRUE(clip.ContainsPoint(205, 5));
    CDrawPath square;
    square.AddRectangle(300, 0, 10, 10);
    clip.UnionPath(&square);
    EXPECT_TRUE(clip.ContainsRect(300, 0, 310, 10));

    CDrawClip strip;
    strip.IntersectRect(0, 0, 1000, 8);
    strip.IntersectClip(&clip);
    EXPECT_TRUE(strip.ContainsPoint(305, 5));
    EXPECT_FALSE(strip.ContainsPoint(305, 9));
    CDrawClip far;
    far.IntersectRect(900, 900, 910, 910);
    strip.UnionClip(&far);
    CDoubleRect b;
    strip.GetBounds(&b);
    // The bounds span both pieces, including the gap between them.
    EXPECT_EQ(b, CDoubleRect(0, 0, 910, 910));
    strip.IntersectPath(nullptr); // ignored
    EXPECT_TRUE(strip.ContainsPoint(905, 905));
}

}  // namespace ORVIA_UNITY_ID
