// The class descriptor of the edge-gradient map: public, makes a GradientEdge
// (null when the map cannot be made: no memory, or its lock could not be created),
// names it with string 10 ("OrveltBorder") in category string 2, super class
// 0xC10, class id (0x51DC051A, 0x866D966F), internal name "OrveltBorder", module
// instance the module handle. Handed to the host by LibClassDesc(2).
#pragma once

#include "platform/params/ClassDesc2.h"

constexpr Class_ID kGradientEdgeClassID(0x51DC051A, 0x866D966F);

class GradientEdgeClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    void* Create(BOOL loading = FALSE) override;
    const MCHAR* ClassName() override;
    SClass_ID SuperClassID() override;
    Class_ID ClassID() override { return kGradientEdgeClassID; }
    const MCHAR* Category() override;
    const MCHAR* InternalName() override { return u"OrveltBorder"; }
    HINSTANCE HInstance() override;
};

GradientEdgeClassDesc* GetGradientEdgeDesc();
