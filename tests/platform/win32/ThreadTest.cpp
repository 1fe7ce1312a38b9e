// Host threads tell registered modules when they start and end, until a module
// turns that off.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/win32/kernel/Thread.h"

namespace {

// Registers a recording entry callback, runs host threads and compares the reasons the callback
// received. The mutex covers the callback's appends; the test reads and clears the list without
// it, after Join has returned.
std::mutex g_mutex;
std::vector<DWORD> g_reasons;

BOOL Entry(HINSTANCE, DWORD reason, LPVOID) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reasons.push_back(reason);
    return TRUE;
}

TEST(HostThread, NotifiesRegisteredModulesUntilDisabled) {
    HMODULE module = reinterpret_cast<HMODULE>(0x5000);
    RegisterModuleEntry(module, Entry);
    g_reasons.clear();
    DWORD seen = 0;
    {
        HostThread t([&] { seen = GetCurrentThreadId(); });
        // Join comes before the reads of seen and g_reasons, so the thread has finished writing by
        // then.
        t.Join();
        EXPECT_EQ(seen, t.Id());
    }
    EXPECT_EQ(g_reasons, (std::vector<DWORD>{DLL_THREAD_ATTACH, DLL_THREAD_DETACH}));
    EXPECT_NE(seen, GetCurrentThreadId());

    EXPECT_TRUE(DisableThreadLibraryCalls(module));
    g_reasons.clear();
    // The thread still runs and is joined; just its attach and detach notices have to be gone.
    HostThread([] {}).Join();
    EXPECT_TRUE(g_reasons.empty());

    UnregisterModuleEntry(module);
    EXPECT_FALSE(DisableThreadLibraryCalls(module));
}

}  // namespace
