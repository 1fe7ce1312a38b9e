// Critical sections on a recursive mutex, with the owner kept for Leave's check.
#include "CriticalSection.h"

#include <atomic>
#include <mutex>

#include "Thread.h"

namespace {

// Hangs a heap-allocated recursive mutex on the section's LockSemaphore field; while that field is
// null, entering and leaving do nothing. Owner and depth are written only while the mutex is held,
// and depth is mirrored into RecursionCount.
struct SectionState {
    std::recursive_mutex m;
    std::atomic<DWORD> owner{0}; // read by non-owners in Leave
    LONG depth = 0;              // written by the owner only
};

SectionState* State(LPCRITICAL_SECTION s) {
    return s ? static_cast<SectionState*>(s->LockSemaphore) : nullptr;
}

// Call only with st->m held by this thread, since depth is not atomic.
void Entered(LPCRITICAL_SECTION s, SectionState* st) {
    st->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
    s->RecursionCount = ++st->depth;
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    if (!section) return;
    *section = CRITICAL_SECTION();
    section->LockSemaphore = new SectionState();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (!section) return;
    delete State(section);
    *section = CRITICAL_SECTION();
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    SectionState* st = State(section);
    if (!st) return;
    st->m.lock();
    Entered(section, st);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    SectionState* st = State(section);
    if (!st || !st->m.try_lock()) return FALSE;
    Entered(section, st);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    SectionState* st = State(section);
    // Relaxed order is enough: only this thread ever stores its own id, so a match proves that it
    // is the owner.
    if (!st || st->owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return;
    section->RecursionCount = --st->depth;
    // The owner is cleared before the unlock; afterwards this store could wipe out the id of the
    // next owner.
    if (st->depth == 0) st->owner.store(0, std::memory_order_relaxed);
    st->m.unlock();
}
