// Modifiers: objects that change another object's evaluated state as it passes up
// a node's pipeline (DerivedObject.h evaluates them).
//
// An object-space modifier (OSModifier, super class OSM_CLASS_ID) sits in the
// derived object that a node's object reference points at; a world-space modifier
// (WSModifier, super class WSM_CLASS_ID) sits in the node's world-space derived
// object and runs after every object-space modifier. Both get the object in the
// form their InputType names (the pipeline converts it, and works on a copy when
// the conversion hands back an object the pipeline does not own, so a modifier may
// write its input in place), the modifier context of their place in the stack and
// the node being evaluated: its object transform takes the vertices, which are in
// the node's object space, to world space.
//
// LocalValidity limits how long the pipeline's result stays valid: the node keeps
// an evaluated state only for the times inside the intersection of its object's
// validity and the LocalValidity of every modifier that ran.
#pragma once

#include "../geom/Box3.h"
#include "../geom/Matrix3.h"
#include "Object.h"

class IDerivedObject;
class ViewExp;

// The modifier's place in one derived object. The stand-in's pipeline fills none of
// it; a modifier may keep its own data there.
class LocalModData {
  public:
    virtual ~LocalModData() = default;
};

class ModContext {
  public:
    ModContext() = default;
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;
    ~ModContext() { delete localData; }

    Matrix3* tm = nullptr;
    Box3* box = nullptr;
    LocalModData* localData = nullptr; // owned by the context
};

class Modifier : public BaseObject {
  public:
    // The time range over which the modifier's effect stays the same.
    virtual Interval LocalValidity(TimeValue t) { return FOREVER; }
    // Channels of the object the modifier reads and writes: the masks of Mesh.h,
    // ALL_CHANNELS (0x23FF) for every one.
    virtual ChannelMask ChannelsUsed() = 0;
    virtual ChannelMask ChannelsChanged() = 0;
    // The class the pipeline converts the object to before ModifyObject.
    virtual Class_ID InputType() = 0;
    // Changes os->obj (an object of InputType that the pipeline owns) in place. A
    // modifier that hands back another object in os->obj gives it to the pipeline.
    virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
    virtual BOOL ChangeTopology() { return TRUE; }
    // The modifier's input changed (a modifier below it or the base object).
    virtual void NotifyInputChanged(const Interval& changeInt, PartID partID, RefMessage message,
                                    ModContext* mc) {}
    // Before and after the stack below and including the modifier collapses into
    // one object.
    virtual void NotifyPreCollapse(INode* node, IDerivedObject* derObj, int index) {}
    virtual void NotifyPostCollapse(INode* node, Object* obj, IDerivedObject* derObj, int index) {}
    // The modifier's own drawing in a viewport (a gizmo); answers 0.
    virtual int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags, ModContext* mc) {
        return 0;
    }
};

class OSModifier : public Modifier {
  public:
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
};

class WSModifier : public Modifier {
  public:
    SClass_ID SuperClassID() override { return WSM_CLASS_ID; }
};
