// The library model's file-sharing synchronisation on a virtual clock:
// copies waited for until they stop growing, removals rescanned after a
// pause, a change during a pass asking for another.
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace ORVIA_UNITY_ID {

namespace {

class BookSrcDataSyncTest : public LibraryModelFixture {
protected:
    BookSrcDataSyncTest() : loop(clock) {}
    void SetUp() override
    {
        LibraryModelFixture::SetUp();
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
        BookSrcData& data = Model();
        // The help book of the first start is recorded, so Documents holds
        // no book the sync would wait for.
        for (const char* stray : {"HowtoMake.velm"})
            pf::CFileManager::Remove(folder.Join(std::string("Documents/") + stray));
        data.setSharingCalls({[this] { ++rescans; }, [this] { ++again; }});
    }
    void TearDown() override
    {
        // A pass still sleeping is woken and let end.
        for (int i = 0; i < 400 && model && model->sharingPassesRunning() > 0; ++i) {
            clock.Advance(1.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loop.RunOnce();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
        LibraryModelFixture::TearDown();
    }

    // Real time for the pass's thread to reach its next sleep (or its end).
    bool PassSleeps()
    {
        for (int i = 0; i < 2000; ++i) {
            if (clock.SleeperCount() > 0)
                return true;
            if (model->sharingPassesRunning() == 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Seconds of the clock, a second at a time, until the pass ends; -1
    // when it does not within limit.
    double RunPass(double limit = 60)
    {
        double spent = 0;
        while (spent <= limit) {
            if (!PassSleeps() && model->sharingPassesRunning() == 0) {
                loop.RunOnce();
                return spent;
            }
            clock.Advance(0.5);
            spent += 0.5;
        }
        return -1;
    }

    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::atomic<int> rescans{0}, again{0};
};

} // namespace

TEST_F(BookSrcDataSyncTest, CopiesAreWaitedForOneByOneThenOneRescanRuns)
{
    Put("Documents/a.pdf", "aaaa");
    Put("Documents/b.epub", "bbbb");
    Put("Documents/c.txt", ""); // still empty: a second more
    Put("Documents/picture.png", "not a book");
    Put("Documents/sub/d.pdf", "in a folder: not waited for");
    ASSERT_TRUE(model->startSharingPass());
    EXPECT_TRUE(model->isUploadingByiTunes());
    // A second report while the pass runs starts nothing.
    EXPECT_FALSE(model->startSharingPass());
    EXPECT_EQ(RunPass(), 4.0);
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(again, 0);
    EXPECT_FALSE(model->isUploadingByiTunes());
    EXPECT_EQ(model->iTunesUploadFilesCount(), 0);
    // The rescan records them; the next change's pass finds them recorded
    // and waits for nothing.
    model->checkBooks();
    ASSERT_TRUE(model->startSharingPass());
    EXPECT_EQ(RunPass(), 0.0);
    EXPECT_EQ(rescans, 2);
}

TEST_F(BookSrcDataSyncTest, ARemovalIsRescannedAfterTwoSecondsWithoutTheArrivalCheck)
{
    const std::u16string kept = Put("Documents/kept.pdf", "k");
    const std::u16string gone = Put("Documents/gone.pdf", "g");
    ASSERT_TRUE(model->addLocalBook(kept));
    ASSERT_TRUE(model->addLocalBook(gone));
    pf::CFileManager::Remove(pf::ToUTF8(gone));
    Put("Documents/new.pdf", "n"); // would be waited for by an arrival check
    pf::CFileManager::Remove(folder.Join("Documents/kept.pdf"));
    ASSERT_TRUE(model->startSharingPass());
    ASSERT_TRUE(PassSleeps());
    clock.Advance(1.5);
    loop.RunOnce();
    EXPECT_EQ(rescans, 0);
    EXPECT_EQ(RunPass(), 0.5);
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(model->iTunesUploadFilesCount(), 0);
    EXPECT_FALSE(model->isUploadingByiTunes());
}

TEST_F(BookSrcDataSyncTest, AGrowingCopyIsWaitedForUntilItStops)
{
    const std::string path = folder.Join("Documents/big.pdf");
    Put("Documents/big.pdf", "start");
    ASSERT_TRUE(model->startSharingPass());
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(PassSleeps());
        std::ofstream(path, std::ios::app) << "more bytes arrive";
        clock.Advance(1.0);
    }
    EXPECT_EQ(model->iTunesUploadFilesCount(), 1);
    EXPECT_EQ(RunPass(), 1.0);
    EXPECT_EQ(rescans, 1);
}

TEST_F(BookSrcDataSyncTest, ACopyDuringTheCheckStartsAnotherPass)
{
    Put("Documents/first.pdf", "1");
    ASSERT_TRUE(model->startSharingPass());
    ASSERT_TRUE(PassSleeps());
    Put("Documents/second.pdf", "2");
    EXPECT_GE(RunPass(), 1.0);
    EXPECT_EQ(rescans, 0);
    EXPECT_EQ(again, 1);
    // The pass that follows waits for the newcomer only, then rescans.
    ASSERT_TRUE(model->startSharingPass());
    EXPECT_EQ(RunPass(), 1.0);
    EXPECT_EQ(rescans, 1);
}

TEST_F(BookSrcDataSyncTest, AnUploadDeletedBeforeItIsTakenInEndsTheRetries)
{
    // Deleted while its copy is waited for (an upload removed over wifi at
    // once): the pass that follows must settle, not ask for another pass for
    // ever because it still counts the file as arriving.
    Put("Documents/kept.pdf", "k");
    Put("Documents/brief.pdf", "b");
    ASSERT_TRUE(model->startSharingPass());
    ASSERT_TRUE(PassSleeps());
    pf::CFileManager::Remove(folder.Join("Documents/brief.pdf"));
    EXPECT_GE(RunPass(), 0.0);
    for (int pass = 0; pass < 3 && rescans == 0; ++pass) {
        ASSERT_TRUE(model->startSharingPass());
        ASSERT_GE(RunPass(), 0.0);
    }
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(model->iTunesUploadFilesCount(), 0);
}

TEST_F(BookSrcDataSyncTest, PassesOutliveTheModel)
{
    Put("Documents/late.pdf", "l");
    ASSERT_TRUE(model->startSharingPass());
    ASSERT_TRUE(PassSleeps());
    model.reset();
    shared.reset();
    // Woken, the pass ends on its own state; its calls still arrive.
    for (int i = 0; i < 200 && rescans == 0; ++i) {
        clock.Advance(0.5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        loop.RunOnce();
    }
    EXPECT_EQ(rescans, 1);
}

} // namespace ORVIA_UNITY_ID
