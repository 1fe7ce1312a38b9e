#include "Signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

constexpr int kPathCapacity = 4096;

struct PathList {
    char paths[kCleanupPaths][kPathCapacity];
    int count;
};

// A plan as the handler reads it: fixed arrays, no allocation.
struct StoredPlan {
    char link[kPathCapacity];
    char target[kPathCapacity];
    PathList always, before, after;
};

// Two plans: the main thread fills the one the handler does not use and then
// hands it over, so a handler never sees a plan half written.
StoredPlan gPlans[2];
std::atomic<int> gActive{-1}; // the plan the handler follows; -1: none
std::atomic<int> gInterrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers touch these atomics");

void Remove(const PathList& list) {
    for (int i = 0; i < list.count; ++i) {
        const char* p = list.paths[i];
        if (!p[0]) continue;
        if (unlink(p) != 0) rmdir(p);
    }
}

void RemoveRegistered() {
    const int a = gActive.load();
    if (a < 0) return;
    const StoredPlan& plan = gPlans[a];
    Remove(plan.always);
    bool switched = false;
    if (plan.link[0]) {
        char now[kPathCapacity];
        const ssize_t n = readlink(plan.link, now, sizeof now - 1);
        if (n >= 0) {
            now[n] = '\0';
            switched = std::strcmp(now, plan.target) == 0;
        }
    }
    Remove(switched ? plan.after : plan.before);
}

void OnTerminate(int sig) {
    RemoveRegistered();
    _exit(128 + sig);
}

void OnInterrupt(int sig) {
    if (gInterrupts.fetch_add(1) >= 1) OnTerminate(sig);
}

void Handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

// Copies a path; one that does not fit is left empty (a cut one could name
// something else).
void Store(char* to, const std::string& path) {
    if (path.size() >= static_cast<std::size_t>(kPathCapacity)) {
        to[0] = '\0';
        return;
    }
    std::memcpy(to, path.c_str(), path.size() + 1);
}

void Store(PathList& to, const std::vector<std::string>& paths) {
    to.count = 0;
    for (const std::string& p : paths) {
        if (to.count == kCleanupPaths) break;
        Store(to.paths[to.count++], p);
    }
}

} // namespace

void InstallSignalHandlers() {
    Handle(SIGINT, OnInterrupt);
    Handle(SIGTERM, OnTerminate);
    Handle(SIGHUP, OnTerminate);
    Handle(SIGQUIT, OnTerminate);
    Handle(SIGPIPE, SIG_IGN);
}

int InterruptCount() {
    return gInterrupts.load();
}

void ResetInterrupts() {
    gInterrupts.store(0);
}

void RegisterCleanup(const CleanupPlan& plan) {
    const int next = gActive.load() == 0 ? 1 : 0;
    StoredPlan& to = gPlans[next];
    Store(to.link, plan.link);
    Store(to.target, plan.target);
    Store(to.always, plan.always);
    Store(to.before, plan.beforeSwitch);
    Store(to.after, plan.afterSwitch);
    gActive.store(next);
}

void ClearCleanup() {
    gActive.store(-1);
}
