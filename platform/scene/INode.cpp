// Scene nodes: the object reference, world-state evaluation, the node tree and the
// node's answers to messages from its object.
#include "INode.h"

#include <algorithm>

#include "../base/Win32Types.h"
#include "Scene.h"

INode::INode() = default;

INode::~INode() {
    // Dependents (parameter blocks holding this node) see their slots cleared while
    // the node is still whole.
    ReleaseDependents();
    if (scene_) scene_->forget(this);
    Detach();
    for (INode* c : children_) c->parent_ = nullptr;
    children_.clear();
    {
        std::lock_guard<std::recursive_mutex> lock(evalMutex_);
        dropState();
    }
    DeleteAllRefs();
}

Object* INode::GetObjectRef() {
    if (auto* wsm = GetWSMDerivedObject()) return wsm->GetObjRef();
    return object_;
}

void INode::SetObjectRef(Object* o) {
    IDerivedObject* wsm = GetWSMDerivedObject();
    if (wsm && o != wsm) {
        wsm->ReferenceObject(o);
        std::lock_guard<std::recursive_mutex> lock(evalMutex_);
        dropState();
        return;
    }
    ReplaceReference(0, o);
}

IDerivedObject* INode::GetWSMDerivedObject() {
    auto* d = dynamic_cast<IDerivedObject*>(object_);
    return d && d->IsWorldSpace() ? d : nullptr;
}

IDerivedObject* INode::CreateWSMDerivedObject() {
    if (IDerivedObject* wsm = GetWSMDerivedObject()) return wsm;
    IDerivedObject* wsm = CreateWSDerivedObject(object_);
    ReplaceReference(0, wsm);
    return wsm;
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid) {
    // Transforms are constant over time: the validity stays as it is.
    return objectTM_;
}

void INode::SetObjectTM(const Matrix3& tm) {
    if (tm == objectTM_) return;
    objectTM_ = tm;
    {
        std::lock_guard<std::recursive_mutex> lock(evalMutex_);
        dropState();
    }
    NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
}

void INode::dropState() {
    if (evaluating_) changedWhileEvaluating_ = true;
    if (ownedState_) ownedState_->DeleteThis();
    ownedState_ = nullptr;
    worldState_ = ObjectState();
    stateValid_.SetEmpty();
}

const ObjectState& INode::EvalWorldState(TimeValue t, BOOL evalHidden) {
    std::lock_guard<std::recursive_mutex> lock(evalMutex_);
    ++evalCount_;
    const std::thread::id me = std::this_thread::get_id();
    if (std::find(evalThreads_.begin(), evalThreads_.end(), me) == evalThreads_.end())
        evalThreads_.push_back(me);
    if ((hidden_ && !evalHidden) || evaluating_) return worldState_;
    if (!dynamic_cast<IDerivedObject*>(object_)) {
        ObjectState s = object_ ? object_->Eval(t) : ObjectState();
        // Only a changed state is written, so that readers on other threads holding
        // the returned reference never see a write while the answer stays the same.
        if (worldState_.obj != s.obj) {
            dropState();
            worldState_ = s;
        }
        return worldState_;
    }
    if (worldState_.obj && stateValid_.InInterval(t)) return worldState_;
    dropState();
    evaluating_ = true;
    changedWhileEvaluating_ = false;
    std::vector<PipelineStep> steps;
    PipelineState s;
    try {
        s = EvalPipeline(object_, t, this, &steps);
    } catch (...) {
        s = PipelineState();
        s.valid.SetEmpty();
    }
    evaluating_ = false;
    worldState_ = s.os;
    ownedState_ = s.owned;
    // A change that arrived meanwhile may not be reflected: evaluate anew next time.
    stateValid_ = changedWhileEvaluating_ ? NEVER : s.valid;
    steps_ = std::move(steps);
    return worldState_;
}

std::vector<PipelineStep> INode::LastPipelineSteps() const {
    std::lock_guard<std::recursive_mutex> lock(evalMutex_);
    return steps_;
}

Material* INode::Mtls() {
    mtls_.clear();
    if (mtlIdPalette_) {
        for (int i = 0; i < kMtlIdPaletteSize; ++i) mtls_.emplace_back(MtlIdPaletteColor(i));
    } else {
        mtls_.emplace_back(Point3(GetRValue(wireColor_) / 255.0f, GetGValue(wireColor_) / 255.0f,
                                  GetBValue(wireColor_) / 255.0f));
    }
    return mtls_.data();
}

int INode::EvalCount() const {
    std::lock_guard<std::recursive_mutex> lock(evalMutex_);
    return evalCount_;
}

std::vector<std::thread::id> INode::EvalThreads() const {
    std::lock_guard<std::recursive_mutex> lock(evalMutex_);
    return evalThreads_;
}

void INode::AttachChild(INode* child) {
    if (!child || child == this) return;
    for (INode* p = parent_; p; p = p->parent_)
        if (p == child) return;
    child->Detach();
    child->parent_ = this;
    children_.push_back(child);
}

void INode::Detach() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
}

RefTargetHandle INode::GetReference(int i) {
    return i == 0 ? object_ : i == 1 ? mtl_ : nullptr;
}

void INode::SetReference(int i, RefTargetHandle t) {
    if (i == 1) {
        mtl_ = t;
        return;
    }
    if (i != 0) return;
    object_ = dynamic_cast<Object*>(t);
    std::lock_guard<std::recursive_mutex> lock(evalMutex_);
    dropState();
}

RefResult INode::NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                                  RefMessage message, BOOL propagate) {
    switch (message) {
    case REFMSG_GET_NODE_HANDLE: {
        // The asker passes the address of its handle variable in place of the parts.
        if (auto* handle = reinterpret_cast<ULONG*>(partID)) *handle = handle_;
        return REF_STOP;
    }
    case REFMSG_CHANGE:
    case REFMSG_TARGET_DELETED:
    // A modifier's editing begins or ends: its validity changes with it.
    case REFMSG_BEGIN_EDIT:
    case REFMSG_END_EDIT:
    case REFMSG_MOD_DISPLAY_ON:
    case REFMSG_MOD_DISPLAY_OFF: {
        std::lock_guard<std::recursive_mutex> lock(evalMutex_);
        // A message from the material leaves the object's state as it is.
        if (message == REFMSG_TARGET_DELETED || !mtl_ || hTarget != mtl_) dropState();
        redrawNeeded_ = true;
        return REF_SUCCEED;
    }
    default:
        return REF_SUCCEED;
    }
}
