// Kernel mutexes: recursive ownership per thread, exclusion, emulated abandonment,
// the handle table's answers for handles it does not hold, the creation switch.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win32/kernel/Mutex.h"
#include "platform/win32/kernel/Thread.h"

namespace {

// Runs body on a host thread and waits for it.
template <class F> void OnOtherThread(F body) {
    HostThread(body).Join();
}

TEST(Mutex, RecursiveOwnershipBelongsToOneThread) {
    HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(h)); // not the owner: nothing changes
    });
    EXPECT_TRUE(ReleaseMutex(h));
    OnOtherThread([&] { EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT); });
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_FALSE(ReleaseMutex(h)); // one release per wait, no more
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(h));
    });
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Mutex, InitialOwnerAndExclusion) {
    HANDLE h = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(h, nullptr);
    std::atomic<bool> released{false};
    std::atomic<int> inside{0};
    HostThread waiter([&] {
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(released.load()); // the wait returned only after the release
        inside = 1;
        ReleaseMutex(h);
    });
    EXPECT_EQ(inside.load(), 0);
    released = true;
    EXPECT_TRUE(ReleaseMutex(h));
    waiter.Join();
    EXPECT_EQ(inside.load(), 1);
    CloseHandle(h);
}

TEST(Mutex, ThreadEndingAsOwnerAbandonsIt) {
    HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    OnOtherThread([&] { EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0); });
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_ABANDONED); // and owns it
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // recursion as usual
        EXPECT_TRUE(ReleaseMutex(h));
        EXPECT_TRUE(ReleaseMutex(h));
    });
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0); // abandonment reported once
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(h);
}

TEST(Mutex, HandlesTheTableDoesNotHold) {
    const int before = OpenHandleCount();
    HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
    EXPECT_EQ(OpenHandleCount(), before + 1);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(OpenHandleCount(), before);
    for (HANDLE bad : {HANDLE(nullptr), h, INVALID_HANDLE_VALUE, HANDLE(uintptr_t(0x1234567))}) {
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(WaitForSingleObject(bad, INFINITE), WAIT_FAILED);
        EXPECT_FALSE(ReleaseMutex(bad));
        EXPECT_FALSE(CloseHandle(bad));
    }
    HANDLE again = CreateMutexW(nullptr, FALSE, nullptr);
    EXPECT_NE(again, h); // handle values are never reused
    CloseHandle(again);
}

TEST(Mutex, CreationFailsWhileSwitchedOnAndForNames) {
    SetMutexCreationFails(true);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, nullptr), nullptr);
    SetMutexCreationFails(false);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"named"), nullptr);
    HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
    EXPECT_NE(h, nullptr);
    CloseHandle(h);
}

} // namespace
