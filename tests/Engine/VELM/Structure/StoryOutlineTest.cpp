#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Structure/StoryOutline.h"
#include "support/velm/VelmOpenedBook.h"
#include "support/velm/VelmStoryBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

using OutlinePtr = std::unique_ptr<XEKStoryOutlineEntry[], void (*)(XEKStoryOutlineEntry*)>;

} // namespace

// Through the structure document's interface alone: the story's kind and
// paragraphs, and its sections and groups in toc order, each with the page
// and paragraph it starts at.
TEST(StoryOutlineTest, TheStoryListsItsSectionsAndGroupsWithTheirStarts)
{
    VelmBookContent content;
    content.pages.resize(3);
    VelmStorySpec story;
    story.sections = 2;
    story.styles = false;
    // The first section names a page no page has.
    story.pageIDs = {9999, VelmBookPageID(content, 2)};
    VelmOpenedBook book(content.pages, {}, 200, 200, VelmStructureRootXml(story));
    IXEKStructureDoc* structure = book.Doc()->GetStructureDoc();
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(XEKGetStoryMode(structure), 0);
    EXPECT_EQ(XEKGetStoryParagraphCount(structure), static_cast<uint32_t>(VelmStoryParagraphCount(story)));

    XEKStoryOutlineEntry* entries = nullptr;
    int count = -1;
    ASSERT_EQ(XEKGetStoryOutline(structure, &entries, &count), 0);
    const OutlinePtr owned(entries, &XEKFreeStoryOutline);
    const std::vector<std::string> names = VelmStoryTreeNames(story);
    ASSERT_EQ(count, static_cast<int>(names.size()));
    uint32_t lastParagraph = 0;
    for (int n = 0; n < count; ++n) {
        const XEKStoryOutlineEntry& entry = entries[n];
        const std::string& line = names[static_cast<size_t>(n)];
        SCOPED_TRACE(line);
        const size_t indent = line.find_first_not_of(' ');
        EXPECT_EQ(entry.depth, static_cast<int32_t>(indent / 2));
        ASSERT_NE(entry.name, nullptr);
        EXPECT_EQ(std::string(entry.name, entry.name + std::wcslen(entry.name)), line.substr(indent));
        EXPECT_EQ(entry.page, line.find("story1") != std::string::npos ? 3u : 0u);
        // Every entry starts at a paragraph, in story order.
        ASSERT_EQ(entry.hasParagraph, 1);
        EXPECT_GE(entry.paragraph, lastParagraph);
        lastParagraph = entry.paragraph;
    }
    EXPECT_EQ(entries[0].paragraph, 0u);
    EXPECT_GT(lastParagraph, 0u);
}

// A story derived from the pages has no outline of its own, and null
// arguments are refused.
TEST(StoryOutlineTest, ADerivedStoryAndNullArgumentsAreRefused)
{
    VelmOpenedBook book(std::vector<VelmBookPage>(2));
    IXEKStructureDoc* derived = book.Doc()->GetStructureDoc();
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(XEKGetStoryMode(derived), 1);
    XEKStoryOutlineEntry* entries = reinterpret_cast<XEKStoryOutlineEntry*>(1);
    int count = -1;
    EXPECT_EQ(XEKGetStoryOutline(derived, &entries, &count), EngineResult::kInvalidArgument);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(XEKGetStoryOutline(nullptr, &entries, &count), EngineResult::kInvalidArgument);
    EXPECT_EQ(XEKGetStoryOutline(derived, nullptr, &count), EngineResult::kInvalidArgument);
    EXPECT_EQ(XEKGetStoryMode(nullptr), -1);
    EXPECT_EQ(XEKGetStoryParagraphCount(nullptr), 0u);
    XEKFreeStoryOutline(nullptr);
}

}  // namespace ORVIA_UNITY_ID
