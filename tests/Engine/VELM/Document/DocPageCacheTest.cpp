/*
 * Exercises how a document keeps pages in memory: a recency list with a size limit, holds that
 * protect a page in use, and a separate cache that counts bytes. Tests bind a generated document,
 * fetch pages and give them back, then look at which pages are still loaded. A page stays while a
 * caller holds it or it has unsaved changes; otherwise overflowing the limit drops the least
 * recently used ones. Page indexes start at 1, and the generated pages have IDs of 100 plus the
 * index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmDocDoubles.h"

namespace ORVIA_UNITY_ID {

namespace {

class DocPageCacheTest : public VelmBookTest {
protected:
    // The context has to be set before binding, since it supplies the schema, and the page factory
    // must be in place before the first GetPage so that test pages are made.
    void Read(int pages, const std::string& extra = "")
    {
        Write(L"/Doc_0/Document.xml", VelmDocumentOfPages(pages, extra));
        m_context.SetFormat(0x102, 16);
        m_doc.SetContext(&m_context);
        Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &m_doc);
        m_doc.SetPageFactory(MakeVelmTestPage);
    }

    // Every page fetched and given back, in order.
    void TouchAll(uint32_t count)
    {
        for (uint32_t i = 1; i <= count; ++i)
            m_doc.ReleasePage(m_doc.GetPage(i));
    }

    CXEKDoc m_doc;
};

// The limit is passed at the 51st page, not at the 50th. Trimming then goes down to three quarters
// of the limit, 37.5 cut to 37, which leaves pages 51 down to 15.
TEST_F(DocPageCacheTest, ACacheOfFiftyIsCutToThirtySevenLeastRecentFirst)
{
    Read(51);
    TouchAll(50);
    EXPECT_EQ(m_doc.GetRecentPages().size(), 50u);
    m_doc.ReleasePage(m_doc.GetPage(51));
    const std::vector<uint32_t> recent = m_doc.GetRecentPages();
    ASSERT_EQ(recent.size(), 37u);
    EXPECT_EQ(recent.front(), 51u);
    EXPECT_EQ(recent.back(), 15u);
    EXPECT_FALSE(m_doc.IsPageLoaded(14));
    EXPECT_TRUE(m_doc.IsPageLoaded(15));
}

TEST_F(DocPageCacheTest, HeldAndChangedPagesStayAndAreEvictedOnceFree)
{
    Read(51);
    CXEKPage* held = m_doc.GetPage(1);
    CXEKPage* changed = m_doc.GetPage(2);
    m_doc.ReleasePage(changed);
    // Page 2 has been released, so the unsaved change alone keeps it loaded, while page 1 stays
    // because it is still held.
    changed->unsavedChanges = 1;
    for (uint32_t i = 3; i <= 51; ++i)
        m_doc.ReleasePage(m_doc.GetPage(i));
    EXPECT_TRUE(m_doc.IsPageLoaded(1));
    EXPECT_TRUE(m_doc.IsPageLoaded(2));
    // Both kept their place in the list: freed, they go at the next trim.
    std::vector<uint32_t> recent = m_doc.GetRecentPages();
    EXPECT_NE(std::find(recent.begin(), recent.end(), 1u), recent.end());
    changed->unsavedChanges = 0;
    m_doc.ReleasePage(held);
    // Shrinking the cache trims at once: three quarters of 4 leaves 3 entries, and pages 1 and 2
    // are the oldest.
    m_doc.SetPageCacheSize(4);
    EXPECT_FALSE(m_doc.IsPageLoaded(1));
    EXPECT_FALSE(m_doc.IsPageLoaded(2));
    EXPECT_EQ(m_doc.GetRecentPages().size(), 3u);
}

TEST_F(DocPageCacheTest, CacheSizeZeroKeepsOnePage)
{
    Read(5);
    // Zero is accepted but raised to 1, as the getter shows.
    EXPECT_EQ(m_doc.SetPageCacheSize(0), 0);
    EXPECT_EQ(m_doc.GetPageCacheSize(), 1);
    TouchAll(3);
    // Three quarters of one is none: the list empties at each overflow.
    EXPECT_LE(m_doc.GetRecentPages().size(), 1u);
    EXPECT_FALSE(m_doc.IsPageLoaded(1));
}

TEST_F(DocPageCacheTest, EveryHolderKeepsItsPageUntilItReleases)
{
    Read(8);
    // With a limit of 1, touching a second page overflows the list, so a page that survives
    // TouchAll does so because it is held.
    m_doc.SetPageCacheSize(1);
    {
        CXEKPageHolder first(&m_doc);
        CXEKPage* page = nullptr;
        {
            CXEKPageHolder second(&m_doc);
            page = first.GetPage(101);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(second.GetPage(101), page);
        }
        // The second holder is gone; the first still holds page 1.
        TouchAll(8);
        EXPECT_TRUE(m_doc.IsPageLoaded(1));
    }
    // With both holders gone, page 1 is an ordinary entry and page 2 pushes it out.
    TouchAll(3);
    EXPECT_FALSE(m_doc.IsPageLoaded(1));
}

TEST_F(DocPageCacheTest, TwoCallersOfGetPageEachHoldThePage)
{
    Read(4);
    m_doc.SetPageCacheSize(1);
    CXEKPage* a = m_doc.GetPage(1);
    // A second GetPage returns the same object but adds its own hold, so each call needs its own
    // ReleasePage. One release leaves page 1 protected.
    CXEKPage* b = m_doc.GetPage(1);
    ASSERT_EQ(a, b);
    m_doc.ReleasePage(a);
    TouchAll(4);
    EXPECT_TRUE(m_doc.IsPageLoaded(1));
    m_doc.ReleasePage(b);
    TouchAll(3);
    EXPECT_FALSE(m_doc.IsPageLoaded(1));
}

TEST_F(DocPageCacheTest, UnloadPageRefusesHeldAndChangedPages)
{
    Read(3);
    CXEKPage* page = m_doc.GetPage(2);
    // The answer 1 means refused and 0 means unloaded. Held and changed pages are tested one at a
    // time, so each condition must be enough by itself.
    EXPECT_EQ(m_doc.UnloadPage(page), 1);
    EXPECT_TRUE(m_doc.IsPageLoaded(2));
    m_doc.ReleasePage(page);
    page->unsavedChanges = 1;
    EXPECT_EQ(m_doc.UnloadPage(page), 1);
    page->unsavedChanges = 0;
    EXPECT_EQ(m_doc.UnloadPage(page), 0);
    EXPECT_FALSE(m_doc.IsPageLoaded(2));
    // Unloading also takes the page out of the recency list.
    EXPECT_TRUE(m_doc.GetRecentPages().empty());
    EXPECT_EQ(m_doc.UnloadPage(nullptr), 1);
}

TEST_F(DocPageCacheTest, IndexesOutsideThePagesAreRefused)
{
    Read(3);
    // Out-of-range lookups answer null for a page and 0 for an ID or an index; 0 cannot be
    // mistaken for a real index because counting starts at 1.
    EXPECT_EQ(m_doc.GetPage(0), nullptr);
    EXPECT_EQ(m_doc.GetPage(4), nullptr);
    EXPECT_EQ(m_doc.GetPageId(0), 0);
    EXPECT_EQ(m_doc.GetPageId(4), 0);
    EXPECT_EQ(m_doc.GetPageId(3), 103);
    EXPECT_EQ(m_doc.GetPageIndex(102), 2u);
    EXPECT_EQ(m_doc.GetPageIndex(5), 0u);
    // Releasing a page that is not loaded does nothing.
    m_doc.ReleasePageByIndex(2);
    m_doc.ReleasePageByIndex(9);
    EXPECT_TRUE(m_doc.GetRecentPages().empty());
}

TEST_F(DocPageCacheTest, PageHolderLooksAnIDUpOnceAndRemembersMisses)
{
    Read(3);
    CXEKPageHolder holder(&m_doc);
    EXPECT_EQ(holder.GetPage(999), nullptr);
    EXPECT_EQ(holder.GetPage(999), nullptr);
    int32_t id = 0;
    CXEKPage* page = holder.GetPageByIndex(3, &id);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(id, 103);
    EXPECT_EQ(holder.GetPageByIndex(0, &id), nullptr);
    // The holder finds the page by ID although it was fetched by index, so both ways lead to the
    // same object.
    EXPECT_EQ(holder.GetPage(103), page);
}

// Writes its name into a shared list when the cache releases it, so a test can check which entries
// were dropped and in what order. The list is borrowed and must outlive the entry.
class CountedEntry final : public IXEKCacheEntry {
public:
    CountedEntry(uint32_t size, std::vector<int>* released, int name) : m_size(size), m_released(released), m_name(name)
    {
    }
    uint32_t GetCacheSize() const override { return m_size; }
    void ReleaseData() override { m_released->push_back(m_name); }

private:
    uint32_t m_size;
    std::vector<int>* m_released;
    int m_name;
};

TEST(DataCacheTest, DropsLeastRecentlyUsedEntriesPastTheLimit)
{
    std::vector<int> released;
    CountedEntry a(100, &released, 1);
    CountedEntry b(200, &released, 2);
    CountedEntry c(300, &released, 3);
    CXEKDataCache cache;
    // A null entry is ignored: the total below counts just a, b and c.
    cache.Find(nullptr);
    cache.Find(&a);
    cache.Find(&b);
    cache.Find(&c);
    cache.Find(&a); // a is now the most recent; the total is unchanged
    EXPECT_EQ(cache.GetTotal(), 600u);
    // From most to least recent the order is a, c, b. Dropping b leaves 400, still above 350, so c
    // goes as well and 100 remains.
    cache.TrimTo(350);
    EXPECT_EQ(released, (std::vector<int>{2, 3}));
    EXPECT_EQ(cache.GetTotal(), 100u);
    cache.TrimTo(0);
    EXPECT_EQ(released, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(cache.GetCount(), 0u);
    cache.Find(&b);
    // Clear forgets entries without calling ReleaseData, which is why b adds no fourth name.
    cache.Clear();
    EXPECT_EQ(cache.GetTotal(), 0u);
    EXPECT_EQ(released.size(), 3u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
