/*
 * Each table row is run synchronously through a fresh target, delegate and operation, and the
 * selector calls, done reports, state flags and log lines are compared with the row. The delegate
 * is attached and the log capture opened before main() is called, so nothing it reports is missed.
 * Cancelling and releasing the target come after construction, because both act on an operation
 * that already exists.
 */
#include "Classes/BookViewer/SearchingOperation.h"

#include "Platform/Foundation/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ORVIA_UNITY_ID {

class DoneCounter : public SearchOperationDelegate {
public:
    int count = 0;
    void done(SearchingOperation&) override { ++count; }
};

// An operation runs its selector on its argument and then reports done,
// unless it was cancelled first or its target is gone; a failing step is
// logged and reports nothing.
TEST(SearchingOperation, RunsCancelsAndFails)
{
    const struct {
        const char* name;
        bool cancelled;
        bool targetAlive;
        bool throws;
        int calls, done;
        // Finished and done are separate: the cancelled and throwing rows end finished without a
        // report, while a lost target leaves the operation unfinished.
        bool finished;
    } cases[] = {
        {"runs", false, true, false, 1, 1, true},
        {"cancelled", true, true, false, 0, 0, true},
        {"target gone", false, false, false, 0, 0, false},
        {"throws", false, true, true, 1, 0, true},
    };
    for (const auto& c : cases) {
        auto target = std::make_shared<int>(0);
        auto counter = std::make_shared<DoneCounter>();
        int calls = 0;
        pf::CValue seen;
        const pf::CValue arg = pf::CValue::Dictionary();
        arg.Set(u"title", pf::CValue::Text(u"x"));
        auto op = SearchingOperation::initWithTarget(
            target,
            [&](const pf::CValue& a) {
                // Counted before the throw, so the failing row still expects one call.
                ++calls;
                seen = a;
                if (c.throws)
                    throw std::runtime_error("the kit failed");
                return true;
            },
            arg);
        op->delegate = counter;
        EXPECT_FALSE(op->isCancelled() || op->isExecuting() || op->isFinished()) << c.name;
        if (c.cancelled)
            op->cancel();
        // This row holds only if the operation does not own its target; an owning one would still
        // run the selector.
        if (!c.targetAlive)
            target.reset();
        pf::CLogCapture log;
        op->main();
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(counter->count, c.done) << c.name;
        EXPECT_EQ(op->isFinished(), c.finished) << c.name;
        EXPECT_FALSE(op->isExecuting()) << c.name;
        if (c.calls > 0) {
            EXPECT_EQ(seen.Get(u"title").AsText(), u"x") << c.name;
        }
        const std::vector<std::string> lines = log.Lines();
        EXPECT_EQ(lines.size(), c.throws ? 1u : 0u) << c.name;
        // EXPECT_EQ does not stop the test, so the empty check keeps lines[0] in range.
        if (c.throws && !lines.empty()) {
            EXPECT_NE(lines[0].find("the kit failed"), std::string::npos);
        }
    }
}

}  // namespace ORVIA_UNITY_ID
