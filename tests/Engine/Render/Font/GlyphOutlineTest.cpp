#include "Engine/Render/Font/GlyphOutline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include FT_OUTLINE_H

namespace ORVIA_UNITY_ID {

namespace {

// Records the steps as text.
class RecordingSink : public IGlyphOutlineSink {
public:
    std::vector<std::string> steps;
    void Move(const GlyphPoint& to) override { steps.push_back("M " + Text(to)); }
    void Line(const GlyphPoint& from, const GlyphPoint& to) override
    {
        steps.push_back("L " + Text(from) + " " + Text(to));
    }
    void Cubic(const GlyphPoint& from, const GlyphPoint& c1, const GlyphPoint& c2, const GlyphPoint& to) override
    {
        steps.push_back("C " + Text(from) + " " + Text(c1) + " " + Text(c2) + " " + Text(to));
    }

private:
    static std::string Text(const GlyphPoint& p)
    {
        return std::to_string(static_cast<int>(p.x * 3)) + "," + std::to_string(static_cast<int>(p.y * 3));
    }
};

// A keeper of the quadratic step as the sink got it.
class QuadSink : public RecordingSink {
public:
    void Quad(const GlyphPoint& from, const GlyphPoint& control, const GlyphPoint& to) override
    {
        steps.push_back("Q " + std::to_string(from.x) + " " + std::to_string(control.x) + " " +
                        std::to_string(to.x));
    }
};

// One contour in 26.6: (0,0) on, (3,6) conic control, (6,0) on, then a line
// back to the start.
struct TriangleOutline {
    FT_Vector points[3] = {{0, 0}, {3 * 64, 6 * 64}, {6 * 64, 0}};
    char tags[3] = {FT_CURVE_TAG_ON, FT_CURVE_TAG_CONIC, FT_CURVE_TAG_ON};
    short contours[1] = {2};
    FT_Outline outline{};
    TriangleOutline()
    {
        outline.n_contours = 1;
        outline.n_points = 3;
        outline.points = points;
        outline.tags = tags;
        outline.contours = contours;
    }
};

// Points are mapped by the transform in pixels; a quadratic step reaches a
// sink that keeps none as the same curve in cubic form (thirds of the way
// to the control point), and as it is one that does.
TEST(GlyphOutlineTest, StepsAreMappedAndQuadraticsElevated)
{
    TriangleOutline triangle;
    // x' = 2x + 1, y' = -y + 10.
    const double m[6] = {2, 0, 0, -1, 1, 10};
    RecordingSink sink;
    ASSERT_EQ(WalkGlyphOutline(&triangle.outline, m, sink), 0);
    const std::vector<std::string> expected = {
        "M 3,30",
        // From (1,10) via (7,4) to (13,10): controls (5,6) and (9,6).
        "C 3,30 15,18 27,18 39,30",
        "L 39,30 3,30",
    };
    EXPECT_EQ(sink.steps, expected);

    QuadSink quads;
    ASSERT_EQ(WalkGlyphOutline(&triangle.outline, m, quads), 0);
    ASSERT_EQ(quads.steps.size(), 3u);
    EXPECT_EQ(quads.steps[1], "Q 1.000000 7.000000 13.000000");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
