/*
 * Checks how the NCX table of contents of a book becomes a tree of navPoints. Most tests take the
 * small book, replace or remove its NCX, open the package and compare NcxEntries with the expected
 * labels, targets and order. Opening succeeds even when the NCX is broken or absent, so a status
 * of 0 says nothing about the NCX; the entries do, or a direct call of ReadNcx. Targets are tied
 * to the items of the manifest, which is why the tests compare them with spine entries.
 */
#include "Engine/EPUB/NcxReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/EPUB/EPKResult.h"
#include "EpubFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using NcxReader = EpubBookTest;

std::string NavPoint(const std::string& label, const std::string& src, const std::string& inner = "",
                     const std::string& prefix = "")
{
    // playOrder is the same 7 on each navPoint, so order in these tests comes from the document.
    // The label goes in as raw XML, which lets callers pass entities and markup. A prefix has to
    // bring its colon, as in "ncx:", and inner lands after the content element.
    return "<" + prefix + "navPoint playOrder=\"7\"><" + prefix + "navLabel><" + prefix + "text>" + label + "</" +
           prefix + "text></" + prefix + "navLabel><" + prefix + "content src=\"" + src + "\"/>" + inner + "</" +
           prefix + "navPoint>";
}

TEST_F(NcxReader, NestedNavPointsMakeATreeOfTheSameShape)
{
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    const auto& top = package->NcxEntries();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_STREQ(top[0]->label.GetString(), L"Chapter One");
    EXPECT_EQ(top[0]->playOrder, 1);
    // sequence counts navPoints in document order across levels, apart from the playOrder read
    // from the NCX: Chapter One is 1, its child Part A 2, and Chapter Three therefore 4.
    EXPECT_EQ(top[0]->sequence, 1);
    EXPECT_EQ(top[0]->target.item, package->SpineEntry(1)->item);
    EXPECT_TRUE(top[0]->target.anchor.IsEmpty());
    ASSERT_TRUE(top[0]->children);
    ASSERT_EQ(top[0]->children->size(), 1u);
    const EPKNavPoint& part = *(*top[0]->children)[0];
    EXPECT_STREQ(part.label.GetString(), L"Part A");
    EXPECT_EQ(part.sequence, 2);
    // href keeps the anchor and is resolved against the folder of the NCX. The item is found
    // without the anchor, so the part shares its item with the chapter.
    EXPECT_STREQ(part.target.href.GetString(), L"OEBPS/text/ch1.xhtml#part-a");
    EXPECT_STREQ(part.target.anchor.GetString(), L"part-a");
    EXPECT_EQ(part.target.item, package->SpineEntry(1)->item);
    // A navPoint without children has a null pointer here, not an empty list, so code walking the
    // tree has to test it first.
    EXPECT_FALSE(part.children);
    EXPECT_STREQ(top[2]->label.GetString(), L"Chapter Three");
    EXPECT_EQ(top[2]->sequence, 4);
    EXPECT_FALSE(top[1]->children);
}

TEST_F(NcxReader, NcxVariants)
{
    const std::string plainHead = "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\">";
    // The scheme of the namespace may be in capitals, but a prefix bound to another namespace
    // hides the whole tree. Broken XML keeps the navPoints finished before the break, so "Kept"
    // stays and the unclosed one is dropped. Entities, line breaks and nested elements inside a
    // label must not cut it short: the text pieces are joined in order.
    const struct Case {
        const char* name;
        std::string ncx;                  // empty: the NCX file is missing
        std::vector<std::wstring> labels; // top-level labels
    } cases[] = {
        {"prefixed",
         "<ncx:ncx xmlns:ncx=\"HTTP://www.daisy.org/z3986/2005/ncx/\"><ncx:navMap>" +
             NavPoint("One", "text/ch1.xhtml", NavPoint("Inner", "text/ch1.xhtml#i", "", "ncx:"), "ncx:") +
             NavPoint("Two", "text/ch2.xhtml", "", "ncx:") + "</ncx:navMap></ncx:ncx>",
         {L"One", L"Two"}},
        {"prefix of another namespace",
         "<x:ncx xmlns:x=\"http://example.org/\"><x:navMap>" + NavPoint("One", "text/ch1.xhtml", "", "x:") +
             "</x:navMap></x:ncx>",
         {}},
        {"no navMap", plainHead + "<docTitle><text>T</text></docTitle></ncx>", {}},
        {"missing", "", {}},
        {"not XML", plainHead + "<navMap>" + NavPoint("Kept", "text/ch1.xhtml") + "<navPoint></navMap>", {L"Kept"}},
        {"label pieces",
         plainHead + "<navMap>" + NavPoint("A &amp; B\nC", "text/ch1.xhtml") + "</navMap></ncx>",
         {L"A & B\nC"}},
        {"markup in a label",
         plainHead + "<navMap>" + NavPoint("5.1 The <tt>lb <b>config</b></tt> command", "text/ch1.xhtml") +
             "</navMap></ncx>",
         {L"5.1 The lb config command"}},
        {"navPoint outside navMap", plainHead + NavPoint("Lost", "text/ch1.xhtml") + "</ncx>", {}},
        // A prefix and a label of several-byte characters (U+00E9, U+4E2D).
        {"beyond ASCII",
         "<\xC3\xA9:ncx xmlns:\xC3\xA9=\"http://www.daisy.org/z3986/2005/ncx/\"><\xC3\xA9:navMap>" +
             NavPoint("\xC3\xA9 \xE4\xB8\xAD", "text/ch1.xhtml", "", "\xC3\xA9:") + "</\xC3\xA9:navMap></\xC3\xA9:ncx>",
         {L"\u00E9 \u4E2D"}},
    };
    for (const Case& c : cases) {
        auto book = CEpubBookBuilder::SmallBook();
        if (c.ncx.empty())
            book.Remove(CEpubBookBuilder::kNcxPath);
        else
            book.Set(CEpubBookBuilder::kNcxPath, c.ncx);
        int status = -1;
        auto package = Open(book, &status);
        ASSERT_EQ(status, 0) << c.name; // the NCX never keeps a book closed
        std::vector<std::wstring> labels;
        for (const auto& point : package->NcxEntries())
            labels.emplace_back(point->label.GetString());
        EXPECT_EQ(labels, c.labels) << c.name;
    }
}

TEST_F(NcxReader, ReadingEndsWithTheNavMap)
{
    // A page list after the navMap is not read, however long it is, and the
    // NCX reads without a failure.
    std::string pages;
    // The loop ends by the size of the text, not by a number of pages.
    for (int i = 1; pages.size() < 4000; ++i)
        pages += "<pageTarget type=\"normal\" value=\"" + std::to_string(i) + "\"><navLabel><text>" +
                 std::to_string(i) + "</text></navLabel><content src=\"text/ch1.xhtml#p" + std::to_string(i) +
                 "\"/></pageTarget>\n";
    const std::string ncx = "<ncx><navMap>" + NavPoint("One", "text/ch1.xhtml") + NavPoint("Two", "text/ch2.xhtml") +
                            "</navMap>\n<pageList>" + pages + "</pageList></ncx>";
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kNcxPath, ncx), &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(package->NcxItem(), nullptr);
    // Open would hide a failure of the NCX, so the reader is run once more by hand to see its
    // result. Open has already filled the entries; the labels must still be two afterwards, so a
    // second reading replaces them and doesn't append.
    CEPKNcxReader reader;
    EXPECT_EQ(reader.ReadNcx(package->Archive(), package->NcxItem(), package.get()), 0);
    std::vector<std::wstring> labels;
    for (const auto& point : package->NcxEntries())
        labels.emplace_back(point->label.GetString());
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"One", L"Two"}));
}

TEST_F(NcxReader, TargetsOutsideTheManifestAnswerNoItem)
{
    const std::string ncx = "<ncx><navMap>" + NavPoint("Elsewhere", "../notes.xhtml#n3") +
                            NavPoint("Web", "http://example.org/x#y") + "</navMap></ncx>";
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kNcxPath, ncx), &status);
    ASSERT_EQ(status, 0);
    const auto& top = package->NcxEntries();
    ASSERT_EQ(top.size(), 2u);
    // "../notes.xhtml" climbs out of OEBPS to the root of the archive, where the manifest has no
    // item. The resolved path and the anchor are kept all the same, and a web address stays as
    // written.
    EXPECT_EQ(top[0]->target.item, nullptr);
    EXPECT_STREQ(top[0]->target.href.GetString(), L"notes.xhtml#n3");
    EXPECT_STREQ(top[0]->target.anchor.GetString(), L"n3");
    EXPECT_STREQ(top[1]->target.href.GetString(), L"http://example.org/x#y");
    EXPECT_EQ(top[1]->target.item, nullptr);
}

// Depth of the deepest navPoint and the number of navPoints.
void Measure(const std::vector<std::unique_ptr<EPKNavPoint>>& points, int depth, int& deepest, int& count,
             std::vector<int>& sequences)
{
    for (const auto& point : points) {
        ++count;
        // Recorded before the children are visited, so the list comes out in document order.
        sequences.push_back(point->sequence);
        deepest = std::max(deepest, depth);
        // The recursion goes as deep as the tree. The reader limits that depth, so even a very
        // deeply nested NCX does not exhaust the stack here.
        if (point->children)
            Measure(*point->children, depth + 1, deepest, count, sequences);
    }
}

TEST_F(NcxReader, DeepNestingHangsUnderTheDeepestLevel)
{
    // Far beyond kEPKMaxNavPointDepth, so code that recursed once for each level of the source
    // would be at risk of running out of stack.
    constexpr int kNested = 100000;
    const std::string ncx = NestedNcx(kNested, "text/ch1.xhtml");
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kNcxPath, ncx), &status);
    ASSERT_EQ(status, 0);
    int deepest = 0;
    int count = 0;
    std::vector<int> sequences;
    Measure(package->NcxEntries(), 1, deepest, count, sequences);
    EXPECT_EQ(count, kNested);
    // The navPoints beyond the limit become children of the deepest allowed one, which puts them
    // one level below it.
    EXPECT_EQ(deepest, kEPKMaxNavPointDepth + 1);
    // Every navPoint once, in document order.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(sequences[static_cast<size_t>(i)], i + 1);
    // The deepest allowed navPoint holds all the deeper ones.
    const EPKNavPoint* level = package->NcxEntries()[0].get();
    // Starts at depth 1 and takes kEPKMaxNavPointDepth - 1 steps. Labels count from L0, so the
    // navPoint at the limit carries the limit less one.
    for (int depth = 1; depth < kEPKMaxNavPointDepth; ++depth)
        level = (*level->children)[0].get();
    EXPECT_STREQ(level->label.GetString(), (L"L" + std::to_wstring(kEPKMaxNavPointDepth - 1)).c_str());
    ASSERT_TRUE(level->children);
    // The chain itself uses up kEPKMaxNavPointDepth navPoints; the others lie side by side here.
    EXPECT_EQ(level->children->size(), static_cast<size_t>(kNested - kEPKMaxNavPointDepth));
}

TEST_F(NcxReader, NeedsAnItemAndAPackage)
{
    CEPKNcxReader reader;
    EPKManifestItem item;
    item.href = L"toc.ncx";
    EXPECT_EQ(reader.ReadNcx(nullptr, nullptr, nullptr), EPKResult::kPartArguments);
    // The item is now given and has a path, so the missing package is enough for the refusal.
    EXPECT_EQ(reader.ReadNcx(nullptr, &item, nullptr), EPKResult::kPartArguments);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
