// Derived mesh data built on first request.
#include "MeshTempData.h"

void MeshTempData::SetMesh(Mesh* mesh) {
    mesh_ = mesh;
    edges_.reset();
}

AdjEList* MeshTempData::AdjEList() {
    if (!mesh_) return nullptr;
    if (!edges_) edges_ = std::make_unique<class AdjEList>(*mesh_);
    return edges_.get();
}

void MeshTempData::Invalidate() {
    edges_.reset();
}
