// The conform modifier: construction, references, rollout, validity, cloning and
// the draping of a triangle object's vertices onto a land object.
#include "ConformModifier.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "KestrumClassDesc.h"
#include "KestrumParamBlock.h"
#include "LandObject.h"
#include "LandObjectClassDesc.h"
#include "engine/GeometryHelpers.h"
#include "platform/core/Interface.h"
#include "platform/scene/INode.h"

namespace {

TimeValue TimeOf(IObjParam* ip) {
    return ip ? ip->GetTime() : GetCOREInterface()->GetTime();
}

// Every vertex (object space of a node with object transform modTM) to world
// space, into the land object's space (landTM its object transform), onto its
// terrain and back; a non-finite vertex or result keeps the vertex.
void ConformVertices(Point3* verts, int count, const Matrix3& modTM, const LandObject& land,
                     const Matrix3& landTM) {
    const Matrix3 landInv = Inverse(landTM);
    const Matrix3 modInv = Inverse(modTM);
    for (int i = 0; i < count; ++i) {
        const Point3 v = verts[i];
        if (!IsFinite(v)) continue;
        Point3 w = v * modTM;
        const Point3 l = w * landInv;
        const float h = land.HeightAt(l);
        // The world z of the terrain point; the world x and y stay.
        w.z = (Point3(l.x, l.y, h) * landTM).z;
        const Point3 back = w * modInv;
        if (IsFinite(back)) verts[i] = back;
    }
}

} // namespace

Kestrum::Kestrum() {
    GetKestrumDesc()->MakeAutoParamBlocks(this);
}

Kestrum::~Kestrum() = default;

Class_ID Kestrum::ClassID() {
    return kKestrumClassID;
}

void Kestrum::SetReference(int i, RefTargetHandle rtarg) {
    if (i != 0) return;
    auto* pb = dynamic_cast<IParamBlock2*>(rtarg);
    pblock = pb && pb->GetDesc() == &kestrumParamBlockDesc ? pb : nullptr;
}

ReferenceTarget* Kestrum::Clone(RemapDir& remap) {
    Kestrum* clone = new (std::nothrow) Kestrum;
    if (!clone) return nullptr;
    clone->ReplaceReference(0, remap.CloneRef(pblock));
    BaseClone(this, clone, remap);
    return clone;
}

void Kestrum::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    const TimeValue t = TimeOf(ip);
    NotifyDependents(Interval(t, t), PART_ALL, REFMSG_BEGIN_EDIT);
    NotifyDependents(Interval(t, t), PART_ALL, REFMSG_MOD_DISPLAY_ON);
    SetAFlag(kConformEditFlag);
    GetKestrumDesc()->BeginEditParams(ip, this, flags, prev);
}

void Kestrum::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    const TimeValue t = TimeOf(ip);
    ClearAFlag(kConformEditFlag);
    NotifyDependents(Interval(t, t), PART_ALL, REFMSG_END_EDIT);
    NotifyDependents(Interval(t, t), PART_ALL, REFMSG_MOD_DISPLAY_OFF);
    GetKestrumDesc()->EndEditParams(ip, this, flags, next);
}

Interval Kestrum::LocalValidity(TimeValue t) {
    if (TestAFlag(kConformEditFlag)) return NEVER;
    return Interval(t, t);
}

void Kestrum::ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) {
    if (!pblock || !os) return;
    INode* objectNode = nullptr;
    Interval forever = FOREVER;
    pblock->GetValue(kLandObject, t, objectNode, forever, 0);
    if (!objectNode) return;
    // The node's object reference as it is, not its evaluated pipeline: a land node
    // carrying object-space modifiers refers to a derived object.
    Object* ref = objectNode->GetObjectRef();
    if (!ref || ref->ClassID() != kLandObjectClassID) return;
    auto* land = dynamic_cast<LandObject*>(objectNode->GetObjectRef());
    auto* tri = dynamic_cast<TriObject*>(os->obj);
    if (!land || !tri) return;

    const Matrix3 landTM = objectNode->GetObjectTM(t);
    const Matrix3 modTM = node ? node->GetObjectTM(t) : Matrix3();
    Mesh& mesh = tri->GetMesh();
    const int count = std::min(mesh.numVerts, static_cast<int>(mesh.verts.size()));
    ConformVertices(mesh.verts.data(), count, modTM, *land, landTM);
    // The box and the normals follow the new heights.
    mesh.InvalidateGeomCache();

    os->obj->UpdateValidity(GEOM_CHAN_NUM, FOREVER);
    os->obj->UpdateValidity(TOPO_CHAN_NUM, FOREVER);
}
