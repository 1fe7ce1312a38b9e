// The render item a mesh makes for the display driver (Mesh::GenerateRenderItems):
// a copy of the mesh's vertices and faces (with their edge visibility and material
// ids) and of the map channels the materials require, drawn with Mesh::render.
#pragma once

#include "platform/mesh/Mesh.h"
#include "platform/scene/RenderItemHandleArray.h"

namespace Graphics {

class MeshRenderItem : public RenderItem {
  public:
    MeshRenderItem(const Mesh& mesh, const std::vector<int>& mapChannels);
    void Display(GraphicsWindow* gw, Material* mtls, int numMtls) const override;
    const Mesh& GetMesh() const { return mesh_; }

  private:
    mutable Mesh mesh_; // Mesh::render is not const
};

} // namespace Graphics
