// Path units drawn through their page objects: pixel probes of fill rules,
// dashes, a rounded rectangle, colours missing from the draw parameter, and
// hit tests of fills and strokes.
#include <gtest/gtest.h>

#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "support/render/DeviceOnTarget.h"
#include "support/velm/VelmPageScene.h"

namespace ORVIA_UNITY_ID {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

CColorValue Color(uint32_t argb)
{
    CColorValue c;
    c.SetARGB(static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
              static_cast<int>(argb & 0xFF));
    return c;
}

// One path unit placed by one page object with a draw parameter, drawn on
// a 120 x 120 white target.
struct PathScene {
    PathScene(const wchar_t* data, bool fill, bool stroke, int rule = 1)
    {
        unit = new CXEKPathUnit();
        unit->id = 5;
        unit->fill = fill;
        unit->stroke = stroke;
        unit->rule = rule;
        EXPECT_EQ(unit->SetAbbreviatedData(data), 0);
        scene.res.EnsureElement()->AddResource(unit, 1, nullptr);
        param = new CXEKDrawParam();
        param->id = 8;
        scene.res.EnsureElement()->AddResource(param, 1, nullptr);
        object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(1, 5));
        object->drawParamId = 8;
    }
    uint32_t Draw()
    {
        scene.Resolve();
        CXEKDrawContext context(&on.device, CFloatMatrix());
        object->Draw(&on.device, CFloatMatrix(), &context, nullptr);
        return 0;
    }
    uint32_t At(int x, int y) const { return on.target.At(x, y); }

    VelmPageScene scene;
    DeviceOnTarget on{120, 120};
    CXEKPathUnit* unit = nullptr;
    CXEKDrawParam* param = nullptr;
    CXEKPageObject* object = nullptr;
};

// Two squares drawn the same way round: the non-zero rule fills the inner
// one, the even-odd rule leaves it open.
TEST(PathUnitDrawTest, FillRulesDecideTheInnerSquare)
{
    struct Case {
        int rule;
        uint32_t inner;
    } cases[] = {{1, kRed}, {2, kWhite}};
    for (const Case& c : cases) {
        PathScene s(L"S 10 10 L 110 10 L 110 110 L 10 110 C S 40 40 L 80 40 L 80 80 L 40 80 C", true, false, c.rule);
        s.param->SetFillColor(Color(kRed));
        s.Draw();
        EXPECT_EQ(s.At(20, 20), kRed) << c.rule;
        EXPECT_EQ(s.At(60, 60), c.inner) << c.rule;
        EXPECT_EQ(s.At(5, 5), kWhite);
    }
}

// A dash of 10 on, 10 off along a thick line: ink in the dashes, none in
// the gaps; without a dash the line is whole.
TEST(PathUnitDrawTest, DashesLeaveGaps)
{
    const double dash[] = {10, 10};
    for (const bool dashed : {true, false}) {
        PathScene s(L"S 0 60 L 120 60", false, true);
        s.param->SetStrokeColor(Color(kBlue));
        s.param->SetLineWidth(6);
        if (dashed)
            s.param->SetDash(0, dash, 2);
        s.Draw();
        EXPECT_EQ(s.At(5, 60), kBlue);
        EXPECT_EQ(s.At(25, 60), kBlue);
        EXPECT_EQ(s.At(15, 60), dashed ? kWhite : kBlue);
        EXPECT_EQ(s.At(35, 60), dashed ? kWhite : kBlue);
        EXPECT_EQ(s.At(15, 50), kWhite);
    }
}

// Lines and corner arcs of one outline fill as one figure and its Close
// ends the outline: the middle is filled, the cut corners are not.
TEST(PathUnitDrawTest, RoundedRectangleFillsAsOneFigure)
{
    PathScene s(L"S 30 10 L 90 10 A 20 20 0 0 1 110 30 L 110 90 A 20 20 0 0 1 90 110 L 30 110 "
                L"A 20 20 0 0 1 10 90 L 10 30 A 20 20 0 0 1 30 10 C",
                true, true);
    s.param->SetFillColor(Color(kRed));
    s.param->SetStrokeColor(Color(kBlue));
    s.param->SetLineWidth(2);
    s.Draw();
    EXPECT_EQ(s.At(60, 60), kRed);
    EXPECT_EQ(s.At(15, 60), kRed);
    EXPECT_EQ(s.At(13, 13), kWhite);
    EXPECT_EQ(s.At(106, 106), kWhite);
    EXPECT_EQ(s.At(60, 10), kBlue);
    EXPECT_EQ(s.At(10, 60), kBlue);
    // The arc's outline: the point of the corner circle at 45 degrees.
    EXPECT_EQ(s.At(16, 16), kBlue);
}

// The fill comes before the stroke; a draw parameter without a colour
// leaves that half out; invisible units draw nothing.
TEST(PathUnitDrawTest, ColoursAndVisibility)
{
    {
        PathScene s(L"R 20 20 80 80", true, true);
        s.param->SetStrokeColor(Color(kBlue));
        s.param->SetLineWidth(4);
        s.Draw();
        EXPECT_EQ(s.At(60, 60), kWhite);
        EXPECT_EQ(s.At(20, 60), kBlue);
    }
    {
        PathScene s(L"R 20 20 80 80", true, true);
        s.param->SetFillColor(Color(kRed));
        s.param->SetStrokeColor(Color(kBlue));
        s.param->SetLineWidth(4);
        s.Draw();
        EXPECT_EQ(s.At(60, 60), kRed);
        EXPECT_EQ(s.At(21, 60), kBlue);
    }
    {
        PathScene s(L"R 20 20 80 80", true, true);
        s.param->SetFillColor(Color(kRed));
        s.unit->invisible = true;
        s.Draw();
        EXPECT_EQ(s.on.target.Count(kWhite), 120 * 120);
    }
}

TEST(PathUnitDrawTest, HitTestsFillOrWidenedStroke)
{
    DeviceOnTarget on(64, 64);
    CXEKPathUnit line;
    ASSERT_EQ(line.SetAbbreviatedData(L"S 0 10 L 50 10"), 0);
    // Without a draw parameter the pen is 2 wide; with one, its width
    // plus 1.
    EXPECT_TRUE(line.HitTest(20, 10, &on.device, nullptr));
    EXPECT_FALSE(line.HitTest(20, 12.2, &on.device, nullptr));
    CXEKDrawParam wide;
    wide.SetLineWidth(5);
    EXPECT_TRUE(line.HitTest(20, 12.2, &on.device, &wide));
    EXPECT_FALSE(line.HitTest(20, 14.5, &on.device, &wide));

    CXEKPathUnit box;
    box.fill = true;
    ASSERT_EQ(box.SetAbbreviatedData(L"R 10 10 20 20"), 0);
    EXPECT_TRUE(box.HitTest(20, 20, &on.device, nullptr));
    EXPECT_FALSE(box.HitTest(40, 40, &on.device, nullptr));
    EXPECT_FALSE(box.HitTest(20, 20, nullptr, nullptr));
}

}  // namespace ORVIA_UNITY_ID
