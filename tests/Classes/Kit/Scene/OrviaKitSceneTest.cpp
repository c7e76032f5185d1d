/*
 * Drives the public scene and document facades and checks the numbers, calls and events that come
 * back. The earlier tests put a scripted double behind the facades: a test sets the script first,
 * opens a book through a facade, then reads what the double's last made scene recorded. Events
 * reach a recording delegate on worker threads, so the threads are joined before its fields are
 * read. The last test uses the kit's own backend in a KitScope and has to release the shared
 * director itself.
 */
#include "Classes/Kit/Scene/OrviaKitScene.h"

#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/OrviaKitDoc.h"
#include "Platform/Views/View.h"
#include "support/kit/KitScope.h"
#include "support/kit/OrviaKitDouble.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

namespace ORVIA_UNITY_ID {

// Records the events and the threads they came on.
class ThreadsDelegate : public OrviaKitSceneDelegate {
public:
    // Held by the callbacks that write a record, since catalog and pagination may report at the
    // same time from different threads. The test body reads the fields without it, after joining
    // the threads.
    std::mutex guard;
    std::vector<float> catalog;
    int completed = 0;
    int started = 0;
    std::vector<std::vector<int64_t>> lists;
    std::set<std::thread::id> threads;
    // The answer to isPageBreakExists. It is set before the delegate is handed over and not
    // changed afterwards, so it is read without the guard.
    bool exists = false;

    // The caller must already hold guard. Taking it here as well would deadlock, because
    // std::mutex is not recursive.
    void Note()
    {
        threads.insert(std::this_thread::get_id());
    }
    void processingCatalog(float f) override
    {
        const std::lock_guard<std::mutex> hold(guard);
        Note();
        catalog.push_back(f);
    }
    void completedCatalog() override
    {
        const std::lock_guard<std::mutex> hold(guard);
        Note();
        ++completed;
    }
    void startingProcessPages() override
    {
        const std::lock_guard<std::mutex> hold(guard);
        Note();
        ++started;
    }
    bool isPageBreakExists(float) override { return exists; }
    void savePagesBreakInfo(const std::vector<int64_t>& pages) override
    {
        const std::lock_guard<std::mutex> hold(guard);
        Note();
        lists.push_back(pages);
    }
};

// The facade's results as the kit answers them, and what a failed open
// leaves behind: no scene, calls that do nothing.
TEST(OrviaKitSceneTest, OpenResultsThroughTheBackend)
{
    // The last case is an open that reports 0 but yields no scene: the facade must answer 4 for
    // it, not 0.
    const struct {
        int32_t script;
        bool noScene;
        int32_t answer;
    } cases[] = {{0, false, 0}, {1, false, 1}, {2, false, 2}, {4, false, 4}, {0, true, 4}};
    for (const auto& c : cases) {
        OrviaKitDoubleScope scope;
        scope.Double().script.openResult = c.script;
        scope.Double().script.noScene = c.noScene;
        auto facade = OrviaKitScene::create();
        EXPECT_EQ(facade->open(u"/book.velm", 0), c.answer);
        EXPECT_EQ(facade->isOpen(), c.answer == 0);
        EXPECT_EQ(scope.Double().stack.size(), c.answer == 0 ? 1u : 0u);
        // A failed open may have made no scene at all, so the release is checked only where one
        // was made.
        if (c.answer != 0 && !scope.Double().made.empty()) {
            EXPECT_TRUE(scope.Double().made.back()->Released());
        }
        // Safe without a scene.
        pf::CValue here = pf::CValue::Dictionary();
        // An open scene fills in four entries; after a failed open the dictionary must come back
        // as empty as it went in.
        facade->getCurrentPosition(here);
        EXPECT_EQ(here.Count(), c.answer == 0 ? 4u : 0u);
        // Called after the failed opens too, where there is nothing to close.
        facade->close();
        EXPECT_TRUE(scope.Double().stack.empty());
        OrviaKitScene::destroy(std::move(facade));
    }
}

// A wrong password fails, the right one opens, none asks for one.
TEST(OrviaKitSceneTest, Passwords)
{
    OrviaKitDoubleScope scope;
    scope.Double().script.password = u"secret";
    auto facade = OrviaKitScene::create();
    // The three tries share one facade, so a failed open must leave it able to open: no password
    // gives 2, a wrong one 1, the right one 0.
    EXPECT_EQ(facade->open(u"/book.pdf", 1), 2);
    EXPECT_EQ(facade->open(u"/book.pdf", u"wrong", 1), 1);
    EXPECT_EQ(facade->open(u"/book.pdf", u"secret", 1), 0);
    // The document facade has to give the same three answers as the scene facade.
    auto doc = OrviaKitDoc::create();
    EXPECT_EQ(doc->open(u"/book.pdf", 1), 2);
    EXPECT_EQ(doc->open(u"/book.pdf", u"wrong", 1), 1);
    EXPECT_EQ(doc->open(u"/book.pdf", u"secret", 1), 0);
    ASSERT_NE(doc->getDocInfo(), nullptr);
    EXPECT_EQ(doc->getDocInfo()->title(), u"Double");
    EXPECT_EQ(doc->getDocInfo()->number(), 100u);
}

// The delegate reaches the scene only once it is open; a scene may have no
// view at all.
TEST(OrviaKitSceneTest, DelegateAfterOpenAndSceneWithoutView)
{
    OrviaKitDoubleScope scope;
    scope.Double().script.withoutView = true;
    auto delegate = std::make_shared<ThreadsDelegate>();
    auto facade = OrviaKitScene::create();
    facade->setDelegate(delegate);
    ASSERT_EQ(facade->open(u"/book.velm", 0), 0);
    const auto calls = scope.Double().made.back()->Calls();
    // The delegate set before the open is not kept for later: opening must not pass it on. Only
    // the second setDelegate, made with the scene open, adds the one call counted below.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "setSceneToPublicDelegate"), 0);
    EXPECT_EQ(facade->getOrviaKitView(), nullptr);
    // With no view there is nothing to resize; the line checks only that the call returns.
    facade->setOrviaKitViewFrame(pf::MakeRect(0, 0, 100, 100));
    facade->setDelegate(delegate);
    const auto after = scope.Double().made.back()->Calls();
    EXPECT_EQ(std::count(after.begin(), after.end(), "setSceneToPublicDelegate"), 1);
}

// Catalog and pagination report on threads of their own; the markers and
// lists arrive as scripted.
TEST(OrviaKitSceneTest, CatalogAndPaginationOnTheirOwnThreads)
{
    // In the last case the delegate says that page breaks exist already, so the scripted {3, 9} is
    // dropped: the list that arrives is {-1003} and no start is reported.
    const struct {
        std::vector<int64_t> script;
        bool exists;
        std::vector<int64_t> answer;
    } cases[] = {{{3, 9, 14}, false, {3, 9, 14}}, {{-1001}, false, {-1001}}, {{3, 9}, true, {-1003}}};
    for (const auto& c : cases) {
        OrviaKitDoubleScope scope;
        scope.Double().script.pagesBreak = c.script;
        scope.Double().script.catalogTitles = {u"One", u"Two"};
        auto delegate = std::make_shared<ThreadsDelegate>();
        delegate->exists = c.exists;
        auto facade = OrviaKitScene::create();
        ASSERT_EQ(facade->open(u"/book.epub", 3), 0);
        facade->setDelegate(delegate);
        facade->startGenerateCatalog();
        facade->startProcessPagesBreak();
        // Must come before the checks: it ends the workers, so the counts are final and the
        // delegate can be read without its guard.
        scope.Double().made.back()->JoinThreads();
        // Two scripted titles give four progress reports.
        EXPECT_EQ(delegate->catalog.size(), 4u);
        EXPECT_EQ(delegate->completed, 1);
        EXPECT_EQ(delegate->started, c.exists ? 0 : 1);
        ASSERT_EQ(delegate->lists.size(), 1u);
        EXPECT_EQ(delegate->lists[0], c.answer);
        // The test's own thread must not be among those recorded, or an event was delivered
        // directly from one of the start calls.
        EXPECT_EQ(delegate->threads.count(std::this_thread::get_id()), 0u);
        EXPECT_EQ(facade->getCatalog().Count(), 2u);
    }
}

// One open text book serves for search, catalog, extension data and bookmarks, so the steps build
// on each other: the bookmark added is the one the position reports and the delete removes.
TEST(OrviaKitSceneTest, SearchBookmarksAndEmptyCatalog)
{
    OrviaKitDoubleScope scope;
    scope.Double().script.searchHits = 400;
    auto facade = OrviaKitScene::create();
    ASSERT_EQ(facade->open(u"/book.txt", 2), 0);
    pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::Text(u"kit"));
    facade->searchingFor(search);
    // The results are written into the dictionary that carried the query. All 400 hits come from a
    // single call, which is why isEnd is already true.
    EXPECT_EQ(search.Get(u"searchResultsArray").Count(), 400u);
    EXPECT_TRUE(search.Get(u"isEnd").AsBool());
    // No catalog entries: nil, not an empty array.
    EXPECT_TRUE(facade->getCatalog().IsNull());
    EXPECT_TRUE(facade->saveExtentionData(pf::CData{}));
    EXPECT_TRUE(facade->addBookMark());
    pf::CValue here = pf::CValue::Dictionary();
    facade->getCurrentPosition(here);
    EXPECT_TRUE(here.Get(u"hasBookMark").AsBool());
    // The index -1 is accepted and takes away the bookmark just added, leaving the list empty.
    facade->deleteBookMark(-1);
    EXPECT_EQ(facade->getBookMarks().Count(), 0u);
}

// The kit's own backend: an unknown type answers 4, a book of a known
// format that cannot be read 1; a closed scene leaves the director's stack.
TEST(OrviaKitSceneTest, KitBackendWithoutEngines)
{
    KitScope kit;
    // 5 and -1 are no known types. 3 is a known one, so its open gets as far as the missing book
    // and answers 1.
    const struct {
        int32_t type;
        int32_t result;
    } cases[] = {{5, 4}, {-1, 4}, {3, 1}};
    for (const auto& c : cases) {
        auto facade = OrviaKitScene::create();
        EXPECT_EQ(facade->open(u"/nothing", c.type), c.result) << c.type;
        auto doc = OrviaKitDoc::create();
        EXPECT_EQ(doc->open(u"/nothing", c.type), c.result) << c.type;
        EXPECT_FALSE(doc->getCover(true, pf::MakeSize(10, 10)).IsValid());
        EXPECT_EQ(doc->getDocInfo(), nullptr);
    }
    // No facade was closed by hand, so this also shows that the failed opens left nothing on the
    // stack.
    EXPECT_EQ(CMKDirector::sharedDirector()->sceneCount(), 0u);
    // The director is shared by the whole process; releasing it keeps this instance from reaching
    // later tests.
    CMKDirector::releaseSharedDirector();
}

}  // namespace ORVIA_UNITY_ID
