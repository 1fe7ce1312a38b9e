// The mesh's viewport members (declared in platform/mesh/Mesh.h): drawing, hit
// testing and render items.
//
// Drawing projects every vertex once, then fills the faces (corners out of range
// or not finite are skipped) and draws the visible edges after them, so that the
// edges lie over the faces they bound.
#include <algorithm>
#include <cmath>
#include <memory>

#include "DisplayContexts.h"
#include "GraphicsWindow.h"
#include "HitRegion.h"
#include "MeshRenderItem.h"
#include "platform/mesh/Mesh.h"

namespace {

// The corners of face f, or false when one is out of range.
bool corners(const Mesh& m, int f, int nVerts, DWORD (&v)[3]) {
    const Face& face = m.faces[f];
    for (int k = 0; k < 3; ++k) {
        v[k] = face.v[k];
        if (v[k] >= static_cast<DWORD>(nVerts)) return false;
    }
    return true;
}

int vertexCount(const Mesh& m) {
    return std::min<int>(m.numVerts, static_cast<int>(m.verts.size()));
}
int faceCount(const Mesh& m) {
    return std::min<int>(m.numFaces, static_cast<int>(m.faces.size()));
}

// Tests the faces against hr; answers the mesh's verdict.
BOOL testFaces(const Mesh& m, GraphicsWindow* gw, const HitRegion& hr, bool abortOnHit) {
    std::vector<GraphicsWindow::ViewVertex> vv;
    int nv = vertexCount(m), nf = faceCount(m);
    gw->ProjectObjectPoints(m.verts.data(), nv, vv);
    bool hit = false, outside = false;
    for (int f = 0; f < nf; ++f) {
        DWORD v[3];
        if (!corners(m, f, nv, v)) continue;
        HitRegion::Result r = gw->TestViewTriangle(vv[v[0]], vv[v[1]], vv[v[2]], hr);
        gw->LogHitResult(r);
        if (hr.IsWindow() && r.outside) outside = true;
        if (r.hit) {
            hit = true;
            if (abortOnHit && !hr.IsWindow()) break;
        }
    }
    return hit && !outside ? TRUE : FALSE;
}

} // namespace

void Mesh::render(GraphicsWindow* gw, Material* ma, RECT* rp, int compFlags, int numMat,
                  InterfaceServer* pi) {
    if (!gw) return;
    GWCall call(GWCall::MeshRender);
    call.value = numFaces;
    call.count = numMat;
    call.damage = rp != nullptr;
    gw->Record(std::move(call));
    if (gw->Picking()) {
        testFaces(*this, gw, gw->getHitRegion(), false);
        return;
    }
    std::vector<GraphicsWindow::ViewVertex> vv;
    int nv = vertexCount(*this), nf = faceCount(*this);
    gw->ProjectObjectPoints(verts.data(), nv, vv);
    gw->ClipTo(rp);
    DWORD limits = gw->getRndLimits();
    if (!(limits & GW_WIREFRAME)) {
        Material* mtls = ma && numMat >= 1 ? ma : gw->getMaterial();
        int count = ma && numMat >= 1 ? numMat : 1;
        for (int f = 0; f < nf; ++f) {
            DWORD v[3];
            if (!corners(*this, f, nv, v)) continue;
            const Point3& kd = mtls[faces[f].getMatID() % count].Kd;
            std::uint32_t rgba = gw->FaceColor(kd, vv[v[0]].view, vv[v[1]].view, vv[v[2]].view);
            gw->FillViewTriangle(vv[v[0]], vv[v[1]], vv[v[2]], rgba);
        }
    }
    if (limits & (GW_WIREFRAME | GW_POLY_EDGES)) {
        std::uint32_t rgba = gw->LineRgba();
        for (int f = 0; f < nf; ++f) {
            DWORD v[3];
            if (!corners(*this, f, nv, v)) continue;
            for (int k = 0; k < 3; ++k)
                if (faces[f].getEdgeVis(k)) gw->DrawViewSegment(vv[v[k]], vv[v[(k + 1) % 3]], rgba);
        }
    }
    gw->ClipTo(nullptr);
}

BOOL Mesh::select(GraphicsWindow* gw, Material* ma, HitRegion* hr, int abortOnHit, int numMat) {
    if (!gw || !hr) return FALSE;
    GWCall call(GWCall::MeshSelect);
    call.value = numFaces;
    call.count = numMat;
    gw->Record(std::move(call));
    return testFaces(*this, gw, *hr, abortOnHit != 0);
}

bool Mesh::GenerateRenderItems(Graphics::RenderItemHandleArray& items,
                               const Graphics::GenerateMeshRenderItemsContext& context) {
    items.ClearAllRenderItems();
    items.AddRenderItem(
        std::make_shared<Graphics::MeshRenderItem>(*this, context.RequiredStreams.mapChannels));
    return true;
}
