// Kernel mutexes: a table from handle values to shared mutex objects, recursive
// ownership per thread and emulated abandonment at thread exit.
#include "Mutex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Thread.h"

namespace {

// Emulates kernel mutexes with a small lock and a condition variable per object; the owner and
// depth fields, not the lock, say who holds the mutex. Handles resolve through one table to shared
// pointers, so an operation keeps its object after the table is unlocked. Each thread also lists
// what it owns, and the list's destructor at thread exit frees those mutexes and marks them
// abandoned.
struct MutexObject {
    std::mutex m;
    std::condition_variable freed;
    DWORD owner = 0; // 0: free
    DWORD depth = 0;
    bool abandoned = false;
};

// Handle values: 0x100, 0x104, ... (never 0, never INVALID_HANDLE_VALUE, never
// reused).
struct HandleTable {
    std::mutex m;
    std::uintptr_t next = 0x100;
    std::unordered_map<std::uintptr_t, std::shared_ptr<MutexObject>> objects;
};

HandleTable& Table() {
    static auto* table = new HandleTable(); // never destroyed: threads may end during exit
    return *table;
}

// The shared pointer is copied under the table's lock, so a CloseHandle right afterwards cannot
// destroy the object in the caller's hands.
std::shared_ptr<MutexObject> Find(HANDLE handle) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

std::atomic<bool> g_creationFails{false};

// The mutexes the calling thread owns. At thread exit each one it still owns is
// freed and marked abandoned, and one waiter is woken.
struct OwnedMutexes {
    // Weak, so that this list does not keep a closed mutex alive; an entry may therefore have
    // expired.
    std::vector<std::weak_ptr<MutexObject>> owned;
    ~OwnedMutexes() {
        const DWORD me = GetCurrentThreadId();
        for (auto& w : owned) {
            std::shared_ptr<MutexObject> obj = w.lock();
            if (!obj) continue;
            std::lock_guard<std::mutex> lock(obj->m);
            if (obj->owner != me) continue;
            obj->owner = 0;
            obj->depth = 0;
            obj->abandoned = true;
            // Waking one waiter is enough, as only one can take the mutex.
            obj->freed.notify_one();
        }
    }
    void Add(const std::shared_ptr<MutexObject>& obj) { owned.push_back(obj); }
    void Remove(const MutexObject* obj) {
        owned.erase(std::remove_if(owned.begin(), owned.end(),
                                   [&](const std::weak_ptr<MutexObject>& w) {
                                       auto p = w.lock();
                                       // Expired entries are dropped along the way.
                                       return !p || p.get() == obj;
                                   }),
                    owned.end());
    }
};

OwnedMutexes& Owned() {
    thread_local OwnedMutexes owned;
    return owned;
}

// Takes ownership for the calling thread; obj->m is held by `lock`.
DWORD TakeOwnership(const std::shared_ptr<MutexObject>& obj, DWORD me) {
    obj->owner = me;
    obj->depth = 1;
    // Read and then cleared, so only the first owner after an abandonment is told of it.
    const bool abandoned = obj->abandoned;
    obj->abandoned = false;
    // Runs once per ownership, since recursive waits only raise the depth; one Remove at the final
    // release matches it.
    Owned().Add(obj);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

} // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name) {
    if (g_creationFails.load() || name) return nullptr;
    auto obj = std::make_shared<MutexObject>();
    if (initialOwner) {
        // No other thread can reach the object yet; the lock meets TakeOwnership's precondition.
        // Ownership is settled before the handle enters the table.
        std::lock_guard<std::mutex> lock(obj->m);
        TakeOwnership(obj, GetCurrentThreadId());
    }
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.m);
    const std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(obj));
    return reinterpret_cast<HANDLE>(value);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    std::shared_ptr<MutexObject> obj = Find(handle);
    if (!obj) return WAIT_FAILED;
    const DWORD me = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(obj->m);
    // Must come before the wait: an owner waiting for owner == 0 would block on itself. Two
    // successful waits leave depth 2 and need two releases.
    if (obj->owner == me) {
        ++obj->depth;
        return WAIT_OBJECT_0;
    }
    // Rechecked on every wake-up, because a wake-up can be spurious or another thread may have
    // taken the mutex first.
    auto isFree = [&] { return obj->owner == 0; };
    // INFINITE is a marker and not a length, so it takes the untimed wait. With 0 milliseconds,
    // wait_for tests the condition and gives up at once if the mutex is held.
    if (milliseconds == INFINITE) {
        obj->freed.wait(lock, isFree);
    } else if (!obj->freed.wait_for(lock, std::chrono::milliseconds(milliseconds), isFree)) {
        return WAIT_TIMEOUT;
    }
    // The lock has been held since the condition was seen true, so no other thread can slip in.
    return TakeOwnership(obj, me);
}

BOOL ReleaseMutex(HANDLE handle) {
    std::shared_ptr<MutexObject> obj = Find(handle);
    if (!obj) return FALSE;
    std::lock_guard<std::mutex> lock(obj->m);
    if (obj->owner != GetCurrentThreadId()) return FALSE;
    // From depth 2 the first release only counts down to 1 and the thread stays owner; the second
    // frees the mutex and wakes a waiter.
    if (--obj->depth == 0) {
        obj->owner = 0;
        Owned().Remove(obj.get());
        obj->freed.notify_one();
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    HandleTable& t = Table();
    // Has to stay declared above the lock: locals are destroyed in reverse order, so the table is
    // unlocked before this reference goes.
    std::shared_ptr<MutexObject> obj; // freed outside the table's lock
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end()) return FALSE;
    obj = std::move(it->second);
    t.objects.erase(it);
    return TRUE;
}

void SetMutexCreationFails(bool fail) {
    g_creationFails.store(fail);
}

int OpenHandleCount() {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.m);
    // Counts handles, not living objects: a closed mutex may live on while a waiter still uses it.
    return static_cast<int>(t.objects.size());
}
