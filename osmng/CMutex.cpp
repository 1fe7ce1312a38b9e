// OsMng::CMutex on the kernel's mutex objects, with the fallback lock for a mutex
// that could not be created.
#include "CMutex.h"

#include <mutex>

#include "platform/win32/kernel/Mutex.h"

namespace OsMng {

namespace {

std::recursive_mutex& Fallback() {
    static auto* m = new std::recursive_mutex(); // never destroyed: locks may outlive statics
    return *m;
}
thread_local int t_fallbackDepth = 0; // levels of the fallback this thread holds

} // namespace

CMutex::CMutex() {
    handle_ = CreateMutexW(nullptr, FALSE, nullptr);
}

CMutex::~CMutex() {
    if (handle_) CloseHandle(handle_);
}

void CMutex::lock() {
    if (handle_) {
        WaitForSingleObject(handle_, INFINITE); // WAIT_OBJECT_0 or WAIT_ABANDONED: owned
        return;
    }
    Fallback().lock();
    ++t_fallbackDepth;
}

void CMutex::unlock() {
    if (handle_) {
        ReleaseMutex(handle_);
        return;
    }
    if (t_fallbackDepth == 0) return; // not held by this thread
    --t_fallbackDepth;
    Fallback().unlock();
}

bool CMutex::trylock() {
    if (handle_) {
        const DWORD r = WaitForSingleObject(handle_, 0);
        return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    if (!Fallback().try_lock()) return false;
    ++t_fallbackDepth;
    return true;
}

} // namespace OsMng
