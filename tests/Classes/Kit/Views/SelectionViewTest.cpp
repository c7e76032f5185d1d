#include "Classes/Kit/Views/SelectionView.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Views/SearchResultView.h"
#include "Classes/Kit/Views/SelectionTextController.h"
#include "Platform/Views/Snapshot.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

// Records what the text controller passes on.
struct Recorder : CMKSelectViewControllerDelegate {
    std::vector<std::string> calls;
    pf::CPoint start, end;
    void Note(const char* name, const pf::CPoint& s, const pf::CPoint& e)
    {
        calls.push_back(name);
        start = s;
        end = e;
    }
    void beginchangeStartPoint(const pf::CPoint& s, const pf::CPoint& e) override { Note("beginStart", s, e); }
    void beginchangeEndPoint(const pf::CPoint& s, const pf::CPoint& e) override { Note("beginEnd", s, e); }
    void changeStartPoint(const pf::CPoint& s, const pf::CPoint& e) override { Note("changeStart", s, e); }
    void changeEndPoint(const pf::CPoint& s, const pf::CPoint& e) override { Note("changeEnd", s, e); }
    void didChangedStartPoint(const pf::CPoint& s, const pf::CPoint& e) override { Note("didStart", s, e); }
    void didChangedEndPoint(const pf::CPoint& s, const pf::CPoint& e) override { Note("didEnd", s, e); }
    void selectCancelled(const pf::CPoint& p) override { Note("cancelled", p, p); }
    void cancelSelectText(pf::CView*) override { calls.push_back("remove"); }
    void showSelectionMenu() override { calls.push_back("menu"); }
};

struct Selection {
    explicit Selection(pf::EDeviceProfile profile = pf::EDeviceProfile::kPhone) : kit(profile)
    {
        text.setSelectControllerDelegate(&recorder);
        holder->SetBackgroundColor(pf::WhiteColor());
    }
    CMKSelectionView& View() { return *text.selectionView(); }
    void Show(const std::vector<pf::CRect>& rects) { text.addSelectionText(holder->Frame(), rects, *holder); }

    KitScope kit;
    std::shared_ptr<pf::CView> holder = pf::CView::Create(pf::MakeRect(0, 0, 300, 400));
    CMKSelectionTextController text;
    Recorder recorder;
};

// One rectangle carries both carets and both handles; the handles sit 8
// points above the start and below the end.
TEST(SelectionViewTest, OneRectangleCarriesBothEnds)
{
    Selection s;
    s.Show({pf::MakeRect(40, 100, 80, 20)});
    CMKSelectionView& v = s.View();
    EXPECT_EQ(v.Tag(), kMKSelectionViewTag);
    EXPECT_EQ(v.ptStart(), pf::MakePoint(40, 100));
    EXPECT_EQ(v.ptEnd(), pf::MakePoint(120, 120));
    EXPECT_EQ(v.rcStartRect(), pf::MakeRect(35, 90, 10, 10));
    EXPECT_EQ(v.rcEndRect(), pf::MakeRect(115, 120, 10, 10));
    ASSERT_NE(v.startPointView(), nullptr);
    ASSERT_NE(v.endPointView(), nullptr);
    EXPECT_EQ(v.startPointView()->Center(), pf::MakePoint(40, 92));
    EXPECT_EQ(v.endPointView()->Center(), pf::MakePoint(120, 128));
    // The handle picture of the kit bundle, sized to it.
    EXPECT_EQ(v.startPointView()->Frame().size, pf::MakeSize(16, 16));
    // Drawn: the fill inside the rectangle, the page around it untouched.
    const pf::CImage shot = pf::SnapshotView(*s.holder);
    const pf::CColor255 inside = shot.PixelAt(80, 110);
    EXPECT_LT(inside.red, 200);
    EXPECT_GT(inside.blue, 200);
    EXPECT_EQ(shot.PixelAt(200, 300).red, 255);
}

// A touch in both handle areas drags the start; the handle not dragged
// keeps the point the selection controller set, not the one drawn.
TEST(SelectionViewTest, HandleDragsCompleteTheOtherEnd)
{
    Selection s;
    s.Show({pf::MakeRect(40, 100, 10, 5)});
    s.text.setPtStart(pf::MakePoint(1, 2));
    s.text.setPtEnd(pf::MakePoint(3, 4));
    // Start area (15..65, 70..120) and end area (25..75, 85..135) overlap.
    s.View().touchesBegan(pf::MakePoint(45, 100));
    s.View().touchesMoved(pf::MakePoint(30, 100));
    s.View().touchesEnded(pf::MakePoint(20, 100));
    EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{"beginStart", "changeStart", "didStart"}));
    EXPECT_EQ(s.recorder.start, pf::MakePoint(20, 100));
    EXPECT_EQ(s.recorder.end, pf::MakePoint(3, 4));
    EXPECT_TRUE(s.View().isInCurrentRect());
    s.recorder.calls.clear();
    s.View().touchesBegan(pf::MakePoint(60, 125));
    s.View().touchesMoved(pf::MakePoint(70, 200));
    EXPECT_EQ(s.recorder.start, pf::MakePoint(1, 2));
    EXPECT_EQ(s.recorder.end, pf::MakePoint(70, 200));
    // A cancelled drag ends like a finished one; the magnifier goes.
    s.View().touchesCancelled(pf::MakePoint(70, 210));
    EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{"beginEnd", "changeEnd", "didEnd"}));
    EXPECT_EQ(s.holder->ViewWithTag(kMKMagnifyViewTag), nullptr);
    EXPECT_EQ(s.holder->ViewWithTag(kMKMagnifyGlassTag), nullptr);
}

// Taps beside the selection open the menu within the margin (20 points on
// tablets, 10 on phones), never on the grown border; elsewhere the
// selection is asked to go.
TEST(SelectionViewTest, TapToleranceByDevice)
{
    const struct {
        pf::EDeviceProfile device;
        double beside;
        const char* expected;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, 19, "menu"},  {pf::EDeviceProfile::kTablet, 20, "remove"},
        {pf::EDeviceProfile::kTablet, 0, "menu"},   {pf::EDeviceProfile::kPhone, 9, "menu"},
        {pf::EDeviceProfile::kPhone, 10, "remove"}, {pf::EDeviceProfile::kPhoneTall, 9.5, "menu"},
        {pf::EDeviceProfile::kPhone, 40, "remove"},
    };
    for (const auto& c : cases) {
        Selection s(c.device);
        s.Show({pf::MakeRect(100, 200, 50, 20), pf::MakeRect(40, 300, 200, 20)});
        // Right of the first rectangle, at its middle height.
        s.View().touchesEnded(pf::MakePoint(150 + c.beside, 210));
        ASSERT_EQ(s.recorder.calls.size(), 1u);
        EXPECT_EQ(s.recorder.calls[0], c.expected) << c.beside;
        EXPECT_EQ(s.View().isInCurrentRect(), std::string(c.expected) == "menu");
    }
}

// A selection without rectangles goes on a tap and offers no handle; a
// cancelled touch after a tap on the selection reports nothing, after a
// tap beside it the cancel is reported.
TEST(SelectionViewTest, TapsWithoutRectanglesAndCancels)
{
    Selection s;
    s.Show({});
    s.View().touchesBegan(pf::MakePoint(2, 2));
    EXPECT_FALSE(s.View().isDraggingHandle());
    s.View().touchesEnded(pf::MakePoint(2, 2));
    EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{"remove"}));
    s.recorder.calls.clear();
    s.Show({pf::MakeRect(40, 100, 80, 20)});
    s.View().touchesEnded(pf::MakePoint(60, 110));
    s.View().touchesCancelled(pf::MakePoint(200, 300));
    EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{"menu"}));
    s.View().touchesEnded(pf::MakePoint(200, 300));
    s.View().touchesCancelled(pf::MakePoint(200, 300));
    EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{"menu", "remove", "cancelled"}));
}

// Engines may answer NaN, 10^9-point or thousands of rectangles: what is not
// finite is left out, only what lies inside the view is drawn, the handles
// stay near the view.
TEST(SelectionViewTest, HostileRectanglesDrawBounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<pf::CRect>> sets = {
        {pf::MakeRect(nan, nan, 10, 10), pf::MakeRect(50, 60, 20, 10), pf::MakeRect(0, 0, nan, 5)},
        {pf::MakeRect(-1e9, -1e9, 2e9, 2e9)},
        {pf::MakeRect(1e9, 1e9, 1e9, 1e9), pf::MakeRect(50, 60, 20, 10)},
        std::vector<pf::CRect>(10000, pf::MakeRect(50, 60, 20, 10)),
    };
    for (const auto& rects : sets) {
        Selection s;
        s.Show(rects);
        const pf::CImage shot = pf::SnapshotView(*s.holder);
        ASSERT_EQ(shot.PixelWidth(), 300);
        for (pf::CImageView* handle : {s.View().startPointView(), s.View().endPointView()}) {
            ASSERT_NE(handle, nullptr);
            EXPECT_TRUE(pf::Contains(pf::Inset(s.holder->Bounds(), -50, -50), handle->Center()));
        }
    }
}

// The magnifier: 57 and 60 points when first shown, 115 and 120 from the
// next update, centred above the finger, allowed out at the top, never
// drawing itself; hidden and shown again on request.
TEST(SelectionViewTest, MagnifierSizesAndPicture)
{
    Selection s;
    s.text.setPtMagnify(pf::MakePoint(100, 200));
    s.Show({pf::MakeRect(40, 100, 80, 20)});
    auto* magnify = dynamic_cast<MagnifyView*>(s.holder->ViewWithTag(kMKMagnifyViewTag));
    auto* glass = dynamic_cast<MagnifyGlass*>(s.holder->ViewWithTag(kMKMagnifyGlassTag));
    ASSERT_NE(magnify, nullptr);
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(magnify->Frame(), pf::MakeRect(100 - 28.5, 200 - 40 - 57, 57, 57));
    EXPECT_EQ(glass->Frame(), pf::MakeRect(70, 200 - 97 - 30, 60, 60));
    // The frame image lies right above the magnifier.
    const auto& subs = s.holder->Subviews();
    for (size_t i = 0; i + 1 < subs.size(); ++i) {
        if (subs[i].get() == magnify) {
            EXPECT_EQ(subs[i + 1].get(), glass);
        }
    }
    s.text.setPtMagnify(pf::MakePoint(150, 30));
    s.Show({pf::MakeRect(40, 100, 80, 20)});
    EXPECT_EQ(magnify->Frame(), pf::MakeRect(150 - 57.5, 30 - 97.5 - 57.5, 115, 115));
    EXPECT_EQ(glass->Frame(), pf::MakeRect(90, 30 - 97 - 60, 120, 120));
    EXPECT_LT(magnify->Frame().origin.y, 0);
    // Its picture is the holder's content enlarged 1.5 times about the
    // finger: a black square of 10 points fills 15 in the magnifier.
    auto square = pf::CView::Create(pf::MakeRect(145, 25, 10, 10));
    square->SetBackgroundColor(pf::BlackColor());
    s.holder->InsertSubviewAt(square, 0);
    s.text.setPtMagnify(pf::MakePoint(150, 30));
    s.text.setMagnifyVisible(false, *s.holder);
    EXPECT_EQ(s.holder->ViewWithTag(kMKMagnifyViewTag), nullptr);
    s.text.setPtMagnify(pf::MakePoint(150, 230));
    square->SetFrame(pf::MakeRect(145, 225, 10, 10));
    s.text.setMagnifyVisible(true, *s.holder);
    magnify = dynamic_cast<MagnifyView*>(s.holder->ViewWithTag(kMKMagnifyViewTag));
    ASSERT_NE(magnify, nullptr);
    magnify->SetFrame(pf::MakeRect(0, 0, 115, 115));
    magnify->setTouchPoint(pf::MakePoint(150, 230));
    const pf::CImage shot = pf::SnapshotView(*magnify);
    // Centre black, 7 points off still black, 9 points off not.
    EXPECT_LT(shot.PixelAt(57, 57).red, 50);
    EXPECT_LT(shot.PixelAt(57 + 7, 57).red, 50);
    EXPECT_GT(shot.PixelAt(57 + 9, 57).red, 200);
}

// One search overlay per holder; show false only removes; the overlay's
// frame is the hit's bounding box and each rectangle lands in place.
TEST(SelectionViewTest, SearchOverlayIsOneAndCoversTheHit)
{
    KitScope kit;
    auto holder = pf::CView::Create(pf::MakeRect(0, 0, 300, 400));
    holder->SetBackgroundColor(pf::WhiteColor());
    const std::vector<pf::CRect> hit{pf::MakeRect(100, 50, 80, 20), pf::MakeRect(20, 70, 60, 20)};
    CMKSearchResultObject::showSearchResult(hit, pf::MakeRect(20, 50, 160, 40), *holder, true);
    CMKSearchResultObject::showSearchResult(hit, pf::MakeRect(20, 50, 160, 40), *holder, true);
    int overlays = 0;
    for (const auto& v : holder->Subviews())
        overlays += v->Tag() == kMKSearchResultTag;
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(holder->ViewWithTag(kMKSearchResultTag)->Frame(), pf::MakeRect(20, 50, 160, 40));
    const pf::CImage shot = pf::SnapshotView(*holder);
    EXPECT_LT(shot.PixelAt(120, 60).red, 200);  // in the first line
    EXPECT_LT(shot.PixelAt(40, 80).red, 200);   // in the second
    EXPECT_EQ(shot.PixelAt(40, 60).red, 255);   // inside the box, outside the hit
    CMKSearchResultObject::showSearchResult(hit, pf::MakeRect(20, 50, 160, 40), *holder, false);
    EXPECT_EQ(holder->ViewWithTag(kMKSearchResultTag), nullptr);
}

}  // namespace ORVIA_UNITY_ID
