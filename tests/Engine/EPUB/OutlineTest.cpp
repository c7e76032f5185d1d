/*
 * Opens small generated books as packages and checks the outline CEPKOutline makes of them: from
 * the NCX, from the guide, from neither, and with no package at all. A test opens the book, hands
 * the outline the package's raw pointer, calls BuildOutline, and then walks the entries or
 * flattens them with Describe. The test must hold the package while it uses the outline, because
 * titles point into the package's records.
 */
#include "Engine/EPUB/Outline.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/EPUB/NcxReader.h"
#include "EpubFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using Outline = EpubBookTest;

// The outline as text: an entry a line, two spaces per level, title, chapter
// and anchor.
std::wstring Describe(CEPKOutline& outline)
{
    std::wstring out;
    // Levels count from 0 at the top, so "Part A" at level 1 with anchor "part-a" in chapter 1
    // comes out as "  Part A 1#part-a". A target without an anchor holds null, which must not
    // reach the wstring constructor.
    ForEachOutlineEntry(outline, [&](IEPKOutlineElem* entry, int level) {
        const EPKOutlineTarget* target = entry->GetTarget();
        out += std::wstring(static_cast<size_t>(level) * 2, L' ') + entry->GetTitle() + L" " +
               std::to_wstring(target->chapter) +
               (target->anchor != nullptr ? L"#" + std::wstring(target->anchor) : L"") + L"\n";
        EXPECT_EQ(entry->HasChildren(), entry->GetFirstChild() != nullptr);
    });
    return out;
}

TEST_F(Outline, TheNcxTree)
{
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    CEPKOutline outline(package.get());
    ASSERT_TRUE(outline.BuildOutline());
    EXPECT_EQ(Describe(outline), L"Chapter One 1\n  Part A 1#part-a\nChapter Two 2\nChapter Three 3\n");
    // Titles point into the package's records.
    EXPECT_EQ(outline.GetFirstChild()->GetTitle(), package->NcxEntries()[0]->label.GetString());
    // Built twice, the outline is the same.
    ASSERT_TRUE(outline.BuildOutline());
    // Count takes in the top level only: "Part A" is a fourth entry but not counted. A second
    // build that appended to the first would give 6.
    EXPECT_EQ(outline.Count(), 3u);
}

TEST_F(Outline, IterationFollowsTheChildrenOnly)
{
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    CEPKOutline outline(package.get());
    ASSERT_TRUE(outline.BuildOutline());
    IEPKOutlineElem* first = outline.GetFirstChild();
    ASSERT_NE(first, nullptr);
    IEPKOutlineElem* inner = first->GetFirstChild();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(first->GetNextChild(inner), nullptr);
    // An entry that is not a child answers null, on the root and below it.
    EXPECT_EQ(outline.GetNextChild(inner), nullptr);
    EXPECT_EQ(first->GetNextChild(first), nullptr);
    EXPECT_EQ(outline.GetNextChild(nullptr), nullptr);
    // Out of order: the search starts again from the first child.
    IEPKOutlineElem* second = outline.GetNextChild(first);
    // A null second would make this call answer null too, so the one assertion on third covers
    // both steps.
    IEPKOutlineElem* third = outline.GetNextChild(second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(outline.GetNextChild(first), second);
    EXPECT_EQ(outline.GetNextChild(third), nullptr);
    EXPECT_EQ(inner->GetFirstChild(), nullptr);
    EXPECT_FALSE(inner->HasChildren());
    EXPECT_TRUE(first->HasChildren());
}

TEST_F(Outline, WithoutNcxTheGuideServes)
{
    const std::string opf = "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata/><manifest>"
                            "<item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                            "<item id=\"ch2\" href=\"text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                            "<spine><itemref idref=\"ch1\"/><itemref idref=\"ch2\"/></spine>"
                            "<guide><reference type=\"cover\" title=\"Cover\" href=\"text/ch1.xhtml\"/>"
                            "<reference type=\"text\" title=\"Begin\" href=\"text/ch2.xhtml#start\"/>"
                            "<reference type=\"notes\" title=\"Notes\" href=\"notes.xhtml\"/></guide></package>";
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kOpfPath, opf), &status);
    ASSERT_EQ(status, 0);
    CEPKOutline outline(package.get());
    ASSERT_TRUE(outline.BuildOutline());
    // Guide entries keep their order and lie flat. "Begin" names the second spine document, hence
    // chapter 2; notes.xhtml is not in the spine, so its entry stays in the outline with chapter
    // 0.
    EXPECT_EQ(Describe(outline), L"Cover 1\nBegin 2#start\nNotes 0\n");

    // No NCX and no guide: no entries.
    const std::string bare = "<package><manifest><item id=\"a\" href=\"a.xhtml\"/></manifest><spine><itemref "
                             "idref=\"a\"/></spine></package>";
    package = Open(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kOpfPath, bare), &status);
    ASSERT_EQ(status, 0);
    // The first outline was given the pointer of the package just replaced, so the new package
    // needs an outline of its own.
    CEPKOutline empty(package.get());
    // Having nothing to list is not a failure: the build succeeds and the root has no children.
    ASSERT_TRUE(empty.BuildOutline());
    EXPECT_EQ(empty.GetFirstChild(), nullptr);
}

TEST_F(Outline, ADeepNcxBuildsAnOutlineOfBoundedDepth)
{
    constexpr int kNested = 5000;
    const std::string ncx = NestedNcx(kNested, "text/ch2.xhtml#a");
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kNcxPath, ncx), &status);
    ASSERT_EQ(status, 0);
    CEPKOutline outline(package.get());
    ASSERT_TRUE(outline.BuildOutline());
    int depth = 0;
    int entries = 0;
    IEPKOutlineElem* entry = outline.GetFirstChild();
    // Goes down the first children to the deepest level allowed. Nav points nested deeper than
    // that are not dropped but hang side by side under the last entry of the chain:
    // kEPKMaxNavPointDepth entries on the way down plus the remaining ones as its children make
    // 5000.
    while (entry != nullptr) {
        ++depth;
        IEPKOutlineElem* below = entry->GetFirstChild();
        // A chain that ends early leaves depth or entries short, and the checks after the loop
        // fail.
        if (below == nullptr) {
            ++entries;
            break;
        }
        if (depth == kEPKMaxNavPointDepth) {
            ++entries;
            for (IEPKOutlineElem* child = below; child != nullptr; child = entry->GetNextChild(child)) {
                ++entries;
                EXPECT_EQ(child->GetTarget()->chapter, 2);
                EXPECT_FALSE(child->HasChildren());
            }
            break;
        }
        ++entries;
        entry = below;
    }
    EXPECT_EQ(depth, kEPKMaxNavPointDepth);
    EXPECT_EQ(entries, kNested);
}

// Needs no fixture, since no book is opened; a null package counts as a book without entries.
TEST(OutlineWithoutPackage, IsEmpty)
{
    CEPKOutline outline(nullptr);
    EXPECT_TRUE(outline.BuildOutline());
    EXPECT_EQ(outline.GetFirstChild(), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
