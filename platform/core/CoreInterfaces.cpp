// The registry of interfaces reached through the core interface.
#include "CoreInterfaces.h"

#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<BaseInterface*> entries;
};

// Never destroyed: services unregister from their own static destructors, which
// may run after this file's.
Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

} // namespace

void RegisterCOREInterface(BaseInterface* iface) {
    if (!iface) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Interface_ID id = iface->GetID();
    for (BaseInterface*& e : r.entries)
        if (e->GetID() == id) {
            e = iface;
            return;
        }
    r.entries.push_back(iface);
}

void UnregisterCOREInterface(BaseInterface* iface) {
    if (!iface) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end(); ++it)
        if (*it == iface) {
            r.entries.erase(it);
            return;
        }
}

BaseInterface* GetCOREInterface(Interface_ID id) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (BaseInterface* e : r.entries)
        if (e->GetID() == id) return e;
    return nullptr;
}
