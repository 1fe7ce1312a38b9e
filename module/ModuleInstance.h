// The module-wide values: the module handle, zero until DllMain's process attach,
// and the string loader with its one buffer.
#pragma once

#include "platform/base/Win32Types.h"

HINSTANCE GetModuleInstance();
// Called by DllMain on process attach.
void SetModuleInstance(HINSTANCE module);

// The string-table entry `id` of the module, loaded with LoadStringW into one
// module-wide buffer of 256 UTF-16 units (at most 255 units and a terminating
// zero are kept) and returned; null while the module handle is zero and for a
// missing entry. Every call overwrites the same buffer, so a caller copies the
// text before the next call when it needs it longer. User-interface thread only.
MCHAR* GetString(int id);
