// Kernel mutex objects and the handle table that names them.
//
// A mutex is owned by one thread at a time and is recursive: its owner may wait on
// it again and must release it once per successful wait. Ownership is per thread
// (GetCurrentThreadId). Abandonment is emulated as Win32 does it: when a thread ends
// while it still owns a mutex, the mutex becomes free and the next thread whose wait
// takes it receives WAIT_ABANDONED (and owns it); later waits answer WAIT_OBJECT_0.
//
// Handles are never reused while the process lives, so a closed handle stays
// invalid. The table holds only mutexes; WaitForSingleObject and CloseHandle answer
// WAIT_FAILED / FALSE for any handle it does not hold (null included).
//
// Threads: every function may be called from any thread. A wait keeps the object
// alive, so closing the handle meanwhile does not free what a waiter uses.
#pragma once

#include "platform/base/Win32Types.h"

// Creates a mutex. Only unnamed mutexes are offered: a name gives null. With
// initialOwner the calling thread owns the new mutex. Null while the creation
// failure switch below is on.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// Waits until the calling thread owns the mutex or the time-out (milliseconds,
// INFINITE for none, 0 for a single try) runs out. WAIT_OBJECT_0 or
// WAIT_ABANDONED: the caller owns it; WAIT_TIMEOUT: it does not; WAIT_FAILED: the
// handle names no mutex.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Gives up one level of ownership; FALSE (changing nothing) when the calling thread
// does not own the mutex or the handle names none.
BOOL ReleaseMutex(HANDLE handle);
// Removes the handle from the table; FALSE for a handle it does not hold.
BOOL CloseHandle(HANDLE handle);

// Test switch: while on, CreateMutexW fails (answers null).
void SetMutexCreationFails(bool fail);
// Number of handles the table holds (for leak tests).
int OpenHandleCount();
