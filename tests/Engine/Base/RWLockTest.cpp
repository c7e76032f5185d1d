/*
 * Tests a read-write lock and its scoped guard by looking at them from outside. Create and Destroy
 * manage the handle, a guard takes the lock in the mode it is given, and a probe on another thread
 * reports what is still open to others. The last test runs two readers and a writer together and
 * uses the reader count to show that the writer got in after both had left.
 */
#include "Engine/Base/RWLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

namespace ORVIA_UNITY_ID {

namespace {

struct TryResult {
    bool canRead;
    bool canWrite;
};

// Probes the lock from another thread, so that the answer does not depend on
// what the platform says about a thread re-locking what it already holds.
TryResult ProbeFromOtherThread(pthread_rwlock_t* lock)
{
    // get() waits for the probing thread, so the result describes the lock while the caller still
    // holds it.
    return std::async(std::launch::async,
                      [lock] {
                          TryResult r{};
                          // The read lock must be given back before the write attempt, which it
                          // would otherwise block.
                          if (pthread_rwlock_tryrdlock(lock) == 0) {
                              r.canRead = true;
                              pthread_rwlock_unlock(lock);
                          }
                          if (pthread_rwlock_trywrlock(lock) == 0) {
                              r.canWrite = true;
                              pthread_rwlock_unlock(lock);
                          }
                          return r;
                      })
        .get();
}

class RWLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CRWLock::Create(&lock)); }
    void TearDown() override { CRWLock::Destroy(&lock); }
    CRWLock lock;
};

TEST(RWLockHandleTest, CreateAndDestroyManageTheHandle)
{
    CRWLock lock;
    EXPECT_TRUE(lock.IsNull());
    ASSERT_TRUE(CRWLock::Create(&lock));
    EXPECT_NE(lock.Get(), nullptr);
    EXPECT_EQ(CRWLock::Destroy(&lock), 0);
    EXPECT_TRUE(lock.IsNull());
    EXPECT_EQ(CRWLock::Destroy(&lock), 0); // a second destroy is harmless
    EXPECT_EQ(CRWLock::Destroy(nullptr), 0);
    EXPECT_FALSE(CRWLock::Create(nullptr));
}

TEST_F(RWLockTest, GuardModesHoldWhatTheyAskFor)
{
    struct Case {
        int mode;
        bool holds;
        bool othersCanRead;
        bool othersCanWrite;
    };
    // The modes 2 and -1 take no lock, so the guard holds nothing and others keep full access.
    const Case cases[] = {
        {CRWLockGuard::kRead, true, true, false},
        {CRWLockGuard::kWrite, true, false, false},
        {2, false, true, true},
        {-1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            CRWLockGuard guard(lock, c.mode);
            EXPECT_EQ(guard.Holds(), c.holds);
            const TryResult r = ProbeFromOtherThread(lock.Get());
            EXPECT_EQ(r.canRead, c.othersCanRead);
            EXPECT_EQ(r.canWrite, c.othersCanWrite);
        }
        // The guard's scope has ended, so whatever it took must be free again.
        const TryResult after = ProbeFromOtherThread(lock.Get());
        EXPECT_TRUE(after.canRead);
        EXPECT_TRUE(after.canWrite);
    }
}

TEST(RWLockHandleTest, GuardOnNullLockHoldsNothing)
{
    // No handle was created, so a reader and a writer guard can exist together without blocking.
    CRWLock none;
    CRWLockGuard reader(none, CRWLockGuard::kRead);
    CRWLockGuard writer(none, CRWLockGuard::kWrite);
    EXPECT_FALSE(reader.Holds());
    EXPECT_FALSE(writer.Holds());
}

TEST_F(RWLockTest, ReadersShareAndWriterWaitsForBoth)
{
    std::atomic<int> readersIn{0};
    std::atomic<bool> release{false};
    // -1 means that the writer has not entered yet.
    std::atomic<int> readersAtWriterEntry{-1};

    auto reader = [&] {
        CRWLockGuard guard(lock, CRWLockGuard::kRead);
        readersIn.fetch_add(1);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counting down while the guard is still alive lets the writer, once admitted, see 0.
        readersIn.fetch_sub(1);
    };
    std::thread r1(reader);
    std::thread r2(reader);

    // Both readers must get in while neither has left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a lock that does not share into a failed check instead of an endless
    // wait.
    while (readersIn.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(readersIn.load(), 2);

    std::thread writer([&] {
        CRWLockGuard guard(lock, CRWLockGuard::kWrite);
        readersAtWriterEntry.store(readersIn.load());
    });
    // Give the writer a chance to slip in wrongly before the readers leave.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readersAtWriterEntry.load(), -1);
    // Readers leave only after this flag is set, so joining them earlier would hang.
    release.store(true);
    r1.join();
    r2.join();
    writer.join();
    EXPECT_EQ(readersAtWriterEntry.load(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
