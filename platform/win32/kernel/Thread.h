// Threads of the host process and the modules' thread notifications.
//
// A loaded module's entry point is registered here by the loader. Every thread
// started through HostThread calls each registered entry point with
// DLL_THREAD_ATTACH when it starts and DLL_THREAD_DETACH when it ends, except for
// modules that called DisableThreadLibraryCalls. The threads record their ids so
// tests can tell which thread did what.
#pragma once

#include <functional>

#include "platform/base/Win32Types.h"

void RegisterModuleEntry(HMODULE module, DllEntryProc entry);
void UnregisterModuleEntry(HMODULE module);
// Turns the module's thread notifications off; FALSE for a module not registered.
BOOL DisableThreadLibraryCalls(HMODULE module);

// A process-unique id of the calling thread (never 0).
DWORD GetCurrentThreadId();

// A thread of the host: runs body, with the thread notifications above around it.
// Join waits for it; the destructor joins when Join was not called.
class HostThread {
public:
    explicit HostThread(std::function<void()> body);
    ~HostThread();
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;
    void Join();
    DWORD Id() const;

private:
    struct State;
    State* state_;
};
