// The pagination pass on its own thread beside the reader: run under
// ThreadSanitizer by make tsan.
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"

#include "support/kit/KitEpubBooks.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Collects what the pass reports while another thread watches. The counter is atomic because the
// close test spins on it during the pass; the lists sit behind a mutex because a vector cannot be
// read while it grows.
class ThreadListener : public CMKDocEngineDelegate {
public:
    void processingPages(float) override { ++chapters; }
    void savePagesBreakInfo(const std::vector<int64_t>& list) override
    {
        const std::lock_guard<std::mutex> hold(guard);
        lists.push_back(list);
    }

    std::atomic<int> chapters{0};
    std::mutex guard;
    std::vector<std::vector<int64_t>> lists;
};

} // namespace

TEST(EPubEngineThreads, PassRunsWhileTheReaderPagesAndRenders)
{
    KitScope kit;
    KitEpubEngineScope books;
    ASSERT_TRUE(books.Ready());
    int32_t result = 0;
    auto engine = KitEpubEngineScope::Open(books.Write(KitEpubEngineScope::Book({6, 2, 7, 3, 5, 4})), &result);
    ASSERT_EQ(result, kMKOpened);
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    ThreadListener listener;
    engine->setDelegate(&listener);
    std::thread pass([&] { engine->getPagesBreak(pf::CValue()); });
    // The reader pages through the whole book and draws every page meanwhile.
    int64_t pages = 0;
    std::shared_ptr<CMKDocPageData> page = KitEpubEngineScope::Page(1, 1);
    // The bound of 500 ends a walk that never reaches a null page, so it shows as a failed
    // comparison below and not as a hang.
    while (page != nullptr && pages < 500) {
        ++pages;
        EXPECT_TRUE(engine->getPageImage(page.get()).IsValid()) << pages;
        page = engine->getDocPageDatafrom(page.get(), 1);
    }
    pass.join();
    // Joining first makes the lists readable without the guard. The last entry must equal the
    // pages walked, so both threads agree on the book's length.
    ASSERT_EQ(listener.lists.size(), 1u);
    ASSERT_EQ(listener.lists[0].size(), 6u);
    EXPECT_EQ(listener.lists[0].back(), pages);
    // The listener is declared after the engine and so destroyed before it; the engine must not
    // keep a pointer to it.
    engine->setDelegate(nullptr);
    engine->closeBook();
}

TEST(EPubEngineThreads, CloseStopsARunningPassAndWaitsForIt)
{
    KitScope kit;
    KitEpubEngineScope books;
    ASSERT_TRUE(books.Ready());
    int32_t result = 0;
    std::vector<int> chapters(40, 6);
    auto engine = KitEpubEngineScope::Open(books.Write(KitEpubEngineScope::Book(chapters)), &result);
    ASSERT_EQ(result, kMKOpened);
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    ThreadListener listener;
    engine->setDelegate(&listener);
    std::thread pass([&] { engine->getPagesBreak(pf::CValue()); });
    // Waits for the first reported chapter, so that the close meets a pass under way and not one
    // yet to begin.
    while (listener.chapters.load() < 1)
        std::this_thread::yield();
    engine->closeBook();
    // The close returned only once the pass had stopped: nothing more runs.
    EXPECT_EQ(engine->eGeneratePageBreak(), 2);
    EXPECT_LT(listener.chapters.load(), 40);
    // Taken before the join: a callback arriving after the close would raise the counter past this
    // value by the time the thread ends.
    const int after = listener.chapters.load();
    pass.join();
    EXPECT_EQ(listener.chapters.load(), after);
    {
        const std::lock_guard<std::mutex> hold(listener.guard);
        EXPECT_TRUE(listener.lists.empty());
    }
    EXPECT_EQ(engine->book(), nullptr);
}

}  // namespace ORVIA_UNITY_ID
