// The module's entry point. It acts on process attach only: it stores the module
// handle and turns off the thread notifications. It runs under the host's loader
// lock and does nothing more.
#include "LibExports.h"
#include "ModuleInstance.h"
#include "platform/win32/kernel/Thread.h"

BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    if (fdwReason != DLL_PROCESS_ATTACH) return TRUE;
    SetModuleInstance(hinstDLL);
    DisableThreadLibraryCalls(hinstDLL);
    return TRUE;
}
