// OsMng::CMutex: the lock on an operating-system mutex (CreateMutexW, unnamed, not
// initially owned; WaitForSingleObject, ReleaseMutex, CloseHandle).
//
// lock waits without a time limit until the calling thread owns the mutex. trylock
// waits with a time-out of 0 and answers true when the thread now owns the mutex:
// on WAIT_OBJECT_0, and also on WAIT_ABANDONED (the previous owner thread ended
// while holding it; the caller owns it now and must unlock it, or nobody could take
// it again). unlock gives up one level of ownership.
//
// When the operating system cannot create the mutex, IsValid() is false so that the
// owner can fail its own construction; the lock still never returns unlocked:
// lock, unlock and trylock then work on one process-wide recursive fallback lock
// shared by every such CMutex (coarser exclusion, never none).
#pragma once

#include "osmng/CSuperMutex.h"

namespace OsMng {

class KESTRUM_OSMNG_EXPORT CMutex : public CGenericMutex {
  public:
    CMutex();
    ~CMutex() override;
    void lock() override;
    void unlock() override;
    bool trylock() override;
    // False when the mutex could not be created (the fallback lock is in use).
    bool IsValid() const { return handle_ != nullptr; }
};

} // namespace OsMng
