/*
 * Builds a small tree by hand under a root node and checks what adding, finding, walking and
 * removing children do to it. The walks go through a cursor that the node itself holds, so the
 * order of calls on a node matters, and the checks between two additions rely on where the last
 * call left it.
 */
#include "Engine/VELM/Package/VPKNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Package/VPKResult.h"

namespace ORVIA_UNITY_ID {

namespace {

std::vector<std::wstring> Children(IVPKNode* node)
{
    std::vector<std::wstring> names;
    // GetFirstChild resets the node's own cursor and GetNextChild moves it, so two walks over the
    // same node cannot be nested.
    for (IVPKNode* c = node->GetFirstChild(); c != nullptr; c = node->GetNextChild())
        names.emplace_back(c->GetName().GetString());
    return names;
}

TEST(VPKNodeTest, ChildrenKeepInsertionOrderAndKinds)
{
    CVPKNode root(CWideString(L"/"), nullptr, true);
    IVPKNode* b = nullptr;
    IVPKNode* a = nullptr;
    IVPKNode* again = nullptr;
    ASSERT_EQ(root.AddPart(CWideString(L"b"), &b), 0);
    ASSERT_EQ(root.AddFolder(CWideString(L"a"), &a), 0);
    EXPECT_EQ(Children(&root), (std::vector<std::wstring>{L"b", L"a"}));

    // Adding a part again gives the same node; a part over a folder fails; a
    // folder over a part gives the part.
    EXPECT_EQ(root.AddPart(CWideString(L"b"), &again), 0);
    EXPECT_EQ(again, b);
    EXPECT_EQ(root.AddPart(CWideString(L"a"), &again), VPKResult::kBadNodeName);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(root.AddFolder(CWideString(L"b"), &again), 0);
    EXPECT_EQ(again, b);
    EXPECT_FALSE(again->IsFolder());
    EXPECT_EQ(root.AddPart(CWideString(), &again), VPKResult::kBadNodeName);
    EXPECT_EQ(root.AddFolder(CWideString(), &again), VPKResult::kBadNodeName);

    // Every change puts the cursor at the end.
    EXPECT_EQ(root.GetFirstChild(), b);
    IVPKNode* c = nullptr;
    ASSERT_EQ(a->AddPart(CWideString(L"c"), &c), 0);
    EXPECT_EQ(a->GetNextChild(), nullptr);
    ASSERT_EQ(root.AddPart(CWideString(L"d"), &again), 0);
    // GetFirstChild above left the cursor on b, with a next in line. The null here shows that
    // adding d moved it.
    EXPECT_EQ(root.GetNextChild(), nullptr);

    CWideString path;
    c->GetPath(path);
    // A folder's path ends in '/', a part's does not.
    EXPECT_TRUE(path == L"/a/c");
    a->GetPath(path);
    EXPECT_TRUE(path == L"/a/");
    root.GetPath(path);
    EXPECT_TRUE(path == L"/");
    EXPECT_TRUE(root.IsRoot());
    EXPECT_FALSE(a->IsRoot());
    EXPECT_EQ(c->GetParent(), a);
    EXPECT_TRUE(a->HasChildren());

    EXPECT_EQ(root.RemoveChild(CWideString()), VPKResult::kCannotRemoveNode);
    // Removing a name that is not there counts as success; an empty name is an error.
    EXPECT_EQ(root.RemoveChild(CWideString(L"none")), 0);
    EXPECT_EQ(root.RemoveChild(CWideString(L"a")), 0);
    EXPECT_EQ(root.FindChild(CWideString(L"a")), nullptr);
    EXPECT_EQ(Children(&root), (std::vector<std::wstring>{L"b", L"d"}));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
