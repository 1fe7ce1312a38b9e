#include "platform/mesh/MNMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "MeshFixtures.h"

using meshtest::FindEdge;
using meshtest::Grid;

namespace {

// Vertices used by the faces whose centroid satisfies pred.
template <class Pred>
std::set<DWORD> VertsOfFaces(const Mesh& m, Pred pred) {
    std::set<DWORD> s;
    for (const Face& f : m.faces) {
        const Point3 c = (m.verts[f.v[0]] + m.verts[f.v[1]] + m.verts[f.v[2]]) / 3.0f;
        if (pred(c))
            for (DWORD v : f.v) s.insert(v);
    }
    return s;
}

int SharedCount(const std::set<DWORD>& a, const std::set<DWORD>& b) {
    int n = 0;
    for (DWORD v : a) n += static_cast<int>(b.count(v));
    return n;
}

// Selects the edge selection bit of the grid edge (x0, y0)-(x1, y1) on its first face.
void SelectGridEdge(Mesh& m, int cols, int x0, int y0, int x1, int y1) {
    const int e = FindEdge(m, y0 * (cols + 1) + x0, y1 * (cols + 1) + x1);
    ASSERT_GE(e, 0);
    m.edgeSel.Set(e);
}

}  // namespace

TEST(MNMeshBuild, EdgesOfAGridAreEachListedOnceWithBothFaces) {
    const Mesh m = Grid(2, 1);   // 6 vertices, 4 faces
    MNMesh mn(m);
    ASSERT_TRUE(mn.CheckAllData());
    EXPECT_EQ(mn.numv, 6);
    EXPECT_EQ(mn.numf, 4);
    // V - E + F = 1 for a disc: 6 - E + 4 = 1.
    EXPECT_EQ(mn.nume, 9);
    int open = 0;
    for (const MNEdge& e : mn.e) {
        if (e.f2 < 0) ++open;
        EXPECT_GE(e.f2, -1);
    }
    EXPECT_EQ(open, 6);
    // The diagonal of quad 0 joins vertices 0 and 4; face 0 holds it first as 4 -> 0.
    const int d = mn.FindEdgeFromVertToVert(0, 4);
    ASSERT_GE(d, 0);
    EXPECT_EQ(mn.E(d)->v1, 4);
    EXPECT_EQ(mn.E(d)->v2, 0);
    EXPECT_EQ(mn.E(d)->f1, 0);
    EXPECT_EQ(mn.E(d)->f2, 1);
    EXPECT_EQ(mn.FindEdgeFromVertToVert(0, 5), -1);
}

TEST(MNMeshBuild, SelectionsReachVerticesEdgesAndFaces) {
    Mesh m = Grid(2, 1);
    m.vertSel.Set(5);
    m.faceSel.Set(2);
    // The shared diagonal selected on the second face's side only.
    const int onSecond = 1 * 3 + 0;   // face 1 = (0, 4, 3), edge 0 -> 4
    m.edgeSel.Set(onSecond);
    MNMesh mn(m);
    for (int i = 0; i < mn.numv; ++i) EXPECT_EQ(mn.V(i)->GetFlag(MN_SEL), i == 5) << i;
    for (int i = 0; i < mn.numf; ++i) EXPECT_EQ(mn.F(i)->GetFlag(MN_SEL), i == 2) << i;
    for (int i = 0; i < mn.nume; ++i)
        EXPECT_EQ(mn.E(i)->GetFlag(MN_SEL), i == mn.FindEdgeFromVertToVert(0, 4)) << i;
}

TEST(MNMeshBuild, RoundTripKeepsEverything) {
    Mesh m = Grid(2, 2);
    for (int f = 0; f < m.numFaces; ++f) {
        m.faces[f].setSmGroup(1u << f);
        m.faces[f].setMatID(static_cast<MtlID>(40000 + f));
        m.faces[f].setEdgeVisFlags(f & 1, (f >> 1) & 1, 1);
    }
    m.vertSel.Set(1);
    m.vertSel.Set(7);
    m.faceSel.Set(3);
    m.edgeSel.Set(FindEdge(m, 0, 1));
    m.edgeSel.Set(FindEdge(m, 4, 5));
    m.setMapSupport(0);
    m.setMapSupport(3);
    m.Map(0).tv[2] = UVVert(0.25f, 0.5f, 0.75f);
    UVWMapper mapper;
    m.ApplyMapper(mapper, 5);

    MNMesh mn(m);
    ASSERT_TRUE(mn.CheckAllData());
    Mesh back;
    back.setNumVerts(3);   // replaced entirely
    mn.OutToTri(back);

    EXPECT_EQ(back.verts, m.verts);
    ASSERT_EQ(back.numFaces, m.numFaces);
    EXPECT_EQ(back.faces, m.faces);
    EXPECT_EQ(back.vertSel, m.vertSel);
    EXPECT_EQ(back.faceSel, m.faceSel);
    // An edge selected on one face's side comes back selected on both sides: the
    // polygon mesh selects edges, not face sides.
    BitArray bothSides = m.edgeSel;
    for (int f = m.numFaces - 1; f >= 0; --f)
        for (int k = 0; k < 3; ++k)
            if (m.faces[f].v[k] == 4 && m.faces[f].v[(k + 1) % 3] == 5) bothSides.Set(f * 3 + k);
    EXPECT_EQ(bothSides.NumberSet(), 3);
    EXPECT_EQ(back.edgeSel, bothSides);
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch) {
        EXPECT_EQ(back.mapSupport(ch), m.mapSupport(ch)) << ch;
        if (m.mapSupport(ch)) {
            EXPECT_EQ(back.Map(ch), m.Map(ch)) << ch;
        }
    }
}

TEST(MNMeshBuild, OutToTriFansPolygonsAndDropsDeadFacesAndForeignFlags) {
    MNMesh mn;
    Mesh quad;
    quad.setNumVerts(4);
    quad.setVert(0, 0.0f, 0.0f, 0.0f);
    quad.setVert(1, 1.0f, 0.0f, 0.0f);
    quad.setVert(2, 1.0f, 1.0f, 0.0f);
    quad.setVert(3, 0.0f, 1.0f, 0.0f);
    mn.AddTri(quad);
    MNFace q;
    q.deg = 4;
    q.vtx = {0, 1, 2, 3};
    q.visedg = {1, 1, 1, 1};
    q.material = 7;
    q.SetFlag(MN_SEL | 0x2000000);
    mn.f.push_back(q);
    MNFace dead = q;
    dead.SetFlag(MN_DEAD);
    mn.f.push_back(dead);
    mn.numf = 2;
    mn.FillInMesh();
    mn.E(mn.FindEdgeFromVertToVert(2, 3))->SetFlag(MN_SEL);

    Mesh out;
    mn.OutToTri(out);
    ASSERT_EQ(out.numFaces, 2);
    EXPECT_EQ(out.faces[0].v[0], 0u);
    EXPECT_EQ(out.faces[0].v[2], 2u);
    EXPECT_EQ(out.faces[1].v[1], 2u);
    // The fan diagonal 0-2 is invisible on both triangles, outer edges visible.
    EXPECT_EQ(out.faces[0].getEdgeVis(0) + out.faces[0].getEdgeVis(1), 2);
    EXPECT_EQ(out.faces[0].getEdgeVis(2), 0);
    EXPECT_EQ(out.faces[1].getEdgeVis(0), 0);
    EXPECT_EQ(out.faces[1].getMatID(), 7);
    EXPECT_EQ(out.faceSel.NumberSet(), 2);
    EXPECT_EQ(out.edgeSel.NumberSet(), 1);
    EXPECT_TRUE(out.edgeSel[1 * 3 + 1]);   // triangle (0, 2, 3), edge 2 -> 3
}

// A 3 x 2 grid cut along its middle row of vertices (y = 1):
//
//   8 --- 9 --- 10 -- 11
//   |     |     |     |
//   4 === 5 === 6 === 7      === flagged edges
//   |     |     |     |
//   0 --- 1 --- 2 --- 3
TEST(MNMeshSplit, FlaggedLineAcrossCutsIntoTwoVertexDisjointParts) {
    Mesh m = Grid(3, 2);
    for (int x = 0; x < 3; ++x) SelectGridEdge(m, 3, x, 1, x + 1, 1);
    MNMesh mn(m);
    mn.SplitFlaggedEdges(MN_SEL);
    ASSERT_TRUE(mn.CheckAllData());
    EXPECT_EQ(mn.numv, 16);
    Mesh out;
    mn.OutToTri(out);
    const auto below = VertsOfFaces(out, [](const Point3& c) { return c.y < 1.0f; });
    const auto above = VertsOfFaces(out, [](const Point3& c) { return c.y > 1.0f; });
    EXPECT_EQ(SharedCount(below, above), 0);
    EXPECT_EQ(below.size(), 8u);
    EXPECT_EQ(above.size(), 8u);
    // Positions, ids and the cut edges' selection come through.
    EXPECT_EQ(out.numFaces, 12);
    for (int f = 0; f < out.numFaces; ++f) {
        EXPECT_EQ(out.faces[f].flags, m.faces[f].flags) << f;
        EXPECT_EQ(out.faces[f].smGroup, m.faces[f].smGroup) << f;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(out.verts[out.faces[f].v[k]], m.verts[m.faces[f].v[k]]) << f;
    }
    EXPECT_EQ(out.edgeSel.NumberSet(), 6);   // both sides of the three cut edges
    EXPECT_TRUE(MNMesh(out).CheckAllData());
}

// A cut that ends inside the mesh: its inner end vertex (6) keeps a single vertex,
// the border end (4) and the middle (5) are split.
TEST(MNMeshSplit, ChainEndInsideKeepsItsVertex) {
    Mesh m = Grid(3, 2);
    SelectGridEdge(m, 3, 0, 1, 1, 1);
    SelectGridEdge(m, 3, 1, 1, 2, 1);
    MNMesh mn(m);
    mn.SplitFlaggedEdges();
    ASSERT_TRUE(mn.CheckAllData());
    EXPECT_EQ(mn.numv, 14);
    Mesh out;
    mn.OutToTri(out);
    const auto below = VertsOfFaces(out, [](const Point3& c) { return c.y < 1.0f; });
    const auto above = VertsOfFaces(out, [](const Point3& c) { return c.y > 1.0f; });
    // Shared: 6 and 7 (the uncut part of the row).
    EXPECT_EQ(SharedCount(below, above), 2);
}

TEST(MNMeshSplit, NothingFlaggedChangesNothing) {
    const Mesh m = Grid(3, 2);
    MNMesh mn(m);
    const int edges = mn.nume;
    mn.SplitFlaggedEdges();
    EXPECT_EQ(mn.numv, 12);
    EXPECT_EQ(mn.nume, edges);
}

TEST(MNMeshMaps, InitMapCreatesDefaultsAndKeepsAPresentChannel) {
    const Mesh m = Grid(1, 1);
    MNMesh mn(m);
    EXPECT_FALSE(mn.MapSupported(0));
    mn.InitMap(0);
    mn.InitMap(2);
    ASSERT_TRUE(mn.MapSupported(0));
    EXPECT_EQ(mn.M(0)->v[3], UVVert(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(mn.M(2)->v[3], m.verts[3]);
    EXPECT_EQ(mn.M(2)->f[1].tv, mn.F(1)->vtx);
    mn.M(2)->v[0] = UVVert(9.0f, 9.0f, 9.0f);
    mn.InitMap(2);
    EXPECT_EQ(mn.M(2)->v[0], UVVert(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(mn.M(100), nullptr);
    mn.InitMap(-1);
    mn.InitMap(MAX_MESHMAPS);
    EXPECT_TRUE(mn.CheckAllData());
}

TEST(MNMeshMaps, SetVertColorColoursFlaggedVerticesOnly) {
    // Vertex 0 flagged; its map vertex is shared with vertex 3 (a welded colour).
    const Mesh m = Grid(1, 1);
    MNMesh mn(m);
    mn.InitMap(0);
    MNMap& map = *mn.M(0);
    map.v[3] = UVVert(0.5f, 0.5f, 0.5f);
    for (MNMapFace& mf : map.f)
        for (int& t : mf.tv)
            if (t == 0) t = 3;
    mn.V(0)->SetFlag(MN_SEL);
    mn.SetVertColor(Color(0.0f, 0.0f, 0.0f), 0, MN_SEL);
    ASSERT_TRUE(mn.CheckAllData());
    for (int fi = 0; fi < mn.numf; ++fi)
        for (int k = 0; k < 3; ++k) {
            const int vi = mn.F(fi)->vtx[k];
            const UVVert c = map.v[map.f[fi].tv[k]];
            EXPECT_EQ(c, vi == 0 ? UVVert(0.0f, 0.0f, 0.0f)
                                 : vi == 3 ? UVVert(0.5f, 0.5f, 0.5f) : UVVert(1.0f, 1.0f, 1.0f))
                << fi << ' ' << k;
        }
}

TEST(MNMeshMaps, ApplyMapperWithSelectionMapsSelectedFacesOnly) {
    const Mesh m = Grid(2, 1);
    MNMesh mn(m);
    mn.InitMap(1);
    const MNMap before = *mn.M(1);
    mn.F(2)->SetFlag(MN_SEL);
    UVWMapper mapper;
    mapper.utile = 2.0f;
    mapper.vflip = 1;
    mapper.tm.SetTrans(Point3(10.0f, 0.0f, 0.0f));
    mn.ApplyMapper(mapper, 1, TRUE);
    ASSERT_TRUE(mn.CheckAllData());
    const MNMap& map = *mn.M(1);
    std::set<int> used;
    for (int fi = 0; fi < mn.numf; ++fi) {
        if (fi != 2) {
            EXPECT_EQ(map.f[fi].tv, before.f[fi].tv);
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const Point3 p = mn.P(mn.F(fi)->vtx[k]);
            EXPECT_EQ(map.v[map.f[fi].tv[k]], UVVert((p.x + 10.0f) * 2.0f, -p.y, p.z));
            EXPECT_GE(map.f[fi].tv[k], before.numv());   // a map vertex of its own
            used.insert(map.f[fi].tv[k]);
        }
    }
    EXPECT_EQ(used.size(), 3u);
}

TEST(MNMeshFlags, PropagateClaimToSelectionOnFaces) {
    const Mesh m = Grid(2, 1);
    MNMesh mn(m);
    constexpr DWORD kClaim = 0x2000000;
    mn.F(1)->SetFlag(kClaim);
    mn.F(3)->SetFlag(kClaim | MN_SEL);
    EXPECT_EQ(mn.PropegateComponentFlags(MNM_SL_FACE, MN_SEL, MNM_SL_FACE, kClaim, false, true), 1);
    for (int i = 0; i < mn.numf; ++i) EXPECT_EQ(mn.F(i)->GetFlag(MN_SEL), i == 1 || i == 3);
    // Faces -> vertices, any vs all.
    mn.PropegateComponentFlags(MNM_SL_VERTEX, MN_TARG, MNM_SL_FACE, kClaim, false, true);
    EXPECT_TRUE(mn.V(0)->GetFlag(MN_TARG));    // in face 1
    EXPECT_FALSE(mn.V(2)->GetFlag(MN_TARG));   // face 2 only
    mn.PropegateComponentFlags(MNM_SL_VERTEX, MN_TARG, MNM_SL_VERTEX, MN_TARG, false, false);
    mn.PropegateComponentFlags(MNM_SL_VERTEX, MN_TARG, MNM_SL_FACE, kClaim, true, true);
    EXPECT_TRUE(mn.V(3)->GetFlag(MN_TARG));    // in face 1 only
    EXPECT_FALSE(mn.V(4)->GetFlag(MN_TARG));   // also in faces 0 and 2
}

TEST(MNMeshNormals, NewellNormalUnitAndDegenerate) {
    Mesh m = Grid(1, 1);
    m.setVert(3, 0.5f, 0.0f, 0.0f);   // face 0 = (0, 1, 3) collapses onto a line
    MNMesh mn(m);
    EXPECT_EQ(mn.GetFaceNormal(0, true), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mn.GetFaceNormal(1, true), Point3(0.0f, 0.0f, 1.0f));
    const Mesh g = Grid(1, 1);
    MNMesh ok(g);
    EXPECT_EQ(ok.GetFaceNormal(0, true), Point3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(ok.GetFaceNormal(0, false), Point3(0.0f, 0.0f, 1.0f));   // twice the area 0.5
    EXPECT_EQ(ok.GetFaceNormal(-1, true), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ok.GetFaceNormal(5, true), Point3(0.0f, 0.0f, 0.0f));
}

// Input the triangle mesh can carry but the polygon mesh cannot hold as it is.
TEST(MNMeshBuild, BadInputIsTakenOverSoundly) {
    Mesh m = Grid(1, 1);   // faces (0, 1, 3), (0, 3, 2)
    m.setNumFaces(4, TRUE);
    m.faces[2].setVerts(0, 3, 1);   // a third face over the diagonal 0-3
    m.faces[3].setVerts(0, 1, 9);   // vertex 9 does not exist
    m.setMapSupport(2);
    m.Map(2).tf[1].t[2] = 77;       // map index out of range: channel out of step
    MNMesh mn(m);
    ASSERT_TRUE(mn.CheckAllData());
    EXPECT_EQ(mn.numf, 3);
    int overDiagonal = 0;
    for (const MNEdge& e : mn.e)
        if ((e.v1 == 0 && e.v2 == 3) || (e.v1 == 3 && e.v2 == 0)) ++overDiagonal;
    EXPECT_EQ(overDiagonal, 2);   // faces 0 and 1 share one, face 2 has its own
    ASSERT_TRUE(mn.MapSupported(2));
    EXPECT_EQ(mn.M(2)->f[1].tv, mn.F(1)->vtx);   // taken as freshly created
    Mesh out;
    mn.OutToTri(out);
    EXPECT_EQ(out.numFaces, 3);
    EXPECT_TRUE(MNMesh(out).CheckAllData());
}

// ---------------------------------------------------------------------------------
// Identity of the whole pipeline: a set of meshes (the fixtures above, bad input,
// polygons with dead faces, several meshes added into one, a jittered grid of
// 100k faces with selections, cuts, degenerate and doubled faces, several map
// channels and vertex colours) goes through the operations the engine uses, and
// after every operation the complete polygon mesh (every vertex, edge, face, flag
// and map channel) or the triangle mesh out of OutToTri is serialised. The digests
// of those dumps are pinned: any change of a result, of an index or of an order
// shows up here. RecordScenarios is a template so that one implementation's dumps
// can be set against another's byte for byte.
namespace mnident {

class Dump {
public:
    // Whether the words themselves are kept (for comparing two dumps word by word)
    // or only hashed.
    static inline bool keepWords = false;
    void U(std::uint64_t x) {
        if (keepWords) words.push_back(x);
        h_ = (h_ ^ x) * 0x100000001B3ull;
        h_ ^= h_ >> 29;
        ++n_;
    }
    void I(long long x) { U(static_cast<std::uint64_t>(x)); }
    void F(float x) {
        std::uint32_t u;
        std::memcpy(&u, &x, 4);
        U(u);
    }
    void P(const Point3& p) { F(p.x); F(p.y); F(p.z); }
    void Bits(const BitArray& b) {
        I(b.GetSize());
        std::uint64_t w = 0;
        for (int i = 0; i < b.GetSize(); ++i) {
            w = (w << 1) | static_cast<std::uint64_t>(b[i]);
            if ((i & 63) == 63) { U(w); w = 0; }
        }
        U(w);
    }
    std::uint64_t Digest() const { return h_ ^ (n_ * 0x9E3779B97F4A7C15ull); }
    std::vector<std::uint64_t> words;

private:
    std::uint64_t h_ = 1469598103934665603ull;
    std::uint64_t n_ = 0;
};

template <class MN>
Dump DumpMN(MN& mn) {
    Dump d;
    d.U(0x4D4E);
    d.I(mn.numv); d.I(mn.nume); d.I(mn.numf); d.U(mn.flags);
    d.I(static_cast<long long>(mn.v.size()));
    d.I(static_cast<long long>(mn.e.size()));
    d.I(static_cast<long long>(mn.f.size()));
    for (const auto& v : mn.v) { d.P(v.p); d.U(v.flags); }
    for (const auto& e : mn.e) { d.I(e.v1); d.I(e.v2); d.I(e.f1); d.I(e.f2); d.U(e.flags); }
    for (const auto& f : mn.f) {
        d.I(f.deg); d.U(f.flags); d.U(f.material); d.U(f.smGroup);
        d.I(static_cast<long long>(f.vtx.size()));
        for (int x : f.vtx) d.I(x);
        d.I(static_cast<long long>(f.edg.size()));
        for (int x : f.edg) d.I(x);
        d.I(static_cast<long long>(f.visedg.size()));
        for (DWORD x : f.visedg) d.U(x);
    }
    d.I(mn.MNum());
    for (int ch = 0; ch < mn.MNum(); ++ch) {
        d.I(mn.MapSupported(ch) ? 1 : 0);
        auto* map = mn.M(ch);
        if (!map) continue;
        d.U(map->flags);
        d.I(map->numv());
        for (const UVVert& t : map->v) d.P(t);
        d.I(map->numf());
        for (const auto& mf : map->f) {
            d.I(mf.deg);
            d.I(static_cast<long long>(mf.tv.size()));
            for (int x : mf.tv) d.I(x);
        }
    }
    d.I(mn.CheckAllData() ? 1 : 0);
    return d;
}

inline Dump DumpTri(const Mesh& m) {
    Dump d;
    d.U(0x5452);
    d.I(m.numVerts); d.I(m.numFaces); d.U(m.selLevel);
    d.I(static_cast<long long>(m.verts.size()));
    d.I(static_cast<long long>(m.faces.size()));
    for (const Point3& p : m.verts) d.P(p);
    for (const Face& f : m.faces) { d.U(f.v[0]); d.U(f.v[1]); d.U(f.v[2]); d.U(f.smGroup); d.U(f.flags); }
    d.Bits(m.vertSel); d.Bits(m.faceSel); d.Bits(m.edgeSel);
    d.I(m.getNumMaps());
    for (int ch = 0; ch < m.getNumMaps(); ++ch) {
        const MeshMap& map = m.Map(ch);
        d.I(map.support ? 1 : 0);
        d.I(map.getNumVerts());
        for (const UVVert& t : map.tv) d.P(t);
        d.I(map.getNumFaces());
        for (const TVFace& t : map.tf) { d.U(t.t[0]); d.U(t.t[1]); d.U(t.t[2]); }
    }
    return d;
}

struct Step {
    std::string label;
    Dump dump;
};

// A small deterministic generator, the same on every platform.
class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : s_(seed) {}
    std::uint32_t Next() {
        s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(s_ >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
    float Unit() { return static_cast<float>(Next() & 0xFFFFFF) / 16777216.0f; }

private:
    std::uint64_t s_;
};

// FindEdge for the grid's own faces, looking only at the quads around va.
inline int GridEdge(const Mesh& m, int cols, int rows, DWORD va, DWORD vb) {
    const int x = static_cast<int>(va) % (cols + 1), y = static_cast<int>(va) / (cols + 1);
    for (int qy = std::max(y - 1, 0); qy <= std::min(y, rows - 1); ++qy)
        for (int qx = std::max(x - 1, 0); qx <= std::min(x, cols - 1); ++qx)
            for (int f = 2 * (qy * cols + qx); f <= 2 * (qy * cols + qx) + 1; ++f)
                for (int k = 0; k < 3; ++k) {
                    const DWORD p = m.faces[f].v[k], q = m.faces[f].v[(k + 1) % 3];
                    if ((p == va && q == vb) || (p == vb && q == va)) return f * 3 + k;
                }
    return -1;
}

// A jittered cols x rows grid with everything a triangle mesh can carry.
inline Mesh BusyGrid(int cols, int rows, std::uint64_t seed, bool oddities) {
    Mesh m = Grid(cols, rows);
    Lcg r(seed);
    for (int y = 1; y < rows; ++y)
        for (int x = 1; x < cols; ++x) {
            Point3& p = m.verts[y * (cols + 1) + x];
            p.x += 0.6f * (r.Unit() - 0.5f);
            p.y += 0.6f * (r.Unit() - 0.5f);
            p.z = 3.0f * r.Unit();
        }
    for (int f = 0; f < m.numFaces; ++f) {
        Face& face = m.faces[f];
        face.setSmGroup(r.Next() & 7u);
        face.setMatID(static_cast<MtlID>((f / 2 % cols) * 3 / cols + r.Below(2)));
        face.setEdgeVisFlags(r.Below(5) != 0, r.Below(5) != 0, r.Below(3) == 0);
        if (r.Below(10) == 0) m.faceSel.Set(f);
        if (r.Below(50) == 0) m.edgeSel.Set(f * 3 + r.Below(3));
    }
    for (int i = 0; i < m.numVerts; ++i)
        if (r.Below(8) == 0) m.vertSel.Set(i);
    // Cuts: wandering chains of grid edges, some ending inside, some crossing.
    for (int c = 0; c < 12; ++c) {
        int x = r.Below(cols + 1), y = r.Below(rows + 1);
        for (int s = 0, n = 5 + r.Below(40); s < n; ++s) {
            const int dir = r.Below(4);
            const int nx = std::clamp(x + (dir == 0) - (dir == 1), 0, cols);
            const int ny = std::clamp(y + (dir == 2) - (dir == 3), 0, rows);
            if (nx == x && ny == y) continue;
            const int e = GridEdge(m, cols, rows, static_cast<DWORD>(y * (cols + 1) + x),
                                   static_cast<DWORD>(ny * (cols + 1) + nx));
            if (e >= 0) m.edgeSel.Set(e);
            x = nx;
            y = ny;
        }
    }
    m.setMapSupport(0);
    for (int i = 0; i < m.Map(0).getNumVerts(); i += 7) m.Map(0).tv[i] = UVVert(r.Unit(), r.Unit(), r.Unit());
    UVWMapper mapper;
    mapper.utile = 0.25f;
    m.ApplyMapper(mapper, 1);
    m.setMapSupport(3);
    if (oddities) {
        m.setMapSupport(6);
        m.Map(6).tf[m.numFaces / 2].t[1] = 1u << 30;   // out of step: taken as fresh
        const int nf = m.numFaces;
        m.setNumFaces(nf + 6, TRUE);
        const auto at = [&](int f) -> Face& { return m.faces[f]; };
        at(nf + 0) = at(5);                                                  // doubled face
        at(nf + 1).setVerts(at(9).v[1], at(9).v[0], at(9).v[2]);             // flipped copy
        at(nf + 2).setVerts(at(20).v[0], at(20).v[0], at(20).v[1]);          // two corners on one vertex
        at(nf + 3).setVerts(at(31).v[2], at(31).v[2], at(31).v[2]);          // one vertex thrice
        at(nf + 4).setVerts(0, 1, static_cast<DWORD>(m.numVerts + 3));       // a missing vertex
        at(nf + 5) = at(44);
        for (int k = 0; k < 6; ++k) at(nf + k).setEdgeVisFlags(1, k & 1, 0);
        m.edgeSel.Set((nf + 0) * 3 + 1);
        m.edgeSel.Set((nf + 2) * 3 + 0);
        m.faceSel.Set(nf + 3);
        for (int ch : {0, 1, 3, 6})
            for (int k = 0; k < 6; ++k) m.Map(ch).tf[nf + k] = m.Map(ch).tf[(k * 13) % nf];
        m.Map(6).tf[nf + 2].t[0] = 3;
    }
    return m;
}

// A polygon mesh: quads and pentagons over a strip, one dead face, flagged edges.
template <class MN>
void Polygons(MN& mn) {
    Mesh pts;
    pts.setNumVerts(14);
    for (int i = 0; i < 7; ++i) {
        pts.setVert(i, float(i), 0.0f, 0.0f);
        pts.setVert(7 + i, float(i), 1.0f, 0.1f * i);
    }
    pts.vertSel.Set(3);
    mn.AddTri(pts);
    using FaceT = typename std::remove_reference_t<decltype(mn.f)>::value_type;
    auto add = [&](std::vector<int> vtx, DWORD fl) {
        FaceT face;
        face.deg = static_cast<int>(vtx.size());
        face.vtx = vtx;
        face.visedg.assign(vtx.size(), 1);
        face.visedg[0] = 0;
        face.material = static_cast<MtlID>(vtx.size());
        face.smGroup = 2;
        face.flags = fl;
        mn.f.push_back(face);
        ++mn.numf;
    };
    add({0, 1, 8, 7}, MN_SEL);
    add({1, 2, 3, 10, 9, 8}, 0);
    add({3, 4, 11, 10}, MN_DEAD);
    add({3, 4, 12, 11, 10}, MN_USER);
    add({4, 5, 6, 13, 12}, MN_SEL | MN_USER);
    add({5, 6, 13}, 0);   // over a pentagon's edges: a second face on 5-6 and 6-13
    mn.FillInMesh();
}

template <class MN>
std::vector<Step> RecordScenarios() {
    std::vector<Step> steps;
    auto mn = [&](const std::string& label, MN& m) { steps.push_back({label, DumpMN(m)}); };
    auto tri = [&](const std::string& label, const Mesh& m) { steps.push_back({label, DumpTri(m)}); };
    auto num = [&](const std::string& label, long long x) {
        Dump d;
        d.I(x);
        steps.push_back({label, d});
    };

    // The cut of the final mesh, on each input.
    auto cut = [&](const std::string& name, const Mesh& in, DWORD flag) {
        MN m;
        m.Init();
        m.Clear();
        m.AddTri(in);
        mn(name + " AddTri", m);
        m.FillInMesh();
        mn(name + " FillInMesh", m);
        m.SplitFlaggedEdges(flag);
        mn(name + " Split", m);
        Mesh out;
        out.setNumVerts(2);
        m.OutToTri(out);
        tri(name + " OutToTri", out);
        MN again(out);
        mn(name + " rebuilt", again);
        again.SplitFlaggedEdges();
        mn(name + " split again", again);
    };

    // The mapping pass: colours along material borders, strips into channels.
    auto mapping = [&](const std::string& name, const Mesh& in) {
        Mesh mesh = in;
        mesh.setMapSupport(0);
        mesh.setMapSupport(2);
        UVWMapper g;
        g.utile = g.vtile = 0.1f;
        g.tm.RotateZ(0.3f);
        mesh.ApplyMapper(g, 2);
        MN m(mesh);
        mn(name + " built", m);
        m.InitMap(0);
        for (auto& e : m.e) e.ClearFlag(MN_SEL);
        for (auto& v : m.v) v.ClearFlag(MN_SEL);
        for (auto& e : m.e) {
            if (e.f1 < 0 || e.f2 < 0 || e.f1 >= m.numf || e.f2 >= m.numf) continue;
            if (m.f[e.f1].material == m.f[e.f2].material) continue;
            e.SetFlag(MN_SEL);
            m.v[e.v1].SetFlag(MN_SEL);
            m.v[e.v2].SetFlag(MN_SEL);
        }
        m.SetVertColor(Color(0.0f, 0.0f, 0.0f), 0, MN_SEL);
        mn(name + " colours", m);
        Lcg r(7);
        for (int ch = 1; ch <= 4; ++ch) {
            m.InitMap(ch);
            for (auto& f : m.f) f.SetFlag(MN_SEL, r.Below(4) == 0);
            UVWMapper s;
            s.utile = 0.5f * ch;
            s.vflip = ch & 1;
            s.tm.SetTrans(Point3(float(ch), 0.0f, 0.0f));
            m.ApplyMapper(s, ch, ch != 3 ? TRUE : FALSE);
        }
        mn(name + " mapped", m);
        constexpr DWORD kClaim = 0x2000000;
        for (auto& f : m.f) f.SetFlag(kClaim, r.Below(3) == 0);
        for (auto& v : m.v) v.SetFlag(MN_USER, r.Below(5) == 0);
        m.SetVertColor(Color(0.2f, 0.4f, 0.6f), 0, MN_USER);
        m.SetVertColor(Color(0.9f, 0.1f, 0.0f), 5, MN_USER);
        mn(name + " user colours", m);
        num(name + " claim", m.PropegateComponentFlags(MNM_SL_FACE, MN_SEL, MNM_SL_FACE, kClaim, false, true));
        const int levels[3] = {MNM_SL_VERTEX, MNM_SL_EDGE, MNM_SL_FACE};
        const DWORD fromFlag[3] = {MN_USER, MN_SEL, kClaim};
        for (int to = 0; to < 3; ++to)
            for (int from = 0; from < 3; ++from)
                for (int amp = 0; amp < 2; ++amp)
                    num(name + " propagate", m.PropegateComponentFlags(levels[to], MN_TARG << amp, levels[from],
                                                                       fromFlag[from], amp != 0, (to + from) % 3 != 1));
        num(name + " propagate off", m.PropegateComponentFlags(MNM_SL_EDGE, MN_SEL, MNM_SL_FACE, MN_SEL, true, false));
        num(name + " propagate bad", m.PropegateComponentFlags(MNM_SL_OBJECT, MN_SEL, MNM_SL_FACE, MN_SEL));
        mn(name + " flags", m);
        m.OutToTri(mesh);
        tri(name + " OutToTri", mesh);
    };

    const Mesh line = [] {
        Mesh m = Grid(3, 2);
        for (int x = 0; x < 3; ++x) m.edgeSel.Set(FindEdge(m, 4 + x, 5 + x));
        return m;
    }();
    const Mesh chain = [] {
        Mesh m = Grid(3, 2);
        m.edgeSel.Set(FindEdge(m, 4, 5));
        m.edgeSel.Set(FindEdge(m, 5, 6));
        m.edgeSel.Set(FindEdge(m, 1, 5));
        return m;
    }();
    const Mesh bad = [] {
        Mesh m = Grid(1, 1);
        m.setNumFaces(4, TRUE);
        m.faces[2].setVerts(0, 3, 1);
        m.faces[3].setVerts(0, 1, 9);
        m.edgeSel.Set(2 * 3 + 0);
        m.edgeSel.Set(3 * 3 + 1);
        m.setMapSupport(2);
        m.Map(2).tf[1].t[2] = 77;
        return m;
    }();
    cut("empty", Mesh(), MN_SEL);
    Mesh loose;
    loose.setNumVerts(3);
    loose.vertSel.Set(1);
    cut("no faces", loose, MN_SEL);
    cut("line", line, MN_SEL);
    cut("chain", chain, MN_SEL);
    cut("bad", bad, MN_SEL);
    cut("small busy", BusyGrid(9, 7, 11, true), MN_SEL);
    const Mesh big = BusyGrid(224, 224, 5, true);   // 100,352 faces and the oddities
    cut("big", big, MN_SEL);
    mapping("small", BusyGrid(12, 10, 3, false));
    mapping("big", big);
    mapping("bad", bad);

    {
        // Polygons, dead faces and an own flag to split by.
        MN m;
        Polygons(m);
        mn("polygons", m);
        m.e[m.FindEdgeFromVertToVert(3, 10)].SetFlag(MN_USER);
        m.e[m.FindEdgeFromVertToVert(4, 12)].SetFlag(MN_USER);
        m.e[m.FindEdgeFromVertToVert(1, 8)].SetFlag(MN_SEL);
        m.InitMap(1);
        m.InitMap(0);
        m.SplitFlaggedEdges(MN_USER);
        mn("polygons split", m);
        m.SplitFlaggedEdges(MN_SEL);
        mn("polygons split sel", m);
        m.SplitFlaggedEdges(0);
        mn("polygons split none", m);
        Mesh out;
        m.OutToTri(out);
        tri("polygons OutToTri", out);
    }
    {
        // Meshes added one after another, with channels on either side, into a mesh
        // that already has edges; then assigned over.
        Mesh a = Grid(2, 2);
        a.edgeSel.Set(FindEdge(a, 3, 4));
        a.vertSel.Set(2);
        a.setMapSupport(1);
        a.setMapSupport(4);
        Mesh b = BusyGrid(3, 2, 9, false);
        b.setMapSupport(4, FALSE);
        b.setMapSupport(7);
        MN m;
        m.AddTri(a);
        m.FillInMesh();
        m.e[0].SetFlag(MN_USER);
        m.e[3].SetFlag(MN_DEAD);
        m.AddTri(b);
        mn("added", m);
        m.FillInMesh();
        mn("added filled", m);
        m.AddTri(a);
        m.FillInMesh();
        mn("added thrice", m);
        m.SplitFlaggedEdges(MN_SEL | MN_USER);
        mn("added split", m);
        Mesh out;
        m.OutToTri(out);
        tri("added OutToTri", out);
        m = b;
        mn("assigned", m);
        m.SetMapNum(3);
        m.InitMap(2);
        mn("assigned maps", m);
        m.SetMapNum(0);
        m.OutToTri(out);
        tri("assigned OutToTri", out);
    }
    return steps;
}

}  // namespace mnident

// Digests of the dumps, in the order RecordScenarios takes them.
TEST(MNMeshIdentity, EveryStepGivesThePinnedMesh) {
    const std::vector<mnident::Step> steps = mnident::RecordScenarios<MNMesh>();
    static const std::uint64_t kPinned[] = {
        0x9bae3bf163cb3303ull,  // empty AddTri
        0x9bae3bf163cb3303ull,  // empty FillInMesh
        0x9bae3bf163cb3303ull,  // empty Split
        0xc7c0c797337a468eull,  // empty OutToTri
        0x9bae3bf163cb3303ull,  // empty rebuilt
        0x9bae3bf163cb3303ull,  // empty split again
        0xe5dfc11c1bba43b6ull,  // no faces AddTri
        0xe5dfc11c1bba43b6ull,  // no faces FillInMesh
        0xe5dfc11c1bba43b6ull,  // no faces Split
        0xbd9518734a9aeacdull,  // no faces OutToTri
        0xe5dfc11c1bba43b6ull,  // no faces rebuilt
        0xe5dfc11c1bba43b6ull,  // no faces split again
        0x07a7803850407012ull,  // line AddTri
        0xffbaa39c6efc5a19ull,  // line FillInMesh
        0x50ff82f7c4987b9eull,  // line Split
        0xc86ac4d10473239aull,  // line OutToTri
        0x50ff82f7c4987b9eull,  // line rebuilt
        0x50ff82f7c4987b9eull,  // line split again
        0x07a7803850407012ull,  // chain AddTri
        0xa23bd222e111bfecull,  // chain FillInMesh
        0x99b460a939a1881aull,  // chain Split
        0xfc9d454b5120d608ull,  // chain OutToTri
        0x99b460a939a1881aull,  // chain rebuilt
        0x99b460a939a1881aull,  // chain split again
        0xa73a1790b2ae2e4bull,  // bad AddTri
        0xb9f7613f8596883full,  // bad FillInMesh
        0xb9f7613f8596883full,  // bad Split
        0xcdd07f2f50c2dbaeull,  // bad OutToTri
        0xb9f7613f8596883full,  // bad rebuilt
        0xb9f7613f8596883full,  // bad split again
        0x81abf341587b4881ull,  // small busy AddTri
        0xe09dae981cbed907ull,  // small busy FillInMesh
        0xa5624846f0967b8aull,  // small busy Split
        0xcd7ef3e22c30b5baull,  // small busy OutToTri
        0xa5624846f0967b8aull,  // small busy rebuilt
        0xa5624846f0967b8aull,  // small busy split again
        0x5cfcaac9d60cb3a6ull,  // big AddTri
        0x836aade6f1c2cf42ull,  // big FillInMesh
        0xe625a98a15a01214ull,  // big Split
        0x25ac8078ba94edebull,  // big OutToTri
        0xe625a98a15a01214ull,  // big rebuilt
        0xe625a98a15a01214ull,  // big split again
        0xfb35bd16cb4e2583ull,  // small built
        0xb019a90348cb6bcfull,  // small colours
        0x728f78798820af97ull,  // small mapped
        0x08d52e6bc1618d48ull,  // small user colours
        0xda8a106f296c5245ull,  // small claim
        0xda8a476f296e9d54ull,  // small propagate
        0xda8a476f296e9d54ull,  // small propagate
        0xda8a4d6f296edc52ull,  // small propagate
        0xda8a526f296fd52full,  // small propagate
        0xda8ae76f296b31b4ull,  // small propagate
        0xda8a4a6f296ee787ull,  // small propagate
        0xda8a526f296fd52full,  // small propagate
        0xda8a526f296fd52full,  // small propagate
        0xda8bab6f29608ae8ull,  // small propagate
        0xda8bab6f29608ae8ull,  // small propagate
        0xda8ae36f296b1e80ull,  // small propagate
        0xda8a2e6f296d80ebull,  // small propagate
        0xda8a016f296cc0c6ull,  // small propagate
        0xda8a506f296fc685ull,  // small propagate
        0xda8bce6f2963f0cbull,  // small propagate
        0xda8a3b6f296d7418ull,  // small propagate
        0xda8a036f296cd760ull,  // small propagate
        0xda8a496f296efaaeull,  // small propagate
        0xda8a266f296dcd43ull,  // small propagate off
        0xda8a526f296fd52full,  // small propagate bad
        0x04019ebd96b4af50ull,  // small flags
        0x8a8d809da5554835ull,  // small OutToTri
        0x442514636dde1b39ull,  // big built
        0xfda42e3eb1e92ff6ull,  // big colours
        0x5b735526cfc3d842ull,  // big mapped
        0xe6f32cc1a66a8115ull,  // big user colours
        0xdb2d9b6f23f15f38ull,  // big claim
        0xdad2f26f2c77b00full,  // big propagate
        0xdad2f26f2c77b00full,  // big propagate
        0xdae94b6f2dbefcc8ull,  // big propagate
        0xda8b0f6f29620ebcull,  // big propagate
        0xdb5d826f20e9f2bfull,  // big propagate
        0xda8a066f296c04e3ull,  // big propagate
        0xda8a526f296fd52full,  // big propagate
        0xda8a526f296fd52full,  // big propagate
        0xdde9a26f13ef971full,  // big propagate
        0xdde9a26f13ef971full,  // big propagate
        0xdb6d5c6f214ce6d1ull,  // big propagate
        0xdaec506f2a6cdc85ull,  // big propagate
        0xdb4c4b6f219c37c8ull,  // big propagate
        0xda8d046f2951fb59ull,  // big propagate
        0xdb5fd26f20ff40afull,  // big propagate
        0xdadb176f2c344cc4ull,  // big propagate
        0xdb05546f2248db49ull,  // big propagate
        0xdafbf26f2ac9350full,  // big propagate
        0xdb33ee6f232896abull,  // big propagate off
        0xda8a526f296fd52full,  // big propagate bad
        0x0a15e36702759e39ull,  // big flags
        0x51f25f522df17590ull,  // big OutToTri
        0x2c05c4ca6159271bull,  // bad built
        0xd13c1640905fd1c1ull,  // bad colours
        0x0ef410286a801df8ull,  // bad mapped
        0x80703562e7bc5021ull,  // bad user colours
        0xda8a536f296fdf50ull,  // bad claim
        0xda8a536f296fdf50ull,  // bad propagate
        0xda8a536f296fdf50ull,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a506f296fc685ull,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a516f296fc836ull,  // bad propagate
        0xda8a536f296fdf50ull,  // bad propagate
        0xda8a506f296fc685ull,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a536f296fdf50ull,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate
        0xda8a526f296fd52full,  // bad propagate off
        0xda8a526f296fd52full,  // bad propagate bad
        0x8a62c3b69a26649bull,  // bad flags
        0x4bfaaa9af4e12a7full,  // bad OutToTri
        0xb0d62fb2feb70911ull,  // polygons
        0xca52c780d78676b0ull,  // polygons split
        0x8054990b9129683cull,  // polygons split sel
        0x8054990b9129683cull,  // polygons split none
        0x7215296ef9218a0bull,  // polygons OutToTri
        0xfc2fd4bc080e5ef5ull,  // added
        0xc265ea1fc107700cull,  // added filled
        0x8d6183b1023ce8daull,  // added thrice
        0x90dc47f3b1409652ull,  // added split
        0x1afb848cc04b9015ull,  // added OutToTri
        0xdf91f9d884ef805eull,  // assigned
        0x9061579b0f946fb4ull,  // assigned maps
        0xebce7dd0f00432a8ull,  // assigned OutToTri
    };
    const size_t pinned = sizeof(kPinned) / sizeof(kPinned[0]);
    EXPECT_EQ(steps.size(), pinned);
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::uint64_t d = steps[i].dump.Digest();
        if (i < pinned) {
            EXPECT_EQ(d, kPinned[i]) << i << ' ' << steps[i].label;
        } else {
            std::printf("        0x%016llxull,  // %s\n", static_cast<unsigned long long>(d), steps[i].label.c_str());
        }
    }
}
