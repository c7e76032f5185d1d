/*
 * Checks a page object on in-memory documents: its interfaces, loading, boxes, reference count,
 * group flag and unit conversions. Most tests build a small page tree, let a catalog state read it
 * and take the page from there, so the catalog holds the page while the test looks at it. Others
 * construct the page directly on a dictionary, without a parent node. Such a page has no
 * attributes until Load or EnsureAttributes runs, and boxes and the user scale are read after one
 * of these.
 */
#include "Engine/PDF/Document/Page.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Engine/PDF/Document/CatalogState.h"
#include "support/pdf/PdfPageTreeBuilder.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kObjectLimit = 100;

class PageTest : public testing::Test {
protected:
    // One page (object 3) under the root node 2 with the given entries.
    CDPKPage* OnePage(CPdfPageTreeBuilder::Entries pageEntries, CPdfPageTreeBuilder::Entries nodeEntries = {})
    {
        // Node 2 lists object 3 as its one kid, and the catalog is read after both exist. PageAt
        // counts from 0. The returned pointer is borrowed: the catalog member keeps the page
        // alive.
        tree.Pages(2, 1, {3}, std::move(nodeEntries));
        tree.Page(3, std::move(pageEntries));
        EXPECT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
        return catalog.PageAt(0);
    }
    CDPKValue Stream() { return PdfStreamOf(doc.Dict({}), std::string("0 0 m")); }

    // Order matters: tree is constructed on doc, and members are destroyed in reverse, so the
    // catalog and its pages go before the document they were read from.
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree{doc};
    DPKCatalogState catalog;
};

TEST_F(PageTest, InterfaceIdsAndStateWord)
{
    CDPKPage* page = OnePage({});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetKind(), 0);
    EXPECT_EQ(page->GetInterface(0), static_cast<void*>(page));
    // GetInterface returns a plain pointer, so it must be cast to the type its id stands for: 0
    // gives the CDPKPage, 2 the IDPKPage. Ids 1 and 3 give null.
    IDPKPage* face = static_cast<IDPKPage*>(page->GetInterface(2));
    EXPECT_EQ(face, static_cast<IDPKPage*>(page));
    EXPECT_EQ(face->GetInterface(0), static_cast<void*>(page));
    EXPECT_EQ(page->GetInterface(1), nullptr);
    EXPECT_EQ(page->GetInterface(3), nullptr);
    EXPECT_EQ(face->GetStateWord(), 0);
    EXPECT_EQ(page->GetChangeState(), 0);
    EXPECT_EQ(page->GetEditor(), nullptr);
    EXPECT_EQ(catalog.TreeRoot()->GetKind(), 1);
}

// A page without Contents is blank: it loads with empty content, with or
// without Resources; Contents of another kind, or content without
// Resources, do not load.
TEST_F(PageTest, LoadNeedsPageContentsAndResources)
{
    // The last field tells whether Resources() must be a dictionary after loading; it is not
    // checked for rows that expect a failed load.
    struct Case {
        const char* name;
        CPdfPageTreeBuilder::Entries page;
        CPdfPageTreeBuilder::Entries node;
        int loaded;
        bool resourcesDict = true;
    };
    const CDPKValue resources = doc.Dict({});
    const Case cases[] = {
        {"stream contents, own resources", {{"Contents", Stream()}, {"Resources", resources}}, {}, 1},
        {"array contents", {{"Contents", doc.Array({Stream()})}, {"Resources", resources}}, {}, 1},
        {"resources on an ancestor", {{"Contents", Stream()}}, {{"Resources", resources}}, 1},
        {"contents a name", {{"Contents", doc.NameValue("C")}, {"Resources", resources}}, {}, 0},
        {"no contents", {{"Resources", resources}}, {}, 1},
        {"no contents, no resources", {}, {}, 1, false},
        {"contents null", {{"Contents", CDPKValue::Null()}}, {}, 1, false},
        {"contents a reference to nothing", {{"Contents", PdfRef(40, 0)}}, {}, 1, false},
        {"contents an integer, no resources", {{"Contents", PdfInteger(1)}}, {}, 0},
        // Content without resources still draws what needs none.
        {"no resources anywhere", {{"Contents", Stream()}}, {}, 1, true},
        {"resources not a dictionary", {{"Contents", Stream()}, {"Resources", PdfInteger(1)}}, {}, 1, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own document, tree and catalog, because all of them reuse object
        // numbers 2 and 3.
        CPdfDocumentDouble caseDoc;
        CPdfPageTreeBuilder caseTree(caseDoc);
        caseTree.Pages(2, 1, {3}, c.node);
        caseTree.Page(3, c.page);
        DPKCatalogState caseCatalog;
        ASSERT_EQ(caseCatalog.ReadCatalog(&caseDoc, caseTree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
        CDPKPage* page = caseCatalog.PageAt(0);
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_EQ(page->Load(), c.loaded) << c.name;
        EXPECT_EQ(page->IsContentLoaded(), c.loaded == 1) << c.name;
        if (c.loaded == 1) {
            // A stream with missing or non-dictionary Resources still loads and reports a
            // dictionary, whereas a page with neither contents nor resources loads without one.
            EXPECT_EQ(page->Resources().IsDict(), c.resourcesDict) << c.name;
            EXPECT_TRUE(page->Contents().IsArray() || page->Contents().IsStream()) << c.name;
        }
    }
}

TEST_F(PageTest, DictionaryWithoutTypePageFailsToLoad)
{
    CDPKPage page(&doc, doc.Dict({{"Type", doc.NameValue("Pages")}, {"Contents", Stream()}}), nullptr, 0, nullptr,
                  nullptr);
    page.AddRef();
    EXPECT_EQ(page.Load(), 0);
    // Its attributes were made all the same.
    DPKRect box;
    // The dictionary has no box and no parent, so the width of 612 is a default. It is there
    // although Load returned 0.
    EXPECT_EQ(page.GetBox(1, &box), 1);
    EXPECT_EQ(box.right, 612);
}

TEST_F(PageTest, GetBoxWithoutAttributesAnswersZero)
{
    CDPKPage page(&doc, doc.Dict({{"Type", doc.NameValue("Page")}}), nullptr, 0, nullptr, nullptr);
    DPKRect box{1, 1, 1, 1};
    // Before the attributes exist the call returns 0 and leaves the caller's rectangle as it was.
    EXPECT_EQ(page.GetBox(1, &box), 0);
    EXPECT_EQ(box.left, 1);
    page.EnsureAttributes();
    // For box number 7 the call returns 1 yet left keeps its old value, so a result of 1 does not
    // prove that the rectangle was filled.
    EXPECT_EQ(page.GetBox(7, &box), 1);
    EXPECT_EQ(box.left, 1);
}

TEST_F(PageTest, ReleaseCountsReferences)
{
    CDPKPage* page = OnePage({});
    ASSERT_NE(page, nullptr);
    // The catalog already holds one reference, hence 2 here. Release brings it back to 1, and the
    // catalog still has the same page, also after ReleaseCaches.
    EXPECT_EQ(page->AddRef(), 2);
    EXPECT_EQ(page->Release(), 1);
    EXPECT_EQ(catalog.PeekPage(0), page);
    EXPECT_EQ(page->ReleaseCaches(), 1);
    EXPECT_EQ(catalog.PeekPage(0), page);
}

TEST_F(PageTest, BlendModesMarkThePageForAGroup)
{
    CDPKValue resources = doc.Dict({{"ExtGState", doc.Dict({{"G", doc.Dict({{"BM", doc.NameValue("Multiply")}})}})}});
    CDPKPage* page = OnePage({{"Resources", resources}});
    ASSERT_NE(page, nullptr);
    // The flag is found through Resources, ExtGState and the BM entry; the test does not call Load
    // first.
    EXPECT_TRUE(page->NeedsGroup());
}

TEST_F(PageTest, UnitConversions)
{
    // One unit is c.unit / 72 inches. ScaleRectMM with unit 2 turns 36 into 36 * 2 / 72 = 1 inch,
    // or 25.4 mm; UnscaleLength with unit 2 turns 1 inch into 72 / 2 = 36.
    struct Case {
        const char* name;
        int (IDPKPage::*convert)(double*);
        int count;
        double unit;
        double in;
        double out;
    } cases[] = {
        {"ScaleLength", &IDPKPage::ScaleLength, 1, 1, 72, 1},
        {"ScaleLengthMM", &IDPKPage::ScaleLengthMM, 1, 1, 72, 25.4},
        {"UnscaleLengthMM", &IDPKPage::UnscaleLengthMM, 1, 1, 25.4, 72},
        {"UnscaleLength", &IDPKPage::UnscaleLength, 1, 2, 1, 36},
        {"ScalePoint", &IDPKPage::ScalePoint, 2, 2, 36, 1},
        {"ScaleRect", &IDPKPage::ScaleRect, 4, 1, 144, 2},
        {"ScalePointMM", &IDPKPage::ScalePointMM, 2, 1, 72, 25.4},
        {"ScaleRectMM", &IDPKPage::ScaleRectMM, 4, 2, 36, 25.4},
        {"UnscalePoint", &IDPKPage::UnscalePoint, 2, 1, 1, 72},
        {"UnscaleRect", &IDPKPage::UnscaleRect, 4, 0.5, 1, 144},
        {"UnscalePointMM", &IDPKPage::UnscalePointMM, 2, 1, 25.4, 72},
        {"UnscaleRectMM", &IDPKPage::UnscaleRectMM, 4, 1, 50.8, 144},
    };
    for (const Case& c : cases) {
        CDPKPage page(&doc, doc.Dict({{"Type", doc.NameValue("Page")}, {"UserUnit", PdfReal(c.unit)}}), nullptr, 0,
                      nullptr, nullptr);
        page.EnsureAttributes();
        EXPECT_DOUBLE_EQ(page.GetUserScale(), c.unit / 72) << c.name;
        // Four values cover the largest case, a rectangle. The fifth, -7, is a guard that shows a
        // write past the end.
        double values[5] = {c.in, c.in, c.in, c.in, -7};
        EXPECT_EQ((static_cast<IDPKPage&>(page).*c.convert)(values), 1) << c.name;
        for (int i = 0; i < c.count; ++i)
            EXPECT_NEAR(values[i], c.out, 1e-12) << c.name << " value " << i;
        // A length or point conversion must leave the values after its own count unchanged.
        for (int i = c.count; i < 4; ++i)
            EXPECT_EQ(values[i], c.in) << c.name << " value " << i << " untouched";
        EXPECT_EQ(values[4], -7) << c.name;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
