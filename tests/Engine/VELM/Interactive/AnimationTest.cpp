/*
 * Checks how a page's animation sets are built into steps and animators, and how a frame changes
 * page objects and puts them back. The fixture makes a page with two objects and swaps the
 * animator factory for one whose animators just log their calls; two tests return to the engine's
 * own factory to see real values. Sets are added first, and the timeline is built when a step,
 * span or frame is next asked for. Start then applies the animators at a time, and Stop has to
 * follow before another Start. Lengths and logged calls are in globals that SetUp clears.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Animator.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmScenePage.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// The length in milliseconds of the animator each item gets (negative: it
// never ends); an item without a length gets no animator.
std::map<const CXEKAnimation*, double> g_lengths;
// What the test animators did, in order.
std::vector<std::string> g_calls;

// Stands in for a real animator: it changes nothing on the page and logs each application and
// restore with the object's ID, so tests can compare the exact order.
class CTestAnimator final : public CXEKAnimator {
public:
    bool Apply(uint32_t atStep, const CDuration* time) override
    {
        // Returning false tells the timeline that nothing was applied. Such an animator is not
        // expected in the restores of Stop either.
        if (atStep != step)
            return false;
        // The cast drops the fraction, so the log reads "at 250" and not "at 250.000000".
        g_calls.push_back("apply " + std::to_string(pageObject->id) + " at " +
                          std::to_string(static_cast<int>(time->value)));
        return true;
    }
    void Restore() override { g_calls.push_back("restore " + std::to_string(pageObject->id)); }
};

// The timeline calls this for an item and one of its target objects. The base is the moment the
// item's set starts within the step, so a set that follows a 2000 ms one gets a base of 2000.
CXEKAnimator* MakeTestAnimator(uint32_t step, CXEKPageObject* object, CXEKAnimation* item, const CDuration& base)
{
    const auto found = g_lengths.find(item);
    if (found == g_lengths.end())
        return nullptr;
    auto* animator = new CTestAnimator();
    animator->item = item;
    animator->step = step;
    animator->pageObject = object;
    animator->begin = base;
    // A negative length gives an end without limit. Otherwise the end is counted from the base:
    // base 2000 and length 1000 end at 3000, and an indefinite base makes the end indefinite too.
    if (found->second < 0)
        animator->end = CDuration{0, true};
    else
        animator->end = CDuration{base.value + found->second, base.indefinite};
    return animator;
}

// A page of two overlapping objects (IDs 1 red, 2 blue, 2 drawn over 1) and
// its animation state, with the test animators installed.
class AnimationTest : public VelmBookTest {
protected:
    void SetUp() override
    {
        VelmBookTest::SetUp();
        // The factory is shared beyond this fixture, so the earlier one is kept and TearDown puts
        // it back, even after a test has installed another.
        m_previous = XEKSetAnimatorFactory(MakeTestAnimator);
        // The globals outlive a test and the lengths are keyed by item address. A stale entry
        // could match a new item that happens to get the same address.
        g_lengths.clear();
        g_calls.clear();
        scene.page.SetContext(&m_context);
        scene.AddUnit(11, 0, 0, 20, 20, kRed);
        scene.AddUnit(12, 0, 0, 20, 20, kBlue);
        CXEKPageBlock* block = VelmScenePage::AddBlock(scene.AddLayer());
        first = VelmScenePage::Place(block, 1, 11);
        second = VelmScenePage::Place(block, 2, 12);
        scene.Bind();
        scene.page.timeLine = new CXEKPageAnimation();
        animation = scene.page.timeLine;
        animation->id = 40;
        animation->SetParent(&scene.page);
    }
    void TearDown() override { XEKSetAnimatorFactory(m_previous); }

    // A set of the start kind over the targets with one item of the length.
    CXEKAnimationSet* AddSet(int kind, std::vector<int> targets, double length)
    {
        // The fields are filled after the set has joined the timeline. That works because building
        // waits for the next query; trigger, targets and length must all be in place by then, or
        // the factory finds no length and returns null.
        CXEKAnimationSet* set = animation->EnsureElement()->AddAnimationSet();
        set->trigger = kind;
        set->refIDList = new std::vector<int>(std::move(targets));
        set->animations = new std::vector<CXEKAnimation*>{new CXEKSimpleAnimation()};
        g_lengths[set->animations->front()] = length;
        return set;
    }

    VelmScenePage scene;
    CXEKPageObject* first = nullptr;
    CXEKPageObject* second = nullptr;
    CXEKPageAnimation* animation = nullptr;

private:
    XEKAnimatorFactory m_previous = nullptr;
};

// What GetStep should report. The duration is in seconds, while AddSet takes milliseconds, and it
// is not compared when the step is indefinite.
struct StepSeen {
    int byClick;
    double duration;
    int indefinite;
};

} // namespace

// How start kinds turn sets into steps and step lengths.
TEST_F(AnimationTest, StartKindsMakeSteps)
{
    // Kind 1 waits for a click, 2 follows the previous set and 3 runs along with it. In the first
    // case 2000 and 1000 overlap, so the step lasts 2 seconds; in the third they follow each other
    // and make 3. With no click before it, kind 2 opens a step with byClick 0. One endless
    // animator makes its whole step indefinite.
    const struct {
        const char* what;
        std::vector<int> kinds;
        std::vector<double> lengths;
        std::vector<StepSeen> steps;
    } cases[] = {
        {"click, with previous, click", {1, 3, 1}, {2000, 1000, 500}, {{1, 2, 0}, {1, 0.5, 0}}},
        {"a first set after the previous runs by itself", {2}, {1500}, {{0, 1.5, 0}}},
        {"after the previous starts at its end", {1, 2}, {2000, 1000}, {{1, 3, 0}}},
        {"an animator without end", {1, 3}, {-1, 1000}, {{1, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one page, so the sets of the case before are removed first. The ASSERT
        // also keeps a failing removal from looping for ever.
        while (animation->GetAnimationSetCount() > 0)
            ASSERT_EQ(animation->EnsureElement()->RemoveAnimationSet(0), 0);
        for (size_t i = 0; i < c.kinds.size(); ++i)
            AddSet(c.kinds[i], {1}, c.lengths[i]);
        ASSERT_EQ(animation->GetStepCount(), static_cast<int>(c.steps.size()));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Start values that no expected result has, so an output left unwritten shows up.
            int byClick = -1;
            double duration = -1;
            uint8_t indefinite = 9;
            ASSERT_EQ(animation->GetStep(static_cast<int>(i), &byClick, &duration, &indefinite), 0);
            EXPECT_EQ(byClick, c.steps[i].byClick);
            EXPECT_EQ(indefinite, c.steps[i].indefinite);
            if (!indefinite) {
                EXPECT_DOUBLE_EQ(duration, c.steps[i].duration);
            }
        }
        // The index just past the last step is refused with 5, even when no outputs are passed.
        EXPECT_EQ(animation->GetStep(static_cast<int>(c.steps.size()), nullptr, nullptr, nullptr), 5);
    }
}

// The second set of "click, with previous, click" runs together with the
// first: both start at 0 in step 0.
TEST_F(AnimationTest, TimeSpansOfSetsAndPage)
{
    CXEKAnimationSet* a = AddSet(1, {1}, 2000);
    CXEKAnimationSet* b = AddSet(3, {2}, 1000);
    CXEKAnimationSet* c = AddSet(1, {1, 2}, 500);
    XEKAnimationTime start;
    XEKAnimationTime end;
    // The span calls fill in step and time; a caller's value in reserved must survive them.
    start.reserved = 77;
    ASSERT_EQ(animation->GetSetTimeSpan(b, &start, &end), 0);
    EXPECT_EQ(start.reserved, 77);
    EXPECT_EQ(start.step, 0);
    EXPECT_DOUBLE_EQ(start.time, 0);
    EXPECT_DOUBLE_EQ(end.time, 1);
    // The page's span ends at the last step with the time inside that step: step 1 at 0.5, not a
    // total of 2.5 seconds.
    ASSERT_EQ(animation->GetPageTimeSpan(&start, &end), 0);
    EXPECT_EQ(start.step, 0);
    EXPECT_EQ(end.step, 1);
    EXPECT_DOUBLE_EQ(end.time, 0.5);
    ASSERT_EQ(animation->GetSetTimeSpan(a, &start, &end), 0);
    EXPECT_DOUBLE_EQ(end.time, 2);
    EXPECT_EQ(animation->GetSetTimeSpan(nullptr, &start, &end), 5);
    (void)c;
}

// Targets the page does not have and items without an animator are logged
// and left out; the rest still runs.
TEST_F(AnimationTest, MissingTargetsAndAnimatorsAreLogged)
{
    AddSet(1, {99}, 1000);
    CXEKAnimationSet* set = AddSet(2, {1}, 1000);
    set->animations->push_back(new CXEKSimpleAnimation()); // no length: no animator
    // Taken before the first query, since the build inside GetStepCount is what writes the log
    // entries.
    const int before = m_context.GetDiagLog().GetCount();
    EXPECT_EQ(animation->GetStepCount(), 1);
    EXPECT_EQ(DescribeFrom(before), L"2:1222:@; 2:1223:@");
    // The flag marks objects that really got an animator: object 1 has one from the second set,
    // and object 2 is named by none.
    EXPECT_TRUE(first->animated);
    EXPECT_FALSE(second->animated);
}

// With the engine's own factory a frame gives the unit its animated value
// and the end of the frame takes it back.
TEST_F(AnimationTest, TheFactoryAnimatesUnits)
{
    // Null brings back the engine's own factory in place of the test one.
    XEKSetAnimatorFactory(nullptr);
    CXEKAnimationSet* set = animation->EnsureElement()->AddAnimationSet();
    set->trigger = CXEKAnimationSet::kByClick;
    set->refIDList = new std::vector<int>{1};
    CXEKSetAnimation* item = set->EnsureElement()->AddSetAnimation();
    item->attributeName = L"Alpha";
    item->to = L"0.5";
    // The item has an end but no duration, so its value holds until 1000 and the frame at 500
    // falls inside.
    item->end = CDuration{1000, false};
    ASSERT_EQ(animation->GetStepCount(), 1);
    ASSERT_NE(first->GetUnit(), nullptr);
    const CDuration time{500, false};
    ASSERT_EQ(animation->Start(0, &time), 0);
    EXPECT_FLOAT_EQ(first->GetUnit()->GetAlpha(), 0.5f);
    animation->Stop();
    EXPECT_FLOAT_EQ(first->GetUnit()->GetAlpha(), 1.0f);
}

// A click step of an alpha set and an offset interpolation, then a motion
// in sequence and a colour in parallel with it: each frame shows the values
// of its moment, and Stop gives the page back exactly.
TEST_F(AnimationTest, ClickSequenceAndParallelSetsAnimateThePage)
{
    XEKSetAnimatorFactory(nullptr);
    CXEKDrawParam param;
    CColorValue blue;
    blue.SetRGB(0, 0, 255);
    param.SetFillColor(blue);
    second->drawParam = &param;
    // Scale and offsets all differ from an untouched matrix, so a restore that merely reset it
    // would be noticed.
    second->ctm = CFloatMatrix{2, 0, 0, 2, 7, 9};
    CXEKPageAnimationElement* timeline = animation->EnsureElement();
    // Makes a set with one target and returns its editing element, ready for an item to be added.
    const auto makeSet = [&](int trigger, int target) {
        CXEKAnimationSet* set = timeline->AddAnimationSet();
        const int32_t id = target;
        EXPECT_EQ(set->EnsureElement()->SetRefIDs(&id, 1), 0);
        set->EnsureElement()->SetTrigger(trigger);
        return set->EnsureElement();
    };
    CXEKAnimationSetElement* click = makeSet(CXEKAnimationSet::kByClick, 1);
    CXEKSetAnimation* alpha = click->AddSetAnimation();
    alpha->attributeName = L"Alpha";
    alpha->to = L"0.5";
    alpha->end = CDuration{1000, false};
    CXEKSimpleAnimation* offset = click->AddSimpleAnimation();
    offset->attributeName = L"_Offset";
    offset->from = L"0 0";
    offset->to = L"10 20";
    offset->end = CDuration{1000, false};
    // This set starts when the click set ends at 1000, and the colour set below starts with it, so
    // both run from 1000 to 2000 in the same step.
    CXEKMotionAnimation* motion = makeSet(CXEKAnimationSet::kAfterPrevious, 2)->AddMotionAnimation();
    motion->path = L"S 0 0 L 100 0";
    motion->duration = CDuration{1000, false};
    // The repeat count is held in a CDuration as well, but its value is a number of runs, not
    // milliseconds.
    motion->repeatCount = CDuration{1, false};
    CXEKColorAnimation* color = makeSet(CXEKAnimationSet::kWithPrevious, 2)->AddColorAnimation();
    color->attributeName = L"FillColor";
    color->from = L"[R 0 0 0]";
    color->to = L"[R 255 255 255]";
    color->duration = CDuration{1000, false};
    color->repeatCount = CDuration{1, false};
    ASSERT_EQ(animation->GetStepCount(), 1);
    // One animator for each pairing of item and target: two for object 1 and two for object 2.
    ASSERT_EQ(animation->animators.size(), 4u);

    CXEKGraphicUnit* unit = first->GetUnit();
    ASSERT_NE(unit, nullptr);
    // At 500 the offset is halfway, 5 and 10, and object 2 has not begun. At 1500 the click set is
    // over, so alpha and offset are back to normal. The motion is at 50 on its path, which the
    // scale of 2 turns into 100; the matrix's own 7 and 9 are not added. Red is half of 255, cut
    // to 127.
    const struct {
        double time;
        float alpha;
        double offsetX, offsetY;
        float e, f;
        int red;
    } frames[] = {{500, 0.5f, 5, 10, 7, 9, 0}, {1500, 1.0f, 0, 0, 100, 0, 127}};
    for (const auto& frame : frames) {
        const CDuration time{frame.time, false};
        ASSERT_EQ(animation->Start(0, &time), 0);
        EXPECT_FLOAT_EQ(unit->GetAlpha(), frame.alpha) << frame.time;
        EXPECT_DOUBLE_EQ(first->offset[0], frame.offsetX) << frame.time;
        EXPECT_DOUBLE_EQ(first->offset[1], frame.offsetY) << frame.time;
        EXPECT_NEAR(second->GetCTM().e, frame.e, 1e-4) << frame.time;
        EXPECT_NEAR(second->GetCTM().f, frame.f, 1e-4) << frame.time;
        EXPECT_EQ(param.GetFillColorOrDefault().GetColor().red, frame.time < 1000 ? 0 : frame.red) << frame.time;
        animation->Stop();
        EXPECT_FLOAT_EQ(unit->GetAlpha(), 1.0f);
        EXPECT_EQ(first->offset[0], 0);
        EXPECT_EQ(first->offset[1], 0);
        const CFloatMatrix& ctm = second->GetCTM();
        // Compared exactly, not within a tolerance: Stop has to bring back the very values from
        // before the frame, not recompute them.
        EXPECT_TRUE(ctm.a == 2 && ctm.b == 0 && ctm.c == 0 && ctm.d == 2 && ctm.e == 7 && ctm.f == 9);
        EXPECT_EQ(param.GetFillColorOrDefault().GetColor().blue, 255);
    }
    // The parameter lives on this function's stack while the page belongs to the fixture and
    // outlives it, so the pointer must be cleared before returning.
    second->drawParam = nullptr;
}

// A frame is open from Start to Stop, and a second Start in between is refused with 1. The log
// shows that the refused call applied nothing.
TEST_F(AnimationTest, FramesStartOnceAndStopInReverse)
{
    CDuration time{250, false};
    EXPECT_EQ(animation->Start(0, &time), 5); // no sets, no steps
    AddSet(1, {1, 2}, 1000);
    AddSet(1, {2}, 1000);
    EXPECT_EQ(animation->Start(2, &time), 5);
    ASSERT_EQ(animation->Start(0, &time), 0);
    EXPECT_EQ(animation->Start(1, &time), 1);
    animation->Stop();
    // One item over two targets gives two animators. Undoing them in reverse matters when several
    // change the same object: the last change must go first for the original value to come back.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"apply 1 at 250", "apply 2 at 250", "restore 2", "restore 1"}));
    g_calls.clear();
    ASSERT_EQ(animation->Start(1, &time), 0);
    animation->Stop();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"apply 2 at 250", "restore 2"}));
}

// Overlapping animated objects stack as the page stacks them, whatever
// order the sets name them in.
TEST_F(AnimationTest, FramesDrawInPageOrder)
{
    // The set names object 2 first. Drawn in that order, red would end up on top, and the pixel at
    // 5,5, which both squares cover, would show it.
    AddSet(1, {2, 1}, 1000);
    PixelTarget target(32, 32);
    CDrawDevice device;
    ASSERT_TRUE(device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr));
    // No query comes before this, so drawing a frame must build the timeline by itself.
    animation->DrawFrame(&device, CFloatMatrix(), nullptr);
    device.DetachTarget();
    ASSERT_EQ(animation->animatedObjects.size(), 2u);
    EXPECT_EQ(animation->animatedObjects[0], first);
    EXPECT_EQ(target.At(5, 5), kBlue);
}

// Each edit makes the built timeline stale, and the next query has to count steps and mark objects
// afresh.
TEST_F(AnimationTest, EditsRebuildTheTimeline)
{
    CXEKPageAnimationElement& editor = *animation->EnsureElement();
    AddSet(1, {1}, 1000);
    EXPECT_EQ(animation->GetStepCount(), 1);
    AddSet(1, {2}, 1000);
    EXPECT_EQ(animation->GetStepCount(), 2);
    // A move onto the same place or past the end gives 5, whereas removing past the end gives 1
    // below.
    EXPECT_EQ(editor.MoveAnimationSet(0, 0), 5);
    EXPECT_EQ(editor.MoveAnimationSet(0, 2), 5);
    CXEKAnimationSet* firstSet = animation->GetAnimationSet(0);
    ASSERT_EQ(editor.MoveAnimationSet(0, 1), 0);
    EXPECT_EQ(animation->GetAnimationSet(1), firstSet);
    EXPECT_EQ(editor.RemoveAnimationSet(2), 1);
    // After the move, index 0 holds the set for object 2. Removing it leaves one step and must
    // also clear that object's animated flag.
    ASSERT_EQ(editor.RemoveAnimationSet(0), 0);
    EXPECT_EQ(animation->GetStepCount(), 1);
    EXPECT_TRUE(first->animated);
    EXPECT_FALSE(second->animated);
    EXPECT_EQ(animation->QueryInterface(79), animation);
    EXPECT_EQ(animation->QueryInterface(156), &editor);
}

// Merged pages: the sets move, and the page they came from no longer has
// them, so no set is built into two timelines or destroyed twice.
TEST_F(AnimationTest, TakenSetsLeaveTheirPage)
{
    AddSet(1, {1}, 1000);
    AddSet(3, {2}, 1000);
    auto target = std::make_unique<CXEKPageAnimation>();
    // Taking hands over the sets themselves, not copies: the parent changes to the new timeline
    // and the old one is left with no sets.
    ASSERT_EQ(target->EnsureElement()->TakeAnimationsFrom(animation, &m_context, nullptr), 0);
    EXPECT_EQ(target->GetAnimationSetCount(), 2);
    EXPECT_EQ(target->GetAnimationSet(0)->GetParent(), target.get());
    EXPECT_EQ(animation->GetAnimationSetCount(), 0);
    // This query rebuilds the emptied timeline, and object 1 loses its animated flag with it.
    EXPECT_EQ(animation->GetStepCount(), 0);
    EXPECT_FALSE(first->animated);
    // The page's own state can still be given sets of its own.
    AddSet(1, {2}, 1000);
    EXPECT_EQ(animation->GetStepCount(), 1);
}

}  // namespace ORVIA_UNITY_ID
