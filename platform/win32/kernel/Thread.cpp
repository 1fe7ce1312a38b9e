// Host threads and the modules' thread notifications.
#include "Thread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct ModuleEntry {
    HMODULE module;
    DllEntryProc entry;
    bool notify;
};

std::mutex g_mutex;
std::vector<ModuleEntry>& Entries() {
    static auto* entries = new std::vector<ModuleEntry>();
    return *entries;   // never destroyed: threads may end during process exit
}

// The entry points to tell about a thread event, taken under the lock and called
// outside it (an entry point may start threads or register modules itself).
std::vector<ModuleEntry> Notified() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<ModuleEntry> out;
    for (const ModuleEntry& e : Entries())
        if (e.notify && e.entry) out.push_back(e);
    return out;
}

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

}  // namespace

void RegisterModuleEntry(HMODULE module, DllEntryProc entry) {
    if (!module) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (ModuleEntry& e : Entries())
        if (e.module == module) {
            e = {module, entry, true};
            return;
        }
    Entries().push_back({module, entry, true});
}

void UnregisterModuleEntry(HMODULE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& v = Entries();
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->module == module) {
            v.erase(it);
            return;
        }
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (ModuleEntry& e : Entries())
        if (e.module == module) {
            e.notify = false;
            return TRUE;
        }
    return FALSE;
}

DWORD GetCurrentThreadId() {
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

struct HostThread::State {
    std::thread thread;
    DWORD id = 0;
};

HostThread::HostThread(std::function<void()> body) : state_(new State) {
    State* s = state_;
    s->id = g_nextThreadId.fetch_add(1);   // known before the thread runs
    s->thread = std::thread([id = s->id, body = std::move(body)]() {
        t_threadId = id;
        for (const ModuleEntry& e : Notified()) e.entry(e.module, DLL_THREAD_ATTACH, nullptr);
        if (body) body();
        for (const ModuleEntry& e : Notified()) e.entry(e.module, DLL_THREAD_DETACH, nullptr);
    });
}

HostThread::~HostThread() {
    Join();
    delete state_;
}

void HostThread::Join() {
    if (state_->thread.joinable()) state_->thread.join();
}

DWORD HostThread::Id() const { return state_->id; }
