#include "Classes/Kit/Engines/Base/DocCatalog.h"

#include "Classes/Kit/Core/DocEngine.h"
#include "Platform/Foundation/Clock.h"
#include "support/common/VirtualClockDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// A catalog that builds until it is told to stop, counting its steps, and
// then lingers until the test lets it end.
class EndlessCatalog : public CMKDocCatalog {
public:
    std::atomic<int> steps{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> linger{false};
    pf::CValue getOutline() override
    {
        while (!shouldStopOutline()) {
            ++steps;
            std::this_thread::yield();
        }
        while (linger.load())
            std::this_thread::yield();
        ended = true;
        return arrayOfCatalog();
    }
};

class Recorder : public CMKDocEngineDelegate {
public:
    std::atomic<int> completed{0};
    void completedCatalog() override { ++completed; }
};

class CatalogEngine : public CMKDocEngine {
public:
    explicit CatalogEngine(std::shared_ptr<CMKDocCatalog> made) : m_made(std::move(made)) { _nTotalPageNumber = 10; }
    ~CatalogEngine() override { stopCatalogThreads(); }
    void createDocCatalog() override
    {
        if (getDocCatalog() == nullptr)
            setCatalog(m_made);
    }
    void Stop() { stopCatalogThreads(); }

private:
    std::shared_ptr<CMKDocCatalog> m_made;
};

// A catalog that counts its builds and those made on a thread that had
// built one before (a thread's own count: thread ids are reused by new
// threads, a thread's storage is not).
class ThreadNotingCatalog : public CMKDocCatalog {
public:
    pf::CValue getOutline() override
    {
        static thread_local int builtHere = 0;
        if (builtHere++ > 0)
            ++onUsedThread;
        ++builds;
        return arrayOfCatalog();
    }
    std::atomic<int> builds{0};
    std::atomic<int> onUsedThread{0};
};

// A catalog whose page titles the test sets.
class TitledCatalog : public CMKDocCatalog {
public:
    explicit TitledCatalog(int32_t pages) { _nTotalPageNumber = pages; }
    void Title(int32_t page, const std::u16string& title)
    {
        setTitle(page, std::make_shared<const std::u16string>(title));
    }
};

// The process clock made virtual for a test, given back after it.
class VirtualClockScope {
public:
    VirtualClockScope() { pf::SetProcessClock(&clock); }
    ~VirtualClockScope() { pf::SetProcessClock(nullptr); }
    pf::CVirtualClock clock;
};

template <class Predicate>
bool WaitUntil(Predicate done)
{
    for (int i = 0; i < 20000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

} // namespace

TEST(DocCatalogTest, BaseCatalogHasNothingToBuild)
{
    CMKDocCatalog catalog;
    EXPECT_FALSE(catalog.shouldStopOutline());
    const pf::CValue entries = catalog.getOutline();
    EXPECT_EQ(entries.Kind(), pf::EValueKind::kArray);
    EXPECT_EQ(entries.Count(), 0u);
    EXPECT_TRUE(catalog.shouldStopOutline());
    catalog.generateCatalogBegin();
    EXPECT_FALSE(catalog.shouldStopOutline());
    EXPECT_FALSE(catalog.didGeneratingCatalog());
}

TEST(DocCatalogTest, TitleByPercentLooksUpTruncatedPage)
{
    TitledCatalog catalog(10);
    catalog.Title(5, u"Five");
    catalog.Title(1, u"One");
    const struct {
        float fraction;
        const char16_t* title;
    } cases[] = {{0.5f, u"Five"}, {0.05f, nullptr}, {0.1f, u"One"}, {0.59f, u"Five"}, {-0.5f, nullptr},
                 {1e30f, nullptr}};
    for (const auto& c : cases) {
        const std::optional<std::u16string> title = catalog.getCatalogTextByPercent(c.fraction);
        EXPECT_EQ(title.has_value(), c.title != nullptr) << c.fraction;
        if (title && c.title != nullptr) {
            EXPECT_EQ(*title, c.title);
        }
    }
}

// A catalog thread runs the states 0, 1, 2, tells the scene once and
// leaves the catalog's stop flag raised.
TEST(DocCatalogTest, ThreadRunsStatesAndReports)
{
    auto catalog = std::make_shared<CMKDocCatalog>();
    CatalogEngine engine(catalog);
    Recorder scene;
    engine.setDelegate(&scene);
    EXPECT_EQ(engine.eGenerateOutLine(), kMKCatalogNone);
    engine.performOutlineInBackground();
    ASSERT_TRUE(WaitUntil([&] { return scene.completed.load() == 1 && engine.eGenerateOutLine() == 2; }));
    engine.Stop();
    EXPECT_EQ(scene.completed.load(), 1);
    EXPECT_TRUE(catalog->shouldStopOutline());
    EXPECT_EQ(catalog->delegate(), &engine);
    EXPECT_EQ(engine.getDocCatalog(), nullptr);
}

// A close raises the stop flag and waits for the thread to leave the
// catalog; a thread slow to end is polled in 0.1 s steps of the process
// clock. Only then is the catalog dropped.
TEST(DocCatalogTest, CloseWaitsForTheThreadOnTheProcessClock)
{
    VirtualClockScope time;
    auto catalog = std::make_shared<EndlessCatalog>();
    catalog->linger = true;
    auto engine = std::make_unique<CatalogEngine>(catalog);
    engine->performOutlineInBackground();
    ASSERT_TRUE(WaitUntil([&] { return catalog->steps.load() > 0; }));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        engine->Stop();
        closed = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return time.clock.SleeperCount() > 0; }));
    time.clock.Advance(0.1);
    ASSERT_TRUE(WaitUntil([&] { return time.clock.SleeperCount() > 0; }));
    EXPECT_FALSE(closed.load());
    EXPECT_FALSE(catalog->ended.load());
    EXPECT_TRUE(catalog->shouldStopOutline());
    catalog->linger = false;
    while (!closed.load()) {
        if (time.clock.SleeperCount() > 0)
            time.clock.Advance(0.1);
        std::this_thread::yield();
    }
    closer.join();
    EXPECT_TRUE(catalog->ended.load());
    EXPECT_EQ(engine->getDocCatalog(), nullptr);
    engine.reset();
    EXPECT_EQ(catalog.use_count(), 1);
}

// A close right after the request waits for the thread even when it has
// not made its catalog yet, and that thread builds nothing.
TEST(DocCatalogTest, CloseRightAfterTheRequest)
{
    VirtualClockDriver time;
    for (int round = 0; round < 200; ++round) {
        auto catalog = std::make_shared<EndlessCatalog>();
        {
            CatalogEngine engine(catalog);
            engine.performOutlineInBackground();
        }
        EXPECT_EQ(catalog.use_count(), 1) << round;
    }
}

// Books opened one after another build their catalogs on a few threads
// kept between requests; a build that does not end holds up no other
// book's, however many there are.
TEST(DocCatalogTest, BuildsReuseThreadsAndNeverWaitForEachOther)
{
    auto noted = std::make_shared<ThreadNotingCatalog>();
    for (int round = 0; round < 40; ++round) {
        CatalogEngine engine(noted);
        engine.performOutlineInBackground();
        ASSERT_TRUE(WaitUntil([&] { return engine.eGenerateOutLine() == kMKCatalogGenerated; })) << round;
    }
    EXPECT_EQ(noted->builds.load(), 40);
    EXPECT_GE(noted->onUsedThread.load(), 20);

    constexpr int kStuck = 5;
    std::vector<std::shared_ptr<EndlessCatalog>> stuck;
    std::vector<std::unique_ptr<CatalogEngine>> stuckEngines;
    for (int n = 0; n < kStuck; ++n) {
        stuck.push_back(std::make_shared<EndlessCatalog>());
        stuckEngines.push_back(std::make_unique<CatalogEngine>(stuck.back()));
        stuckEngines.back()->performOutlineInBackground();
    }
    for (const auto& catalog : stuck)
        ASSERT_TRUE(WaitUntil([&] { return catalog->steps.load() > 0; }));
    auto other = std::make_shared<ThreadNotingCatalog>();
    CatalogEngine engine(other);
    engine.performOutlineInBackground();
    EXPECT_TRUE(WaitUntil([&] { return engine.eGenerateOutLine() == kMKCatalogGenerated; }));
    stuckEngines.clear();
    for (const auto& catalog : stuck)
        EXPECT_TRUE(catalog->ended.load());
}

}  // namespace ORVIA_UNITY_ID
