// The conform modifier ("Orvelt", a world-space modifier): drapes every vertex of
// the object it modifies onto the terrain of a picked land object. Each vertex
// keeps its world x and y and takes the world z of the terrain point under it, as
// the land object's height query answers in the land object's own frame (the
// land object's local plane z = 0 where no face lies below or nothing is built).
//
// It holds one parameter, the picked node "Land_Object" (KestrumParamBlock.h), as
// its reference 0, on one automatic rollout; it draws nothing and saves nothing of
// its own (the host saves the block as reference 0).
//
// ModifyObject passes the object through unchanged, without touching its
// validity, when nothing is picked, when the picked node's object reference is not
// a land object (a land node carrying object-space modifiers included: its object
// reference is then a derived object) and when the host hands it no triangle
// object. A vertex with a non-finite coordinate, or one whose draped position
// would not be finite (a singular or overflowing transform), keeps its position.
// After moving vertices the mesh's cached box and normals are dropped, so every
// later reader sees the new heights.
//
// Validity: while the rollout is open (the edit flag, bit 0x40 of the animatable
// flags, set) the modifier is valid at no time, so the host evaluates it anew
// whenever it asks; otherwise it is valid at the one time it was evaluated at.
//
// Threads: called by the host from one thread at a time; no locks. An evaluation
// must not overlap a rebuild of the picked land object's terrain.
#pragma once

#include "platform/params/ParamBlock2.h"
#include "platform/scene/Modifier.h"

// The animatable flag that marks the modifier's rollout as open.
constexpr DWORD kConformEditFlag = 0x40;

class Kestrum : public WSModifier {
  public:
    // The class descriptor builds the block as reference 0.
    Kestrum();
    ~Kestrum() override;

    // --- identity, sub-animatables, references ---------------------------------
    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& s) override { s = u"Orvelt"; }
    Class_ID ClassID() override;
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
    MSTR SubAnimName(int) override { return u"Params"; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    // Index 0 stores the target as the block (a target that is not a block of the
    // modifier's description stores null); other indices are ignored.
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override {
        return REF_SUCCEED;
    }
    // A new modifier whose block is the remap directory's clone of this one's (so
    // it keeps the pick). Null when memory runs out.
    ReferenceTarget* Clone(RemapDir& remap) override;

    // --- rollout --------------------------------------------------------------------
    // Tells the dependents that editing begins and that the modifier shows, sets the
    // edit flag, then opens the rollout through the class descriptor.
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    // Clears the edit flag, tells the dependents that editing ends and that the
    // modifier no longer shows, then closes the rollout.
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

    // --- modifier ---------------------------------------------------------------------
    int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags, ModContext* mc) override {
        return 0;
    }
    CreateMouseCallBack* GetCreateMouseCallBack() override { return nullptr; }
    const MCHAR* GetObjectName() override { return u"Orvelt"; }
    BOOL ChangeTopology() override { return FALSE; }
    void NotifyPreCollapse(INode* node, IDerivedObject* derObj, int index) override {}
    void NotifyPostCollapse(INode* node, Object* obj, IDerivedObject* derObj, int index) override {}
    // Empty while the rollout is open, else [t, t].
    Interval LocalValidity(TimeValue t) override;
    ChannelMask ChannelsUsed() override { return ALL_CHANNELS; }
    ChannelMask ChannelsChanged() override { return ALL_CHANNELS; }
    void NotifyInputChanged(const Interval& changeInt, PartID partID, RefMessage message,
                            ModContext* mc) override {}
    // Drapes the triangle object's vertices onto the picked land object (see above).
    // The modifier context is not used.
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
    Class_ID InputType() override { return triObjectClassID; }

    IParamBlock2* pblock = nullptr;
};
