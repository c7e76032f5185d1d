/*
 * Watches a scratch folder through a run loop and counts the callbacks. Changes made on disk are
 * seen once the loop runs, and several changes made before that are folded into one call.
 */
#include "Platform/System/FolderWatcher.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/RunLoop.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(FolderWatcherTest, ChangesArriveOnTheLoopOncePerTurn)
{
    CSystemClock clock;
    CRunLoop loop(clock);
    ScratchFolder folder;
    int calls = 0;
    CFolderWatcher watcher(loop, folder.Path(), [&] {
        EXPECT_TRUE(loop.IsLoopThread());
        ++calls;
    });
    ASSERT_EQ(watcher.Start(), 0);
    // Several changes before the loop turns: one call.
    folder.WriteFile("a.epub", "a");
    folder.WriteFile("b.epub", "b");
    std::rename(folder.Join("a.epub").c_str(), folder.Join("c.epub").c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return calls > 0; }, 2));
    // Keeps the loop turning a little longer, so that a second call for the same batch would show
    // up in the count.
    loop.RunFor(0.1);
    EXPECT_EQ(calls, 1);
    std::remove(folder.Join("b.epub").c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return calls > 1; }, 2));
    EXPECT_EQ(calls, 2);
    watcher.Stop();
    // After Stop a further change must leave the count at 2.
    folder.WriteFile("d.epub", "d");
    loop.RunFor(0.1);
    EXPECT_EQ(calls, 2);
}

TEST(FolderWatcherTest, AMissingFolderIsNotWatched)
{
    CSystemClock clock;
    CRunLoop loop(clock);
    CFolderWatcher watcher(loop, "/nonexistent/folder", [] {});
    EXPECT_EQ(watcher.Start(), kNotFound);
    EXPECT_FALSE(watcher.IsWatching());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
