#include "platform/mesh/MNMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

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
