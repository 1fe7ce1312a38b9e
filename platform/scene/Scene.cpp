// The scene: node creation with handles and names, deletion, lookup.
#include "Scene.h"

#include <cstdio>

Scene::Scene() : root_(new INode) {
    root_->handle_ = 0;
    root_->SetName(u"Scene Root");
    // The root sits in the map like other nodes, which is why NodeCount subtracts one.
    byHandle_[0] = root_;
}

Scene::~Scene() {
    Reset();
    // The root goes last because Reset walks its children and DeleteNode refuses to delete it.
    delete root_;
}

INode* Scene::CreateObjectNode(Object* obj, const MCHAR* name) {
    auto* node = new INode;
    MSTR nodeName;
    if (name) {
        nodeName = name;
    } else {
        MSTR prefix = u"Node";
        if (obj) obj->InitNodeName(prefix);
        // With Box001 and Box003 taken, n stops at 2 and gives Box002, so gaps are filled. The
        // width is a minimum: 1000 gives four digits.
        for (int n = 1;; ++n) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%03d", n);
            MSTR candidate = prefix;
            for (const char* d = digits; *d; ++d) candidate.push_back(static_cast<MCHAR>(*d));
            if (!GetINodeByName(candidate.c_str())) {
                nodeName = candidate;
                break;
            }
        }
    }
    node->SetName(nodeName.c_str());
    {
        // The lock covers only the handle and the map, and is released before attaching the node
        // and setting its object.
        std::lock_guard<std::mutex> lock(mutex_);
        node->handle_ = nextHandle_++;
        node->scene_ = this;
        byHandle_[node->handle_] = node;
    }
    root_->AttachChild(node);
    if (obj) node->SetObjectRef(obj);
    return node;
}

void Scene::DeleteNode(INode* node) {
    if (!node || node == root_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byHandle_.find(node->handle_);
        // Handles are unique only within one scene. Another scene can also have a node 1, so the
        // pointer must match too. The lock ends with this block because the recursion and forget
        // take the same non-recursive mutex.
        if (it == byHandle_.end() || it->second != node) return;
    }
    while (node->NumberOfChildren() > 0) DeleteNode(node->GetChildNode(node->NumberOfChildren() - 1));
    node->Detach();
    delete node;   // leaves the lookup through forget
}

void Scene::forget(INode* node) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byHandle_.find(node->handle_);
    if (it != byHandle_.end() && it->second == node) byHandle_.erase(it);
}

INode* Scene::GetINodeByHandle(ULONG handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byHandle_.find(handle);
    return it == byHandle_.end() ? nullptr : it->second;
}

INode* Scene::GetINodeByName(const MCHAR* name) const {
    if (!name) return nullptr;
    INode* found = nullptr;
    MSTR wanted = name;
    ForEachNode(root_, [&](INode* n) {
        // Testing found first keeps the earliest match when several nodes share the name.
        if (!found && n != root_ && wanted == n->GetName()) found = n;
    });
    return found;
}

void Scene::Reset() {
    while (root_->NumberOfChildren() > 0) DeleteNode(root_->GetChildNode(root_->NumberOfChildren() - 1));
    // Children of nodes that were deleted directly hang under no node any more.
    for (;;) {
        // The search starts over after each deletion, because DeleteNode erases from byHandle_,
        // which could invalidate the iteration, and locks the mutex itself. One call may also
        // remove several entries, as the orphan's descendants go with it.
        INode* orphan = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [handle, node] : byHandle_)
                if (node != root_ && !node->GetParentNode()) {
                    orphan = node;
                    break;
                }
        }
        if (!orphan) break;
        DeleteNode(orphan);
    }
}
