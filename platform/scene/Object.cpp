// Conversions and clones of the built-in objects; the default viewport entries.
#include "Object.h"

#include <string>

#include "../base/CallLog.h"
#include "INode.h"
#include "ObjectDisplayService.h"

// Only the call log sees the call: nothing is stored, so ObjectValidity answers the same
// afterwards.
void Object::UpdateValidity(int chanNum, Interval v) {
    CallLog::Record("UpdateValidity", "chan=" + std::to_string(chanNum) + " [" +
                                          std::to_string(v.Start()) + ", " +
                                          std::to_string(v.End()) + "]");
}

int BaseObject::Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) {
    ObjectDisplayService* s = GetObjectDisplayService();
    return s ? s->Display(this, t, inode, vpt, flags) : 0;
}

int BaseObject::HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                        ViewExp* vpt) {
    ObjectDisplayService* s = GetObjectDisplayService();
    return s ? s->HitTest(this, t, inode, type, crossing, flags, p, vpt) : 0;
}

bool BaseObject::UpdateDisplay(const Graphics::MaxContext& maxContext,
                               const Graphics::UpdateDisplayContext& displayContext) {
    ObjectDisplayService* s = GetObjectDisplayService();
    return s ? s->UpdateDisplay(this, maxContext, displayContext) : false;
}

void BaseObject::GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) {
    box.Init();
    // A BaseObject that is not an Object, such as a modifier, leaves the box as Init made it. No
    // matrix is passed, so the box stays in the object's own space.
    if (auto* obj = dynamic_cast<Object*>(this)) obj->GetDeformBBox(t, box);
}

// Goes through the virtual GetLocalBoundBox, so a class that overrides only the local box gets a
// matching world box. Without a node there is no transform to apply and the local box is returned
// as it is.
void BaseObject::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) {
    Box3 local;
    GetLocalBoundBox(t, inode, vpt, local);
    box = inode ? local * inode->GetObjectTM(t) : local;
}

TriObject* CreateNewTriObject() { return new TriObject; }

// A caller tells the two outcomes apart by comparing the result with this: only a different,
// non-null pointer is a new object to delete.
Object* TriObject::ConvertToType(TimeValue t, Class_ID obtype) {
    if (obtype == triObjectClassID) return this;
    if (obtype == polyObjectClassID) {
        auto* p = new PolyObject;
        p->mm = MNMesh(mesh);
        return p;
    }
    return nullptr;
}

// The clone does not enter itself in remap; RemapDir::CloneRef does that once Clone returns.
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

// The generic request also returns this object, whose ClassID remains splineShapeClassID, so test
// the result with IsShapeObject rather than by comparing class IDs.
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

// Each point is transformed before it joins the box, which under a rotation fits tighter than
// transforming a finished box. With no vertices the box stays as Init left it.
void PolyObject::GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm, BOOL useSel) {
    box.Init();
    for (int i = 0; i < mm.numv; ++i) box += tm ? mm.P(i) * *tm : mm.P(i);
}

void SplineShape::GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm, BOOL useSel) {
    box.Init();
    for (const PolyLine& line : shape.lines)
        for (const PolyPt& pt : line.pts) box += tm ? pt.p * *tm : pt.p;
}
