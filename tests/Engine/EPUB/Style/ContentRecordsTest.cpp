/*
 * Checks the records that carry parsed chapter content: how a shape's path commands encode
 * ellipses and rectangles, which item an id points to, what releasing an item's payload returns,
 * and how an element chain a million levels deep is torn down. The shape test compares command
 * lists through ExpectCommands; the other tests build their own records and share no state.
 */
#include "Engine/EPUB/Style/ContentRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace ORVIA_UNITY_ID {

namespace {

struct Entry {
    int operation;
    double a;
    double b;
};

// The size check is an ASSERT, so a wrong count leaves this helper before the loop can index past
// the shorter list. It returns from the helper alone; the calling test goes on with its next
// shape.
void ExpectCommands(const EPKSvgShape& shape, const std::vector<Entry>& expected)
{
    ASSERT_EQ(shape.CommandCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shape.commands[i].operation, expected[i].operation);
        EXPECT_DOUBLE_EQ(shape.commands[i].a, expected[i].a);
        EXPECT_DOUBLE_EQ(shape.commands[i].b, expected[i].b);
    }
}

TEST(ContentRecords, EllipsesAndRectanglesAsPathEntries)
{
    EPKSvgShape circle;
    circle.AddEllipse(10, 20, 5, 5);
    ExpectCommands(circle, {{EPKPathOp::kEllipse, 10, 20}, {0, 5, 0}, {0, 0, 0}});
    EPKSvgShape tall;
    // The second command holds the longer radius and the eccentricity: sqrt(1 - 3*3 / (5*5)) =
    // 0.8. The third holds the turn of the long axis, 90 here because y is longer and 0 for the
    // wide ellipse below.
    tall.AddEllipse(0, 0, 3, 5);
    ExpectCommands(tall, {{EPKPathOp::kEllipse, 0, 0}, {0, 5, 0.8}, {0, 90, 0}});
    EPKSvgShape wide;
    wide.AddEllipse(1, 2, 5, 3);
    ExpectCommands(wide, {{EPKPathOp::kEllipse, 1, 2}, {0, 5, 0.8}, {0, 0, 0}});
    // With both radii zero the eccentricity must come out as 0; dividing by the longer radius
    // would give NaN, which equals nothing.
    EPKSvgShape point;
    point.AddEllipse(1, 2, 0, 0);
    ExpectCommands(point, {{EPKPathOp::kEllipse, 1, 2}, {0, 0, 0}, {0, 0, 0}});
    EPKSvgShape rectangle;
    rectangle.AddRectangle(1, 2, 30, 40);
    ExpectCommands(rectangle, {{EPKPathOp::kRectangle, 1, 2}, {0, 30, 40}});
    // New shapes fill black and stroke nothing.
    EXPECT_EQ(rectangle.fillOn, 1);
    EXPECT_EQ(rectangle.fillColor.Kind, EPKColorKind::kRgb);
    EXPECT_EQ(rectangle.strokeOn, 0);
    EXPECT_EQ(rectangle.strokeColor.Kind, EPKColorKind::kUnset);
}

TEST(ContentRecords, FirstElementWithAnIdKeepsIt)
{
    EPKChapterContent content;
    // An id maps to the number of items present when it is noted, which is the index the next item
    // will take: 0 for "a", and 2 for "b" after two pushes. Noting "a" again at that point must
    // not move it to 2.
    content.NoteId(L"a");
    content.items.push_back(std::make_unique<EPKContentItem>());
    content.items.push_back(std::make_unique<EPKContentItem>());
    content.NoteId(L"b");
    content.NoteId(L"a");
    EXPECT_EQ(content.idMap.at(L"a"), 0);
    EXPECT_EQ(content.idMap.at(L"b"), 2);
}

TEST(ContentRecords, ReleasingPayloads)
{
    EPKContentItem run;
    run.type = EPKItemType::kTextRun;
    auto text = std::make_unique<EPKTextData>();
    text->text = L"x";
    text->link = std::make_unique<EPKLinkRef>();
    run.data = std::move(text);
    EXPECT_EQ(ReleaseItemPayload(&run), nullptr);
    EXPECT_EQ(run.data, nullptr);
    EPKContentItem marker;
    marker.type = EPKItemType::kBlockStart;
    EXPECT_EQ(ReleaseItemPayload(&marker), &marker);
    EXPECT_EQ(ReleaseItemPayload(nullptr), nullptr);
}

// A chain far deeper than any stack would take recursively.
TEST(ContentRecords, DeepElementTreesAreFreedWithoutRecursion)
{
    auto* root = new EPKElement();
    EPKElement* parent = root;
    // Each child is owned by its parent's unique_ptr, so plain destruction of the root would nest
    // one destructor call per level.
    for (int i = 0; i < 1000000; ++i) {
        parent->children.push_back(std::make_unique<EPKElement>());
        parent = parent->children.back().get();
    }
    std::set<const EPKElement*> collected;
    CollectElements(root, collected, 0);
    // The root and five levels below it.
    EXPECT_EQ(collected.size(), 6u);
    // The root itself has to survive this call, because a new child is attached to it before the
    // whole tree is destroyed.
    DestroyElementChildren(root);
    EXPECT_TRUE(root->children.empty());
    root->children.push_back(std::make_unique<EPKElement>());
    DestroyElementTree(root);
    DestroyElementTree(nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
