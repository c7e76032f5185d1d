/*
 * Exercises the animators that change a page object over time: their timing, the values they
 * write, the pairings the factory accepts and movement along a path. A typical test builds an item
 * with MakeItem or Motion, wraps a unit in Placed and asks XEKCreateAnimatorForItem for an
 * animator, which is null when item and unit do not go together. Apply then takes a step and a
 * time and writes into the unit, its draw parameter or the object's matrix, and Restore puts the
 * earlier value back. The animator keeps the addresses of the item and the page object, so the
 * tests declare both before it. The two timing tests skip the factory and read InitTiming and
 * GetProgress through a probe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Animator.h"
#include "Engine/VELM/Interactive/MotionAnimator.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace ORVIA_UNITY_ID {

namespace {

// Stands for a time that is not given: value 0 and not indefinite. A zero repeat count looks
// exactly the same, which is why the timing table treats the two alike.
constexpr CDuration kNone{0, false};
// Only the flag matters here; the 0 beside it is not a time.
constexpr CDuration kForever{0, true};

CDuration Ms(double value) { return CDuration{value, false}; }

// An animator that only keeps timing.
class CTimingProbe final : public CXEKAnimator {
public:
    // Overridden only so that the probe can be instantiated. InitTiming and GetProgress come from
    // the base class, so the timing is tested without a unit or a value to write.
    bool Apply(uint32_t, const CDuration*) override { return false; }
    void Restore() override {}
};

// An item of the kind with the attribute, values and timing.
template <class Item>
std::unique_ptr<Item> MakeItem(const wchar_t* attribute, const wchar_t* from, const wchar_t* to,
                               CDuration duration = Ms(1000), CDuration repeatCount = CDuration{1, false})
{
    auto item = std::make_unique<Item>();
    // Motion items are driven by a path, so the attribute is not read for them and Motion can pass
    // a null one. The constexpr test keeps the assignment from being compiled for that type at
    // all.
    if constexpr (!std::is_same_v<Item, CXEKMotionAnimation>)
        item->attributeName = attribute;
    item->from = from;
    item->to = to;
    item->duration = duration;
    item->repeatCount = repeatCount;
    return item;
}

// A page object showing the unit with the draw parameter.
struct Placed {
    // Takes bare addresses of the test's locals. The tests declare the unit and the draw parameter
    // ahead of the Placed, so they are destroyed after it; keep that order in new tests.
    explicit Placed(CXEKGraphicUnit* shown, CXEKDrawParam* param = nullptr)
    {
        object.unit = shown;
        object.drawParam = param;
    }
    CXEKPageObject object;
};

double Progress(const CXEKAnimator& animator, uint32_t step, CDuration time)
{
    // GetProgress answers false when the animator does not act at this time. Real progress is 0 or
    // more in these tests, so -1 cannot be mistaken for it.
    double x = -1;
    return animator.GetProgress(step, &time, &x) ? x : -1;
}

} // namespace

// Which timings give an active interval, and where it lies.
TEST(AnimatorTimingTest, ActiveIntervals)
{
    // The bounds narrow one another. Three repeats of 1000 run to 3000, a repeat duration of 1500
    // cuts that to 1500, and an end at 800 cuts it to 800. When only an end is given, its own
    // value becomes the simple duration, not its distance from the begin: begin 1000 with end 3000
    // gives a duration of 3000, not 2000. The base moves both ends of the interval, so 0 to 1000
    // becomes 4000 to 5000, and leaves the duration alone.
    const struct {
        const char* what;
        CDuration begin, end, duration, repeatCount, repeatDuration, base;
        bool accepted;
        double from, to, iteration; // the interval and simple duration; to < 0: indefinite
    } cases[] = {
        {"one iteration", kNone, kNone, Ms(1000), {1, false}, kNone, kNone, true, 0, 1000, 1000},
        {"a duration alone is unbounded", kNone, kNone, Ms(1000), kNone, kNone, kNone, false, 0, 0, 0},
        {"an end alone is the duration", kNone, Ms(2000), kNone, kNone, kNone, kNone, true, 0, 2000, 2000},
        {"an end after a begin", Ms(1000), Ms(3000), kNone, kNone, kNone, kNone, true, 1000, 3000, 3000},
        {"three repeats", kNone, kNone, Ms(1000), {3, false}, kNone, kNone, true, 0, 3000, 1000},
        {"repeat duration bounds the count", kNone, kNone, Ms(1000), {3, false}, Ms(1500), kNone, true, 0, 1500,
         1000},
        {"end bounds the repeats", kNone, Ms(800), Ms(1000), {3, false}, kNone, kNone, true, 0, 800, 1000},
        {"a zero repeat count is not given", kNone, kNone, Ms(1000), {0, false}, kNone, kNone, false, 0, 0, 0},
        {"indefinite repeats", kNone, kNone, Ms(1000), kForever, kNone, kNone, true, 0, -1, 1000},
        {"end at begin", Ms(500), Ms(500), kNone, kNone, kNone, kNone, false, 0, 0, 0},
        {"negative duration", kNone, Ms(900), Ms(-5), kNone, kNone, kNone, false, 0, 0, 0},
        {"indefinite begin", kForever, Ms(900), kNone, kNone, kNone, kNone, false, 0, 0, 0},
        {"shifted by the base", kNone, Ms(1000), kNone, kNone, kNone, Ms(4000), true, 4000, 5000, 1000},
    };
    for (const auto& c : cases) {
        CXEKSetAnimation item;
        item.begin = c.begin;
        item.end = c.end;
        item.duration = c.duration;
        item.repeatCount = c.repeatCount;
        item.repeatDuration = c.repeatDuration;
        CTimingProbe probe;
        // InitTiming answers 0 when it accepts the item. Being an ASSERT, a wrong verdict ends the
        // whole test, so later rows are not tried.
        ASSERT_EQ(probe.InitTiming(&item, c.base) == 0, c.accepted) << c.what;
        // The interval is checked only for accepted items, so the zeros in the refused rows are
        // fillers and not expectations.
        if (!c.accepted)
            continue;
        EXPECT_DOUBLE_EQ(probe.begin.value, c.from) << c.what;
        EXPECT_FALSE(probe.begin.indefinite) << c.what;
        // A negative end in the table asks for an indefinite end, whose value is then left
        // unchecked.
        EXPECT_EQ(probe.end.indefinite, c.to < 0) << c.what;
        if (c.to >= 0) {
            EXPECT_DOUBLE_EQ(probe.end.value, c.to) << c.what;
        }
        EXPECT_DOUBLE_EQ(probe.duration.value, c.iteration) << c.what;
    }
}

// Progress through iterations, freezing and accumulating, by step and time.
TEST(AnimatorTimingTest, Progress)
{
    // Progress is the time since the begin divided by the simple duration. At 2500 with a duration
    // of 1000 an accumulating item gives 2.5 and a plain one only the 0.5 of its third iteration.
    // The end of an iteration still belongs to that iteration, so a plain item at 2000 gives 1 and
    // not 0. The item with begin 1000 and end 3000 has a duration of 3000, so at its end it has
    // only reached (3000 - 1000) / 3000, two thirds. Freezing holds the value at 1 after the end
    // and in later steps, but never reaches back to an earlier step.
    const struct {
        const char* what;
        CDuration begin, end, duration, repeatCount;
        int fill, accumulate;
        int stepDelta; // the step asked about, from the animator's
        CDuration time;
        double progress; // -1: not acting
    } cases[] = {
        {"start", kNone, kNone, Ms(1000), {1, false}, 0, 0, 0, Ms(0), 0},
        {"half", kNone, kNone, Ms(1000), {1, false}, 0, 0, 0, Ms(500), 0.5},
        {"last moment", kNone, kNone, Ms(1000), {1, false}, 0, 0, 0, Ms(1000), 1},
        {"after the end", kNone, kNone, Ms(1000), {1, false}, 0, 0, 0, Ms(1001), -1},
        {"after the end, frozen", kNone, kNone, Ms(1000), {1, false}, 1, 0, 0, Ms(5000), 1},
        {"before the begin", Ms(100), Ms(900), kNone, kNone, 0, 0, 0, Ms(50), -1},
        {"an end-only item scales", Ms(1000), Ms(3000), kNone, kNone, 0, 0, 0, Ms(3000), 2.0 / 3.0},
        {"accumulating repeats", kNone, kNone, Ms(1000), {3, false}, 0, 1, 0, Ms(2500), 2.5},
        {"plain repeats", kNone, kNone, Ms(1000), {3, false}, 0, 0, 0, Ms(2500), 0.5},
        {"end of an iteration shows 1", kNone, kNone, Ms(1000), {3, false}, 0, 0, 0, Ms(2000), 1},
        {"an earlier step", kNone, kNone, Ms(1000), {1, false}, 1, 0, -1, Ms(500), -1},
        {"a later step", kNone, kNone, Ms(1000), {1, false}, 0, 0, 1, Ms(0), -1},
        {"a later step, frozen", kNone, kNone, Ms(1000), {1, false}, 1, 0, 1, Ms(0), 1},
    };
    for (const auto& c : cases) {
        CXEKSimpleAnimation item;
        item.begin = c.begin;
        item.end = c.end;
        item.duration = c.duration;
        item.repeatCount = c.repeatCount;
        item.fill = c.fill;
        item.accumulate = c.accumulate;
        CTimingProbe probe;
        // Starting at step 1 leaves room for the row with a delta of -1, which asks about step 0;
        // from step 0 the unsigned conversion would wrap round.
        probe.step = 1;
        ASSERT_EQ(probe.InitTiming(&item, kNone), 0) << c.what;
        EXPECT_NEAR(Progress(probe, static_cast<uint32_t>(1 + c.stepDelta), c.time), c.progress, 1e-12) << c.what;
    }
    // An indefinite base is treated differently from an indefinite begin on the item. The begin is
    // refused by InitTiming in the table above, whereas the base is accepted here and simply keeps
    // the animator from acting at a definite time.
    CXEKSimpleAnimation item;
    item.duration = Ms(1000);
    item.repeatCount = CDuration{1, false};
    CTimingProbe probe;
    probe.step = 1;
    ASSERT_EQ(probe.InitTiming(&item, kForever), 0);
    EXPECT_EQ(Progress(probe, 1, Ms(500)), -1) << "an indefinite base acts at no definite time";
}

// Simple animations interpolate from From (0 when not given) to To, and
// an additive one adds to what the holder has at each Apply; set
// animations write To; everything comes back on Restore.
TEST(AnimatorTest, AlphaInterpolatesSetsAndRestores)
{
    CXEKPathUnit path;
    // The value each Restore has to bring back. It differs from every From and To below, so a
    // value left behind by an animation would show.
    path.alpha = 0.4f;
    Placed placed(&path);
    const CDuration half = Ms(500);

    // All rows are read at half the duration. From 0.2 to 1 gives 0.2 + 0.5 * 0.8 = 0.6, and an
    // empty From starts at 0 and gives 0.5, although the path's own alpha is 0.4.
    const struct {
        const wchar_t* from;
        const wchar_t* to;
        int additive;
        float expected;
    } cases[] = {{L"0.2", L"1", 0, 0.6f}, {L"", L"1", 0, 0.5f}, {L"", L"1", 1, 1.1f}};
    for (const auto& c : cases) {
        auto item = MakeItem<CXEKSimpleAnimation>(L"alpha", c.from, c.to);
        item->additive = c.additive;
        // The factory returns a raw pointer that the caller owns, hence the unique_ptr. The item
        // is declared first because the animator goes on pointing to it.
        std::unique_ptr<CXEKAnimator> animator(XEKCreateAnimatorForItem(0, &placed.object, item.get(), kNone));
        ASSERT_NE(animator, nullptr);
        ASSERT_TRUE(animator->Apply(0, &half));
        EXPECT_NEAR(path.alpha, c.expected, 1e-6) << c.additive;
        // Needed before the next row as well: each row counts on alpha being 0.4 when its animator
        // is applied.
        animator->Restore();
        EXPECT_FLOAT_EQ(path.alpha, 0.4f);
    }

    // The attribute is matched without regard to case: alpha, ALPHA and Alpha are all accepted in
    // these tests. A set animation ignores progress, so halfway through it already shows the full
    // 0.25.
    auto set = MakeItem<CXEKSetAnimation>(L"ALPHA", L"", L"0.25");
    std::unique_ptr<CXEKAnimator> setter(XEKCreateAnimatorForItem(3, &placed.object, set.get(), kNone));
    ASSERT_NE(setter, nullptr);
    EXPECT_EQ(setter->step, 3u);
    EXPECT_EQ(setter->item, set.get());
    EXPECT_EQ(setter->pageObject, &placed.object);
    // The animator belongs to step 3, so for step 2 it answers false and must leave alpha as it
    // was.
    EXPECT_FALSE(setter->Apply(2, &half));
    EXPECT_FLOAT_EQ(path.alpha, 0.4f);
    ASSERT_TRUE(setter->Apply(3, &half));
    EXPECT_FLOAT_EQ(path.alpha, 0.25f);
    setter->Restore();
    EXPECT_FLOAT_EQ(path.alpha, 0.4f);
    EXPECT_FALSE(path.IsModified()) << "animation marks nothing modified";
}

// Two additive animations of one attribute stack, and unwind in reverse.
TEST(AnimatorTest, AdditiveAnimationsUnwindInReverse)
{
    CXEKPathUnit path;
    path.alpha = 0.1f;
    Placed placed(&path);
    // From equals To in both items, so each adds a constant and the time of 100 plays no part: 0.1
    // + 0.2 = 0.3, then 0.3 + 0.3 = 0.6.
    auto first = MakeItem<CXEKSimpleAnimation>(L"Alpha", L"0.2", L"0.2");
    auto second = MakeItem<CXEKSimpleAnimation>(L"Alpha", L"0.3", L"0.3");
    first->additive = second->additive = 1;
    std::unique_ptr<CXEKAnimator> a(XEKCreateAnimatorForItem(0, &placed.object, first.get(), kNone));
    std::unique_ptr<CXEKAnimator> b(XEKCreateAnimatorForItem(0, &placed.object, second.get(), kNone));
    ASSERT_TRUE(a && b);
    const CDuration t = Ms(100);
    ASSERT_TRUE(a->Apply(0, &t));
    ASSERT_TRUE(b->Apply(0, &t));
    EXPECT_NEAR(path.alpha, 0.6f, 1e-6);
    // The last one applied is restored first. It goes back to the 0.3 that the first animation had
    // left, and only then does the first return to the path's own 0.1. Callers that stack
    // animators need to keep this order.
    b->Restore();
    EXPECT_NEAR(path.alpha, 0.3f, 1e-6);
    a->Restore();
    EXPECT_FLOAT_EQ(path.alpha, 0.1f);
}

// A colour runs channel by channel with truncation; an additive colour
// animation and a colour animation of a number get no animator.
TEST(AnimatorTest, ColourAnimation)
{
    CXEKPathUnit path;
    CXEKDrawParam param;
    Placed placed(&path, &param);
    // Halfway from 0 to 255 is 127.5, and each channel drops the fraction to give 127. The colour
    // lands in the draw parameter, not in the path, which is why this test passes one to Placed.
    auto item = MakeItem<CXEKColorAnimation>(L"FillColor", L"[R 0 0 0]", L"[R 255 255 255]");
    std::unique_ptr<CXEKAnimator> animator(XEKCreateAnimatorForItem(0, &placed.object, item.get(), kNone));
    ASSERT_NE(animator, nullptr);
    const CDuration half = Ms(500);
    ASSERT_TRUE(animator->Apply(0, &half));
    int a = 0, r = 0, g = 0, b = 0;
    param.GetFillColorOrDefault().GetARGB(&a, &r, &g, &b);
    EXPECT_EQ(r, 127);
    EXPECT_EQ(g, 127);
    EXPECT_EQ(b, 127);
    animator->Restore();

    // The same item is reused with one field changed, so the additive flag alone accounts for the
    // refusal. The factory reads the flag when it creates an animator.
    item->additive = 1;
    EXPECT_EQ(XEKCreateAnimatorForItem(0, &placed.object, item.get(), kNone), nullptr);
    auto alpha = MakeItem<CXEKColorAnimation>(L"Alpha", L"0", L"1");
    EXPECT_EQ(XEKCreateAnimatorForItem(0, &placed.object, alpha.get(), kNone), nullptr);

    // Differences are signed, because a channel may fall as well as rise. Half of -255 is -127.5
    // and gives -127, and half of -3 gives -1; rounding down would give -128 and -2 and make
    // falling channels run differently from rising ones.
    ColorDifferenceValue scaled;
    ScaleColorDifference(&scaled, ColorDifferenceValue{-255, 255, 3, -3}, 0.5);
    EXPECT_EQ(scaled.alpha, -127) << "truncated toward zero";
    EXPECT_EQ(scaled.red, 127);
    EXPECT_EQ(scaled.green, 1);
    EXPECT_EQ(scaled.blue, -1);
}

// A colour the file gave and nothing has resolved yet outlives an
// animation: the set shows the animated colour for a while and keeps the
// reference it will write.
TEST(AnimatorTest, ReadColourOutlivesAnimation)
{
    CXEKDrawParam param;
    // Sets up a colour entry by hand with an index and no call to resolve it. The index is what
    // has to survive the animation.
    param.fillColor = new XEKColorEntry();
    param.fillColor->index = 3;
    CXEKPathUnit path;
    Placed placed(&path, &param);
    auto item = MakeItem<CXEKColorAnimation>(L"FillColor", L"[R 0 0 0]", L"[R 255 255 255]");
    std::unique_ptr<CXEKAnimator> animator(XEKCreateAnimatorForItem(0, &placed.object, item.get(), kNone));
    ASSERT_NE(animator, nullptr);
    // The end of the interval still counts as inside it, so progress is exactly 1 and red must be
    // the full 255.
    const CDuration end = Ms(1000);
    ASSERT_TRUE(animator->Apply(0, &end));
    // The flag is on only while the animated colour shows. After Restore it has to be off again,
    // or the set would go on answering with the animated colour instead of its own entry.
    EXPECT_TRUE(param.fillSet);
    EXPECT_EQ(param.GetFillColorOrDefault().GetColor().red, 255);
    animator->Restore();
    EXPECT_FALSE(param.fillSet);
    ASSERT_NE(param.fillColor, nullptr);
    EXPECT_EQ(param.fillColor->index, 3);
}

// A line width inherited from the base chain is animated on the page
// object's own set and comes back as its own value.
TEST(AnimatorTest, InheritedLineWidth)
{
    CXEKDrawParam base;
    base.SetLineWidth(4);
    CXEKDrawParam param;
    ASSERT_EQ(param.SetBase(&base), 0);
    CXEKTextUnit text;
    Placed placed(&text, &param);
    // With an empty From the width runs from 0, not from the inherited 4: half of 0 to 10 is 5,
    // whereas starting at 4 would give 7.
    auto item = MakeItem<CXEKSimpleAnimation>(L"Width", L"", L"10");
    std::unique_ptr<CXEKAnimator> animator(XEKCreateAnimatorForItem(0, &placed.object, item.get(), kNone));
    ASSERT_NE(animator, nullptr);
    const CDuration half = Ms(500);
    ASSERT_TRUE(animator->Apply(0, &half));
    EXPECT_DOUBLE_EQ(param.GetLineWidth(true), 5);
    // The base still reads 4 while the animation runs. Writing to it would change the line width
    // of every object that inherits from the same base.
    EXPECT_DOUBLE_EQ(base.GetLineWidth(), 4);
    animator->Restore();
    EXPECT_DOUBLE_EQ(param.GetLineWidth(true), 4);

    Placed bare(&text);
    EXPECT_EQ(XEKCreateAnimatorForItem(0, &bare.object, item.get(), kNone), nullptr) << "no DrawParam, no holder";
}

// Which unit kind, attribute and item kind pair up.
TEST(AnimatorTest, FactoryMatrix)
{
    CXEKTextUnit text;
    CXEKPathUnit path;
    CXEKImageUnit image;
    CXEKCompositeUnit composite;
    CXEKAxialShading axial;
    CXEKRadialShading radial;
    // One ellipse only, so index 0 is the sole index a row can address; the rows for 1 and 2 must
    // be refused. The triangle has three points in the same way, which makes Point[2] the last one
    // and Point[3] out of range.
    radial.ellipse = new std::vector<XEKShadingEllipse*>{new XEKShadingEllipse()};
    CXEKTriangleShading triangle;
    triangle.point = new std::vector<XEKShadingPoint*>{new XEKShadingPoint(), new XEKShadingPoint(),
                                                        new XEKShadingPoint()};
    CXEKPatternUnit pattern;
    CXEKDrawParam param;
    // Numbers and points take simple and set items, colours take set and colour items, and flags,
    // directions and named choices take set items alone, as nothing lies between two of their
    // values. The value has to parse too: "Sideways" is no rule, and a StartPoint of "1" lacks its
    // second number, so every kind is refused. The unit matters as well: Width works on a path but
    // not on an image, whose size goes by UnitWidth.
    const struct {
        CXEKGraphicUnit* unit;
        const wchar_t* attribute;
        const wchar_t* value;
        bool simple, set, color;
    } cases[] = {
        {&text, L"Size", L"12", true, true, false},
        {&text, L"Invisible", L"true", false, true, false},
        {&text, L"Stroke", L"t", false, true, false},
        {&text, L"ReadDirection", L"90", false, true, false},
        {&text, L"FillColor", L"[R 1 2 3]", false, true, true},
        {&path, L"Width", L"2", true, true, false},
        {&path, L"Rule", L"Even-Odd", false, true, false},
        {&path, L"Rule", L"Sideways", false, false, false},
        {&image, L"Width", L"2", false, false, false},
        {&image, L"UnitWidth", L"2", true, true, false},
        {&composite, L"Height", L"2", true, true, false},
        {&axial, L"StartPoint", L"1 2", true, true, false},
        {&axial, L"StartPoint", L"1", false, false, false},
        {&axial, L"MapType", L"reflect", false, true, false},
        {&axial, L"EndColor", L"[R 1 2 3]", false, true, true},
        {&radial, L"Ellipse[0].Radius", L"3", true, true, false},
        {&radial, L"Ellipse[1].Radius", L"3", false, false, false},
        {&radial, L"Ellipse[2].Radius", L"3", false, false, false},
        {&triangle, L"Point[2].Color", L"[R 1 2 3]", false, true, true},
        {&triangle, L"Point[3].Pos", L"1 1", false, false, false},
        {&pattern, L"XStep", L"5", true, true, false},
        {&pattern, L"ReflectMethod", L"rowandcolumn", false, true, false},
        {&pattern, L"Alpha", L"0.5", true, true, false},
    };
    for (const auto& c : cases) {
        // The units and the draw parameter are shared by all rows. That works because the loop
        // only creates animators and never applies them, so no row changes what the next one sees.
        Placed placed(c.unit, &param);
        auto simple = MakeItem<CXEKSimpleAnimation>(c.attribute, L"", c.value);
        auto set = MakeItem<CXEKSetAnimation>(c.attribute, L"", c.value);
        auto color = MakeItem<CXEKColorAnimation>(c.attribute, L"", c.value);
        // Names the failing row by the unit's kind number and the attribute. Copying wide
        // characters one by one into a narrow string is enough because the attribute names are
        // plain ASCII.
        const std::string what = std::to_string(c.unit->GetResourceKind()) + " " +
                                 std::string(c.attribute, c.attribute + std::wcslen(c.attribute));
        std::unique_ptr<CXEKAnimator> a(XEKCreateAnimatorForItem(0, &placed.object, simple.get(), kNone));
        std::unique_ptr<CXEKAnimator> b(XEKCreateAnimatorForItem(0, &placed.object, set.get(), kNone));
        std::unique_ptr<CXEKAnimator> d(XEKCreateAnimatorForItem(0, &placed.object, color.get(), kNone));
        EXPECT_EQ(a != nullptr, c.simple) << what << " simple";
        EXPECT_EQ(b != nullptr, c.set) << what << " set";
        EXPECT_EQ(d != nullptr, c.color) << what << " colour";
    }
    // A null page object and a null item are answered with null, not dereferenced.
    EXPECT_EQ(XEKCreateAnimatorForItem(0, nullptr, nullptr, kNone), nullptr);
}

// Shading and pattern rows write their own fields; a missing step is made.
TEST(AnimatorTest, ShadingAndPatternHolders)
{
    CXEKRadialShading radial;
    radial.ellipse = new std::vector<XEKShadingEllipse*>{new XEKShadingEllipse(), new XEKShadingEllipse()};
    Placed placed(&radial);
    // Index 1 means the second of the two ellipses, counting from 0. In the matrix above the same
    // index is refused because only one ellipse exists there.
    auto item = MakeItem<CXEKSetAnimation>(L"Ellipse[1].Center", L"", L"3 4");
    std::unique_ptr<CXEKAnimator> animator(XEKCreateAnimatorForItem(0, &placed.object, item.get(), kNone));
    ASSERT_NE(animator, nullptr);
    const CDuration t = Ms(10);
    ASSERT_TRUE(animator->Apply(0, &t));
    EXPECT_DOUBLE_EQ((*radial.ellipse)[1]->center.x, 3);
    EXPECT_DOUBLE_EQ((*radial.ellipse)[1]->center.y, 4);
    animator->Restore();
    EXPECT_DOUBLE_EQ((*radial.ellipse)[1]->center.x, 0);

    CXEKPatternUnit pattern;
    Placed tiled(&pattern);
    auto step = MakeItem<CXEKSetAnimation>(L"YStep", L"", L"7");
    std::unique_ptr<CXEKAnimator> stepper(XEKCreateAnimatorForItem(0, &tiled.object, step.get(), kNone));
    ASSERT_NE(stepper, nullptr);
    ASSERT_TRUE(stepper->Apply(0, &t));
    // The step is held by pointer and the test never gives the pattern one, so Apply has to create
    // it before it can store the 7.
    ASSERT_NE(pattern.yStep, nullptr);
    EXPECT_DOUBLE_EQ(*pattern.yStep, 7);
}

// Names are matched without regard to case but as whole words, so "Rows" is refused although "row"
// is known. The 9 placed in the output beforehand is none of the four results, which proves that a
// refused name leaves the caller's value untouched. A null name is refused too.
TEST(AnimatorTest, ReflectMethodNames)
{
    const struct {
        const wchar_t* text;
        bool read;
        int32_t value;
    } cases[] = {{L"Normal", true, 0},  {L"row", true, 1}, {L"COLUMN", true, 2},
                 {L"RowAndColumn", true, 3}, {L"", false, 9}, {L"Rows", false, 9}};
    for (const auto& c : cases) {
        int32_t value = 9;
        EXPECT_EQ(ParseReflectMethod(c.text, &value), c.read);
        EXPECT_EQ(value, c.value);
    }
    int32_t value = 9;
    EXPECT_FALSE(ParseReflectMethod(nullptr, &value));
}

namespace {

// A motion item over the path with the rotation, one second long.
std::unique_ptr<CXEKMotionAnimation> Motion(const wchar_t* path, int rotate, double angle = 0)
{
    auto item = MakeItem<CXEKMotionAnimation>(nullptr, L"", L"");
    item->path = path;
    item->rotateType = rotate;
    item->rotateAngle = angle;
    return item;
}

} // namespace

// Positions and angles along a path, in the object's frame: the saved
// matrix turns and scales the move, its translation takes no part.
TEST(MotionAnimatorTest, PositionsAndAngles)
{
    const double kPi = 3.14159265358979323846;
    // The path runs straight along x, so its direction is 0: Auto keeps that angle, AutoReverse
    // adds half a turn, and Fixed takes the item's own angle, given in degrees.
    const struct {
        const char* what;
        int rotate;
        double angle;
        double theta;
    } cases[] = {{"Auto", CXEKMotionAnimation::kRotateAuto, 0, 0},
                 {"AutoReverse", CXEKMotionAnimation::kRotateAutoReverse, 0, kPi},
                 {"Fixed 90", CXEKMotionAnimation::kRotateFixed, 90, kPi / 2}};
    for (const auto& c : cases) {
        CXEKPathUnit shown;
        Placed placed(&shown);
        // Scale 2 with a translation of 30, 40. Half of the 100 long path is 50, which the scale
        // turns into 100. Had the old translation been added, e would be 130 and f would be 40.
        placed.object.ctm = CFloatMatrix{2, 0, 0, 2, 30, 40};
        auto item = Motion(L"S 0 0 L 100 0", c.rotate, c.angle);
        std::unique_ptr<CXEKAnimator> animator(XEKCreateAnimatorForItem(0, &placed.object, item.get(), kNone));
        ASSERT_NE(animator, nullptr) << c.what;
        const CDuration half = Ms(500);
        ASSERT_TRUE(animator->Apply(0, &half)) << c.what;
        const CFloatMatrix& m = placed.object.GetCTM();
        EXPECT_NEAR(m.a, 2 * std::cos(c.theta), 1e-5) << c.what;
        EXPECT_NEAR(m.b, 2 * std::sin(c.theta), 1e-5) << c.what;
        // The same for all three rows: the item's rotation turns the object itself, not the
        // distance it has moved.
        EXPECT_NEAR(m.e, 100, 1e-4) << c.what;
        EXPECT_NEAR(m.f, 0, 1e-4) << c.what;
        animator->Restore();
        EXPECT_FLOAT_EQ(placed.object.GetCTM().e, 30);
    }
}

// Two subpaths: the jump between them takes no length.
TEST(MotionAnimatorTest, SubpathsJoinWithoutTravel)
{
    CXEKMotionAnimator animator;
    // The second list holds the index at which each subpath starts. The lengths are 100 for the
    // first line, 0 for the jump to point 2 and 100 for the second line, 200 in all. Points 1 and
    // 2 therefore share the running length 100.
    ASSERT_TRUE(animator.BuildLengthTable({{0, 0}, {100, 0}, {0, 50}, {100, 50}}, {0, 2}));
    EXPECT_DOUBLE_EQ(animator.GetTotalLength(), 200);
    EXPECT_DOUBLE_EQ(animator.GetTable()[2].segment, 0);
    EXPECT_DOUBLE_EQ(animator.GetTable()[2].running, 100);

    CXEKPathUnit shown;
    Placed placed(&shown);
    auto item = Motion(L"S 0 0 L 100 0 M 0 50 L 100 50", CXEKMotionAnimation::kRotateFixed);
    std::unique_ptr<CXEKAnimator> mover(XEKCreateAnimatorForItem(0, &placed.object, item.get(), kNone));
    ASSERT_NE(mover, nullptr);
    // Three quarters of 200 is 150, which is 50 into the second line, at (50, 50). If the jump
    // counted, the total would be about 311.8 and the object would be only about 22 along that
    // line.
    const CDuration threeQuarters = Ms(750);
    ASSERT_TRUE(mover->Apply(0, &threeQuarters));
    EXPECT_NEAR(placed.object.GetCTM().e, 50, 1e-4);
    EXPECT_NEAR(placed.object.GetCTM().f, 50, 1e-4);

    // Refused in turn: no points, no subpath starts, a first start that is not 0, and a start
    // beyond the last point.
    const struct {
        std::vector<CDoubleVector> points;
        std::vector<int> starts;
    } refused[] = {{{}, {0}}, {{{0, 0}}, {}}, {{{0, 0}, {1, 1}}, {1}}, {{{0, 0}, {1, 1}}, {0, 5}}};
    for (const auto& r : refused)
        EXPECT_FALSE(CXEKMotionAnimator().BuildLengthTable(r.points, r.starts));
}

// The entry a frame's distance falls in is the one a binary search finds,
// whatever order the frames come in: forwards in small and large steps,
// backwards, repeated, onto the equal running lengths of a subpath join,
// before the start, past the end and not a number.
TEST(MotionAnimatorTest, EntriesFoundInAnyFrameOrder)
{
    CXEKMotionAnimator animator;
    // The running lengths are 0, 1, 2, 4, 8, 8, 11, 12, 13, 14 and 26. The 8 occurs twice because
    // the second subpath starts at index 5 without adding length.
    ASSERT_TRUE(animator.BuildLengthTable(
        {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {8, 0}, {0, 5}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 20}}, {0, 5}));
    const std::vector<XEKMotionEntry>& table = animator.GetTable();
    // Finds the first entry whose running length is not below d. For 8 that is index 4, the
    // earlier of the two equal ones; a little above 8 it is 6. Beyond the total it is the table
    // size, 11, one past the last entry, and not-a-number gives 0 because every comparison with it
    // is false.
    auto searched = [&](double d) {
        return static_cast<size_t>(
            std::lower_bound(table.begin(), table.end(), d,
                             [](const XEKMotionEntry& e, double v) { return e.running < v; }) -
            table.begin());
    };
    const double total = animator.GetTotalLength();
    const struct {
        const char* what;
        std::vector<double> distances;
    } orders[] = {
        {"small steps", {0, 0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 23}},
        {"large steps", {0, 9, 21, 23}},
        {"backwards", {23, 22, 11, 8, 7.5, 2, 0.5, 0}},
        {"repeated and joins", {8, 8, 8, 8.0000001, 7.9999999, 8, 11, 11}},
        {"outside", {-1, 0, total + 1, 3, std::nan(""), 2, total}},
    };
    // One animator serves all the orders without being rebuilt, so anything it remembers from the
    // previous lookup is carried into the next, even from one row to another.
    for (const auto& order : orders)
        for (double d : order.distances)
            EXPECT_EQ(animator.EntryAt(d), searched(d)) << order.what << " at " << d;
}

// Items that give no motion: one vertex, no unit, an indefinite duration;
// past the end of an accumulating repeat nothing moves.
TEST(MotionAnimatorTest, Refusals)
{
    CXEKPathUnit shown;
    Placed placed(&shown);
    auto dot = Motion(L"S 5 5", CXEKMotionAnimation::kRotateAuto);
    EXPECT_EQ(XEKCreateAnimatorForItem(0, &placed.object, dot.get(), kNone), nullptr);
    auto forever = Motion(L"S 0 0 L 10 0", CXEKMotionAnimation::kRotateAuto);
    forever->duration = kForever;
    EXPECT_EQ(XEKCreateAnimatorForItem(0, &placed.object, forever.get(), kNone), nullptr);
    Placed empty(nullptr);
    auto line = Motion(L"S 0 0 L 10 0", CXEKMotionAnimation::kRotateAuto);
    EXPECT_EQ(XEKCreateAnimatorForItem(0, &empty.object, line.get(), kNone), nullptr);

    // Two accumulating rounds of 1000 keep the item active until 2000, but at 1500 the progress is
    // 1.5, beyond the end of the path. Apply answers false, although the time lies within the
    // interval.
    line->accumulate = 1;
    line->repeatCount = CDuration{2, false};
    std::unique_ptr<CXEKAnimator> animator(XEKCreateAnimatorForItem(0, &placed.object, line.get(), kNone));
    ASSERT_NE(animator, nullptr);
    const CDuration second = Ms(1500);
    EXPECT_FALSE(animator->Apply(0, &second));

    // Interpolation divides by the duration, so an indefinite one is refused. A set animation
    // needs no progress to know its value, so the same duration is accepted there.
    auto interpolate = MakeItem<CXEKSimpleAnimation>(L"Alpha", L"0", L"1", kForever);
    EXPECT_EQ(XEKCreateAnimatorForItem(0, &placed.object, interpolate.get(), kNone), nullptr);
    auto set = MakeItem<CXEKSetAnimation>(L"Alpha", L"", L"1", kForever);
    // This call is expected to return an animator, so it is wrapped in a unique_ptr to be freed;
    // the refusals above return null and have nothing to free.
    EXPECT_NE(std::unique_ptr<CXEKAnimator>(XEKCreateAnimatorForItem(0, &placed.object, set.get(), kNone)),
              nullptr);
}

}  // namespace ORVIA_UNITY_ID
