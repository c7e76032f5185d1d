/*
 * Checks that a thread hands its routine's result to the join and that a missing thread or routine
 * gives zero.
 */
#include "Engine/Base/Thread.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ORVIA_UNITY_ID {

namespace {

void* ReturnArgument(void* argument) { return argument; }

TEST(ThreadTest, JoinReturnsTheRoutineResult)
{
    // The value -7 shows that the sign survives the way through a pointer.
    for (std::intptr_t value : {std::intptr_t{0}, std::intptr_t{42}, std::intptr_t{-7}}) {
        SCOPED_TRACE(value);
        ThreadHandle thread = ThreadCreate(ReturnArgument, reinterpret_cast<void*>(value));
        ASSERT_NE(thread, ThreadHandle{0});
        EXPECT_EQ(ThreadJoin(thread), static_cast<int>(value));
    }
}

TEST(ThreadTest, NoThreadGivesZero)
{
    EXPECT_EQ(ThreadJoin(0), 0);
    EXPECT_EQ(ThreadCreate(nullptr, nullptr), ThreadHandle{0});
}

} // namespace

}  // namespace ORVIA_UNITY_ID
