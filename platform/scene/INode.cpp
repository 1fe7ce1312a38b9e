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
    DeleteAllRefs();
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid) {
    // Transforms are constant over time: the validity stays as it is.
    return objectTM_;
}

const ObjectState& INode::EvalWorldState(TimeValue t, BOOL evalHidden) {
    std::lock_guard<std::mutex> lock(evalMutex_);
    ++evalCount_;
    const std::thread::id me = std::this_thread::get_id();
    if (std::find(evalThreads_.begin(), evalThreads_.end(), me) == evalThreads_.end())
        evalThreads_.push_back(me);
    if (hidden_ && !evalHidden) return worldState_;
    ObjectState s = object_ ? object_->Eval(t) : ObjectState();
    // Only a changed state is written, so that readers on other threads holding the
    // returned reference never see a write while the answer stays the same.
    if (worldState_.obj != s.obj) worldState_ = s;
    return worldState_;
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
    std::lock_guard<std::mutex> lock(evalMutex_);
    return evalCount_;
}

std::vector<std::thread::id> INode::EvalThreads() const {
    std::lock_guard<std::mutex> lock(evalMutex_);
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
    std::lock_guard<std::mutex> lock(evalMutex_);
    worldState_ = ObjectState();
}

RefResult INode::NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                                  RefMessage message, BOOL propagate) {
    switch (message) {
    case REFMSG_GET_NODE_HANDLE: {
        // The asker passes the address of its handle variable in place of the parts.
        if (auto* handle = reinterpret_cast<ULONG*>(partID)) *handle = handle_;
        return REF_STOP;
    }
    case REFMSG_CHANGE: {
        // A change of the material leaves the object's state as it is.
        std::lock_guard<std::mutex> lock(evalMutex_);
        if (hTarget != mtl_ || !mtl_) worldState_ = ObjectState();
        redrawNeeded_ = true;
        return REF_SUCCEED;
    }
    case REFMSG_TARGET_DELETED: {
        std::lock_guard<std::mutex> lock(evalMutex_);
        worldState_ = ObjectState();
        redrawNeeded_ = true;
        return REF_SUCCEED;
    }
    default:
        return REF_SUCCEED;
    }
}
