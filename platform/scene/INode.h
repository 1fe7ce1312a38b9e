// Scene nodes. A node references its object (reference 0), has a handle that is
// unique and fixed for its life, a name, an object transform (object space to
// world), a selection state, a hidden state, children and a wire colour.
//
// Modifiers: with world-space modifiers bound, reference 0 is the node's
// world-space derived object, which holds the object reference below it; with
// object-space modifiers, the object reference is an object-space derived object
// (DerivedObject.h draws the layers). The world state is the pipeline's result:
// object-space vertices, the world-space modifiers given this node (so its object
// transform) to take them to world space.
//
// Nodes belong to the scene: removing the last reference to a node does not delete
// it; Scene::DeleteNode does (its dependents then see their references cleared). A
// node deleted directly (DeleteThis) leaves its scene's lookup as well; its
// children then have no parent.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "../geom/Matrix3.h"
#include "DerivedObject.h"
#include "Material.h"
#include "Object.h"
#include "Reference.h"

class INode : public ReferenceTarget {
public:
    INode();
    ~INode() override;

    ULONG GetHandle() const { return handle_; }
    const MCHAR* GetName() const { return name_.c_str(); }
    void SetName(const MCHAR* s) { name_ = s ? s : u""; }

    // The object reference: the base object, or the object-space derived object
    // once object-space modifiers sit on it; never the world-space derived object.
    Object* GetObjectRef();
    // Reference 0 as it is (the world-space derived object when there is one).
    Object* GetObjOrWSMRef() { return object_; }
    // Makes o the object reference; a world-space derived object stays in place
    // above it with its modifiers.
    void SetObjectRef(Object* o);
    // The world-space derived object (null when no world-space modifier was bound).
    IDerivedObject* GetWSMDerivedObject();
    // The same, made above the object reference when the node has none.
    IDerivedObject* CreateWSMDerivedObject();

    // Object space to world space at time t; narrows *valid when given.
    Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr);
    // A new transform drops the evaluated state and tells the node's dependents
    // (REFMSG_CHANGE, PART_TM): world-space modifiers read transforms.
    void SetObjectTM(const Matrix3& tm);
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr) { return GetObjectTM(t, valid); }

    // Evaluates the object at time t (also when the node is hidden, unless
    // evalHidden is false: a hidden node then answers its last state, null when it
    // has none). A node without an object answers a null state. A node with
    // modifiers runs its pipeline (DerivedObject.h) and keeps the result while t
    // lies inside its validity; a change reaching the node (REFMSG_CHANGE, the
    // begin / end of a modifier's editing, a new object or transform) drops it.
    // The returned state is owned by the node and stays valid until the node
    // evaluates anew or changes. An evaluation that reaches its own node again (a
    // modifier evaluating the node it modifies) answers the node's last state
    // instead of looping; one that throws answers a null state. Safe to call from
    // several threads at once. Every call is recorded with its thread (EvalCount,
    // EvalThreads).
    const ObjectState& EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);
    // The modifiers' steps of the last pipeline run, bottom of the stack first
    // (empty for a node without modifiers).
    std::vector<PipelineStep> LastPipelineSteps() const;
    // Number of world-state evaluations so far and the threads that ran them
    // (each thread once, in the order first seen).
    int EvalCount() const;
    std::vector<std::thread::id> EvalThreads() const;

    int Selected() const { return selected_ ? 1 : 0; }
    void SetSelected(bool s) { selected_ = s; }
    int IsHidden() const { return hidden_ ? 1 : 0; }
    void Hide(BOOL h) { hidden_ = h != 0; }

    int NumberOfChildren() const { return static_cast<int>(children_.size()); }
    INode* GetChildNode(int i) const { return children_[i]; }
    INode* GetParentNode() const { return parent_; }
    // Re-parents child under this node (appended last). Refused for null, for the
    // node itself and for its ancestors.
    void AttachChild(INode* child);
    // Takes the node out of its parent's children.
    void Detach();

    COLORREF GetWireColor() const { return wireColor_; }
    void SetWireColor(COLORREF c) { wireColor_ = c; }

    // The node's viewport materials (Material.h): one of the wire colour, or the
    // material-id palette when that is on. The array stays valid until the next
    // call or a change of the node.
    Material* Mtls();
    int NumMtls() const { return mtlIdPalette_ ? kMtlIdPaletteSize : 1; }
    void SetMtlIdPalette(bool on) { mtlIdPalette_ = on; }
    bool MtlIdPalette() const { return mtlIdPalette_; }

    // The node's material: whatever the renderer shades the node's surface with
    // (the stand-in renders texture maps); null when none. It is the node's
    // reference 1, so the node keeps it alive and scene files keep it.
    ReferenceTarget* GetMtl() { return mtl_; }
    void SetMtl(ReferenceTarget* m) { ReplaceReference(1, m); }

    // References: 0 is the object, 1 the material.
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle t) override;
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;
    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    void MaybeAutoDelete() override {}

    // Whether the node has seen a change that needs a redraw (cleared by the reader).
    bool TakeRedrawNeed() { bool r = redrawNeeded_; redrawNeeded_ = false; return r; }

private:
    friend class Scene;
    class Scene* scene_ = nullptr;   // the scene that lists the node, if any
    ULONG handle_ = 0;
    MSTR name_;
    Object* object_ = nullptr;
    ReferenceTarget* mtl_ = nullptr;
    Matrix3 objectTM_;
    bool selected_ = false;
    bool hidden_ = false;
    COLORREF wireColor_ = 0x00808080;
    bool mtlIdPalette_ = false;
    std::vector<Material> mtls_;
    INode* parent_ = nullptr;
    std::vector<INode*> children_;
    ObjectState worldState_;
    Object* ownedState_ = nullptr;   // worldState_.obj when the pipeline made it
    Interval stateValid_;            // times the pipeline's state holds for (empty: none)
    bool evaluating_ = false;        // the pipeline runs (re-entry answers the last state)
    bool changedWhileEvaluating_ = false;
    std::vector<PipelineStep> steps_;
    // Guards the state, the evaluation record and the steps; recursive, so that an
    // evaluation reaching the node again finds evaluating_ instead of a deadlock.
    mutable std::recursive_mutex evalMutex_;
    void dropState();                // with evalMutex_ held
    int evalCount_ = 0;
    std::vector<std::thread::id> evalThreads_;
    bool redrawNeeded_ = false;
};

// Depth-first pre-order visit of a node and its descendants.
template <class F> void ForEachNode(INode* node, F&& f) {
    if (!node) return;
    f(node);
    for (int i = 0; i < node->NumberOfChildren(); ++i) ForEachNode(node->GetChildNode(i), f);
}
