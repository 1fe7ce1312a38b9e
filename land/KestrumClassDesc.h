// The class descriptor of the conform modifier ("Orvelt", a world-space modifier).
//
// One module-level descriptor, reached through GetKestrumDesc(), built at module
// load before the modifier's block description, which names it, and destroyed
// after it (module/ModuleInitOrder.h). Its module instance is the module handle,
// zero until the module is attached. Its category is empty: the host lists the
// modifier with the other world-space modifiers.
#pragma once

#include "platform/params/ClassDesc2.h"

// Class identity of the conform modifier.
constexpr Class_ID kKestrumClassID(0x14292E5E, 0x16395A25);

class KestrumClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    // A new conform modifier (as an Animatable*); null when memory runs out. The
    // host's loading flag is not looked at.
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override { return _M("Orvelt"); }
    SClass_ID SuperClassID() override { return WSM_CLASS_ID; }
    Class_ID ClassID() override { return kKestrumClassID; }
    const MCHAR* Category() override { return _M(""); }
    const MCHAR* InternalName() override { return _M("Orvelt"); }
    HINSTANCE HInstance() override;
};

// The module's one conform modifier descriptor.
KestrumClassDesc* GetKestrumDesc();
