/*
 * Checks the table of contents that CMKEPubCatalog builds from an EPUB's navigation map. The
 * fixture starts both engines, writes a small generated book into a scratch folder, with its
 * navMap swapped when a test asks for that, and opens it. Each test hands the book and a chapter
 * count to a catalog, then compares the nested outline, the chapter-to-title map or the
 * percent-to-chapter lookup with fixed values. One book is open at a time, and the fixture
 * releases it before the next is made.
 */
#include "Classes/Kit/Engines/EPUB/EPubCatalog.h"

#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/EpubBookBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// An NCX of the small book's three chapters with the given navMap body.
std::string KitEpubNcx(const std::string& navMap)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head><meta name="dtb:uid" content="urn:uuid:0f1e2d3c"/></head>
  <docTitle><text>A Small Book</text></docTitle>
  <navMap>)" + navMap +
           "</navMap></ncx>\n";
}

// Nothing is escaped here, so title and src must hold no markup characters. Passing further
// NavPoint strings as inner nests them under this entry.
std::string NavPoint(const std::string& id, const std::string& title, const std::string& src,
                     const std::string& inner = "")
{
    return "<navPoint id=\"" + id + "\"><navLabel><text>" + title + "</text></navLabel><content src=\"" + src +
           "\"/>" + inner + "</navPoint>";
}

class KitEpubCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring resources = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
        ASSERT_EQ(XEKInitialize(resources.c_str(), folder.WidePath().c_str(), nullptr), 0);
        ASSERT_EQ(InitEPKEngine(L"/tmp/", folder.WidePath().c_str(), nullptr), 0);
    }
    // Undoes SetUp in reverse order, book first. It runs even after a failed SetUp, when book is
    // still null.
    void TearDown() override
    {
        ReleaseEPKBook(book);
        UninitEPKEngine();
        while (XEKIsInitialized())
            XEKTerminate();
    }
    // The small book with the NCX's navMap replaced (kept when empty),
    // opened.
    IEPKBook* Open(const std::string& navMap = "")
    {
        CEpubBookBuilder builder = CEpubBookBuilder::SmallBook();
        if (!navMap.empty())
            builder.Set(CEpubBookBuilder::kNcxPath, KitEpubNcx(navMap));
        const std::string path = folder.Join("book.epub");
        EXPECT_TRUE(builder.WriteTo(path));
        // Widening byte by byte keeps the path right only while it is plain ASCII.
        const std::wstring wide(path.begin(), path.end());
        ReleaseEPKBook(book);
        book = CreateEPKBook(wide.c_str());
        int flags = 0;
        EXPECT_NE(book, nullptr);
        EXPECT_EQ(book != nullptr ? book->Open(&flags) : -1, 0);
        return book;
    }

    ScratchFolder folder;
    IEPKBook* book = nullptr;
};

} // namespace

TEST_F(KitEpubCatalogTest, EntriesAndChapterTitles)
{
    CMKEPubCatalog catalog(Open(), 3, pf::CValue::Dictionary());
    const pf::CValue entries = catalog.getOutline();
    ASSERT_EQ(entries.Count(), 3u);
    const pf::CValue one = entries.At(0);
    EXPECT_EQ(one.Get(u"title").AsText(), u"Chapter One");
    EXPECT_EQ(one.Get(u"chapter").AsInteger(), 1);
    EXPECT_TRUE(one.Get(u"hasChild").AsBool());
    ASSERT_EQ(one.Get(u"children").Count(), 1u);
    const pf::CValue part = one.Get(u"children").At(0);
    EXPECT_EQ(part.Get(u"tag").AsText(), u"part-a");
    EXPECT_FALSE(part.Get(u"hasChild").AsBool());
    // An entry without children has a null child list, not an empty one.
    EXPECT_TRUE(entries.At(1).Get(u"tag").IsNull());
    EXPECT_TRUE(entries.At(1).Get(u"children").IsNull());
    // The child targets chapter 1 after its parent: its title stays.
    const std::map<int32_t, std::u16string> titles = {{1, u"Part A"}, {2, u"Chapter Two"}, {3, u"Chapter Three"}};
    EXPECT_EQ(catalog.titlesDictionary(), titles);
    EXPECT_EQ(catalog.getCatalogTextByChapterIndex(2), u"Chapter Two");
    EXPECT_EQ(catalog.getCatalogTextByChapterIndex(9), std::nullopt);
    // Built once.
    EXPECT_EQ(catalog.getOutline(), entries);
}

TEST_F(KitEpubCatalogTest, OutlineShapes)
{
    // A chapter that no entry targets has no title at all: the second case lists only chapter 3,
    // where the later entry's title replaces the earlier one.
    const struct {
        const char* name;
        std::string navMap;
        size_t entries;
        std::map<int32_t, std::u16string> titles;
    } kCases[] = {
        {"one top entry with two children",
         NavPoint("a", "Top", "text/ch1.xhtml",
                  NavPoint("b", "First", "text/ch2.xhtml") + NavPoint("c", "Second", "text/ch3.xhtml")),
         1, {{1, u"Top"}, {2, u"First"}, {3, u"Second"}}},
        {"two entries on chapter 3 leave the second title",
         NavPoint("a", "Early", "text/ch3.xhtml") + NavPoint("b", "Late", "text/ch3.xhtml#end"), 2,
         {{3, u"Late"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CMKEPubCatalog catalog(Open(c.navMap), 3, pf::CValue::Dictionary());
        const pf::CValue entries = catalog.getOutline();
        ASSERT_EQ(entries.Count(), c.entries);
        EXPECT_EQ(catalog.titlesDictionary(), c.titles);
        if (c.entries == 1) {
            EXPECT_TRUE(entries.At(0).Get(u"hasChild").AsBool());
            EXPECT_EQ(entries.At(0).Get(u"children").Count(), 2u);
        }
    }
}

TEST_F(KitEpubCatalogTest, ChapterOfPercent)
{
    CMKEPubCatalog catalog(Open(), 3, pf::CValue::Dictionary());
    catalog.getOutline();
    // The expected chapters fit three equal shares of the book: 0.5 * 3 = 1.5 falls in the second,
    // 0.9 * 3 = 2.7 in the third. Values outside 0 to 1, negative ones too, are expected to give
    // the last chapter.
    const struct {
        float percent;
        int32_t chapter;
    } kCases[] = {{0.0f, 1}, {0.2f, 1}, {0.5f, 2}, {0.9f, 3}, {1.0f, 3}, {7.0f, 3}, {-1.0f, 3}};
    for (const auto& c : kCases)
        EXPECT_EQ(catalog.getChapterOfPercent(c.percent), c.chapter) << c.percent;
    EXPECT_EQ(catalog.getCatalogTextByPercent(0.0f), u"Part A");
    // With no book the lookup still answers chapter 1, while a chapter count of zero gives 0,
    // which is no chapter.
    EXPECT_EQ(CMKEPubCatalog(nullptr, 3, {}).getChapterOfPercent(0.5f), 1);
    EXPECT_EQ(CMKEPubCatalog(book, 0, {}).getChapterOfPercent(0.5f), 0);
    EXPECT_TRUE(CMKEPubCatalog(nullptr, 3, {}).getOutline().IsNull());
}

}  // namespace ORVIA_UNITY_ID
