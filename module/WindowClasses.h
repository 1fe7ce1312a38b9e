// The module's window classes, one row each: registered on process attach in the
// order of the rows, and unregistered on process detach when the process is not
// ending, so that a module unloaded early leaves no class behind whose procedure
// points into code that is gone, and finds the names free when it is loaded again.
#pragma once

#include "platform/base/Win32Types.h"

struct WindowClassRow {
    const MCHAR* name;
    // Registers the class under the module handle (its result is not looked at).
    void (*registerClass)(HINSTANCE module);
};

void RegisterWindowClasses(HINSTANCE module);
void UnregisterWindowClasses(HINSTANCE module);
