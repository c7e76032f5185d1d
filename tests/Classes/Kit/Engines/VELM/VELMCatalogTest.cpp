#include "Classes/Kit/Engines/VELM/VELMCatalog.h"

#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/common/VirtualClockDriver.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitVelmBooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

class VELMCatalogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_engines.Started(), 0); }

    // A book of the pages and outline opened by a new engine.
    std::unique_ptr<CMKVELMEngine> Open(int pages, const std::string& outline)
    {
        auto engine = std::make_unique<CMKVELMEngine>();
        const std::u16string path = m_engines.Write(KitVelmOutlineBook(pages, outline), "c" + std::to_string(m_n++));
        EXPECT_EQ(engine->openBookfromPath(path), kMKOpened);
        return engine;
    }

    // The catalog built on the calling thread.
    static CMKVELMCatalog* Build(CMKVELMEngine& engine)
    {
        engine.createDocCatalog();
        auto* catalog = dynamic_cast<CMKVELMCatalog*>(engine.getDocCatalog().get());
        if (catalog != nullptr)
            catalog->getOutline();
        return catalog;
    }

    // Titles of pages 1..n joined by "|".
    static std::u16string Titles(const CMKDocCatalog& catalog, int pages)
    {
        std::u16string out;
        for (int p = 1; p <= pages; ++p)
            out += (p > 1 ? u"|" : u"") + catalog.titleOfPage(p).value_or(u"?");
        return out;
    }

    KitScope m_kit;
    KitVelmEngineScope m_engines;
    int m_n = 0;
};

} // namespace

TEST_F(VELMCatalogTest, PagesTakeTheTitleOfTheLastEntryBeforeThem)
{
    const struct {
        int pages;
        std::string outline;
        std::u16string titles;
    } cases[] = {
        {10, KitVelmEntry("A", 3) + KitVelmEntry("B", 7), u"||A|A|A|A|B|B|B|B"},
        // Children come after their parent, in order.
        {6, KitVelmEntry("P", 2, "Type='Fit'", KitVelmEntry("C", 4)) + KitVelmEntry("Q", 6), u"|P|P|C|C|Q"},
        // An entry back to an earlier page writes nothing but starts there:
        // the next entry labels from it.
        {6, KitVelmEntry("A", 4) + KitVelmEntry("B", 2) + KitVelmEntry("C", 5), u"|B|B|B|C|C"},
        // An entry without a go-to leaves the titles alone.
        {4, KitVelmEntry("A", 2) + "<OutlineElem Title='none'/>", u"|A|A|A"},
        // Destinations far beyond the book write only the book's pages.
        {5, KitVelmEntry("A", 2) + KitVelmEntry("Far", 2147483647LL), u"|A|A|A|A"},
        {3, KitVelmEntry("Far", 2147483647LL) + KitVelmEntry("B", 2), u"|B|B"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CMKVELMEngine> engine = Open(c.pages, c.outline);
        CMKVELMCatalog* catalog = Build(*engine);
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(Titles(*catalog, c.pages), c.titles) << c.outline;
        EXPECT_LE(catalog->titleCount(), static_cast<size_t>(c.pages));
    }
    // The far entry keeps the page it names.
    std::unique_ptr<CMKVELMEngine> engine = Open(3, KitVelmEntry("Far", 2147483647LL));
    ASSERT_NE(Build(*engine), nullptr);
    const pf::CValue entries = engine->getOutline();
    ASSERT_EQ(entries.Count(), 1u);
    EXPECT_EQ(entries.At(0).Get(u"page").AsInteger(), 2147483647LL);
}

TEST_F(VELMCatalogTest, EntryPointsByDestinationType)
{
    const struct {
        std::string dest;
        double x, y;
    } cases[] = {
        {"Type='XYZ' Left='11' Top='22'", 11, 22},      {"Type='FitR' Left='11' Top='22' Right='40' Bottom='50'", 11, 22},
        {"Type='FitH' Top='22'", 0, 22},                {"Type='FitV' Left='11'", 11, 0},
        {"Type='Fit'", 0, 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CMKVELMEngine> engine = Open(2, KitVelmEntry("E", 2, c.dest));
        ASSERT_NE(Build(*engine), nullptr);
        const pf::CValue entries = engine->getOutline();
        ASSERT_EQ(entries.Count(), 1u) << c.dest;
        const pf::CValue entry = entries.At(0);
        EXPECT_EQ(entry.Get(u"title").AsText(), u"E");
        EXPECT_EQ(entry.Get(u"page").AsInteger(), 2);
        EXPECT_DOUBLE_EQ(entry.Get(u"xpos").AsReal(), c.x) << c.dest;
        EXPECT_DOUBLE_EQ(entry.Get(u"ypos").AsReal(), c.y) << c.dest;
        EXPECT_FALSE(entry.Get(u"hasChild").AsBool());
        EXPECT_EQ(entry.Get(u"children").Count(), 0u);
    }
}

TEST_F(VELMCatalogTest, BuiltOnceAndStoppable)
{
    std::unique_ptr<CMKVELMEngine> engine = Open(4, KitVelmEntry("A", 1, "Type='XYZ'", KitVelmEntry("A1", 2)) +
                                                        "<OutlineElem Title='Link'/>");
    CMKVELMCatalog* catalog = Build(*engine);
    ASSERT_NE(catalog, nullptr);
    const pf::CValue first = catalog->arrayOfCatalog();
    ASSERT_EQ(first.Count(), 2u);
    EXPECT_TRUE(first.At(0).Get(u"hasChild").AsBool());
    EXPECT_EQ(first.At(0).Get(u"children").At(0).Get(u"title").AsText(), u"A1");
    EXPECT_TRUE(first.At(1).Get(u"page").IsNull());
    EXPECT_EQ(catalog->getOutline().ArrayItems(), first.ArrayItems());

    // A stop raised before the build keeps what was gathered: nothing.
    std::unique_ptr<CMKVELMEngine> stopped = Open(4, KitVelmEntry("A", 2) + KitVelmEntry("B", 3));
    stopped->createDocCatalog();
    stopped->getDocCatalog()->generateCatalogEnd();
    stopped->getDocCatalog()->getOutline();
    EXPECT_EQ(stopped->getDocCatalog()->arrayOfCatalog().Count(), 0u);
    EXPECT_EQ(stopped->getDocCatalog()->titleCount(), 0u);
}

TEST_F(VELMCatalogTest, NoOutlineNoCatalog)
{
    std::unique_ptr<CMKVELMEngine> engine = Open(3, "");
    CMKVELMCatalog* catalog = Build(*engine);
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->arrayOfCatalog().Count(), 0u);
    EXPECT_EQ(catalog->titleCount(), 0u);
    const pf::CValue position = pf::CValue::Dictionary();
    ASSERT_TRUE(engine->getPosfromPercent(0.5f, position));
    EXPECT_TRUE(position.Get(u"catalogInfo").IsNull());
    CMKVELMCatalog none(nullptr, 3);
    EXPECT_TRUE(none.getOutline().IsNull());
}

// The catalog thread walks the document's outline: a close while it runs
// stops it and waits before the package goes. 1,000 opens, each closed
// while its catalog builds (the thread sanitizer watches this one).
TEST_F(VELMCatalogTest, CloseWhileTheCatalogBuilds)
{
    VelmBookSpec spec;
    spec.documents[0].pages = 30;
    spec.documents[0].outlineEntries = 300;
    const std::u16string path = m_engines.Write(spec, "toc");
    ASSERT_FALSE(path.empty());
    VirtualClockDriver time;
    const int before = CMKDocEngine::openDocumentCount();
    for (int round = 0; round < 1000; ++round) {
        auto engine = std::make_unique<CMKVELMEngine>();
        ASSERT_EQ(engine->openBookfromPath(path), kMKOpened);
        engine->performOutlineInBackground();
        if (round % 2 == 1)
            std::this_thread::yield();
        EXPECT_TRUE(engine->closeBook());
        EXPECT_EQ(engine->getDocCatalog(), nullptr);
        EXPECT_EQ(engine->eGenerateOutLine(), kMKCatalogGenerated);
    }
    EXPECT_EQ(CMKDocEngine::openDocumentCount(), before);
}

// One engine object reads book after book: a book opened after a close gets
// its catalog from the background thread as the first one did.
TEST_F(VELMCatalogTest, AReopenedEngineBuildsItsCatalogInTheBackground)
{
    const std::u16string first = m_engines.Write(KitVelmOutlineBook(3, KitVelmEntry("First", 1)), "first");
    const std::u16string second =
        m_engines.Write(KitVelmOutlineBook(4, KitVelmEntry("Second", 2) + KitVelmEntry("Third", 3)), "second");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    CMKVELMEngine engine;
    const struct {
        const std::u16string& path;
        size_t entries;
        const char16_t* title;
    } books[] = {{first, 1, u"First"}, {second, 2, u"Second"}, {first, 1, u"First"}};
    for (const auto& book : books) {
        ASSERT_EQ(engine.openBookfromPath(book.path), kMKOpened);
        engine.performOutlineInBackground();
        // Real time: the thread does not wait on the clock.
        for (int waited = 0; waited < 10000 && (engine.getDocCatalog() == nullptr ||
                                                engine.eGenerateOutLine() != kMKCatalogGenerated);
             ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::shared_ptr<CMKDocCatalog> catalog = engine.getDocCatalog();
        ASSERT_NE(catalog, nullptr) << pf::ToUTF8(book.title);
        const pf::CValue entries = catalog->arrayOfCatalog();
        ASSERT_EQ(entries.Count(), book.entries) << pf::ToUTF8(book.title);
        EXPECT_EQ(entries.At(0).Get(u"title").AsText(), book.title);
        EXPECT_TRUE(engine.closeBook());
        EXPECT_EQ(engine.getDocCatalog(), nullptr);
    }
}

}  // namespace ORVIA_UNITY_ID
