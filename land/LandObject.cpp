// The land object: construction, references, rollouts, cloning, conversions and
// validity. The build is LandObjectBuild.cpp, the scene chunks
// LandObjectPersistence.cpp.
#include "LandObject.h"

#include <new>

#include "LandObjectClassDesc.h"
#include "LandObjectCreateCallBack.h"
#include "LandParamBlock.h"
#include "SplineObjectDlgProc.h"
#include "engine/LandParams.h"
#include "platform/core/Interface.h"

LandObject::LandObject() {
    GetLandObjectDesc()->MakeAutoParamBlocks(this);
}

LandObject::~LandObject() {
    // The host has released the references; the members go heightQuery, mesh,
    // outline (the reverse of their declaration). The module's shared dialog
    // procedure and creation callback forget the object, so that nothing can reach
    // it through them any more.
    pblock = nullptr;
    if (GetSplineObjectDlgProc()->landObject == this)
        GetSplineObjectDlgProc()->landObject = nullptr;
    if (GetLandObjectCreateCallBack()->ob == this) GetLandObjectCreateCallBack()->ob = nullptr;
}

Class_ID LandObject::ClassID() {
    return kLandObjectClassID;
}

void LandObject::SetReference(int, RefTargetHandle rtarg) {
    pblock = dynamic_cast<IParamBlock2*>(rtarg);
}

void* LandObject::GetInterface(ULONG id) {
    if (id == LAND_TERRAIN_INTERFACE) return static_cast<ILandTerrain*>(this);
    return GeomObject::GetInterface(id);
}

namespace {

// What each rollout's dialog procedure is pointed at when the rollouts open, in
// the order of the rollouts: the list rollouts edit the block, the UVWMap list also
// re-maps the object, and "Parameters" builds on the object.
struct RolloutTarget {
    MapID mapId;
    bool object; // the land object itself rather than its block
};
constexpr RolloutTarget kRolloutTargets[] = {
    {kMapSplines, false},   // SplineListDlgProc
    {kMapPlatforms, false}, // PlatformListDlgProc
    {kMapInsert, false},    // InsertListDlgProc
    {kMapUvwMap, true},     // UVWMapListDlgProc
    {kMapParameters, true}, // SplineObjectDlgProc
};

} // namespace

void LandObject::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    for (const RolloutTarget& r : kRolloutTargets)
        if (ParamMap2UserDlgProc* proc = landParamBlockDesc.GetUserDlgProc(r.mapId))
            proc->SetThing(r.object ? static_cast<ReferenceTarget*>(this) : pblock);
    GetLandObjectDesc()->BeginEditParams(ip, this, flags, prev);
}

void LandObject::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    // A list's "Add" may have started a pick mode; it ends while its rollout exists.
    if (ip) ip->ClearPickMode();
    GetLandObjectDesc()->EndEditParams(ip, this, flags, next);
}

CreateMouseCallBack* LandObject::GetCreateMouseCallBack() {
    LandObjectCreateCallBack* cb = GetLandObjectCreateCallBack();
    cb->ob = this;
    return cb;
}

ReferenceTarget* LandObject::Clone(RemapDir& remap) {
    LandObject* clone = new (std::nothrow) LandObject;
    if (!clone) return nullptr;
    clone->ReplaceReference(0, remap.CloneRef(pblock));
    BaseClone(this, clone, remap);
    return clone;
}

Interval LandObject::ObjectValidity(TimeValue t) {
    Interval valid = FOREVER;
    if (!pblock) return valid;
    pblock->GetValue(kDummySize, t, iconSize, valid);
    // The list entries take part in the validity; their values are not kept.
    for (int i = 0; i < kListSlots; ++i) {
        INode* node = nullptr;
        float f = 0.0f;
        int v = 0;
        pblock->GetValue(kSplineNode, t, node, valid, i);
        pblock->GetValue(kPlatformNode, t, node, valid, i);
        pblock->GetValue(kSlopeUp, t, f, valid, i);
        pblock->GetValue(kSlopeDown, t, f, valid, i);
        pblock->GetValue(kPlatformId, t, v, valid, i);
        pblock->GetValue(kSlopeUpId, t, v, valid, i);
        pblock->GetValue(kSlopeDownId, t, v, valid, i);
        pblock->GetValue(kInsertNode, t, node, valid, i);
        pblock->GetValue(kInsertId, t, v, valid, i);
        pblock->GetValue(kInsertType, t, v, valid, i);
        pblock->GetValue(kInsertSplit, t, v, valid, i);
        pblock->GetValue(kSplineId, t, v, valid);
    }
    return valid;
}

BOOL LandObject::PolygonCount(TimeValue t, int& numFaces, int& numVerts) {
    numFaces = mesh.getNumFaces();
    numVerts = mesh.getNumVerts();
    return TRUE;
}

int LandObject::CanConvertToType(Class_ID obtype) {
    return obtype == triObjectClassID || obtype == mapObjectClassID || obtype == polyObjectClassID;
}

Object* LandObject::ConvertToType(TimeValue t, Class_ID obtype) {
    Object* made = nullptr;
    try {
        if (obtype == triObjectClassID || obtype == mapObjectClassID) {
            TriObject* tri = CreateNewTriObject();
            made = tri;
            tri->GetMesh().DeepCopy(&mesh, ALL_CHANNELS);
            return tri;
        }
        if (obtype == polyObjectClassID) {
            auto* poly = new PolyObject;
            made = poly;
            poly->GetMesh() = MNMesh(mesh);
            return poly;
        }
    } catch (const std::bad_alloc&) {
        if (made) made->DeleteThis();
    }
    return nullptr;
}

Mesh* LandObject::GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) {
    needDelete = FALSE;
    return &mesh;
}
