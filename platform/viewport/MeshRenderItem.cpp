// The mesh render item.
#include "MeshRenderItem.h"

#include "GraphicsWindow.h"

namespace Graphics {

MeshRenderItem::MeshRenderItem(const Mesh& mesh, const std::vector<int>& mapChannels) {
    // Sized from the vectors, not from numVerts and numFaces, so the copy's counts agree with the
    // arrays assigned next.
    mesh_.setNumVerts(static_cast<int>(mesh.verts.size()));
    mesh_.setNumFaces(static_cast<int>(mesh.faces.size()));
    mesh_.verts = mesh.verts;
    mesh_.faces = mesh.faces;
    // Requested channels that the mesh lacks are skipped; support is switched on before the
    // channel's data is assigned.
    for (int ch : mapChannels)
        if (ch >= 0 && ch < mesh.getNumMaps() && mesh.mapSupport(ch)) {
            mesh_.setMapSupport(ch, TRUE);
            mesh_.Map(ch) = mesh.Map(ch);
        }
}

void MeshRenderItem::Display(GraphicsWindow* gw, Material* mtls, int numMtls) const {
    mesh_.render(gw, mtls, nullptr, COMP_ALL, numMtls);
}

} // namespace Graphics
