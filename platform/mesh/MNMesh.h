// The host's polygon mesh, built from a triangle mesh for edge-level work (edge
// splitting, per-face mapping, border detection) and converted back.
//
// Flags: MN_SEL (1) on vertices, edges and faces; MN_DEAD (2) on dead components;
// MN_USER (bit 24 and up) free for callers (the mapper uses 0x2000000 as a claim
// flag on faces).
#pragma once

#include <vector>

#include "../base/MaxTypes.h"
#include "../geom/BitArray.h"
#include "../geom/Color.h"
#include "../geom/Point3.h"
#include "Mesh.h"
#include "UVWMapper.h"

constexpr DWORD MN_SEL = 1u << 0;
constexpr DWORD MN_DEAD = 1u << 1;
constexpr DWORD MN_TARG = 1u << 2;
constexpr DWORD MN_BACKFACING = 1u << 3;
constexpr DWORD MN_USER = 1u << 24;

// Selection levels for PropegateComponentFlags.
constexpr int MNM_SL_OBJECT = 0;
constexpr int MNM_SL_VERTEX = 1;
constexpr int MNM_SL_EDGE = 2;
constexpr int MNM_SL_FACE = 3;

class MNComponent {
public:
    DWORD flags = 0;
    bool GetFlag(DWORD f) const { return (flags & f) != 0; }
    void SetFlag(DWORD f, bool on = true) { if (on) flags |= f; else flags &= ~f; }
    void ClearFlag(DWORD f) { flags &= ~f; }
};

class MNVert : public MNComponent {
public:
    Point3 p;
};

class MNEdge : public MNComponent {
public:
    int v1 = -1, v2 = -1;   // in the order of the first face that holds the edge
    int f1 = -1, f2 = -1;   // f2 = -1 when only one face holds it
    int OtherFace(int f) const { return f == f1 ? f2 : f1; }
    int OtherVert(int v) const { return v == v1 ? v2 : v1; }
};

class MNFace : public MNComponent {
public:
    int deg = 0;
    std::vector<int> vtx;   // deg vertex indices, counter-clockwise
    std::vector<int> edg;   // deg edge indices: edg[k] joins vtx[k] and vtx[(k+1)%deg]
    MtlID material = 0;
    DWORD smGroup = 0;
    std::vector<DWORD> visedg;   // deg visibility flags
};

class MNMapFace {
public:
    int deg = 0;
    std::vector<int> tv;
};

class MNMap : public MNComponent {
public:
    std::vector<UVVert> v;
    std::vector<MNMapFace> f;
    int numv() const { return static_cast<int>(v.size()); }
    int numf() const { return static_cast<int>(f.size()); }
};

class MNMesh : public MNComponent {
public:
    int numv = 0, nume = 0, numf = 0;
    std::vector<MNVert> v;
    std::vector<MNEdge> e;
    std::vector<MNFace> f;

    MNMesh() = default;
    // Same as AddTri(m) then FillInMesh() on an empty mesh.
    explicit MNMesh(const Mesh& m);
    MNMesh& operator=(const Mesh& m);

    void Init();
    void Clear();
    // Appends the triangle mesh's vertices and faces (degree 3, indices, material id,
    // smoothing group, edge visibility), its map channels, and MN_SEL on vertices and
    // faces where its vertex / face selection is set. Edge selection is carried to
    // the edges by FillInMesh. A face over a vertex that does not exist is not taken
    // over; a source channel out of step with the faces (map face count, indices) is
    // taken as freshly created by InitMap.
    void AddTri(const Mesh& m);
    // Builds the edge list from the live faces, scanning faces 0.. and corners 0..:
    // each edge once, v1 -> v2 in the order of the first face that holds it (f1),
    // f2 the second face or -1. A third face over the same two vertices (a
    // non-manifold edge) gets an edge of its own. MN_SEL is set on the edges that the
    // source mesh's edge selection marks on either face side; the flags of edges
    // that existed before are kept. Runs again after any change of the faces.
    void FillInMesh();

    MNVert* V(int i) { return &v[i]; }
    MNEdge* E(int i) { return &e[i]; }
    MNFace* F(int i) { return &f[i]; }
    Point3& P(int i) { return v[i].p; }
    const Point3& P(int i) const { return v[i].p; }

    // Disconnects the faces on the two sides of every edge carrying `flag`: after the
    // call no vertex is shared across such an edge (vertices are duplicated per fan
    // sector bounded by flagged or open edges). A vertex on a flagged edge whose fan
    // stays one sector - the inner end of a flagged chain, with a single cut edge -
    // keeps its vertex: the cut stops there, and a lone flagged inner edge cuts
    // nothing. The sector with the vertex's first corner keeps the index, the others
    // get copies appended (position and flags). Vertices on no flagged edge are never
    // split. Edges are rebuilt as FillInMesh does, keeping their flags.
    void SplitFlaggedEdges(DWORD flag = MN_SEL);

    // Replaces `out` by this mesh's faces as triangles (fans for higher degrees) with
    // vertex positions, material ids, smoothing groups, edge visibility, map channels
    // (channel 0 = vertex colours) and the vertex / edge / face selections taken from
    // MN_SEL. Dead faces and other flags do not pass. Every vertex is written (no
    // renumbering); fan diagonals are invisible and unselected. An edge selected
    // here comes back selected on both of its face sides.
    void OutToTri(Mesh& out);

    // Map channels: 0 vertex colours, 1..99 texture coordinates.
    int MNum() const { return static_cast<int>(maps.size()); }
    void SetMapNum(int n);
    // Makes channel ch present. A channel already present keeps its content; a new
    // one gets one map vertex per vertex (white for channel 0, positions otherwise)
    // and map faces equal to the faces.
    void InitMap(int ch);
    MNMap* M(int ch) { return ch >= 0 && ch < MNum() && maps[ch].support ? &maps[ch].map : nullptr; }
    bool MapSupported(int ch) const { return ch >= 0 && ch < MNum() && maps[ch].support; }
    // Every vertex carrying `flag` gets colour c in channel ch (map vertices shared
    // by such a vertex's corners are split off as needed).
    void SetVertColor(const Color& c, int ch = 0, DWORD flag = MN_SEL);
    // Planar coordinates through the mapper in channel ch; with useSel only faces
    // carrying MN_SEL are mapped (each mapped corner gets a map vertex of its own).
    void ApplyMapper(const UVWMapper& mapper, int ch = 1, BOOL useSel = FALSE);
    // Sets (set = true) or clears flTo on components of level slTo wherever the
    // adjacent components of level slFrom carry flFrom (all of them with ampersand,
    // any one of them without). Returns the number of components changed.
    int PropegateComponentFlags(int slTo, DWORD flTo, int slFrom, DWORD flFrom,
                                bool ampersand = false, bool set = true);
    // Newell normal of face f (length twice the area), unit length when normalize is
    // set. A degenerate or invalid face gives the zero vector, never NaN.
    Point3 GetFaceNormal(int f, bool normalize = false) const;
    void InvalidateGeomCache() {}
    void InvalidateTopoCache() {}

    // Returns -1 when no edge joins the two vertices.
    int FindEdgeFromVertToVert(int va, int vb) const;

    // Checks counts, edge / face cross-references and map faces; true when consistent.
    bool CheckAllData() const;

private:
    struct Channel {
        bool support = false;
        MNMap map;
    };
    std::vector<Channel> maps;
    // Edge selection brought by AddTri, consumed by FillInMesh: for each added face
    // with a selected edge, its index in this mesh and its three corner bits.
    std::vector<int> pendingFaceBase_;
    std::vector<unsigned char> pendingEdgeSel_;

    // A face of degree >= 1 whose vertex indices all exist.
    bool faceValid(int fi) const;
    // Default content of channel ch for faces firstFace.. (see InitMap).
    void fillDefaultMap(int ch, int firstFace);
    // Corner offsets per face (cornerBase[fi] .. cornerBase[fi + 1], max(deg, 0) each)
    // and per corner the flags of the edge it starts now, without MN_DEAD.
    void cornerFlagsFromEdges(std::vector<int>& cornerBase, std::vector<DWORD>& cornerFlags) const;
    // Rebuilds the edge list from the live faces; cornerFlags[cornerBase[f] + k] is
    // or-ed into the flags of the edge that corner k of face f starts.
    void rebuildEdges(const std::vector<int>& cornerBase, const std::vector<DWORD>& cornerFlags);
};
