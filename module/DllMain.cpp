// The module's entry point. On process attach it stores the module handle, turns
// off the thread notifications and registers the module's window classes; on a
// process detach that is an unload (the process goes on) it unregisters them.
// Other calls do nothing. It runs under the host's loader lock and does nothing
// more.
#include "LibExports.h"
#include "ModuleInstance.h"
#include "WindowClasses.h"
#include "platform/win32/kernel/Thread.h"

BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    if (fdwReason == DLL_PROCESS_ATTACH) {
        SetModuleInstance(hinstDLL);
        DisableThreadLibraryCalls(hinstDLL);
        RegisterWindowClasses(hinstDLL);
    } else if (fdwReason == DLL_PROCESS_DETACH && !lpvReserved) {
        UnregisterWindowClasses(hinstDLL);
    }
    return TRUE;
}
