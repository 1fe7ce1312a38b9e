// OsMng::CCriticalSection on the kernel's critical sections.
#include "CCriticalSection.h"

#include "platform/win32/kernel/CriticalSection.h"

namespace OsMng {

CCriticalSection::CCriticalSection() {
    // This call returns nothing to test, so there is no counterpart to CMutex::IsValid; the
    // inherited handle_ stays null.
    InitializeCriticalSection(&section_);
}
CCriticalSection::~CCriticalSection() {
    DeleteCriticalSection(&section_);
}
void CCriticalSection::lock() {
    EnterCriticalSection(&section_);
}
void CCriticalSection::unlock() {
    LeaveCriticalSection(&section_);
}
bool CCriticalSection::trylock() {
    // The result is a BOOL, where any nonzero value means entered.
    return TryEnterCriticalSection(&section_) != FALSE;
}

} // namespace OsMng
