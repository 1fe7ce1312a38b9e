// The class descriptor of the land object ("Orvelt", a geometric object).
//
// One module-level descriptor, reached through GetLandObjectDesc(), built at
// module load before the land object's block description, which names it, and
// destroyed after it (module/ModuleInitOrder.h). Its module instance is the
// module handle, zero until the module is attached.
#pragma once

#include "platform/params/ClassDesc2.h"

// Class identity of the land object.
constexpr Class_ID kLandObjectClassID(0x14EC440D, 0x700C139B);

class LandObjectClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    // A new land object (as an Animatable*); null when memory runs out. The host's
    // loading flag is not looked at.
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override { return _M("Orvelt"); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return kLandObjectClassID; }
    const MCHAR* Category() override { return _M("Orvelt"); }
    const MCHAR* InternalName() override { return _M("Orvelt"); }
    HINSTANCE HInstance() override;
};

// The module's one land object descriptor.
LandObjectClassDesc* GetLandObjectDesc();
