// The adjacent-edge list: one scan over the faces with a map from vertex pairs to
// the edge that still has a free side.
#include "AdjEList.h"

#include <cstdint>
#include <unordered_map>

int MEdge::EdgeIndex(const Face* faces, int side) const {
    if (f[side] == UNDEFINED) return -1;
    const Face& face = faces[f[side]];
    for (int k = 0; k < 3; ++k) {
        const DWORD a = face.v[k], b = face.v[(k + 1) % 3];
        if ((a == v[0] && b == v[1]) || (a == v[1] && b == v[0])) return k;
    }
    return -1;
}

int MEdge::Visible(const Face* faces) const {
    for (int side = 0; side < 2; ++side) {
        const int k = EdgeIndex(faces, side);
        if (k >= 0 && faces[f[side]].getEdgeVis(k)) return 1;
    }
    return 0;
}

DWORD MEdge::Selected(const Face* faces, const BitArray& edgeSel) const {
    for (int side = 0; side < 2; ++side) {
        const int k = EdgeIndex(faces, side);
        if (k >= 0 && edgeSel[static_cast<int>(f[side]) * 3 + k]) return 1;
    }
    return 0;
}

AdjEList::AdjEList(const Mesh& mesh) {
    const DWORD numVerts = static_cast<DWORD>(mesh.numVerts);
    std::unordered_map<std::uint64_t, int> open; // vertex pair -> edge with f[1] free
    open.reserve(static_cast<size_t>(mesh.numFaces) * 2);
    for (int fi = 0; fi < mesh.numFaces; ++fi) {
        const Face& face = mesh.faces[fi];
        if (face.v[0] >= numVerts || face.v[1] >= numVerts || face.v[2] >= numVerts) continue;
        for (int k = 0; k < 3; ++k) {
            const DWORD a = face.v[k], b = face.v[(k + 1) % 3];
            const std::uint64_t key =
                a < b ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
            auto it = open.find(key);
            if (it != open.end()) {
                edges[it->second].f[1] = static_cast<DWORD>(fi);
                open.erase(it);
                continue;
            }
            MEdge e;
            e.v[0] = a;
            e.v[1] = b;
            e.f[0] = static_cast<DWORD>(fi);
            open.emplace(key, static_cast<int>(edges.size()));
            edges.push_back(e);
        }
    }
    nume = static_cast<int>(edges.size());
}
