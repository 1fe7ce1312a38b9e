// The two abstract levels of the lock family.
//
// CSuperMutex is the interface: a virtual destructor, then lock, unlock and trylock
// (pure), in this slot order. CGenericMutex adds one pointer-sized operating-system
// handle, which CMutex uses and CCriticalSection leaves alone. Neither level can be
// made directly (protected constructors); the destructors are virtual and public,
// so a concrete lock may be destroyed through a pointer to either level.
//
// Ownership is per thread and recursive for both concrete locks: every successful
// lock or trylock needs one unlock by the same thread. A lock must not be destroyed
// while a thread owns it. No copies: two copies would close the same handle.
#pragma once

#include "osmng/OsMngExport.h"
#include "platform/base/Win32Types.h"

namespace OsMng {

class KESTRUM_OSMNG_EXPORT CSuperMutex {
  public:
    virtual ~CSuperMutex();
    CSuperMutex(const CSuperMutex&) = delete;
    CSuperMutex& operator=(const CSuperMutex&) = delete;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // True when the calling thread now owns the lock (one more unlock is due).
    virtual bool trylock() = 0;

  protected:
    CSuperMutex();
};

class KESTRUM_OSMNG_EXPORT CGenericMutex : public CSuperMutex {
  public:
    ~CGenericMutex() override;

  protected:
    CGenericMutex();
    HANDLE handle_ = nullptr; // the operating-system object of CMutex
};

} // namespace OsMng
