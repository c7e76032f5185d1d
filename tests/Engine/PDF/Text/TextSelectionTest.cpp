#include <gtest/gtest.h>

#include <array>

#include "TextFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// Two lines at font size 10, characters 5 wide from x 10: "Hello world"
// (boxes y -23.5 to -10.5) over "second line" (y -43.5 to -30.5).
class TextSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.Show(10, -20, U"Hello world");
        t.Show(10, -40, U"second line");
        t.Build();
    }
    static std::array<double, 4> Rect(const CDPKTextSpanList* list, int i)
    {
        std::array<double, 4> r{};
        list->GetAt(i)->GetRect(r.data());
        return r;
    }
    TextFixture t;
};

TEST_F(TextSelection, FlowSelection)
{
    const struct {
        const char* name;
        double x1, y1, x2, y2;
        const char* texts;
    } kCases[] = {
        {"inside one line", 22, -15, 47, -15, "llo wo"},
        {"over two lines", 22, -15, 27, -35, "llo world|seco"},
        {"backward", 27, -35, 22, -15, "llo world|seco"},
        // Past the line's end by less than a character width snaps to it.
        {"just past the end", 22, -15, 68, -15, "llo world"},
        {"far past the end", 22, -15, 75, -15, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CDPKTextSpanList* list = t.page.Store().SelectText(c.x1, c.y1, c.x2, c.y2, 1);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(TextFixture::Texts(list), c.texts);
    }
    const CDPKTextSpanList* list = t.page.Store().SelectText(22, -15, 47, -15, 1);
    EXPECT_EQ(Rect(list, 0), (std::array<double, 4>{20, -23.5, 50, -10.5}));
    list = t.page.Store().SelectText(22, -15, 27, -35, 1);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Rect(list, 0), (std::array<double, 4>{20, -23.5, 65, -10.5}));
    EXPECT_EQ(Rect(list, 1), (std::array<double, 4>{10, -43.5, 30, -30.5}));
    EXPECT_EQ(list->GetAt(1)->rotation, 0);
}

TEST_F(TextSelection, RectangleSelection)
{
    // From the character under the top-left corner to the one under the
    // bottom-right corner, in each run.
    const CDPKTextSpanList* list = t.page.Store().SelectText(22, -12, 37, -38, 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TextFixture::Texts(list), "llo |cond");
    EXPECT_EQ(Rect(list, 0), (std::array<double, 4>{20, -23.5, 40, -10.5}));
    EXPECT_EQ(Rect(list, 1), (std::array<double, 4>{20, -43.5, 40, -30.5}));
    // A rectangle on empty space selects nothing; the last list is replaced.
    list = t.page.Store().SelectText(100, -60, 120, -80, 2);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(t.page.Store().Results(), list);
}

TEST_F(TextSelection, HitTests)
{
    EXPECT_EQ(t.page.IsOnText(30, -15), 1);
    EXPECT_EQ(t.page.IsOnText(30, -27), 0);
    // Near the end of a line, judged from where the drag began.
    EXPECT_EQ(t.page.IsNearText(68, -15, 22, -15), 1);
    EXPECT_EQ(t.page.IsNearText(80, -15, 22, -15), 0);
    EXPECT_EQ(t.page.GetTextDirectionAt(22, -15, 47, -15), 0);
    EXPECT_EQ(t.page.GetTextDirectionAt(100, -60, 120, -80), 0);
    EXPECT_EQ(t.page.GetInterface(4), &t.page);
    EXPECT_EQ(t.page.GetInterface(0), &t.page);
    EXPECT_EQ(t.page.GetInterface(1), nullptr);

    TextFixture vertical;
    vertical.Show(50, -20, U"abc", 10, 0, -12);
    vertical.Build();
    EXPECT_EQ(vertical.page.GetTextDirectionAt(53, -25, 53, -40), kDPKTextDownward);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
