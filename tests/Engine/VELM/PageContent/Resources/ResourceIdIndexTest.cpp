#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "Engine/VELM/PageContent/Resources/ResourceIdIndex.h"
#include "support/velm/VelmModelDoubles.h"

namespace ORVIA_UNITY_ID {

// IDs in rising order, out of order and repeated: the first of an ID stays,
// every ID is found (also right after the last hit), and the walk is in ID
// order across both stores.
TEST(ResourceIdIndexTest, KeepsTheFirstOfAnIdAndWalksInIdOrder)
{
    // Node objects do not move: a deque keeps them in place.
    std::deque<CTestResource> objects;
    const int32_t ids[] = {10, 20, 30, 15, 5, 20, 15, 40};
    const bool inserted[] = {true, true, true, true, true, false, false, true};
    CXEKResourceIdIndex index;
    for (size_t i = 0; i < std::size(ids); ++i) {
        objects.emplace_back(kXEKKindPath, ids[i]);
        EXPECT_EQ(index.Insert(ids[i], &objects[i]), inserted[i]) << ids[i];
    }
    EXPECT_EQ(index.Size(), 6u);
    const struct {
        int32_t id;
        const CXEKIdObject* expected;
    } lookups[] = {{10, &objects[0]}, {20, &objects[1]}, {30, &objects[2]}, {40, &objects[7]}, {15, &objects[3]},
                   {5, &objects[4]},  {10, &objects[0]}, {11, nullptr},     {41, nullptr},     {-1, nullptr}};
    for (const auto& lookup : lookups)
        EXPECT_EQ(index.Find(lookup.id), lookup.expected) << lookup.id;

    std::vector<int32_t> walked;
    index.ForEach([&](int32_t id, CXEKIdObject*) { walked.push_back(id); });
    EXPECT_EQ(walked, (std::vector<int32_t>{5, 10, 15, 20, 30, 40}));
    int32_t stoppedAt = 0;
    EXPECT_TRUE(index.Any([&](int32_t id, CXEKIdObject*) { return (stoppedAt = id) == 15; }));
    EXPECT_EQ(stoppedAt, 15);

    // Erasing checks the object when one is given.
    EXPECT_FALSE(index.Erase(20, &objects[5]));
    EXPECT_TRUE(index.Erase(20, &objects[1]));
    EXPECT_TRUE(index.Erase(5));
    EXPECT_FALSE(index.Erase(5));
    EXPECT_EQ(index.Find(20), nullptr);
    EXPECT_EQ(index.Find(30), &objects[2]);
    EXPECT_EQ(index.Size(), 4u);
    index.Clear();
    EXPECT_TRUE(index.Empty());
    EXPECT_EQ(index.Find(10), nullptr);
}

}  // namespace ORVIA_UNITY_ID
