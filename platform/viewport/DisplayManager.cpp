// The display manager, registered with the core interface when the library loads.
#include "DisplayManager.h"

namespace {

struct Registered {
    IDisplayManager manager;
    Registered() { RegisterCOREInterface(&manager); }
    ~Registered() { UnregisterCOREInterface(&manager); }
} g_displayManager;

} // namespace

IDisplayManager* GetIDisplayManager() {
    return dynamic_cast<IDisplayManager*>(GetCOREInterface(IDISPLAYMANAGER_INTERFACE_ID));
}
