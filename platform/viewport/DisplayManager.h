// The display driver's manager, reached through the core interface by its id. Its
// retained mode says whether the host draws objects from their render items
// (BaseObject::UpdateDisplay) or only through the legacy Display; the host and
// tests switch it. It is on when the library loads.
//
//   IDisplayManager* dm = GetIDisplayManager();
//   if (dm && dm->IsRetainedModeEnabled()) ...
#pragma once

#include <atomic>

#include "platform/core/CoreInterfaces.h"

constexpr Interface_ID IDISPLAYMANAGER_INTERFACE_ID(0x6B9D2E31, 0x4C1A7F05);

class IDisplayManager : public BaseInterface {
  public:
    Interface_ID GetID() override { return IDISPLAYMANAGER_INTERFACE_ID; }
    virtual bool IsRetainedModeEnabled() const { return retained_; }
    void SetRetainedModeEnabled(bool on) { retained_ = on; }

  private:
    std::atomic<bool> retained_{true};
};

// The registered display manager (GetCOREInterface(IDISPLAYMANAGER_INTERFACE_ID)).
IDisplayManager* GetIDisplayManager();
