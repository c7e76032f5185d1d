#include "Classes/Kit/Scene/KitEngines.h"

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Platform/Foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

// Three engines whose starts answer as told, recording starts and stops.
struct FakeEngines {
    std::vector<std::string> calls;
    int answers[3] = {0, 0, 0};
    CMKEngineStep steps[3];
    FakeEngines()
    {
        const char* names[] = {"VELM", "PDF", "EPUB"};
        for (int i = 0; i < 3; ++i)
            steps[i] = {names[i],
                        [this, i, names] {
                            calls.push_back(std::string("start ") + names[i]);
                            return answers[i];
                        },
                        [this, i, names] { calls.push_back(std::string("stop ") + names[i]); }};
    }
    void StopAll() { CMKStopEngines(steps, 3); }
};

using Calls = std::vector<std::string>;

// All or none: an engine that does not start leaves none started, and the
// ones before it are stopped in reverse order.
TEST(KitEnginesTest, AllOrNone)
{
    const struct {
        int failing;
        Calls calls;
    } cases[] = {
        {0, {"start VELM"}},
        {1, {"start VELM", "start PDF", "stop VELM"}},
        {2, {"start VELM", "start PDF", "start EPUB", "stop PDF", "stop VELM"}},
    };
    for (const auto& c : cases) {
        FakeEngines engines;
        engines.answers[c.failing] = 20090020;
        const char* failed = nullptr;
        EXPECT_EQ(CMKStartEngines(engines.steps, 3, &failed), 20090020);
        EXPECT_STREQ(failed, engines.steps[c.failing].name);
        EXPECT_EQ(engines.calls, c.calls);
    }
}

// A failed start answers false and is not remembered: the next call starts
// anew; a start while started touches no engine.
TEST(KitEnginesTest, StartedOnlyWhenAllStarted)
{
    FakeEngines engines;
    CMKEngineStart start;
    engines.answers[2] = 1;
    int checks = 0;
    {
        pf::CLogCapture log;
        EXPECT_FALSE(start.start(engines.steps, 3, [&] { ++checks; }));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("EPUB engine does not start (code 1)"), std::string::npos);
    }
    EXPECT_FALSE(start.isStarted());
    engines.answers[2] = 0;
    engines.calls.clear();
    EXPECT_TRUE(start.start(engines.steps, 3, [&] { ++checks; }));
    EXPECT_TRUE(start.isStarted());
    EXPECT_EQ(engines.calls, (Calls{"start VELM", "start PDF", "start EPUB"}));
    engines.calls.clear();
    EXPECT_TRUE(start.start(engines.steps, 3, [&] { ++checks; }));
    EXPECT_TRUE(engines.calls.empty());
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(start.stop([&] { engines.StopAll(); }));
    EXPECT_FALSE(start.isStarted());
    // A stop without a start stops nothing.
    engines.calls.clear();
    EXPECT_TRUE(start.stop([&] { engines.StopAll(); }));
    EXPECT_TRUE(engines.calls.empty());
}

// No engine stops under an open book of the kit; once it closes they do.
TEST(KitEnginesTest, NoStopWhileABookIsOpen)
{
    FakeEngines engines;
    CMKEngineStart start;
    ASSERT_TRUE(start.start(engines.steps, 3));
    engines.calls.clear();
    CMKDocEngine::documentOpened();
    CMKDocEngine::documentOpened();
    {
        pf::CLogCapture log;
        EXPECT_FALSE(start.stop([&] { engines.StopAll(); }));
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"the kit keeps its engines started while 2 of its books are open"});
    }
    EXPECT_TRUE(start.isStarted());
    EXPECT_TRUE(engines.calls.empty());
    CMKDocEngine::documentClosed();
    CMKDocEngine::documentClosed();
    // A close too many does not make the count negative.
    CMKDocEngine::documentClosed();
    EXPECT_EQ(CMKDocEngine::openDocumentCount(), 0);
    EXPECT_TRUE(start.stop([&] { engines.StopAll(); }));
    EXPECT_EQ(engines.calls, (Calls{"stop VELM", "stop PDF", "stop EPUB"}));
}

}  // namespace ORVIA_UNITY_ID
