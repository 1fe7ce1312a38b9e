// The scene: a root node, the nodes below it and lookup by handle.
#pragma once

#include <memory>
#include <unordered_map>

#include "INode.h"

class Scene {
public:
    Scene();
    ~Scene();

    INode* GetRootNode() { return root_; }
    // Creates a node for `obj` (may be null) under the root, with a new handle.
    INode* CreateObjectNode(Object* obj, const MCHAR* name = nullptr);
    // Deletes the node and its descendants; references to them read back null.
    void DeleteNode(INode* node);
    INode* GetINodeByHandle(ULONG handle) const;
    INode* GetINodeByName(const MCHAR* name) const;
    // Deletes every node but the root.
    void Reset();

private:
    INode* root_;
    ULONG nextHandle_ = 1;
    std::unordered_map<ULONG, INode*> byHandle_;
};
