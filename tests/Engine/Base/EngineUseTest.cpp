#include "Engine/Base/EngineUse.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

int g_tearDowns = 0;

// An engine with a start count over the use, as the engines keep theirs.
struct TestEngine {
    CEngineUse use{[] { ++g_tearDowns; }};
    int count = 0;
    void Start()
    {
        std::lock_guard<std::mutex> guard(use.Lock());
        if (count++ == 0)
            use.MarkSetUp();
    }
    void Stop()
    {
        std::lock_guard<std::mutex> guard(use.Lock());
        if (--count == 0 && use.EndNowOrDefer())
            ++g_tearDowns;
    }
};

// Each case: documents open at the last stop, whether a start comes before
// they close, and the tear-downs seen after the stop and after the close.
TEST(EngineUse, TheLastStopWaitsForTheLastDocument)
{
    const struct Case {
        int documents;
        bool restart;
        int afterStop;
        int afterClose;
    } cases[] = {
        {0, false, 1, 1},
        {1, false, 0, 1},
        {2, false, 0, 1},
        {1, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.documents << " open, restart " << c.restart);
        g_tearDowns = 0;
        TestEngine engine;
        engine.Start();
        {
            std::vector<std::unique_ptr<CEngineDocument>> open;
            for (int i = 0; i < c.documents; ++i)
                open.push_back(std::make_unique<CEngineDocument>(engine.use));
            EXPECT_EQ(engine.use.OpenDocuments(), c.documents);
            engine.Stop();
            EXPECT_EQ(g_tearDowns, c.afterStop);
            EXPECT_EQ(engine.use.IsSetUp(), c.afterStop == 0);
            EXPECT_EQ(engine.use.IsStopPending(), c.afterStop == 0);
            if (c.restart) {
                std::lock_guard<std::mutex> guard(engine.use.Lock());
                // The set-up still stands: the start takes it over.
                ASSERT_TRUE(engine.use.IsSetUp());
                engine.use.MarkSetUp();
                engine.count = 1;
            }
            // The first of two documents going away leaves the stop waiting.
            if (c.documents == 2) {
                open.pop_back();
                EXPECT_EQ(g_tearDowns, 0);
            }
        }
        EXPECT_EQ(engine.use.OpenDocuments(), 0);
        EXPECT_EQ(g_tearDowns, c.afterClose);
        EXPECT_EQ(engine.use.IsSetUp(), c.restart);
        if (c.restart) {
            engine.Stop();
            EXPECT_EQ(g_tearDowns, 1);
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
