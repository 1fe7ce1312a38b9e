// Interfaces reached through the core interface by id: a service of the host (the
// display manager, platform/viewport/DisplayManager.h) registers itself under its
// id when its library loads, and GetCOREInterface(id) answers it, or null when
// nothing is registered under that id.
//
//   auto* dm = dynamic_cast<IDisplayManager*>(GetCOREInterface(IDISPLAYMANAGER_INTERFACE_ID));
#pragma once

#include "../base/MaxTypes.h"

class Interface_ID {
  public:
    ULONG a = 0, b = 0;
    constexpr Interface_ID() = default;
    constexpr Interface_ID(ULONG a_, ULONG b_) : a(a_), b(b_) {}
    ULONG PartA() const { return a; }
    ULONG PartB() const { return b; }
    bool operator==(const Interface_ID& o) const { return a == o.a && b == o.b; }
    bool operator!=(const Interface_ID& o) const { return !(*this == o); }
};

class BaseInterface {
  public:
    virtual ~BaseInterface() = default;
    virtual Interface_ID GetID() = 0;
};

// Registers the interface under its id, replacing what was registered there;
// null is ignored.
void RegisterCOREInterface(BaseInterface* iface);
// Removes the interface if it is the one registered under its id.
void UnregisterCOREInterface(BaseInterface* iface);
BaseInterface* GetCOREInterface(Interface_ID id);
