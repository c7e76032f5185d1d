/*
 * Checks a clip state that keeps its own linked copy of the path records added to it. Chain builds
 * the caller's records and Kinds reads the state's chain back as a list of kinds, so a test
 * compares whole chains at once. PushLevel marks the present end of the chain, AddClipPath appends
 * behind it, and PopLevel cuts the chain back to the latest mark.
 */
#include "Engine/PDF/Graphics/ClipState.h"

#include <gtest/gtest.h>

#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// A chain of records of the given kinds (x1 numbers them).
std::vector<DPKSegmentNode> Chain(const std::vector<int>& kinds)
{
    // The vector gets its full size before any link is set, since growing it later would move the
    // records and leave the next pointers dangling. Returning it keeps the same buffer, so the
    // links still hold for the caller.
    std::vector<DPKSegmentNode> nodes(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        nodes[i].kind = kinds[i];
        nodes[i].x1 = static_cast<double>(i);
        nodes[i].next = i + 1 < kinds.size() ? &nodes[i + 1] : nullptr;
    }
    return nodes;
}

std::vector<int> Kinds(const CDPKClipState& clip)
{
    std::vector<int> kinds;
    for (const DPKSegmentNode* n = clip.GetClipPath(); n != nullptr; n = n->next)
        kinds.push_back(n->kind);
    return kinds;
}

} // namespace

TEST(ClipStateTest, PathsAreCopiedAndLevelsCutBack)
{
    auto* clip = new CDPKClipState;
    EXPECT_EQ(clip->AddRef(), 1);
    std::vector<DPKSegmentNode> outer = Chain({0, 1, 1, 6, 7});
    EXPECT_TRUE(clip->AddClipPath(outer.data()));
    // Copies, not links into the caller's records.
    EXPECT_NE(clip->GetClipPath(), outer.data());
    outer[0].kind = 2;
    EXPECT_EQ(Kinds(*clip), (std::vector<int>{0, 1, 1, 6, 7}));

    clip->PushLevel();
    std::vector<DPKSegmentNode> inner = Chain({5, 8});
    clip->AddClipPath(inner.data());
    clip->PushLevel();
    clip->AddClipPath(inner.data());
    // Five outer records plus the two inner ones added twice: 5 + 2 + 2 = 9.
    EXPECT_EQ(Kinds(*clip).size(), 9u);
    clip->PopLevel();
    EXPECT_EQ(Kinds(*clip), (std::vector<int>{0, 1, 1, 6, 7, 5, 8}));
    clip->PopLevel();
    EXPECT_EQ(Kinds(*clip), (std::vector<int>{0, 1, 1, 6, 7}));
    // Without a level nothing changes.
    clip->PopLevel();
    EXPECT_EQ(Kinds(*clip).size(), 5u);
    // After the pops, appending continues at the right tail.
    clip->AddClipPath(inner.data());
    EXPECT_EQ(Kinds(*clip), (std::vector<int>{0, 1, 1, 6, 7, 5, 8}));
    clip->AddClipPath(nullptr);
    EXPECT_EQ(clip->Release(), 0);
}

TEST(ClipStateTest, LevelOpenedOnAnEmptyChainEmptiesIt)
{
    auto* clip = new CDPKClipState;
    clip->AddRef();
    clip->PushLevel();
    std::vector<DPKSegmentNode> path = Chain({0, 1, 7});
    clip->AddClipPath(path.data());
    // Adding a path opens no level; only PushLevel raises this count.
    EXPECT_EQ(clip->GetLevelCount(), 1);
    clip->PopLevel();
    EXPECT_EQ(clip->GetClipPath(), nullptr);
    clip->AddClipPath(path.data());
    EXPECT_EQ(Kinds(*clip).size(), 3u);
    clip->Release();
}

}  // namespace ORVIA_UNITY_ID
