/*
 * Builds books with a given outline and checks what the catalog makes of it: nested entries, a
 * tree of nodes, and a title for each counted page. An entry labels the pages from its own to the
 * last one, and the entries after it, taken parent before child, overwrite that run. The catalog
 * reads the document of an engine that the fixture keeps, so engine and catalog are made together.
 * Stopping a build and having no outline are covered last.
 */
#include "Classes/Kit/Engines/PDF/PDFCatalog.h"

#include "KitPdfFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace ORVIA_UNITY_ID {

namespace {

// Keeps the engine whose document the catalog reads, since the catalog is handed only the
// document. A second call of Catalog replaces that engine, so a catalog made earlier should not be
// asked for anything after it.
class KitPdfCatalogTest : public KitPdfTest {
protected:
    // A book of pages blank pages with the outline, and a catalog over it
    // for count pages (the book's own count when 0).
    std::unique_ptr<CMKPDFCatalog> Catalog(int pages, const std::vector<KitPdfOutlineItem>& outline, int count = 0)
    {
        int32_t result = 0;
        engine = Open(KitPdfBook(std::vector<PdfTestPage>(size_t(pages)), outline), &result);
        EXPECT_EQ(result, kMKOpened);
        // A count below the book's own lets a test have entries that point past the pages the
        // catalog knows.
        return std::make_unique<CMKPDFCatalog>(engine->pdfDoc(), count > 0 ? count : pages);
    }
    static std::map<int32_t, std::u16string> Titles(const CMKPDFCatalog& catalog)
    {
        return catalog.titlesDictionary();
    }
    std::unique_ptr<CMKPDFEngine> engine;
};

} // namespace

TEST_F(KitPdfCatalogTest, EntriesNodesAndTitles)
{
    auto catalog = Catalog(6, {{"One", 2, {{"One.a", 3, {}}, {"One.b", 4, {{"Deep", 4, {}}}}}}, {"Two", 5, {}}});
    const pf::CValue entries = catalog->getOutline();
    ASSERT_EQ(entries.Count(), 2u);
    const pf::CValue one = entries.At(0);
    EXPECT_EQ(one.Get(u"title").AsText(), u"One");
    EXPECT_EQ(one.Get(u"page").AsInteger(), 2);
    EXPECT_TRUE(one.Get(u"hasChild").AsBool());
    ASSERT_EQ(one.Get(u"children").Count(), 2u);
    EXPECT_EQ(one.Get(u"children").At(1).Get(u"title").AsText(), u"One.b");
    EXPECT_EQ(one.Get(u"children").At(1).Get(u"children").At(0).Get(u"page").AsInteger(), 4);
    const pf::CValue two = entries.At(1);
    EXPECT_FALSE(two.Get(u"hasChild").AsBool());
    EXPECT_TRUE(two.Get(u"children").IsNull());

    // Page 1 comes before the first entry and stays empty. One.b and its child Deep both name page
    // 4, and the child, coming later, wins. Page 6 has no entry and carries on the title of page
    // 5.
    const std::map<int32_t, std::u16string> expected = {
        {1, u""}, {2, u"One"}, {3, u"One.a"}, {4, u"Deep"}, {5, u"Two"}, {6, u"Two"}};
    EXPECT_EQ(Titles(*catalog), expected);

    const std::shared_ptr<OutlineNode> root = catalog->rootOutlineNode();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 2u);
    EXPECT_EQ(root->childAt(0)->name(), u"One");
    EXPECT_TRUE(root->childAt(0)->isGroup());
    EXPECT_EQ(root->childAt(0)->childAt(1)->childAt(0)->nPageNum(), 4);
    EXPECT_EQ(root->childAt(1)->nPageNum(), 5);
    // An index past the last child gives null.
    EXPECT_EQ(root->childAt(5), nullptr);

    // Built once: the same entries again.
    EXPECT_EQ(catalog->getOutline(), entries);
}

TEST_F(KitPdfCatalogTest, TitleRuns)
{
    // Each title run reaches to the last counted page until a later entry takes over. With Four on
    // page 4 and then Two on page 2 in a book of 5, Two overwrites pages 2 to 5 and Four is gone
    // from the titles.
    const struct {
        const char* name;
        int pages, count;
        std::vector<KitPdfOutlineItem> outline;
        std::map<int32_t, std::u16string> titles;
    } kCases[] = {
        {"first entry on page 5", 6, 0, {{"Five", 5, {}}},
         {{1, u""}, {2, u""}, {3, u""}, {4, u""}, {5, u"Five"}, {6, u"Five"}}},
        {"an entry before the previous moves the run back", 5, 0, {{"Four", 4, {}}, {"Two", 2, {}}},
         {{1, u""}, {2, u"Two"}, {3, u"Two"}, {4, u"Two"}, {5, u"Two"}}},
        // Page 0 lies before every page: the run goes back to page 1.
        {"an entry without a page", 3, 0, {{"One", 1, {}}, {"None", 0, {}}, {"Three", 3, {}}},
         {{1, u"None"}, {2, u"None"}, {3, u"Three"}}},
        // The catalog counts fewer pages than the items name: no title is
        // written past its last page.
        {"entries past the counted pages", 4, 2, {{"One", 1, {}}, {"Four", 4, {}}}, {{1, u"One"}, {2, u"One"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto catalog = Catalog(c.pages, c.outline, c.count);
        // The entries are all kept, including those whose page is 0 or past the count; only the
        // titles are bounded.
        EXPECT_EQ(catalog->getOutline().Count(), c.outline.size());
        EXPECT_EQ(Titles(*catalog), c.titles);
    }
}

TEST_F(KitPdfCatalogTest, NoOutlineAndStops)
{
    auto none = Catalog(3, {});
    EXPECT_TRUE(none->getOutline().IsNull());
    EXPECT_EQ(none->titleCount(), 0u);
    EXPECT_TRUE(CMKPDFCatalog(nullptr, 3).getOutline().IsNull());

    // A stopped build keeps the first entry and what it labelled.
    auto stopped = Catalog(3, {{"One", 1, {}}, {"Two", 2, {}}, {"Three", 3, {}}});
    // The stop comes before the outline is first asked for, so the build meets it already set and
    // ends after one entry.
    stopped->generateCatalogEnd();
    const pf::CValue entries = stopped->getOutline();
    ASSERT_EQ(entries.Count(), 1u);
    EXPECT_EQ(entries.At(0).Get(u"title").AsText(), u"One");
}

}  // namespace ORVIA_UNITY_ID
