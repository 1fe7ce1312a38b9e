// Critical sections: recursive locks owned per thread, as Win32 offers them.
//
// A section is usable from InitializeCriticalSection to DeleteCriticalSection. Its
// owner may enter again and must leave once per entry. Outside that span (never
// initialised, or deleted) Enter does nothing and TryEnter answers FALSE; Leave by
// a thread that does not own the section does nothing. No abandonment: a thread
// that ends inside a section leaves it held, as on Win32.
#pragma once

#include "platform/base/Win32Types.h"

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
// Enters when the section is free or already owned by the calling thread; never
// waits.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
