// Derived data of a triangle mesh, built on first request and kept until
// Invalidate or a new mesh: for now its adjacent-edge list.
//
// The mesh must outlive the object and stay unchanged while the data is used.
#pragma once

#include <memory>

#include "AdjEList.h"

class MeshTempData {
  public:
    MeshTempData() = default;
    explicit MeshTempData(Mesh* mesh) : mesh_(mesh) {}
    void SetMesh(Mesh* mesh);
    // The mesh's adjacent-edge list (null without a mesh); owned by this object.
    class AdjEList* AdjEList();
    void Invalidate();

  private:
    Mesh* mesh_ = nullptr;
    std::unique_ptr<class AdjEList> edges_;
};
