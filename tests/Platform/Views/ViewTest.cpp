/*
 * Checks a view tree from its geometry up to its pixels: frames, bounds and transforms, subview
 * order and ownership, autoresizing, coordinate conversion, hit testing, layout and drawing. Each
 * test builds its own tree without a window and shares only small helpers and colour constants
 * with the rest. Geometry is compared with rectangles worked out by hand, order by the identity of
 * the children, and drawing by rendering the tree into an image and probing single pixels. Small
 * view subclasses count their layouts or drawings, to show when work is skipped as well as what it
 * yields.
 */
#include "Platform/Views/View.h"
#include "Platform/Views/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Allows a thousandth of difference, since a rotation by a quarter turn leaves small rounding
// errors in the frame.
void ExpectRect(const CRect& actual, double x, double y, double w, double h)
{
    EXPECT_NEAR(actual.origin.x, x, 1e-3);
    EXPECT_NEAR(actual.origin.y, y, 1e-3);
    EXPECT_NEAR(actual.size.width, w, 1e-3);
    EXPECT_NEAR(actual.size.height, h, 1e-3);
}

// Lists the direct subviews in the superview's order as plain pointers, so a whole order can be
// compared at once. The pointers own nothing and are good only while the views live.
std::vector<CView*> Children(const CView& view)
{
    std::vector<CView*> out;
    for (const ViewPtr& v : view.Subviews()) {
        out.push_back(v.get());
    }
    return out;
}

TEST(ViewTest, FrameBoundsCentreAndTransform)
{
    ViewPtr v = CView::Create(MakeRect(10, 20, 100, 50));
    ExpectRect(v->Bounds(), 0, 0, 100, 50);
    // The centre is the origin plus half the size: 10 + 50 and 20 + 25.
    EXPECT_EQ(v->Center(), MakePoint(60, 45));
    v->SetBounds(MakeRect(5, 7, 80, 40)); // scrolls and shrinks about the centre
    // The centre stays at (60, 45), so the frame starts at 60 - 40 = 20 and 45 - 20 = 25. The
    // origin of the bounds does not enter the frame.
    ExpectRect(v->Frame(), 20, 25, 80, 40);
    v->SetCenter(MakePoint(0, 0));
    ExpectRect(v->Frame(), -40, -20, 80, 40);
    v->SetTransform(MakeScale(2, 0.5));
    // The frame is the box around the transformed bounds: 80 x 2 = 160 wide and 40 x 0.5 = 20 high
    // about the centre (0, 0). The bounds keep their own size.
    ExpectRect(v->Frame(), -80, -10, 160, 20);
    ExpectRect(v->Bounds(), 5, 7, 80, 40);
    // With a transform the frame moves the centre and leaves the size.
    v->SetFrame(MakeRect(0, 0, 10, 10));
    EXPECT_EQ(v->Center(), MakePoint(5, 5));
    ExpectRect(v->Bounds(), 5, 7, 80, 40);
    v->SetTransform(MakeRotation(M_PI / 2));
    // A quarter turn about (5, 5) swaps the sides, so 80 x 40 takes up 40 x 80.
    ExpectRect(v->Frame(), 5 - 20, 5 - 40, 40, 80);
}

TEST(ViewTest, FrameObserverSeesEveryChangeOnce)
{
    ViewPtr v = CView::Create(MakeRect(0, 0, 10, 10));
    std::vector<std::pair<CRect, CRect>> seen;
    // The observer is given the old frame and then the new one.
    v->SetFrameObserver([&](const CRect& a, const CRect& b) { seen.push_back({a, b}); });
    v->SetFrame(MakeRect(0, 0, 10, 10)); // unchanged: no call
    // Moving the centre or resizing the bounds also changes the frame: centre (10, 10) gives (5,
    // 5, 10, 10), and then a size of 4 about the same centre gives (8, 8, 4, 4).
    v->SetCenter(MakePoint(10, 10));
    v->SetBounds(MakeRect(0, 0, 4, 4));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, MakeRect(0, 0, 10, 10));
    EXPECT_EQ(seen[0].second, MakeRect(5, 5, 10, 10));
    EXPECT_EQ(seen[1].second, MakeRect(8, 8, 4, 4));
}

TEST(ViewTest, SubviewOrderOperations)
{
    ViewPtr root = CView::Create();
    ViewPtr a = CView::Create(), b = CView::Create(), c = CView::Create(), d = CView::Create();
    root->AddSubview(a);
    root->AddSubview(b);
    // Index 0 is the back of the order, so the new view goes beneath the two already there.
    root->InsertSubviewAt(c, 0);
    EXPECT_EQ(Children(*root), (std::vector<CView*>{c.get(), a.get(), b.get()}));
    root->InsertSubviewAbove(d, a.get());
    EXPECT_EQ(Children(*root), (std::vector<CView*>{c.get(), a.get(), d.get(), b.get()}));
    root->ExchangeSubviews(0, 3);
    root->ExchangeSubviews(0, 9); // out of range: nothing
    EXPECT_EQ(Children(*root), (std::vector<CView*>{b.get(), a.get(), d.get(), c.get()}));
    // From b, a, d, c the first call gives a, d, c, b and the second c, a, d, b.
    root->BringSubviewToFront(b.get());
    root->SendSubviewToBack(c.get());
    EXPECT_EQ(Children(*root), (std::vector<CView*>{c.get(), a.get(), d.get(), b.get()}));
    // The view leaves its old place first, so it appears once in the result and not twice.
    root->InsertSubviewBelow(b, c.get()); // a move inside the same superview
    EXPECT_EQ(Children(*root), (std::vector<CView*>{b.get(), c.get(), a.get(), d.get()}));
    // An index past the end puts the view last. As it is already a subview here, this is a move
    // too.
    root->InsertSubviewAt(a, 99);
    EXPECT_EQ(Children(*root), (std::vector<CView*>{b.get(), c.get(), d.get(), a.get()}));

    // Moving to another superview takes the view out of the first.
    c->AddSubview(d);
    EXPECT_EQ(d->Superview(), c.get());
    EXPECT_EQ(Children(*root), (std::vector<CView*>{b.get(), c.get(), a.get()}));
    // No cycles: a view never becomes a subview of itself or its descendant.
    d->AddSubview(root);
    // At this point root holds c and c holds d, so taking root into d would close a ring of owning
    // pointers. Both calls are refused and leave the tree unchanged.
    d->AddSubview(d);
    EXPECT_TRUE(d->Subviews().empty());
    EXPECT_EQ(root->Superview(), nullptr);
    EXPECT_TRUE(d->IsDescendantOf(root.get()));
    EXPECT_EQ(d->Root(), root.get());

    a->RemoveFromSuperview();
    EXPECT_EQ(a->Superview(), nullptr);
    EXPECT_EQ(Children(*root), (std::vector<CView*>{b.get(), c.get()}));
}

TEST(ViewTest, SuperviewIsKnownWeakly)
{
    ViewPtr child = CView::Create();
    std::weak_ptr<CView> watch;
    {
        ViewPtr parent = CView::Create();
        parent->AddSubview(child);
        watch = parent;
        // One reference is the test's and one the parent's list.
        EXPECT_EQ(child.use_count(), 2);
    }
    // The child does not keep its parent alive, and once the parent is gone it reports no
    // superview instead of a stale pointer.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(child->Superview(), nullptr);
    // A removal that drops the last reference is safe.
    ViewPtr parent = CView::Create();
    std::weak_ptr<CView> lone;
    {
        ViewPtr only = CView::Create();
        parent->AddSubview(only);
        lone = only;
    }
    // The temporary from lock() keeps the view alive until the end of the statement. After it
    // neither the parent's list nor anyone else holds the view, so it is destroyed.
    lone.lock()->RemoveFromSuperview();
    EXPECT_TRUE(lone.expired());
    EXPECT_TRUE(parent->Subviews().empty());
}

TEST(ViewTest, TagsFindDepthFirst)
{
    ViewPtr root = CView::Create();
    ViewPtr a = CView::Create(), a1 = CView::Create(), b = CView::Create();
    root->AddSubview(a);
    a->AddSubview(a1);
    root->AddSubview(b);
    a1->SetTag(104);
    b->SetTag(104);
    a->SetTag(755694);
    // Two views carry this tag. The nested one wins because the whole subtree of the first child
    // is searched before the second child.
    EXPECT_EQ(root->ViewWithTag(104), a1.get());
    EXPECT_EQ(root->ViewWithTag(755694), a.get());
    EXPECT_EQ(root->ViewWithTag(7), nullptr);
    // The search starts with the receiver itself, and a new view has tag 0, so 0 finds the root.
    EXPECT_EQ(root->ViewWithTag(0), root.get());
}

// A tablet screen turned from portrait to landscape; the frames below were
// worked out by hand: the flexible parts share the change in proportion to
// their lengths.
TEST(ViewTest, AutoresizingTurnsToLandscape)
{
    struct Case {
        unsigned mask;
        CRect portrait;
        CRect landscape;
    };
    // In the first row the size takes the whole change: 748 + 256 = 1004 and 984 - 256 = 728. In
    // the second the margins are equal in pairs, so each takes half: 184 + 128 = 312 and 312 - 128
    // = 184.
    const Case cases[] = {
        {18, MakeRect(10, 20, 748, 984), MakeRect(10, 20, 1004, 728)},
        {45, MakeRect(184, 312, 400, 400), MakeRect(312, 184, 400, 400)},
        // Left 100, right 468 share +256: 100 + 256 * 100 / 568.
        // Top 100, bottom 724 share -256: 100 - 256 * 100 / 824.
        {45, MakeRect(100, 100, 200, 200), MakeRect(100 + 25600.0 / 568, 100 - 25600.0 / 824, 200, 200)},
        {kAutoresizingNone, MakeRect(1, 2, 3, 4), MakeRect(1, 2, 3, 4)},
        // Flexible width and right margin: 668 and 0 ... width takes it all.
        {kAutoresizingFlexibleWidth | kAutoresizingFlexibleRightMargin, MakeRect(100, 0, 668, 10),
         MakeRect(100, 0, 924, 10)},
    };
    for (const Case& c : cases) {
        ViewPtr screen = CView::Create(MakeRect(0, 0, 768, 1024));
        ViewPtr v = CView::Create(c.portrait);
        v->SetAutoresizingMask(c.mask);
        screen->AddSubview(v);
        // The view is attached before this change, as it is the superview's change of size that
        // resizes it. Each row gets a new screen and so starts from portrait.
        screen->SetFrame(MakeRect(0, 0, 1024, 768));
        SCOPED_TRACE(c.mask);
        ExpectRect(v->Frame(), c.landscape.origin.x, c.landscape.origin.y, c.landscape.size.width,
                   c.landscape.size.height);
    }
    // Nested: a grown subview resizes its own subviews; switched off, none.
    ViewPtr screen = CView::Create(MakeRect(0, 0, 768, 1024));
    ViewPtr body = CView::Create(MakeRect(0, 0, 768, 1024));
    ViewPtr bar = CView::Create(MakeRect(0, 0, 768, 44));
    body->SetAutoresizingMask(18);
    bar->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    screen->AddSubview(body);
    body->AddSubview(bar);
    screen->SetFrame(MakeRect(0, 0, 1024, 768));
    // Only the screen was set; the change went through the body to the bar.
    ExpectRect(bar->Frame(), 0, 0, 1024, 44);
    // A view resized by its superview is marked for layout as if its own frame had been set.
    EXPECT_TRUE(body->NeedsLayout());
    // Switched off on the body only: the body still follows the screen back to 768, while the bar
    // inside it keeps its 1024.
    body->SetAutoresizesSubviews(false);
    screen->SetFrame(MakeRect(0, 0, 768, 1024));
    ExpectRect(body->Frame(), 0, 0, 768, 1024);
    ExpectRect(bar->Frame(), 0, 0, 1024, 44);
}

TEST(ViewTest, ConversionsAndHitTests)
{
    ViewPtr root = CView::Create(MakeRect(0, 0, 300, 300));
    ViewPtr scroller = CView::Create(MakeRect(50, 50, 100, 100));
    scroller->SetBounds(MakeRect(0, 200, 100, 100)); // scrolled down by 200
    ViewPtr item = CView::Create(MakeRect(10, 210, 20, 20));
    ViewPtr turned = CView::Create(MakeRect(200, 200, 40, 20));
    turned->SetTransform(MakeRotation(M_PI / 2)); // now 20 wide, 40 high about (220, 210)
    root->AddSubview(scroller);
    scroller->AddSubview(item);
    root->AddSubview(turned);

    // With no target view the point is given in the coordinates of the top of the tree. The item
    // lies at (10, 210), less the scrolled 200 is (10, 10), plus the scroller's (50, 50) makes
    // (60, 60).
    const CPoint p = item->ConvertPointTo(MakePoint(0, 0), nullptr);
    EXPECT_NEAR(p.x, 60, 1e-4);
    EXPECT_NEAR(p.y, 60, 1e-4);
    const CPoint back = item->ConvertPointFrom(MakePoint(65, 70), root.get());
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 10, 1e-4);
    // Worked by hand: (60..80, 60..80) less the centre (220, 210), turned
    // back by a quarter, plus the anchor (20, 10).
    ExpectRect(item->ConvertRectTo(item->Bounds(), turned.get()), -130, 150, 20, 20);
    // 40 x 20 turned by a quarter about (220, 210) covers 210 to 230 across and 190 to 230 down.
    ExpectRect(turned->ConvertRectTo(turned->Bounds(), root.get()), 210, 190, 20, 40);

    struct Case {
        CPoint at;
        CView* hit;
    };
    // (215, 225) lies in the turned view only after its rotation and (235, 210) only before it, so
    // the pair shows that hits follow what is seen.
    const Case cases[] = {
        {MakePoint(65, 65), item.get()},   {MakePoint(55, 55), scroller.get()},
        {MakePoint(5, 5), root.get()},     {MakePoint(215, 225), turned.get()},
        {MakePoint(235, 210), root.get()}, {MakePoint(300, 10), nullptr}, // far edge is outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root->HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
    }
    // A view that takes no touches lets them through to the one beneath it.
    item->SetUserInteractionEnabled(false);
    EXPECT_EQ(root->HitTest(MakePoint(65, 65)), scroller.get());
    // A hidden or fully transparent view drops out of the search together with its subviews, so
    // the root is hit.
    scroller->SetHidden(true);
    EXPECT_EQ(root->HitTest(MakePoint(65, 65)), root.get());
    scroller->SetHidden(false);
    scroller->SetAlpha(0);
    EXPECT_EQ(root->HitTest(MakePoint(65, 65)), root.get());
}

TEST(ViewTest, DescriptionIsUniquePerView)
{
    ViewPtr a = CView::Create(MakeRect(1, 2, 3, 4)), b = CView::Create(MakeRect(1, 2, 3, 4));
    // Both frames are equal, so the text has to hold something that tells the views apart.
    EXPECT_NE(a->Description(), b->Description());
    EXPECT_NE(a->Description().find("frame = (1 2; 3 4)"), std::string::npos);
}

class CLayoutCounter : public CView {
public:
    using CView::CView;
    int layouts = 0;

protected:
    void LayoutSubviews() override { ++layouts; }
};

TEST(ViewTest, LayoutRunsOnlyWhenNeeded)
{
    auto v = std::make_shared<CLayoutCounter>(MakeRect(0, 0, 10, 10));
    v->LayoutIfNeeded();
    v->LayoutIfNeeded();
    // A new view starts out needing layout. The second call finds nothing to do.
    EXPECT_EQ(v->layouts, 1);
    v->SetFrame(MakeRect(0, 0, 10, 10)); // same size: no layout
    v->LayoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->SetFrame(MakeRect(0, 0, 20, 10));
    v->LayoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
}

// ---- drawing ----

CColor255 Probe(const CImage& image, double x, double y, float scale = 1)
{
    // Takes points and turns them into pixels by cutting off the fraction: 39.5 becomes pixel 39
    // at scale 1 and pixel 79, the last of 80, at scale 2.
    return image.PixelAt(int(x * scale), int(y * scale));
}

const CColor255 kRed255{255, 0, 0, 255}, kBlue255{0, 0, 255, 255}, kClear255{0, 0, 0, 0};

TEST(ViewTest, SnapshotDrawsBackgroundsSubviewsAndClips)
{
    ViewPtr root = CView::Create(MakeRect(0, 0, 40, 30));
    root->SetBackgroundColor(MakeColor(1, 0, 0));
    ViewPtr box = CView::Create(MakeRect(10, 5, 10, 10));
    box->SetBackgroundColor(MakeColor(0, 0, 1));
    box->SetClipsToBounds(true);
    // In the root it would cover (15, 10) to (35, 30), but the box ends at (20, 15), so only a
    // corner of 5 x 5 remains visible.
    ViewPtr spill = CView::Create(MakeRect(5, 5, 20, 20)); // half outside box
    spill->SetBackgroundColor(MakeColor(0, 1, 0));
    box->AddSubview(spill);
    root->AddSubview(box);
    ViewPtr hidden = CView::Create(MakeRect(0, 0, 5, 5));
    // Coloured unlike the root, so it would show in the probe at (2, 2) if it were drawn.
    hidden->SetBackgroundColor(MakeColor(0, 0, 1));
    hidden->SetHidden(true);
    root->AddSubview(hidden);

    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const CImage image = SnapshotView(*root, scale);
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image.PixelWidth(), int(40 * scale));
        EXPECT_EQ(Probe(image, 2, 2, scale), kRed255);   // hidden view left out
        EXPECT_EQ(Probe(image, 12, 7, scale), kBlue255); // box, under spill's corner
        EXPECT_EQ(Probe(image, 17, 12, scale), (CColor255{0, 255, 0, 255}));
        EXPECT_EQ(Probe(image, 22, 12, scale), kRed255); // spill clipped away
        EXPECT_EQ(Probe(image, 39.5, 29.5, scale), kRed255);
    }
    // Scrolling the root moves what it shows; nothing is painted outside.
    root->SetBounds(MakeRect(10, 5, 40, 30));
    const CImage scrolled = SnapshotView(*root);
    EXPECT_EQ(Probe(scrolled, 2, 2), kBlue255);
    root->SetBackgroundColor(std::nullopt);
    // Without a background the uncovered part of the picture stays fully transparent.
    EXPECT_EQ(Probe(SnapshotView(*root), 30, 20), kClear255);
}

// A picture background repeats from the view's own origin, upright, and
// gives way to a colour set after it (and the colour to a picture).
TEST(ViewTest, PatternBackgroundRepeatsFromTheViewsOrigin)
{
    // 2 x 2 pixels: red at the top left, blue elsewhere.
    auto* pixels = new uint32_t[4]{0xffff0000u, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu};
    // Each row is 2 pixels of 4 bytes. The image takes over the buffer, and its release function
    // casts back to the allocated type because delete[] has to match the new[] above.
    const CImage tile = CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), 2, 2, 8, EPixelFormat::kPremultipliedARGB, 1,
                                      [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
    ASSERT_TRUE(tile.IsValid());
    ViewPtr root = CView::Create(MakeRect(0, 0, 12, 12));
    // The odd origin matters: a tile laid out from the root's origin would put blue at (3, 3),
    // where the first probe expects red.
    ViewPtr patterned = CView::Create(MakeRect(3, 3, 7, 7));
    patterned->SetBackgroundPattern(tile);
    root->AddSubview(patterned);

    const CImage image = SnapshotView(*root);
    const struct {
        double x, y;
        CColor255 expected;
    } probes[] = {
        {3.5, 3.5, kRed255}, {4.5, 3.5, kBlue255},  {3.5, 4.5, kBlue255},   {5.5, 5.5, kRed255},
        {9.5, 9.5, kRed255}, {2.5, 3.5, kClear255}, {10.5, 5.5, kClear255},
    };
    // Red returns every second pixel in both directions, at offsets 0, 2 and 6 from the corner.
    // The two transparent probes lie just outside the left and right edges.
    for (const auto& probe : probes) {
        SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
        EXPECT_EQ(Probe(image, probe.x, probe.y), probe.expected);
    }

    patterned->SetBackgroundColor(MakeColor(0, 1, 0));
    EXPECT_FALSE(patterned->BackgroundPattern().IsValid());
    EXPECT_EQ(Probe(SnapshotView(*root), 5.5, 5.5), (CColor255{0, 255, 0, 255}));
    patterned->SetBackgroundPattern(tile);
    EXPECT_FALSE(patterned->BackgroundColor());
    EXPECT_EQ(Probe(SnapshotView(*root), 5.5, 5.5), kRed255);
    // An invalid image removes the pattern and does not bring back the colour set before it.
    patterned->SetBackgroundPattern(CImage());
    EXPECT_EQ(Probe(SnapshotView(*root), 5.5, 5.5), kClear255);
}

TEST(ViewTest, SnapshotAlphaTransformAndBorder)
{
    ViewPtr root = CView::Create(MakeRect(0, 0, 40, 40));
    root->SetBackgroundColor(MakeColor(1, 1, 1));
    ViewPtr faint = CView::Create(MakeRect(0, 0, 10, 10));
    faint->SetBackgroundColor(MakeColor(0, 0, 0));
    faint->SetAlpha(0.5);
    ViewPtr bar = CView::Create(MakeRect(15, 25, 20, 4)); // turned upright about (25, 27)
    bar->SetBackgroundColor(MakeColor(0, 0, 1));
    bar->SetTransform(MakeRotation(M_PI / 2));
    ViewPtr framed = CView::Create(MakeRect(0, 20, 10, 10));
    framed->SetBorderWidth(2);
    framed->SetBorderColor(MakeColor(1, 0, 0));
    root->AddSubview(faint);
    root->AddSubview(bar);
    root->AddSubview(framed);

    const CImage image = SnapshotView(*root);
    const CColor255 grey = Probe(image, 5, 5);
    // Half of black over white gives about 128; the margin of 2 leaves room for rounding.
    EXPECT_NEAR(grey.red, 128, 2);
    // Turned, the bar covers 23 to 27 across and 17 to 37 down. This point lies in it only after
    // the turn, and the next one, which must be white, only before it.
    EXPECT_EQ(Probe(image, 25.5, 18.5), kBlue255);
    EXPECT_EQ(Probe(image, 30.5, 27.5), (CColor255{255, 255, 255, 255}));
    EXPECT_EQ(Probe(image, 0.5, 25.5), kRed255);
    // The border is drawn inside the edge, 2 points wide. The middle has no background, so the
    // white root shows through.
    EXPECT_EQ(Probe(image, 5.5, 25.5), (CColor255{255, 255, 255, 255}));
}

// Draws the superview's picture, as a magnifier does.
class CMagnifier : public CView {
public:
    using CView::CView;
    CImage seen;
    int draws = 0;

protected:
    void Draw(CGraphicsContext&, const CRect&) override
    {
        ++draws;
        if (Superview()) {
            // Renders the superview again while this view is itself being drawn. This ends only
            // because the inner render leaves this view out.
            seen = SnapshotView(*Superview());
        }
    }
};

TEST(ViewTest, RenderingAnAncestorLeavesTheRendererOut)
{
    ViewPtr root = CView::Create(MakeRect(0, 0, 20, 20));
    root->SetBackgroundColor(MakeColor(1, 0, 0));
    auto lens = std::make_shared<CMagnifier>(MakeRect(0, 0, 10, 10));
    lens->SetBackgroundColor(MakeColor(0, 0, 1));
    root->AddSubview(lens);
    const CImage outer = SnapshotView(*root);
    // Would be higher if the inner picture had drawn the lens again.
    EXPECT_EQ(lens->draws, 1);
    EXPECT_EQ(Probe(outer, 5, 5), kBlue255);
    ASSERT_TRUE(lens->seen.IsValid());
    EXPECT_EQ(Probe(lens->seen, 5, 5), kRed255); // the ancestor without the lens
}

// Counts its drawings.
class CCountedView : public CView {
public:
    using CView::CView;
    // Goes up once for each render that reaches the view, which shows whether the view was skipped
    // even where the pixels would look the same.
    int draws = 0;

protected:
    void Draw(CGraphicsContext&, const CRect&) override { ++draws; }
};

// A render limited to an area changes the pixels inside it as a whole
// render would, leaves those outside as they were, and does not draw the
// views that lie wholly outside it (a turned view and a shadow count by the
// room they take on the screen).
TEST(ViewTest, RenderInAnAreaRedrawsOnlyThere)
{
    ViewPtr root = CView::Create(MakeRect(0, 0, 60, 40));
    root->SetBackgroundColor(MakeColor(1, 1, 1));
    auto far = std::make_shared<CCountedView>(MakeRect(40, 20, 10, 10));
    far->SetBackgroundColor(MakeColor(0, 0, 1));
    root->AddSubview(far);
    auto near = std::make_shared<CCountedView>(MakeRect(5, 5, 10, 10));
    near->SetBackgroundColor(MakeColor(0, 0, 1));
    root->AddSubview(near);
    // Its frame turned into the area, its bounds alone not.
    auto turned = std::make_shared<CCountedView>(MakeRect(22, 2, 4, 30));
    // The centre is (24, 17), so the turned view covers 9 to 39 across and 15 to 19 down and
    // reaches into the area, while unturned it would begin at 22.
    turned->SetTransform(MakeRotation(3.14159265358979 / 2));
    turned->SetBackgroundColor(MakeColor(0, 1, 0));
    root->AddSubview(turned);
    // Its shadow falls into the area, the view itself not.
    auto shaded = std::make_shared<CCountedView>(MakeRect(5, 26, 10, 10));
    shaded->SetBackgroundColor(MakeColor(0, 0, 1));
    shaded->SetShadowOpacity(1);
    // The view starts at 26, below the area's edge at 20. Moved up by 8, its shadow starts at 18
    // and crosses that edge.
    shaded->SetShadowOffset(MakeSize(0, -8));
    root->AddSubview(shaded);

    const CRect area = MakeRect(0, 0, 20, 20);
    ASSERT_TRUE(BeginImageContext(root->Bounds().size, true, 1));
    // Both renders go into this one context, so the limited one paints over the result of the full
    // one. The reference is used only until the context is ended below.
    CGraphicsContext& context = *CurrentContext();
    root->RenderInContext(context);
    EXPECT_EQ(far->draws, 1);
    // Everything changes colour; only the area is drawn again.
    for (CView* view : std::vector<CView*>{far.get(), near.get(), turned.get(), shaded.get()})
        view->SetBackgroundColor(MakeColor(1, 0, 0));
    root->RenderInContext(context, area);
    const CImage limited = EndImageContextWithImage();
    ASSERT_TRUE(limited.IsValid());
    // The counts are compared before the snapshot further down, which draws every view once more.
    EXPECT_EQ(far->draws, 1) << "a view outside the area is not drawn";
    EXPECT_EQ(near->draws, 2);
    EXPECT_EQ(turned->draws, 2);
    EXPECT_EQ(shaded->draws, 2);
    // The view has been red since the first render, so blue here shows that its old pixels were
    // not touched.
    EXPECT_EQ(Probe(limited, 45, 25), kBlue255) << "left as it was";
    const CImage whole = SnapshotView(*root);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // ASSERT stops at the first wrong pixel instead of reporting up to 400 of them.
            ASSERT_EQ(Probe(limited, x, y), Probe(whole, x, y)) << x << "," << y;
        }
    EXPECT_EQ(Probe(limited, 10, 10), kRed255);
    // The point lies in the turned view but to the right of the area, so it keeps the green of the
    // first render.
    EXPECT_EQ(Probe(limited, 30, 17), (CColor255{0, 255, 0, 255})) << "the turned view is drawn up to the area only";
}

TEST(ViewTest, SnapshotOfNothingIsEmpty)
{
    // Created without a frame, the view has no size, so there is nothing to make a picture of.
    ViewPtr none = CView::Create();
    EXPECT_FALSE(SnapshotView(*none).IsValid());
    std::vector<uint8_t> png;
    // The result is an error code: zero means a picture was written, anything else that there was
    // none.
    EXPECT_NE(SnapshotPNG(*none, 1, &png), 0);
    ViewPtr some = CView::Create(MakeRect(0, 0, 3, 3));
    EXPECT_EQ(SnapshotPNG(*some, 1, &png), 0);
    // A PNG begins with a signature of eight bytes, the second of which is the letter P. A longer
    // result has more than the signature alone, and the check keeps the access below in range.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
}

} // namespace
} // namespace ORVIA_UNITY_ID
