/*
 * Checks a pool that hands out blocks of one fixed size, through its counters and through the list
 * that links the pools. Construction puts a pool at the head of that list and destruction takes it
 * out, so the list test depends on the order of nested scopes.
 */
#include "Engine/Base/FixedBlockPool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

TEST(FixedBlockPoolTest, RecordsItsFieldsAndBlocksPerChunk)
{
    struct Case {
        size_t blockSize;
        uint32_t given;
        uint32_t recorded;
    };
    // A count of 0 lets the pool choose. The recorded values fit 4096 divided by the block size,
    // rounded down but at least 1: 460 gives 8, 16 gives 256 and 5000 gives 1.
    const Case cases[] = {{460, 0, 8}, {5000, 0, 1}, {460, 3, 3}, {16, 0, 256}};
    for (const auto& c : cases) {
        FixedBlockPool pool(c.blockSize, L"Case", c.given);
        EXPECT_EQ(pool.GetBlocksPerChunk(), c.recorded) << c.blockSize << " " << c.given;
        EXPECT_EQ(pool.GetBlockSize(), c.blockSize);
        EXPECT_EQ(pool.GetLimit(), 10000u);
        EXPECT_EQ(pool.GetAllocations(), 0u);
        EXPECT_EQ(pool.GetPeak(), 0u);
    }
}

TEST(FixedBlockPoolTest, CountsAllocationsReleasesAndPeak)
{
    FixedBlockPool pool(460, L"CSLState", 0);
    void* a = pool.Allocate(460);
    void* b = pool.Allocate(460);
    void* c = pool.Allocate(460);
    ASSERT_TRUE(a && b && c);
    pool.Free(b);
    EXPECT_EQ(pool.GetAllocations(), 3u);
    EXPECT_EQ(pool.GetReleases(), 1u);
    EXPECT_EQ(pool.GetPeak(), 3u);

    void* d = pool.Allocate(460); // live 3 again: the peak stays
    EXPECT_EQ(pool.GetPeak(), 3u);

    pool.Free(nullptr);
    EXPECT_EQ(pool.GetReleases(), 1u);

    // A refused size must not touch the counters: allocations stay at 4 below.
    EXPECT_THROW(pool.Allocate(464), std::invalid_argument);
    try {
        pool.Allocate(464);
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "invalid size");
    }
    EXPECT_EQ(pool.GetAllocations(), 4u);
    EXPECT_EQ(pool.GetReleases(), 1u);

    pool.Free(a);
    pool.Free(c);
    pool.Free(d);
    EXPECT_EQ(pool.GetReleases(), 4u);
}

TEST(FixedBlockPoolTest, PoolsRegisterNewestFirstAndLeaveTheListWhenDestroyed)
{
    // Other pools may already be registered, so the test compares with this head rather than with
    // null.
    FixedBlockPool* before = FixedBlockPool::GetFirst();
    {
        FixedBlockPool older(32, L"Older", 0);
        {
            FixedBlockPool newer(64, L"Newer", 0);
            EXPECT_EQ(FixedBlockPool::GetFirst(), &newer);
            EXPECT_EQ(newer.GetNext(), &older);
            EXPECT_EQ(older.GetNext(), before);
        }
        EXPECT_EQ(FixedBlockPool::GetFirst(), &older);
    }
    EXPECT_EQ(FixedBlockPool::GetFirst(), before);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
