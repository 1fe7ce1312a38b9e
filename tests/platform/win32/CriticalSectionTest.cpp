// Critical sections: recursion, try-enter from another thread, leave by a
// non-owner, use outside the initialised span.
#include <gtest/gtest.h>

#include "platform/win32/kernel/CriticalSection.h"
#include "platform/win32/kernel/Thread.h"

namespace {

TEST(CriticalSection, RecursiveOwnershipAndTryEnter) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)); // the owner enters again
    EXPECT_EQ(cs.RecursionCount, 2);
    HostThread([&] {
        EXPECT_FALSE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs); // not the owner: nothing changes
    }).Join();
    EXPECT_EQ(cs.RecursionCount, 2);
    LeaveCriticalSection(&cs);
    HostThread([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); }).Join();
    LeaveCriticalSection(&cs);
    HostThread([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs);
    }).Join();
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, OutsideItsInitialisedSpanNothingHappens) {
    CRITICAL_SECTION cs; // never initialised
    EnterCriticalSection(&cs);
    EXPECT_FALSE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    InitializeCriticalSection(&cs);
    DeleteCriticalSection(&cs);
    EXPECT_FALSE(TryEnterCriticalSection(&cs));
    EnterCriticalSection(nullptr);
    EXPECT_FALSE(TryEnterCriticalSection(nullptr));
    LeaveCriticalSection(nullptr);
}

} // namespace
