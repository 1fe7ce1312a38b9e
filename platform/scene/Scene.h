// The scene: a root node, the nodes below it and lookup by handle.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "INode.h"

class Scene {
public:
    Scene();
    ~Scene();

    // The root has handle 0; it is never deleted.
    INode* GetRootNode() { return root_; }
    // Creates a node for `obj` (may be null) as the last child of the root, with a
    // new handle (1, 2, 3, ... never reused while the scene lives). The node takes
    // obj as its reference 0, so obj is deleted with the last node that holds it.
    // Without a name the node is named by the object's InitNodeName prefix and the
    // lowest free three-digit number ("Box001"; "Node" without an object).
    INode* CreateObjectNode(Object* obj, const MCHAR* name = nullptr);
    // Deletes the node and its descendants (deepest first); references to them
    // read back null. Null, the root and nodes of other scenes are ignored.
    void DeleteNode(INode* node);
    // Null when no node has the handle.
    INode* GetINodeByHandle(ULONG handle) const;
    // The first node in depth-first order with that name; null when none.
    INode* GetINodeByName(const MCHAR* name) const;
    int NodeCount() const { return static_cast<int>(byHandle_.size()) - 1; }   // root excluded
    // Deletes every node but the root.
    void Reset();

private:
    friend class INode;
    void forget(INode* node);   // a node being deleted leaves the lookup
    INode* root_;
    ULONG nextHandle_ = 1;
    std::unordered_map<ULONG, INode*> byHandle_;   // root included
    mutable std::mutex mutex_;                     // guards byHandle_ for readers on other threads
};
