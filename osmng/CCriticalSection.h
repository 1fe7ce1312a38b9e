// OsMng::CCriticalSection: the lock on a Win32 critical section (initialised by the
// constructor, deleted by the destructor). trylock tries to enter the section and
// answers whether it did (true also when the calling thread already owns it).
#pragma once

#include "osmng/CSuperMutex.h"

namespace OsMng {

class KESTRUM_OSMNG_EXPORT CCriticalSection : public CGenericMutex {
  public:
    CCriticalSection();
    ~CCriticalSection() override;
    void lock() override;
    void unlock() override;
    bool trylock() override;

  private:
    CRITICAL_SECTION section_;
};

} // namespace OsMng
