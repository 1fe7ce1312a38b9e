// The host's polygon mesh: conversion from and to the triangle mesh, the edge list,
// edge splitting, map channels and flag propagation.
//
// Edges are built by scanning faces 0.. and corners 0..deg-1: the first face that
// holds an edge gives its v1 -> v2 direction and is its f1; the next face over the
// same two vertices becomes f2. A further face over the same vertices (a
// non-manifold edge) starts an edge of its own. The pairs seen so far are looked
// up per lower vertex of the pair, in a table laid out from a count of the corners.
#include "MNMesh.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

bool validChannel(int ch) { return ch >= 0 && ch < MAX_MESHMAPS; }

// A Mesh channel is taken over only when it is in step with the faces: one map face
// per face, every index inside the map vertices.
bool meshChannelConsistent(const Mesh& m, int ch) {
    const MeshMap& map = m.Map(ch);
    if (map.getNumFaces() != m.numFaces) return false;
    const auto nv = static_cast<DWORD>(map.getNumVerts());
    for (const TVFace& tf : map.tf)
        if (tf.t[0] >= nv || tf.t[1] >= nv || tf.t[2] >= nv) return false;
    return true;
}

// Room for `extra` more elements, growing geometrically so that repeated appends
// stay linear.
template <class T>
void growFor(std::vector<T>& vec, size_t extra) {
    const size_t need = vec.size() + extra;
    if (need > vec.capacity()) vec.reserve(std::max(need, 2 * vec.capacity()));
}

// A face of degree >= 1 whose vertex indices all lie in [0, numv).
inline bool validFace(const MNFace& face, int numv) {
    if (face.deg < 1 || static_cast<int>(face.vtx.size()) != face.deg) return false;
    for (int vi : face.vtx)
        if (vi < 0 || vi >= numv) return false;
    return true;
}

// faceValid within this file, where it can be inlined.
inline bool validAt(const MNMesh& m, int fi) { return fi >= 0 && fi < m.numf && validFace(m.f[fi], m.numv); }

struct DisjointSets {
    std::vector<int> parent;
    explicit DisjointSets(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int Find(int i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
    void Union(int a, int b) {
        a = Find(a);
        b = Find(b);
        // The lower corner stays the root, so a sector is named by its first corner.
        if (a < b) parent[b] = a;
        else if (b < a) parent[a] = b;
    }
};

}  // namespace

MNMesh::MNMesh(const Mesh& m) { AddTri(m); FillInMesh(); }

MNMesh& MNMesh::operator=(const Mesh& m) {
    Init();
    AddTri(m);
    FillInMesh();
    return *this;
}

void MNMesh::Init() {
    numv = nume = numf = 0;
    v.clear();
    e.clear();
    f.clear();
    maps.clear();
    pendingEdgeSel_.clear();
    pendingFaceBase_.clear();
    flags = 0;
}

void MNMesh::Clear() { Init(); }

bool MNMesh::faceValid(int fi) const { return fi >= 0 && fi < numf && validFace(f[fi], numv); }

// Default content of channel ch for faces [firstFace, numf): map vertices appended
// one per mesh vertex (white for channel 0, positions otherwise), map faces equal to
// the faces over them.
void MNMesh::fillDefaultMap(int ch, int firstFace) {
    MNMap& map = maps[ch].map;
    const int base = map.numv();
    growFor(map.v, static_cast<size_t>(std::max(numv, 0)));
    if (ch == 0) {
        map.v.insert(map.v.end(), static_cast<size_t>(std::max(numv, 0)), UVVert(1.0f, 1.0f, 1.0f));
    } else {
        for (int i = 0; i < numv; ++i) map.v.push_back(v[i].p);
    }
    map.f.resize(numf);
    for (int fi = firstFace; fi < numf; ++fi) {
        MNMapFace& mf = map.f[fi];
        const MNFace& face = f[fi];
        mf.deg = face.deg;
        mf.tv.resize(mf.deg);
        int* tv = mf.tv.data();
        const int* vtx = face.vtx.data();
        for (int k = 0; k < mf.deg; ++k) tv[k] = base + vtx[k];
    }
}

void MNMesh::AddTri(const Mesh& m) {
    const int vBase = numv;
    const int fBase = numf;
    growFor(v, static_cast<size_t>(std::max(m.numVerts, 0)));
    for (int i = 0; i < m.numVerts; ++i) {
        MNVert& nv = v.emplace_back();
        nv.p = m.verts[i];
        if (m.vertSel[i]) nv.flags = MN_SEL;
    }
    numv = static_cast<int>(v.size());

    // Faces over a vertex that does not exist are not taken over.
    std::vector<int> taken;
    taken.reserve(std::max(m.numFaces, 0));
    growFor(f, static_cast<size_t>(std::max(m.numFaces, 0)));
    const auto nVerts = static_cast<DWORD>(m.numVerts);
    for (int fi = 0; fi < m.numFaces; ++fi) {
        const Face& src = m.faces[fi];
        if (src.v[0] >= nVerts || src.v[1] >= nVerts || src.v[2] >= nVerts) continue;
        MNFace& nf = f.emplace_back();
        nf.deg = 3;
        nf.vtx = {vBase + static_cast<int>(src.v[0]), vBase + static_cast<int>(src.v[1]),
                  vBase + static_cast<int>(src.v[2])};
        nf.edg.assign(3, -1);
        nf.material = src.getMatID();
        nf.smGroup = src.smGroup;
        nf.visedg = {static_cast<DWORD>(src.getEdgeVis(0)), static_cast<DWORD>(src.getEdgeVis(1)),
                     static_cast<DWORD>(src.getEdgeVis(2))};
        if (m.faceSel[fi]) nf.flags = MN_SEL;
        unsigned char sel = 0;
        for (int k = 0; k < 3; ++k)
            if (m.edgeSel[fi * 3 + k]) sel |= static_cast<unsigned char>(1u << k);
        if (sel) {
            pendingFaceBase_.push_back(numf);
            pendingEdgeSel_.push_back(sel);
        }
        ++numf;
        taken.push_back(fi);
    }

    // Map channels: the union of both meshes' channels stays in step with all faces.
    const int nMaps = std::max(MNum(), std::min(m.getNumMaps(), MAX_MESHMAPS));
    if (MNum() < nMaps) maps.resize(nMaps);
    for (int ch = 0; ch < nMaps; ++ch) {
        const bool srcHas = m.mapSupport(ch) != FALSE;
        if (!srcHas && !maps[ch].support) continue;
        if (!maps[ch].support) {
            // Earlier faces get the channel's default content.
            const int keepNumf = numf;
            numf = fBase;
            maps[ch].support = true;
            maps[ch].map = MNMap();
            if (fBase > 0) fillDefaultMap(ch, 0);
            numf = keepNumf;
        }
        if (numf == fBase) continue;
        if (!srcHas || !meshChannelConsistent(m, ch)) {
            // An inconsistent source channel is taken as freshly created.
            fillDefaultMap(ch, fBase);
            continue;
        }
        MNMap& map = maps[ch].map;
        const int tBase = map.numv();
        map.v.insert(map.v.end(), m.Map(ch).tv.begin(), m.Map(ch).tv.end());
        map.f.resize(numf);
        const TVFace* srcFaces = m.Map(ch).tf.data();
        for (size_t j = 0; j < taken.size(); ++j) {
            const TVFace& tf = srcFaces[taken[j]];
            MNMapFace& mf = map.f[fBase + j];
            mf.deg = 3;
            mf.tv = {tBase + static_cast<int>(tf.t[0]), tBase + static_cast<int>(tf.t[1]),
                     tBase + static_cast<int>(tf.t[2])};
        }
    }
}

void MNMesh::rebuildEdges(const std::vector<int>& cornerBase, const std::vector<DWORD>& cornerFlags) {
    e.clear();
    // Live faces, and per lower vertex of a pair as many table slots as corners
    // start at it: a slot holds the higher vertex and the latest edge over the pair.
    std::vector<unsigned char> live(numf, 0);
    std::vector<int> slotStart(static_cast<size_t>(std::max(numv, 0)) + 1, 0);
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        if (face.GetFlag(MN_DEAD) || !validAt(*this, fi)) continue;
        live[fi] = 1;
        const int* vtx = face.vtx.data();
        for (int k = 0; k < face.deg; ++k) {
            const int a = vtx[k], b = vtx[k + 1 < face.deg ? k + 1 : 0];
            ++slotStart[std::min(a, b) + 1];
        }
    }
    for (int i = 0; i < numv; ++i) slotStart[i + 1] += slotStart[i];
    const int numSlots = slotStart[std::max(numv, 0)];
    std::vector<int> slotEnd(slotStart.begin(), slotStart.end() - 1);
    std::vector<int> slotHi(numSlots), slotEdge(numSlots);
    e.reserve(numSlots);

    for (int fi = 0; fi < numf; ++fi) {
        MNFace& face = f[fi];
        face.edg.assign(std::max(face.deg, 0), -1);
        if (!live[fi]) continue;
        const int* vtx = face.vtx.data();
        const DWORD* flagsIn = cornerFlags.data() + cornerBase[fi];
        for (int k = 0; k < face.deg; ++k) {
            const int a = vtx[k];
            const int b = vtx[k + 1 < face.deg ? k + 1 : 0];
            const int lo = std::min(a, b), hi = std::max(a, b);
            int slot = -1;
            for (int s = slotStart[lo], end = slotEnd[lo]; s < end; ++s)
                if (slotHi[s] == hi) {
                    slot = s;
                    break;
                }
            int ei;
            if (slot >= 0 && e[slotEdge[slot]].f2 < 0 && e[slotEdge[slot]].f1 != fi) {
                ei = slotEdge[slot];
                e[ei].f2 = fi;
            } else {
                ei = static_cast<int>(e.size());
                MNEdge& ne = e.emplace_back();
                ne.v1 = a;
                ne.v2 = b;
                ne.f1 = fi;
                if (slot < 0) {
                    slot = slotEnd[lo]++;
                    slotHi[slot] = hi;
                }
                slotEdge[slot] = ei;
            }
            face.edg[k] = ei;
            e[ei].flags |= flagsIn[k];
        }
    }
    nume = static_cast<int>(e.size());
}

void MNMesh::cornerFlagsFromEdges(std::vector<int>& cornerBase, std::vector<DWORD>& cornerFlags) const {
    cornerBase.assign(static_cast<size_t>(std::max(numf, 0)) + 1, 0);
    for (int fi = 0; fi < numf; ++fi) cornerBase[fi + 1] = cornerBase[fi] + std::max(f[fi].deg, 0);
    cornerFlags.assign(cornerBase[std::max(numf, 0)], 0);
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        const int n = std::min(face.deg, static_cast<int>(face.edg.size()));
        DWORD* out = cornerFlags.data() + cornerBase[fi];
        for (int k = 0; k < n; ++k) {
            const int ei = face.edg[k];
            if (ei >= 0 && ei < nume) out[k] = e[ei].flags & ~MN_DEAD;
        }
    }
}

void MNMesh::FillInMesh() {
    // Each corner carries the flags of the edge it had before, plus the edge
    // selection that AddTri brought from the triangle mesh.
    std::vector<int> cornerBase;
    std::vector<DWORD> cornerFlags;
    cornerFlagsFromEdges(cornerBase, cornerFlags);
    for (size_t j = 0; j < pendingFaceBase_.size(); ++j) {
        const int fi = pendingFaceBase_[j];
        if (fi < 0 || fi >= numf) continue;
        const int n = std::min(3, std::max(f[fi].deg, 0));
        for (int k = 0; k < n; ++k)
            if (pendingEdgeSel_[j] & (1u << k)) cornerFlags[cornerBase[fi] + k] |= MN_SEL;
    }
    pendingEdgeSel_.clear();
    pendingFaceBase_.clear();
    rebuildEdges(cornerBase, cornerFlags);
}

// A vertex at the end of a flagged edge is split into one vertex per sector of its
// fan, a sector being the corners joined across unflagged edges with a face on both
// sides. The sector holding the vertex's first corner (lowest face) keeps the
// vertex; every other sector gets a copy appended (position and flags).
//
//        \  sector 0 /                  A vertex inside a flagged chain (==) has
//         \         /                   two sectors and is split. The end of a
//   ==========(v)==========             chain, with one flagged edge, has one
//              sector 1                 sector that wraps around: it keeps its
//                                       vertex, and the cut ends there.
//
// Vertices on no flagged edge are never split, so a mesh without flagged edges is
// returned unchanged.
void MNMesh::SplitFlaggedEdges(DWORD flag) {
    if (flag == 0 || numf == 0) return;
    std::vector<int> cornerBase(numf + 1, 0);
    for (int fi = 0; fi < numf; ++fi) cornerBase[fi + 1] = cornerBase[fi] + std::max(f[fi].deg, 0);
    const int numCorners = cornerBase[numf];

    auto cornerOf = [&](int fi, int vi) {
        const MNFace& face = f[fi];
        for (int k = 0; k < face.deg; ++k)
            if (face.vtx[k] == vi) return cornerBase[fi] + k;
        return -1;
    };
    auto liveFace = [&](int fi) { return fi >= 0 && fi < numf && !f[fi].GetFlag(MN_DEAD) && validAt(*this, fi); };

    std::vector<char> onFlagged(numv, 0);
    bool any = false;
    auto usable = [&](const MNEdge& ed) {
        return !(ed.v1 < 0 || ed.v1 >= numv || ed.v2 < 0 || ed.v2 >= numv || ed.GetFlag(MN_DEAD));
    };
    for (const MNEdge& ed : e) {
        if (!usable(ed) || !ed.GetFlag(flag)) continue;
        onFlagged[ed.v1] = onFlagged[ed.v2] = 1;
        any = true;
    }
    if (!any) return;

    // Corners joined across unflagged edges between two live faces. A set's root is
    // always its lowest corner, whatever the order of the unions.
    std::vector<unsigned char> live(numf);
    for (int fi = 0; fi < numf; ++fi) live[fi] = liveFace(fi) ? 1 : 0;
    auto liveAt = [&](int fi) { return fi >= 0 && fi < numf && live[fi]; };
    DisjointSets sectors(numCorners);
    for (const MNEdge& ed : e) {
        if (!usable(ed) || ed.GetFlag(flag)) continue;
        if (!liveAt(ed.f1) || !liveAt(ed.f2)) continue;
        for (int vi : {ed.v1, ed.v2}) {
            const int c1 = cornerOf(ed.f1, vi), c2 = cornerOf(ed.f2, vi);
            if (c1 >= 0 && c2 >= 0) sectors.Union(c1, c2);
        }
    }

    // Sector root (a corner) -> the vertex its corners use from now on, -1 until
    // the sector's first corner is met.
    std::vector<int> sectorVert(numCorners, -1);
    std::vector<char> keptOnce(numv, 0);
    std::vector<int> flagBase;
    std::vector<DWORD> cornerFlags;
    cornerFlagsFromEdges(flagBase, cornerFlags);
    for (int fi = 0; fi < numf; ++fi) {
        if (!liveFace(fi)) continue;
        MNFace& face = f[fi];
        for (int k = 0; k < face.deg; ++k) {
            const int vi = face.vtx[k];
            if (!onFlagged[vi]) continue;
            const int root = sectors.Find(cornerBase[fi] + k);
            if (sectorVert[root] >= 0) {
                face.vtx[k] = sectorVert[root];
                continue;
            }
            int target = vi;
            if (keptOnce[vi]) {
                target = static_cast<int>(v.size());
                MNVert copy = v[vi];
                v.push_back(copy);
                ++numv;
            }
            keptOnce[vi] = 1;
            sectorVert[root] = target;
            face.vtx[k] = target;
        }
    }
    rebuildEdges(flagBase, cornerFlags);
}

void MNMesh::OutToTri(Mesh& out) {
    out.Init();
    out.setNumVerts(numv);
    for (int i = 0; i < numv; ++i) {
        out.verts[i] = v[i].p;
        if (v[i].GetFlag(MN_SEL)) out.vertSel.Set(i);
    }

    // Triangles of each live face as a fan from corner 0: (0, i, i + 1).
    struct Tri {
        int face;
        int c[3];
    };
    std::vector<unsigned char> live(numf, 0);
    size_t numTris = 0;
    for (int fi = 0; fi < numf; ++fi) {
        if (f[fi].GetFlag(MN_DEAD) || !validAt(*this, fi) || f[fi].deg < 3) continue;
        live[fi] = 1;
        numTris += static_cast<size_t>(f[fi].deg - 2);
    }
    std::vector<Tri> tris;
    tris.reserve(numTris);
    for (int fi = 0; fi < numf; ++fi) {
        if (!live[fi]) continue;
        for (int i = 1; i + 1 < f[fi].deg; ++i) tris.push_back({fi, {0, i, i + 1}});
    }
    out.setNumFaces(static_cast<int>(tris.size()));
    for (size_t t = 0; t < tris.size(); ++t) {
        const MNFace& face = f[tris[t].face];
        const int* c = tris[t].c;
        Face& of = out.faces[t];
        of.setVerts(static_cast<DWORD>(face.vtx[c[0]]), static_cast<DWORD>(face.vtx[c[1]]),
                    static_cast<DWORD>(face.vtx[c[2]]));
        of.setSmGroup(face.smGroup);
        of.setMatID(face.material);
        for (int k = 0; k < 3; ++k) {
            // Triangle edge k runs from corner c[k] to c[(k+1)%3]; it is a polygon edge
            // only when those corners are neighbours, else an inner diagonal.
            const int a = c[k], b = c[(k + 1) % 3];
            int polyEdge = -1;
            if ((a + 1) % face.deg == b) polyEdge = a;
            else if ((b + 1) % face.deg == a) polyEdge = b;
            if (polyEdge < 0) {
                of.setEdgeVis(k, 0);
                continue;
            }
            const bool vis = polyEdge < static_cast<int>(face.visedg.size()) && face.visedg[polyEdge];
            of.setEdgeVis(k, vis ? 1 : 0);
            const int ei = polyEdge < static_cast<int>(face.edg.size()) ? face.edg[polyEdge] : -1;
            if (ei >= 0 && ei < nume && e[ei].GetFlag(MN_SEL)) out.edgeSel.Set(static_cast<int>(t) * 3 + k);
        }
        if (face.GetFlag(MN_SEL)) out.faceSel.Set(static_cast<int>(t));
    }

    out.setNumMaps(MNum(), FALSE);
    for (int ch = 0; ch < MNum(); ++ch) {
        if (!maps[ch].support) continue;
        const MNMap& map = maps[ch].map;
        MeshMap& om = out.maps[ch];
        om.support = true;
        om.tv = map.v;
        om.tf.resize(tris.size());
        int fallback = -1;   // a map vertex for corners the channel does not cover
        for (size_t t = 0; t < tris.size(); ++t) {
            const int fi = tris[t].face;
            const MNMapFace* mf = fi < map.numf() ? &map.f[fi] : nullptr;
            DWORD idx[3];
            for (int k = 0; k < 3; ++k) {
                const int c = tris[t].c[k];
                int tv = mf && c < static_cast<int>(mf->tv.size()) ? mf->tv[c] : -1;
                if (tv < 0 || tv >= map.numv()) {
                    if (fallback < 0) {
                        fallback = static_cast<int>(om.tv.size());
                        om.tv.push_back(ch == 0 ? UVVert(1.0f, 1.0f, 1.0f) : UVVert());
                    }
                    tv = fallback;
                }
                idx[k] = static_cast<DWORD>(tv);
            }
            om.tf[t] = TVFace(idx[0], idx[1], idx[2]);
        }
    }
    out.InvalidateGeomCache();
    out.InvalidateTopologyCache();
}

void MNMesh::SetMapNum(int n) {
    n = std::clamp(n, 0, MAX_MESHMAPS);
    maps.resize(n);
}

void MNMesh::InitMap(int ch) {
    if (!validChannel(ch)) return;
    if (ch >= MNum()) maps.resize(ch + 1);
    if (maps[ch].support) return;
    maps[ch].support = true;
    maps[ch].map = MNMap();
    fillDefaultMap(ch, 0);
}

void MNMesh::SetVertColor(const Color& c, int ch, DWORD flag) {
    if (!validChannel(ch)) return;
    InitMap(ch);
    MNMap& map = maps[ch].map;
    map.f.resize(numf);
    const int nt = map.numv();
    // Per map vertex: used by a flagged vertex's corner, by an unflagged one.
    std::vector<char> byFlagged(nt, 0), byOther(nt, 0);
    for (int fi = 0; fi < numf; ++fi) {
        if (!validAt(*this, fi)) continue;
        const MNMapFace& mf = map.f[fi];
        for (int k = 0; k < f[fi].deg && k < static_cast<int>(mf.tv.size()); ++k) {
            const int t = mf.tv[k];
            if (t < 0 || t >= nt) continue;
            (v[f[fi].vtx[k]].GetFlag(flag) ? byFlagged : byOther)[t] = 1;
        }
    }
    // A map vertex that unflagged vertices share is left to them; the flagged
    // corners move to one new map vertex per old one.
    std::vector<int> splitTo(nt, -1);
    for (int t = 0; t < nt; ++t) {
        if (!byFlagged[t]) continue;
        if (!byOther[t]) {
            map.v[t] = c;
        } else {
            splitTo[t] = map.numv();
            map.v.push_back(c);
        }
    }
    for (int fi = 0; fi < numf; ++fi) {
        if (!validAt(*this, fi)) continue;
        MNMapFace& mf = map.f[fi];
        for (int k = 0; k < f[fi].deg && k < static_cast<int>(mf.tv.size()); ++k) {
            const int t = mf.tv[k];
            if (t < 0 || t >= nt || splitTo[t] < 0) continue;
            if (v[f[fi].vtx[k]].GetFlag(flag)) mf.tv[k] = splitTo[t];
        }
    }
}

void MNMesh::ApplyMapper(const UVWMapper& mapper, int ch, BOOL useSel) {
    if (!validChannel(ch)) return;
    InitMap(ch);
    MNMap& map = maps[ch].map;
    map.f.resize(numf);
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        if (face.GetFlag(MN_DEAD) || !validAt(*this, fi)) continue;
        if (useSel && !face.GetFlag(MN_SEL)) continue;
        MNMapFace& mf = map.f[fi];
        mf.deg = face.deg;
        mf.tv.resize(face.deg);
        for (int k = 0; k < face.deg; ++k) {
            mf.tv[k] = map.numv();
            map.v.push_back(mapper.MapPoint(v[face.vtx[k]].p));
        }
    }
}

int MNMesh::PropegateComponentFlags(int slTo, DWORD flTo, int slFrom, DWORD flFrom,
                                    bool ampersand, bool set) {
    auto levelOk = [](int sl) { return sl == MNM_SL_VERTEX || sl == MNM_SL_EDGE || sl == MNM_SL_FACE; };
    if (!levelOk(slTo) || !levelOk(slFrom) || flTo == 0) return 0;

    auto comp = [&](int sl, int i) -> MNComponent& {
        if (sl == MNM_SL_VERTEX) return v[i];
        if (sl == MNM_SL_EDGE) return e[i];
        return f[i];
    };
    auto count = [&](int sl) { return sl == MNM_SL_VERTEX ? numv : sl == MNM_SL_EDGE ? nume : numf; };

    const int nTo = count(slTo);
    int changed = 0;
    auto apply = [&](MNComponent& target) {
        const DWORD before = target.flags;
        target.SetFlag(flTo, set);
        if (target.flags != before) ++changed;
    };
    if (slTo == slFrom) {
        for (int i = 0; i < nTo; ++i) {
            MNComponent& c = comp(slTo, i);
            if (!c.GetFlag(MN_DEAD) && c.GetFlag(flFrom)) apply(c);
        }
        return changed;
    }

    // Sources adjacent to each target: its neighbours on the source level.
    std::vector<std::vector<int>> from(nTo);
    auto inRange = [&](int sl, int i) { return i >= 0 && i < count(sl); };
    auto link = [&](int to, int src) {
        if (inRange(slTo, to) && inRange(slFrom, src)) from[to].push_back(src);
    };
    for (int ei = 0; ei < nume; ++ei) {
        const MNEdge& ed = e[ei];
        if (slTo == MNM_SL_EDGE && slFrom == MNM_SL_VERTEX) { link(ei, ed.v1); link(ei, ed.v2); }
        if (slTo == MNM_SL_VERTEX && slFrom == MNM_SL_EDGE) { link(ed.v1, ei); link(ed.v2, ei); }
        if (slTo == MNM_SL_EDGE && slFrom == MNM_SL_FACE) { link(ei, ed.f1); link(ei, ed.f2); }
        if (slTo == MNM_SL_FACE && slFrom == MNM_SL_EDGE) { link(ed.f1, ei); link(ed.f2, ei); }
    }
    for (int fi = 0; fi < numf; ++fi) {
        if (!validAt(*this, fi)) continue;
        for (int vi : f[fi].vtx) {
            if (slTo == MNM_SL_FACE && slFrom == MNM_SL_VERTEX) link(fi, vi);
            if (slTo == MNM_SL_VERTEX && slFrom == MNM_SL_FACE) link(vi, fi);
        }
    }

    for (int i = 0; i < nTo; ++i) {
        MNComponent& target = comp(slTo, i);
        if (target.GetFlag(MN_DEAD)) continue;
        int live = 0, carrying = 0;
        for (int s : from[i]) {
            const MNComponent& src = comp(slFrom, s);
            if (src.GetFlag(MN_DEAD)) continue;
            ++live;
            if (src.GetFlag(flFrom)) ++carrying;
        }
        const bool hit = ampersand ? (live > 0 && carrying == live) : carrying > 0;
        if (hit) apply(target);
    }
    return changed;
}

Point3 MNMesh::GetFaceNormal(int fi, bool normalize) const {
    if (!validAt(*this, fi)) return Point3(0.0f, 0.0f, 0.0f);
    const MNFace& face = f[fi];
    Point3 n(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < face.deg; ++k) {
        const Point3& a = v[face.vtx[k]].p;
        const Point3& b = v[face.vtx[(k + 1) % face.deg]].p;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return normalize ? Normalize(n) : n;
}

int MNMesh::FindEdgeFromVertToVert(int va, int vb) const {
    for (int ei = 0; ei < nume; ++ei) {
        const MNEdge& ed = e[ei];
        if (ed.GetFlag(MN_DEAD)) continue;
        if ((ed.v1 == va && ed.v2 == vb) || (ed.v1 == vb && ed.v2 == va)) return ei;
    }
    return -1;
}

bool MNMesh::CheckAllData() const {
    if (numv != static_cast<int>(v.size()) || nume != static_cast<int>(e.size()) ||
        numf != static_cast<int>(f.size()))
        return false;
    for (int fi = 0; fi < numf; ++fi) {
        const MNFace& face = f[fi];
        if (face.GetFlag(MN_DEAD)) continue;
        if (!validAt(*this, fi) || static_cast<int>(face.edg.size()) != face.deg) return false;
        for (int k = 0; k < face.deg; ++k) {
            const int ei = face.edg[k];
            if (ei < 0 || ei >= nume) return false;
            const MNEdge& ed = e[ei];
            const int a = face.vtx[k], b = face.vtx[(k + 1) % face.deg];
            if (!((ed.v1 == a && ed.v2 == b) || (ed.v1 == b && ed.v2 == a))) return false;
            if (ed.f1 != fi && ed.f2 != fi) return false;
        }
    }
    for (int ei = 0; ei < nume; ++ei) {
        const MNEdge& ed = e[ei];
        if (ed.GetFlag(MN_DEAD)) continue;
        if (ed.v1 < 0 || ed.v1 >= numv || ed.v2 < 0 || ed.v2 >= numv) return false;
        if (ed.f1 < 0 || ed.f1 >= numf || ed.f2 < -1 || ed.f2 >= numf) return false;
        for (int fi : {ed.f1, ed.f2}) {
            if (fi < 0) continue;
            const MNFace& face = f[fi];
            if (std::find(face.edg.begin(), face.edg.end(), ei) == face.edg.end()) return false;
        }
    }
    for (int ch = 0; ch < MNum(); ++ch) {
        if (!maps[ch].support) continue;
        const MNMap& map = maps[ch].map;
        if (map.numf() != numf) return false;
        for (int fi = 0; fi < numf; ++fi) {
            const MNMapFace& mf = map.f[fi];
            if (f[fi].GetFlag(MN_DEAD)) continue;
            if (mf.deg != f[fi].deg || static_cast<int>(mf.tv.size()) != mf.deg) return false;
            for (int t : mf.tv)
                if (t < 0 || t >= map.numv()) return false;
        }
    }
    return true;
}
