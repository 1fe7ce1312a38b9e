// Conversions and clones of the built-in objects.
#include "Object.h"

#include <string>

#include "../base/CallLog.h"

void Object::UpdateValidity(int chanNum, Interval v) {
    CallLog::Record("UpdateValidity", "chan=" + std::to_string(chanNum) + " [" +
                                          std::to_string(v.Start()) + ", " +
                                          std::to_string(v.End()) + "]");
}

TriObject* CreateNewTriObject() { return new TriObject; }

Object* TriObject::ConvertToType(TimeValue t, Class_ID obtype) {
    if (obtype == triObjectClassID) return this;
    if (obtype == polyObjectClassID) {
        auto* p = new PolyObject;
        p->mm = MNMesh(mesh);
        return p;
    }
    return nullptr;
}

ReferenceTarget* TriObject::Clone(RemapDir& remap) {
    auto* c = new TriObject;
    c->mesh = mesh;
    BaseClone(this, c, remap);
    return c;
}

Object* PolyObject::ConvertToType(TimeValue t, Class_ID obtype) {
    if (obtype == polyObjectClassID) return this;
    if (obtype == triObjectClassID) {
        TriObject* tri = CreateNewTriObject();
        mm.OutToTri(tri->mesh);
        return tri;
    }
    return nullptr;
}

ReferenceTarget* PolyObject::Clone(RemapDir& remap) {
    auto* c = new PolyObject;
    c->mm = mm;
    BaseClone(this, c, remap);
    return c;
}

Object* SplineShape::ConvertToType(TimeValue t, Class_ID obtype) {
    // A spline shape is already a generic shape.
    if (obtype == splineShapeClassID || obtype == genericShapeClassID) return this;
    return nullptr;
}

ReferenceTarget* SplineShape::Clone(RemapDir& remap) {
    auto* c = new SplineShape;
    c->shape = shape;
    BaseClone(this, c, remap);
    return c;
}
