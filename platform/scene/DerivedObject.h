// Derived objects and the pipeline that evaluates them.
//
// A derived object holds an object (its reference 0: a plain object or another
// derived object) and a stack of modifiers (references 1 .. n, modifier i being
// reference i + 1). Index 0 is the top of the stack: evaluation runs from the last
// index up to 0, after the object's own evaluation and after every derived object
// nested below. An object-space derived object holds object-space modifiers and is
// what a node's object reference points at once such a modifier is applied; a
// world-space derived object holds world-space modifiers, sits in the node's
// reference 0 above everything else and is skipped by INode::GetObjectRef.
//
//        INode --ref 0--> world-space derived object   (INode::GetWSMDerivedObject)
//                              | ref 0                 WSMs: refs 1 .. n
//                              v
//                         object-space derived object  (INode::GetObjectRef)
//                              | ref 0                 OSMs: refs 1 .. n
//                              v
//                         base object
//
// Evaluation (EvalPipeline): the state starts as the base object's Eval. For every
// modifier from the bottom up, the state's object is converted to the modifier's
// InputType; when the conversion answers an object the pipeline did not make (the
// base object itself, or what its Eval keeps), the pipeline clones it first, so
// the base object is never written. The modifier then changes the pipeline's copy.
// A modifier whose input type the object does not convert to is skipped (recorded
// as not applied); so is an empty slot. The result's validity is the base
// object's ObjectValidity narrowed by the LocalValidity of every modifier that ran.
// A derived object never holds a chain that comes back to itself (such an object
// reference is refused, or stored as none when a scene file sets it); nesting
// deeper than kMaxPipelineDepth ends the evaluation with a null state.
//
// Scene files: a derived object saves its modifier count in its own chunk, so that
// the reader gives it its reference slots before the references are set.
#pragma once

#include <memory>
#include <vector>

#include "Modifier.h"
#include "Object.h"

// Super class and classes of the derived objects (the stand-in's own values).
constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 0x85;
constexpr Class_ID derivObjClassID(0x00000002, 0);
constexpr Class_ID WSMDerivObjClassID(0x00000004, 0);

constexpr int kMaxPipelineDepth = 64;

class IDerivedObject : public Object {
  public:
    // An empty stack over no object; worldSpace picks the kind.
    explicit IDerivedObject(bool worldSpace);
    ~IDerivedObject() override;

    bool IsWorldSpace() const { return worldSpace_; }
    int NumModifiers() const { return static_cast<int>(mods_.size()); }
    // Null for an index outside the stack (and for an empty slot of a scene being read).
    Modifier* GetModifier(int index) const;
    ModContext* GetModContext(int index) const;
    // Puts the modifier at `before` (0: on top; NumModifiers(): at the bottom).
    // FALSE, changing nothing, for null, for an index outside 0 .. NumModifiers(),
    // and for a modifier of the other kind (a world-space modifier belongs to a
    // world-space derived object, every other modifier to an object-space one).
    // The dependents hear REFMSG_CHANGE.
    BOOL AddModifier(Modifier* mod, int before = 0);
    // Takes the modifier out of the stack (it is deleted when nothing else holds
    // it); the dependents hear REFMSG_CHANGE.
    void DeleteModifier(int index);
    Object* GetObjRef() const { return object_; }
    // Makes obj the object the stack applies to. REF_FAIL for this derived object
    // itself and for a derived object that already holds this one below it.
    RefResult ReferenceObject(Object* obj);

    // --- object -------------------------------------------------------------------
    Class_ID ClassID() override { return worldSpace_ ? WSMDerivObjClassID : derivObjClassID; }
    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    void GetClassName(MSTR& s) override;
    // The stack applied without a node (as an object-space stack sees it). The state
    // is kept by the derived object until its next Eval or its deletion.
    ObjectState Eval(TimeValue t) override;
    Interval ObjectValidity(TimeValue t) override;

    // --- references -----------------------------------------------------------------
    int NumRefs() override { return 1 + NumModifiers(); }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    // Passes every message on; a change from the object or from a modifier is told
    // to the modifiers above it (NotifyInputChanged).
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;
    // The modifier count; Load answers IO_ERROR for a chunk that does not hold one
    // count of at most kMaxModifiers.
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    static constexpr ULONG kMaxModifiers = 100000;

  private:
    struct Slot {
        Modifier* mod = nullptr;
        std::unique_ptr<ModContext> mc;
    };
    bool worldSpace_;
    Object* object_ = nullptr;
    std::vector<Slot> mods_;
    Object* evaluated_ = nullptr; // what the last Eval made (owned)
};

IDerivedObject* CreateDerivedObject(Object* obj = nullptr);
IDerivedObject* CreateWSDerivedObject(Object* obj = nullptr);

// One modifier's part in an evaluation.
struct PipelineStep {
    Modifier* modifier = nullptr; // identifies the modifier; it may be gone later
    bool applied = false;         // false: skipped (input type not reachable, empty slot)
    double seconds = 0.0;         // time spent in its ModifyObject
};

// An evaluated state: the object, whether the evaluation made it (the holder then
// deletes it with DeleteThis), and its validity.
struct PipelineState {
    ObjectState os;
    Object* owned = nullptr; // os.obj when the pipeline made it, null otherwise
    Interval valid = FOREVER;
};

// Evaluates obj (a derived object's stack, or a plain object's Eval) at t for the
// node being evaluated (null: none). One step per modifier slot is appended to
// steps when given, in the order they ran. Answers a null state for a null object.
// An exception from an object, a modifier or a conversion passes on, after the
// objects the evaluation made are deleted.
PipelineState EvalPipeline(Object* obj, TimeValue t, INode* node,
                           std::vector<PipelineStep>* steps = nullptr);
