// The land object's creation by mouse: one module-level callback shared by every
// land object, pointed at the object being created.
//
// The first point places the object (its node's transform: the identity with the
// first snapped point as translation) and sets "Dummy_Size" to 0.0001; while the
// second point moves, and when it is placed, "Dummy_Size" is the 3D distance
// between the two snapped points (10.0 when it is less than 0.0001) and the open
// rollouts show it. Placing the second point ends the creation; a free move asks
// the viewport for a snap preview; an abort answers CREATE_ABORT. A press-drag-
// release and two clicks therefore both make the object.
#pragma once

#include "platform/geom/Point3.h"
#include "platform/scene/CreateMouseCallBack.h"

class LandObject;

class LandObjectCreateCallBack : public CreateMouseCallBack {
  public:
    int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override;

    LandObject* ob = nullptr; // the land object being created
    Point3 p0;                // the first snapped point
};

// The module's one creation callback.
LandObjectCreateCallBack* GetLandObjectCreateCallBack();
