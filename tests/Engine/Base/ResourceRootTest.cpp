/*
 * Checks that a resource root keeps the folder it is filled with, or takes the current directory
 * when given an empty or null one, and serves it wide, narrow and as a prefix for names. One test
 * runs a table with a fresh root per row; the other reuses a single root through two fills and a
 * Clear.
 */
#include "Engine/Base/ResourceRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

std::string Current() { return std::filesystem::current_path().string() + "/"; }

TEST(ResourceRootTest, FolderOrCurrentDirectoryWithTheSeparatorAsAsked)
{
    // Widened byte by byte, so the rows expecting it need a working directory with an ASCII path.
    const std::wstring current = [] {
        const std::string narrow = Current();
        return std::wstring(narrow.begin(), narrow.end());
    }();
    const struct {
        const wchar_t* given;
        CResourceRoot::Separator separator;
        std::wstring stored;
    } cases[] = {
        {L"/res/root", CResourceRoot::Separator::kEnsure, L"/res/root/"},
        {L"/res/root/", CResourceRoot::Separator::kEnsure, L"/res/root/"},
        {L"/res/root", CResourceRoot::Separator::kAsGiven, L"/res/root"},
        {L"", CResourceRoot::Separator::kAsGiven, current},
        {nullptr, CResourceRoot::Separator::kEnsure, current},
    };
    for (const auto& c : cases) {
        CResourceRoot root;
        ASSERT_TRUE(root.Fill(c.given, c.separator));
        ASSERT_NE(root.Wide(), nullptr);
        EXPECT_EQ(std::wstring(root.Wide()), c.stored);
        EXPECT_EQ(root.Join(L"Resource/x"), c.stored + L"Resource/x");
        EXPECT_EQ(root.JoinNarrow("R"), std::string(c.stored.begin(), c.stored.end()) + "R");
    }
}

TEST(ResourceRootTest, ClearedRootJoinsNothing)
{
    CResourceRoot root;
    EXPECT_EQ(root.Wide(), nullptr);
    EXPECT_EQ(root.Join(L"R"), L"");
    // The literal is split because the hex escape would otherwise take the c of "cher" as another
    // digit.
    ASSERT_TRUE(root.FillNarrow("/b\xC3\xBC" "cher/", CResourceRoot::Separator::kAsGiven));
    // Tests run under C.UTF-8: the wide form is the decoded path.
    EXPECT_STREQ(root.Wide(), L"/b\u00FCcher/");
    EXPECT_STREQ(root.Narrow(), "/b\xC3\xBC" "cher/");
    // Narrow() was already read, so a stale narrow form would show here.
    ASSERT_TRUE(root.Fill(L"/second/", CResourceRoot::Separator::kAsGiven));
    EXPECT_STREQ(root.Narrow(), "/second/");
    root.Clear();
    EXPECT_EQ(root.Narrow(), nullptr);
    EXPECT_EQ(root.JoinNarrow("R"), "");
    EXPECT_EQ(root.Join(nullptr), L"");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
