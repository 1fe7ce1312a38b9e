// Texture mapping and outline shape: the global projection, material borders, strip
// claims and coordinates, the outline polylines, BuildOutlineShape's placement, the
// degenerate inputs, and the identity of the grid-driven strips with the plain
// per-segment loop (clear every face, test every face, map the selection).
#include "engine/Mapping.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/GeometryHelpers.h"
#include "engine/LandParams.h"
#include "platform/geom/Color.h"
#include "platform/mesh/MNMesh.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/PolyShape.h"
#include "platform/mesh/UVWMapper.h"

namespace {

using enginetest::AddPolylineNode;
using enginetest::BlockPtr;
using enginetest::MakeLandBlock;
using enginetest::TheScene;

Point3 P(float x, float y, float z = 0.0f) { return Point3(x, y, z); }

// ---------------------------------------------------------------------------
// The mapping sequence written plainly: every segment clears the selection of
// every face, tests every face and maps the selection through the polygon mesh's
// own mapper call. The reference for ApplyMapping.
void ReferenceApplyMapping(Mesh& mesh, IParamBlock2* pb, const Matrix3& landTM,
                           PolyShape& outline) {
    outline.NewShape();
    const int mapCh = pb->GetInt(kGlobalMapCh);
    float width = pb->GetFloat(kGlobalWidth);
    const float globalAngle = pb->GetFloat(kGlobalAngle);
    if (width == 0.0f) width = 0.001f;
    mesh.setMapSupport(0);
    mesh.setMapSupport(mapCh);
    UVWMapper gmapper;
    gmapper.type = MAP_PLANAR;
    gmapper.cap = 1;
    gmapper.utile = gmapper.vtile = gmapper.wtile = 1.0f / width;
    gmapper.tm.IdentityMatrix();
    gmapper.tm.RotateZ(globalAngle * 0.01745329238474369f);
    mesh.ApplyMapper(gmapper, mapCh);

    MNMesh mm(mesh);
    mm.InitMap(0);
    for (int i = 0; i < mm.nume; ++i) mm.e[i].ClearFlag(MN_SEL);
    for (int i = 0; i < mm.numv; ++i) mm.v[i].ClearFlag(MN_SEL);
    const Matrix3 invLand = Inverse(landTM);
    for (int i = 0; i < mm.nume; ++i) {
        MNEdge& e = mm.e[i];
        if (e.f1 < 0 || e.f2 < 0) continue;
        if (mm.f[e.f1].material != mm.f[e.f2].material) {
            e.SetFlag(MN_SEL);
            mm.v[e.v1].SetFlag(MN_SEL);
            mm.v[e.v2].SetFlag(MN_SEL);
        }
    }
    mm.SetVertColor(Color(0.0f, 0.0f, 0.0f), 0, MN_SEL);
    std::vector<Point2> centre(mm.numf);
    for (int f = 0; f < mm.numf; ++f) {
        if (mm.f[f].GetFlag(MN_DEAD)) continue;
        Point3 sum(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < mm.f[f].deg; ++k) sum += mm.P(mm.f[f].vtx[k]);
        centre[f] = MakePoint2(sum / static_cast<float>(mm.f[f].deg) * landTM);
    }
    for (int f = 0; f < mm.numf; ++f) mm.f[f].ClearFlag(kClaimFlag);

    for (int i = 0; i < kListSlots; ++i) {
        INode* node = pb->GetINode(kUvwNode, 0, i);
        const int ch = pb->GetInt(kMapCh, 0, i);
        const float w = pb->GetFloat(kUvwWidth, 0, i);
        const float zone = pb->GetFloat(kUvwZone, 0, i);
        const float angle = pb->GetFloat(kUvwAngle, 0, i);
        if (!node) continue;
        Object* obj = node->GetObjectRef()->Eval(0).obj;
        if (!obj->CanConvertToType(genericShapeClassID)) continue;
        mm.InitMap(ch);
        Object* conv = obj->ConvertToType(0, splineShapeClassID);
        if (!conv) continue;
        PolyShape shape;
        static_cast<ShapeObject*>(conv)->MakePolyShape(0, shape, -2, FALSE);
        if (conv != obj) conv->DeleteThis();
        const Matrix3 ntm = node->GetObjectTM(0);
        const float hw = static_cast<float>(w / 2.0), hz = static_cast<float>(zone / 2.0);
        float sw = 1.0f / hw;
        if (!std::isfinite(sw)) sw = 1.0f / static_cast<float>(0.001f / 2.0);
        for (int li = 0; li < shape.numLines; ++li) {
            const PolyLine& line = shape.lines[li];
            PolyLine zp, zm, wp, wm;
            const int n = line.numPts;
            float along = 0.0f;
            for (int k = 0; k < n; ++k) {
                const int k1 = (k + 1) % n;
                if (k1 < k && !line.IsClosed()) continue;
                Matrix3 F0, F1;
                const Point3 M0 = PolylineFrame(line, k, ntm, F0);
                Point3 M1 = PolylineFrame(line, k1, ntm, F1);
                const Point3 O0 = F0.GetRow(3), O1 = F1.GetRow(3);
                if (M0 % M1 < 0.0f) M1 = -M1;
                const Point2 quad[4] = {MakePoint2(O0 + M0 * hz), MakePoint2(O0 - M0 * hz),
                                        MakePoint2(O1 - M1 * hz), MakePoint2(O1 + M1 * hz)};
                zp.Append(PolyPt((O0 + M0 * hz) * invLand));
                zm.Append(PolyPt((O0 - M0 * hz) * invLand));
                wp.Append(PolyPt((O0 + M0 * hw) * invLand));
                wm.Append(PolyPt((O0 - M0 * hw) * invLand));
                if ((k1 + 1) % n < k || (n == 2 && !line.IsClosed())) {
                    zp.Append(PolyPt((O1 + M1 * hz) * invLand));
                    zm.Append(PolyPt((O1 - M1 * hz) * invLand));
                    wp.Append(PolyPt((O1 + M1 * hw) * invLand));
                    wm.Append(PolyPt((O1 - M1 * hw) * invLand));
                }
                Matrix3 X = Inverse(F0 * invLand);
                X.RotateZ(angle * 0.01745329238474369f);
                X.Translate(Point3(along, 0.0f, 0.0f));
                Point3 d = O1 - O0;
                d.z = 0.0f;
                along += d.Length();
                X.Scale(Point3(sw, sw, 1.0f), TRUE);
                UVWMapper mapper;
                mapper.type = MAP_PLANAR;
                mapper.cap = 1;
                mapper.tm = X;
                bool finite = true;
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 3; ++c) finite = finite && std::isfinite(X[r][c]);
                for (int f = 0; f < mm.numf; ++f) mm.f[f].ClearFlag(MN_SEL);
                if (d.Length() != 0.0f && finite) {
                    for (int f = 0; f < mm.numf; ++f) {
                        if (mm.f[f].GetFlag(MN_DEAD) || mm.f[f].GetFlag(kClaimFlag)) continue;
                        if (PointInPolygon(centre[f], quad, 4)) {
                            mm.f[f].SetFlag(MN_SEL);
                            mm.f[f].SetFlag(kClaimFlag);
                        }
                    }
                }
                mm.ApplyMapper(mapper, ch, TRUE);
            }
            outline.Append(zp);
            outline.Append(zm);
            outline.Append(wp);
            outline.Append(wm);
        }
    }
    mm.PropegateComponentFlags(MNM_SL_FACE, MN_SEL, MNM_SL_FACE, kClaimFlag, false, true);
    mm.InvalidateGeomCache();
    mm.OutToTri(mesh);
    mesh.InvalidateGeomCache();
}

// ---------------------------------------------------------------------------
// Meshes.

struct Tri {
    Point3 a, b, c;
    MtlID mtl = 0;
};

Mesh MeshOf(const std::vector<Tri>& tris) {
    Mesh m;
    m.setNumVerts(static_cast<int>(tris.size() * 3));
    m.setNumFaces(static_cast<int>(tris.size()));
    for (size_t f = 0; f < tris.size(); ++f) {
        m.setVert(static_cast<int>(3 * f), tris[f].a);
        m.setVert(static_cast<int>(3 * f + 1), tris[f].b);
        m.setVert(static_cast<int>(3 * f + 2), tris[f].c);
        const DWORD b = static_cast<DWORD>(3 * f);
        m.faces[f].setVerts(b, b + 1, b + 2);
        m.faces[f].setEdgeVisFlags(1, 1, 1);
        m.faces[f].setMatID(tris[f].mtl);
    }
    return m;
}

// A small triangle whose centroid is c: corners c + (-r, -r), c + (r, -r), c + (0, 2r).
Tri TriAt(float x, float y, float r = 0.05f) {
    return {P(x - r, y - r), P(x + r, y - r), P(x, y + 2 * r)};
}

// nx x ny cells of side `cell` from `origin`, two triangles per cell, shared
// vertices; material index per cell from mtl(i, j).
Mesh GridMesh(int nx, int ny, float cell, Point3 origin,
              const std::function<MtlID(int, int)>& mtl = [](int, int) { return MtlID(0); },
              float jitter = 0.0f, unsigned seed = 5) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jit(-jitter, jitter);
    Mesh m;
    m.setNumVerts((nx + 1) * (ny + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            float x = origin.x + i * cell, y = origin.y + j * cell;
            if (jitter > 0.0f && i > 0 && i < nx && j > 0 && j < ny) {
                x += jit(rng) * cell;
                y += jit(rng) * cell;
            }
            m.setVert(j * (nx + 1) + i, P(x, y, origin.z + 0.01f * x));
        }
    m.setNumFaces(2 * nx * ny);
    auto at = [nx](int i, int j) { return static_cast<DWORD>(j * (nx + 1) + i); };
    int f = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const DWORD a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            m.faces[f].setVerts(a, b, c);
            m.faces[f + 1].setVerts(a, c, d);
            for (int t = 0; t < 2; ++t) {
                m.faces[f + t].setEdgeVisFlags(1, 1, 1);
                m.faces[f + t].setMatID(mtl(i, j));
            }
            f += 2;
        }
    return m;
}

// Coordinates of corner k of face f in channel ch.
UVVert CornerUV(const Mesh& m, int ch, int f, int k) {
    const MeshMap& map = m.Map(ch);
    return map.tv[map.tf[f].t[k]];
}

void ExpectSameMesh(const Mesh& a, const Mesh& b) {
    ASSERT_EQ(a.numVerts, b.numVerts);
    ASSERT_EQ(a.numFaces, b.numFaces);
    EXPECT_TRUE(a.verts == b.verts);
    EXPECT_TRUE(a.faces == b.faces);
    EXPECT_TRUE(a.vertSel == b.vertSel) << "vertex selection";
    EXPECT_TRUE(a.edgeSel == b.edgeSel) << "edge selection";
    EXPECT_TRUE(a.faceSel == b.faceSel) << "face selection";
    ASSERT_EQ(a.getNumMaps(), b.getNumMaps());
    for (int ch = 0; ch < a.getNumMaps(); ++ch)
        EXPECT_TRUE(a.Map(ch) == b.Map(ch)) << "channel " << ch;
}

bool AllCoordinatesFinite(const Mesh& m) {
    for (int ch = 0; ch < m.getNumMaps(); ++ch)
        for (const UVVert& t : m.Map(ch).tv)
            if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)) return false;
    return true;
}

std::vector<Point3> Wavy(int n, float x0, float y0, float len, float amp, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Point3> pts;
    for (int i = 0; i < n; ++i) {
        const float x = x0 + len * i / (n - 1);
        pts.push_back(P(x, y0 + amp * std::sin(0.7f * i) + 0.3f * amp * u(rng), 0.5f * u(rng)));
    }
    return pts;
}

std::vector<Point3> Ring(int n, float cx, float cy, float r) {
    std::vector<Point3> pts;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831855f * i / n;
        pts.push_back(P(cx + r * std::cos(a), cy + r * std::sin(a) * 0.6f, 1.0f));
    }
    return pts;
}

class MappingTest : public enginetest::SceneTest {
public:
    void SetUp() override {
        enginetest::SceneTest::SetUp();
        pb = MakeLandBlock();
    }
    void TearDown() override {
        pb.reset();
        enginetest::SceneTest::TearDown();
    }
    void SetEntry(int slot, INode* node, int ch, float width, float zone, float angle = 0.0f) {
        pb->SetValue(kUvwNode, 0, node, slot);
        pb->SetValue(kMapCh, 0, ch, slot);
        pb->SetValue(kUvwWidth, 0, width, slot);
        pb->SetValue(kUvwZone, 0, zone, slot);
        pb->SetValue(kUvwAngle, 0, angle, slot);
    }
    void Map(Mesh& mesh, const Matrix3& landTM = Matrix3()) {
        ApplyMapping(mesh, pb.get(), landTM, outline);
    }

    BlockPtr pb;
    PolyShape outline;
};

// ---------------------------------------------------------------------------
// PolylineFrame.

struct FrameCase {
    const char* name;
    std::vector<Point3> pts;
    bool closed;
    int k;
    Point3 t, s, m;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class PolylineFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PolylineFrameTest, TangentSideAndMiter) {
    const FrameCase& c = GetParam();
    PolyLine line;
    for (const Point3& p : c.pts) line.Append(PolyPt(p));
    if (c.closed) line.Close();
    // The node lifts and shifts the line: the frame keeps the height in W only.
    const Matrix3 tm = enginetest::Translation(10.0f, 20.0f, 3.0f);
    Matrix3 frame;
    const Point3 m = PolylineFrame(line, c.k, tm, frame);
    auto near = [](const Point3& a, const Point3& b) { return (a - b).Length() < 1e-6f; };
    EXPECT_TRUE(near(frame.GetRow(0), c.t)) << c.name;
    EXPECT_TRUE(near(frame.GetRow(1), c.s)) << c.name;
    EXPECT_EQ(frame.GetRow(2), P(0, 0, 1));
    EXPECT_EQ(frame.GetRow(3), c.pts[c.k] * tm);
    EXPECT_TRUE(near(m, c.m)) << c.name << ": " << m.x << ", " << m.y << ", " << m.z;
}

const float kR = 0.70710677f;
INSTANTIATE_TEST_SUITE_P(
    Cases, PolylineFrameTest,
    ::testing::Values(
        FrameCase{"OpenStart", {P(0, 0), P(2, 0), P(2, 2)}, false, 0, P(1, 0), P(0, -1), P(0, -1)},
        FrameCase{"OpenEnd", {P(0, 0), P(2, 0), P(2, 2)}, false, 2, P(0, 1), P(1, 0), P(1, 0)},
        // Left turn: the bisector (-1, 1)/sqrt2 lies against S = (1, 0) and is turned.
        // At point 0 of the closed square the bisector (1, 1)/sqrt2 lies against
        // S = (0, -1) and is turned as well.
        FrameCase{"Corner", {P(0, 0), P(2, 0), P(2, 2)}, false, 1, P(0, 1), P(1, 0), P(kR, -kR)},
        FrameCase{"Collinear", {P(0, 0), P(1, 0, 5), P(3, 0)}, false, 1,
                  P(1, 0), P(0, -1), P(0, -1)},
        // Point 0 of a closed line is a corner between the last point and point 1.
        FrameCase{"ClosedWrap", {P(0, 0), P(2, 0), P(2, 2), P(0, 2)}, true, 0,
                  P(1, 0), P(0, -1), P(-kR, -kR)},
        FrameCase{"Coincident", {P(1, 1), P(1, 1), P(3, 1)}, false, 0, P(0, 0), P(0, 0), P(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Global projection.

struct GlobalCase {
    const char* name;
    float width, angleDeg;
    Point3 vertex;
    UVVert uvw;   // expected, exactly when exact is set
    bool exact;
};

void PrintTo(const GlobalCase& c, std::ostream* os) { *os << c.name; }

class GlobalProjectionTest : public ::testing::TestWithParam<GlobalCase> {};

// "Width" 0 cannot be stored in the land block (its range starts at 0.0001), so this
// block declares the three global parameters with ranges open to 0.
ParamBlockDesc2& GlobalOnlyDesc() {
    // clang-format off
    static ParamBlockDesc2 desc(
        0, _M("parameters"), 0, nullptr, P_AUTO_CONSTRUCT, 0,
        kGlobalWidth, _M("Width"),       TYPE_FLOAT, P_ANIMATABLE, 0, p_default, 10.0, p_range, 0.0, 1e7, p_end,
        kGlobalMapCh, _M("MapCh"),       TYPE_INT, P_ANIMATABLE, 0, p_default, 1, p_range, 1, 99, p_end,
        kGlobalAngle, _M("globalangle"), TYPE_FLOAT, P_ANIMATABLE, 0, p_default, 0.0, p_range, 0.0, 360.0, p_end,
        p_end);
    // clang-format on
    return desc;
}

TEST_P(GlobalProjectionTest, TilesAndRotation) {
    const GlobalCase& c = GetParam();
    BlockPtr pb(CreateParameterBlock2(&GlobalOnlyDesc(), nullptr));
    pb->SetValue(kGlobalWidth, 0, c.width);
    pb->SetValue(kGlobalAngle, 0, c.angleDeg);
    pb->SetValue(kGlobalMapCh, 0, 3);
    Mesh mesh = MeshOf({{c.vertex, P(7, 0), P(0, 7)}});
    PolyShape outline;
    ApplyMapping(mesh, pb.get(), Matrix3(), outline);
    ASSERT_TRUE(mesh.mapSupport(3));
    const UVVert got = CornerUV(mesh, 3, 0, 0);
    if (c.exact) {
        EXPECT_EQ(got, c.uvw) << got.x << ", " << got.y << ", " << got.z;
    } else {
        EXPECT_NEAR(got.x, c.uvw.x, 1e-6f);
        EXPECT_NEAR(got.y, c.uvw.y, 1e-6f);
        EXPECT_NEAR(got.z, c.uvw.z, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalProjectionTest,
    ::testing::Values(
        // 1 / 0.001 in single precision.
        GlobalCase{"WidthZeroTiles", 0.0f, 0.0f, P(1, 2, 4),
                   UVVert(999.99994f, 1999.9999f, 3999.9998f), true},
        GlobalCase{"Width", 4.0f, 0.0f, P(1, 2, 4), UVVert(0.25f, 0.5f, 1.0f), true},
        // A rotation about the local z axis, no translation: the origin stays, x goes
        // to y, y to -x, heights untouched.
        GlobalCase{"Angle90Origin", 10.0f, 90.0f, P(0, 0, 0), UVVert(0.0f, 0.0f, 0.0f), true},
        GlobalCase{"Angle90X", 10.0f, 90.0f, P(1, 0, 0), UVVert(0.0f, 0.1f, 0.0f), false},
        GlobalCase{"Angle90Y", 10.0f, 90.0f, P(0, 2, 0), UVVert(-0.2f, 0.0f, 0.0f), false},
        GlobalCase{"Angle90Point", 10.0f, 90.0f, P(3, 4, 5), UVVert(-0.4f, 0.3f, 0.5f), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Material borders.

TEST_F(MappingTest, MaterialBordersAreBlackAndAloneSelected) {
    for (bool twoIds : {false, true}) {
        SCOPED_TRACE(twoIds ? "two ids" : "one id");
        // 2 x 2 cells; with two ids the right column has id 1: the border is x = 1.
        Mesh mesh =
            GridMesh(2, 2, 1.0f, P(0, 0), [&](int i, int) { return MtlID(twoIds && i == 1); });
        // The selections carried in are cleared.
        mesh.vertSel.SetAll();
        mesh.edgeSel.SetAll();
        Map(mesh);
        int borderVerts = 0, borderEdgeBits = 0;
        for (int v = 0; v < mesh.numVerts; ++v) {
            const bool onBorder = twoIds && mesh.verts[v].x == 1.0f;
            EXPECT_EQ(mesh.vertSel[v] != 0, onBorder) << "vertex " << v;
            borderVerts += onBorder;
        }
        for (int f = 0; f < mesh.numFaces; ++f)
            for (int k = 0; k < 3; ++k) {
                const Point3& a = mesh.verts[mesh.faces[f].v[k]];
                const Point3& b = mesh.verts[mesh.faces[f].v[(k + 1) % 3]];
                const bool onBorder = twoIds && a.x == 1.0f && b.x == 1.0f;
                EXPECT_EQ(mesh.edgeSel[f * 3 + k] != 0, onBorder) << "face " << f << " edge " << k;
                borderEdgeBits += onBorder;
                const UVVert colour = CornerUV(mesh, 0, f, k);
                const bool black = twoIds && a.x == 1.0f;
                EXPECT_EQ(colour, black ? UVVert(0.0f, 0.0f, 0.0f) : UVVert(1.0f, 1.0f, 1.0f));
            }
        EXPECT_EQ(borderVerts, twoIds ? 3 : 0);
        EXPECT_EQ(borderEdgeBits, twoIds ? 4 : 0);   // two edges, each seen from both sides
    }
}

// ---------------------------------------------------------------------------
// Strips.

// Segments of XY lengths 3, 4 and 6 with UVW_width 4 (half a width is 2 units):
// u runs on from segment to segment (0, then 3 / 2, then 7 / 2 at the starts), v is
// the distance along the side S (2 units to the side give 1).
TEST_F(MappingTest, StripCoordinatesRunAlongThePolyline) {
    INode* line = AddPolylineNode({P(0, 0), P(3, 0), P(3, 4), P(3, 10)});
    SetEntry(0, line, 2, 4.0f, 6.0f);
    // Corner 0 at a segment's start, corner 1 two units to its side S.
    Mesh mesh = MeshOf({{P(0, 0), P(0, -2), P(1, -1)},    // segment 0: S = (0, -1)
                        {P(3, 0), P(5, 0), P(4, 1)},      // segment 1: S = (1, 0)
                        {P(3, 4), P(5, 4), P(4, 5)}});    // segment 2: S = (1, 0)
    Map(mesh);
    const float startU[3] = {0.0f, 1.5f, 3.5f};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(mesh.faceSel[f]);
        const UVVert start = CornerUV(mesh, 2, f, 0), side = CornerUV(mesh, 2, f, 1);
        EXPECT_NEAR(start.x, startU[f], 1e-5f);
        EXPECT_NEAR(start.y, 0.0f, 1e-5f);
        EXPECT_NEAR(side.x, startU[f], 1e-5f);
        EXPECT_NEAR(side.y, 1.0f, 1e-5f);
    }
}

// A polyline folding back on itself: the face centred at (2, 1) lies within the zone
// (half-width 2) of both segments (1 unit from the first, 0.59 from the second). It
// takes the coordinates of whichever segment comes first along the line.
TEST_F(MappingTest, FaceInTwoZonesOfOneStripGoesToTheEarlierSegment) {
    const Point3 a = P(0, 0), b = P(10, 0), c = P(0, 2);
    const Point3 t = Normalize(b - c), s = Normalize(t ^ P(0, 0, 1));
    struct Case {
        const char* name;
        std::vector<Point3> pts;
        std::function<Point2(const Point3&)> uv;   // the first segment's coordinates (sw = 1)
    } cases[] = {
        {"forward", {a, b, c}, [](const Point3& p) { return Point2(p.x, -p.y); }},
        {"reversed", {c, b, a}, [&](const Point3& p) { return Point2((p - c) % t, (p - c) % s); }},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        GetCOREInterface()->Reset();
        pb = MakeLandBlock();
        SetEntry(0, AddPolylineNode(cs.pts), 2, 2.0f, 4.0f);
        const Tri face = TriAt(2.0f, 1.0f);
        Mesh mesh = MeshOf({face});
        Map(mesh);
        ASSERT_TRUE(mesh.faceSel[0]);
        const Point3 corners[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; ++k) {
            const UVVert got = CornerUV(mesh, 2, 0, k);
            const Point2 want = cs.uv(corners[k]);
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
        }
    }
}

// Entries are taken in table order: a face in the strips of slots 2 and 5 is mapped
// by slot 2 only. On slot 5's channel it keeps what the channel's creation gave it
// (the vertex positions), while a face only slot 5 reaches gets slot 5's strip.
TEST_F(MappingTest, LowerTableIndexWinsAcrossEntries) {
    SetEntry(5, AddPolylineNode({P(0, 0), P(20, 0)}), 4, 2.0f, 2.0f);
    SetEntry(2, AddPolylineNode({P(0, 0), P(10, 0)}), 3, 2.0f, 2.0f);
    Mesh mesh = MeshOf({TriAt(5.0f, 0.5f), TriAt(15.0f, 0.5f), TriAt(5.0f, 5.0f)});
    const Point3 shared = mesh.verts[0], later = mesh.verts[3], outside = mesh.verts[6];
    Map(mesh);
    ASSERT_TRUE(mesh.mapSupport(3) && mesh.mapSupport(4));
    // Slot 2 (channel 3): u along the line, v = -y (S = (0, -1)), half-width 1.
    EXPECT_NEAR(CornerUV(mesh, 3, 0, 0).x, shared.x, 1e-5f);
    EXPECT_NEAR(CornerUV(mesh, 3, 0, 0).y, -shared.y, 1e-5f);
    EXPECT_EQ(CornerUV(mesh, 4, 0, 0), shared);
    EXPECT_NEAR(CornerUV(mesh, 4, 1, 0).x, later.x, 1e-5f);
    EXPECT_EQ(CornerUV(mesh, 3, 1, 0), later);
    EXPECT_EQ(CornerUV(mesh, 3, 2, 0), outside);
    EXPECT_EQ(CornerUV(mesh, 4, 2, 0), outside);
    EXPECT_TRUE(mesh.faceSel[0] && mesh.faceSel[1] && !mesh.faceSel[2]);
}

// A channel already present keeps its coordinates when an entry initialises it:
// strips on the global projection's channel leave the projection on the other faces,
// and a second entry on the same channel leaves the first entry's strip.
TEST_F(MappingTest, SharedChannelKeepsEarlierCoordinates) {
    pb->SetValue(kGlobalMapCh, 0, 2);
    pb->SetValue(kGlobalWidth, 0, 10.0f);
    SetEntry(0, AddPolylineNode({P(0, 0), P(10, 0)}), 2, 2.0f, 2.0f);
    SetEntry(1, AddPolylineNode({P(0, 20), P(10, 20)}), 2, 2.0f, 2.0f);
    Mesh mesh = MeshOf({TriAt(5.0f, 0.5f), TriAt(5.0f, 20.5f), TriAt(5.0f, 10.0f)});
    const Point3 first = mesh.verts[0], second = mesh.verts[3], outside = mesh.verts[6];
    Map(mesh);
    EXPECT_NEAR(CornerUV(mesh, 2, 0, 0).x, first.x, 1e-5f);
    EXPECT_NEAR(CornerUV(mesh, 2, 0, 0).y, -first.y, 1e-5f);
    EXPECT_NEAR(CornerUV(mesh, 2, 1, 0).y, 20.0f - second.y, 1e-5f);
    const UVVert projected = CornerUV(mesh, 2, 2, 0);
    EXPECT_FLOAT_EQ(projected.x, outside.x * 0.1f);
    EXPECT_FLOAT_EQ(projected.y, outside.y * 0.1f);
}

// An entry whose node is a mesh: no channel, no outline; with no segment processed
// the face selection the mesh carried in stays.
TEST_F(MappingTest, MeshNodeEntryAddsNothing) {
    INode* meshNode = enginetest::AddTriObjectNode({P(0, 0), P(1, 0), P(0, 1)}, {{0, 1, 2}});
    SetEntry(0, meshNode, 5, 2.0f, 100.0f);
    Mesh mesh = GridMesh(2, 1, 1.0f, P(0, 0));
    mesh.faceSel.Set(1);
    Map(mesh);
    EXPECT_FALSE(mesh.mapSupport(5));
    EXPECT_EQ(outline.numLines, 0);
    for (int f = 0; f < mesh.numFaces; ++f) EXPECT_EQ(mesh.faceSel[f] != 0, f == 1);
}

// ---------------------------------------------------------------------------
// Outline.

struct CountCase {
    const char* name;
    std::vector<Point3> pts;
    bool closed;
    int perLine;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class OutlineCountTest : public MappingTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(OutlineCountTest, FourPolylinesOfTheExpectedLength) {
    const CountCase& c = GetParam();
    SetEntry(0, AddPolylineNode(c.pts, c.closed), 2, 2.0f, 4.0f);
    Mesh mesh = GridMesh(4, 4, 2.5f, P(-1, -1));
    Map(mesh);
    PolyShape rebuilt;
    BuildOutlineShape(pb.get(), rebuilt, nullptr);
    for (const PolyShape* shape : {&outline, &rebuilt}) {
        ASSERT_EQ(shape->numLines, 4);
        for (const PolyLine& l : shape->lines) {
            EXPECT_EQ(l.numPts, c.perLine);
            EXPECT_FALSE(l.IsClosed());
            for (const PolyPt& p : l.pts) EXPECT_TRUE(p.flags == 0 && p.aux1 == 0 && p.aux2 == 0);
        }
    }
    EXPECT_TRUE(AllCoordinatesFinite(mesh));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineCountTest,
    ::testing::Values(
        CountCase{"Open3", {P(0, 0), P(4, 0), P(4, 4)}, false, 3},
        CountCase{"Open5", {P(0, 0), P(2, 0), P(4, 1), P(6, 0), P(8, 0)}, false, 5},
        CountCase{"Closed3", {P(0, 0), P(6, 0), P(3, 5)}, true, 5},
        CountCase{"Closed4", {P(0, 0), P(6, 0), P(6, 6), P(0, 6)}, true, 6},
        // Two points: the end of the one segment is added so the outline can be drawn.
        CountCase{"TwoPointsOpen", {P(0, 0), P(6, 0)}, false, 2},
        CountCase{"TwoPointsClosed", {P(0, 0), P(6, 0)}, true, 2},
        CountCase{"OnePoint", {P(3, 3)}, false, 1},
        CountCase{"NoPoint", {}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A closed square: points 0 .. n-2 as segment starts, point n-1 as the end of
// segment n-2 and again as the start of segment n-1, point 0 as the last end; in
// the land object's coordinates, heights kept.
TEST_F(MappingTest, ClosedOutlineOrderInLandCoordinates) {
    INode* square = AddPolylineNode({P(0, 0, 1), P(6, 0, 1), P(6, 6, 1), P(0, 6, 1)}, true);
    SetEntry(0, square, 2, 2.0f, 4.0f);
    Mesh mesh = GridMesh(1, 1, 1.0f, P(50, 50));
    const Matrix3 landTM = enginetest::Translation(100.0f, 0.0f, 5.0f);
    Map(mesh, landTM);
    ASSERT_EQ(outline.numLines, 4);
    const PolyLine& zonePlus = outline.lines[0];
    ASSERT_EQ(zonePlus.numPts, 6);
    // The miter at (0, 0): the bisector of (0, 1) and (1, 0) turned to S = (0, -1)'s
    // side, outward for this counter-clockwise order.
    const Point3 m0 = P(-kR, -kR);
    auto expected = [&](const Point3& corner, const Point3& miter) {
        return corner + miter * 2.0f - P(100, 0, 5);
    };
    EXPECT_TRUE((zonePlus[0].p - expected(P(0, 0, 1), m0)).Length() < 1e-5f);
    EXPECT_EQ(zonePlus[3].p, zonePlus[4].p);
    EXPECT_EQ(zonePlus[5].p, zonePlus[0].p);
    EXPECT_FLOAT_EQ(zonePlus[0].p.z, -4.0f);
    // Zone and width lines lie on opposite sides of the line in the stated order.
    const PolyLine& zoneMinus = outline.lines[1];
    const PolyLine& widthPlus = outline.lines[2];
    const PolyLine& widthMinus = outline.lines[3];
    const Point3 corner = P(0, 0, 1) - P(100, 0, 5);
    EXPECT_TRUE((zoneMinus[0].p - (corner - m0 * 2.0f)).Length() < 1e-5f);
    EXPECT_TRUE((widthPlus[0].p - (corner + m0 * 1.0f)).Length() < 1e-5f);
    EXPECT_TRUE((widthMinus[0].p - (corner - m0 * 1.0f)).Length() < 1e-5f);
}

// Segment 2 of this closed line, from (0, 0) to (10, 0), has sharp corners at both
// ends whose miters diverge (M0 . M1 < 0). ApplyMapping turns the end miter: the
// end point of that segment in the outline is mirrored through (10, 0) against the
// outline that BuildOutlineShape builds, which keeps the miter; everything else is
// equal. The turned miter crosses the zone quad into a bow tie, so the face in the
// middle of the segment is not mapped.
TEST_F(MappingTest, DivergingMitersTurnTheEndMiter) {
    SetEntry(0, AddPolylineNode({P(6, 4), P(4, 4), P(0, 0), P(10, 0)}, true), 2, 2.0f, 2.0f);
    Mesh mesh = MeshOf({TriAt(5.0f, 0.1f, 0.01f)});
    Map(mesh);
    PolyShape rebuilt;
    BuildOutlineShape(pb.get(), rebuilt, nullptr);
    ASSERT_EQ(outline.numLines, 4);
    ASSERT_EQ(rebuilt.numLines, 4);
    for (int li = 0; li < 4; ++li) {
        const PolyLine &a = outline.lines[li], &b = rebuilt.lines[li];
        ASSERT_EQ(a.numPts, 6);
        ASSERT_EQ(b.numPts, 6);
        for (int i = 0; i < 6; ++i) {
            if (i == 3) {
                EXPECT_NE(a[i].p, b[i].p);
                EXPECT_TRUE((a[i].p + b[i].p - P(20, 0)).Length() < 1e-5f) << li;
            } else {
                EXPECT_EQ(a[i].p, b[i].p) << li << " " << i;
            }
        }
    }
    EXPECT_FALSE(mesh.faceSel[0]);
}

// Without a selected node showing the land object the outline is placed by the
// identity; with one, by that node's object transform at time 0.
TEST_F(MappingTest, BuildOutlineShapeFindsTheSelectedLandNode) {
    SetEntry(0, AddPolylineNode({P(0, 0), P(5, 1), P(9, 4)}), 2, 3.0f, 5.0f, 45.0f);
    // Corners of 135 degrees: no miter is turned, so both functions agree.
    SetEntry(4, AddPolylineNode(Ring(8, 10, 10, 4), true), 7, 1.0f, 2.0f);
    TriObject* land = CreateNewTriObject();
    INode* landNode = TheScene().CreateObjectNode(land);
    Matrix3 landTM = enginetest::Translation(100.0f, -20.0f, 5.0f);
    landTM.RotateZ(0.5f);
    landNode->SetObjectTM(landTM);
    Mesh mesh = GridMesh(3, 3, 2.0f, P(0, 0));

    PolyShape atOrigin, placed, rebuilt;
    Mesh copy = mesh;
    ApplyMapping(copy, pb.get(), Matrix3(), atOrigin);
    copy = mesh;
    ApplyMapping(copy, pb.get(), landTM, placed);
    ASSERT_EQ(atOrigin.numLines, 8);

    BuildOutlineShape(pb.get(), rebuilt, land);
    EXPECT_TRUE(rebuilt == atOrigin);
    landNode->SetSelected(true);
    BuildOutlineShape(pb.get(), rebuilt, land);
    EXPECT_TRUE(rebuilt == placed);
    EXPECT_FALSE(rebuilt == atOrigin);
}

// ---------------------------------------------------------------------------
// Degenerate input.

// A repeated point makes a segment without XY length. Its frame is zero and its
// zone quad a line, yet the parity test takes this face's centre as inside the quad
// by rounding. The segment claims no face, so no coordinate becomes NaN.
TEST_F(MappingTest, ZeroLengthSegmentClaimsNoFace) {
    const Point3 o = P(7.20106888f, -8.34257984f), next = P(-5.63204193f, 9.1941433f);
    const Point3 c = P(7.2536993f, -8.3040657f);
    PolyLine probe;
    for (const Point3& p : {o, o, next}) probe.Append(PolyPt(p));
    Matrix3 f0, f1;
    const Point3 m0 = PolylineFrame(probe, 0, Matrix3(), f0);
    const Point3 m1 = PolylineFrame(probe, 1, Matrix3(), f1);
    const Point2 quad[4] = {MakePoint2(o + m0), MakePoint2(o - m0), MakePoint2(o - m1),
                            MakePoint2(o + m1)};
    Point3 sum(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 3; ++k) sum += c;
    ASSERT_EQ(PointInPolygon(MakePoint2(sum / 3.0f), quad, 4), 1) << "the fixture lost its point";

    SetEntry(0, AddPolylineNode({o, o, next}), 2, 2.0f, 2.0f);
    Mesh mesh = MeshOf({{c, c, c}, TriAt(1.0f, 1.0f)});
    Map(mesh);
    EXPECT_TRUE(AllCoordinatesFinite(mesh));
    EXPECT_TRUE(mesh.faceSel[1]);   // the next segment still maps what lies along it
}

// A land transform without an inverse (height scaled to 0) gives no finite segment
// transform: the strips claim nothing rather than write NaN; the projection and the
// borders are unaffected.
TEST_F(MappingTest, SingularLandTransformClaimsNoFace) {
    SetEntry(0, AddPolylineNode({P(0, 0), P(10, 0)}), 2, 2.0f, 4.0f);
    Mesh mesh = GridMesh(5, 2, 2.0f, P(0, -2), [](int i, int) { return MtlID(i / 3); });
    Matrix3 flat;
    flat.Scale(Point3(1.0f, 1.0f, 0.0f));
    Map(mesh, flat);
    EXPECT_TRUE(AllCoordinatesFinite(mesh));
    EXPECT_TRUE(mesh.faceSel.NumberSet() == 0);
    EXPECT_GT(mesh.vertSel.NumberSet(), 0);
}

// An outline whose points are not finite (a singular land transform, or a strip
// beyond float range in world space) is left out, in both outline builds; the
// strips beside it keep theirs.
TEST_F(MappingTest, AnOutlineThatIsNotFiniteIsLeftOut) {
    Matrix3 huge;
    huge.Scale(Point3(1e30f, 1e30f, 1.0f));
    SetEntry(0, AddPolylineNode({P(0, 0), P(10, 0)}), 2, 2.0f, 4.0f);
    SetEntry(1, AddPolylineNode({P(1e10f, 0), P(2e10f, 0)}, false, huge), 3, 2.0f, 4.0f);
    Mesh mesh = GridMesh(5, 2, 2.0f, P(0, -2));
    Map(mesh);
    PolyShape rebuilt;
    BuildOutlineShape(pb.get(), rebuilt, nullptr);
    for (const PolyShape* shape : {&outline, &rebuilt}) {
        EXPECT_EQ(shape->numLines, 4); // entry 0's four, none of entry 1
        for (const PolyLine& l : shape->lines)
            for (const PolyPt& pt : l.pts)
                EXPECT_TRUE(std::isfinite(pt.p.x) && std::isfinite(pt.p.y) &&
                            std::isfinite(pt.p.z));
    }
    Matrix3 flat;
    flat.Scale(Point3(1.0f, 1.0f, 0.0f));
    Map(mesh, flat);
    EXPECT_EQ(outline.numLines, 0);
    EXPECT_TRUE(AllCoordinatesFinite(mesh));
}

// A strip maps with 1 / (UVW_width / 2) unless that is not finite (width 0, or one
// so small that it overflows), where the scale of a width of 0.001 stands in; so a
// legal width of 0.0005 maps twice as far across as 0.001. The outline's width
// lines lie at +- half the given width whatever it is, on the line for 0.
struct StripWidthCase {
    const char* name;
    float width;
    float scale; // v per unit along the side S
};

void PrintTo(const StripWidthCase& c, std::ostream* os) {
    *os << c.name;
}

class StripWidthTest : public MappingTest, public ::testing::WithParamInterface<StripWidthCase> {};

TEST_P(StripWidthTest, ScaleFloorsOnlyWhereNotFiniteAndTheOutlineKeepsTheWidth) {
    const StripWidthCase& c = GetParam();
    SetEntry(0, AddPolylineNode({P(0, 0), P(10, 0)}), 2, c.width, 2.0f); // S = (0, -1)
    Mesh mesh = MeshOf({{P(5, 0), P(5, -0.25f), P(5.25f, 0)}});
    Map(mesh);
    ASSERT_TRUE(mesh.faceSel[0]);
    EXPECT_TRUE(AllCoordinatesFinite(mesh));
    EXPECT_NEAR(CornerUV(mesh, 2, 0, 0).y, 0.0f, 1e-3f);
    EXPECT_NEAR(CornerUV(mesh, 2, 0, 1).y, 0.25f * c.scale, 0.25f * c.scale * 1e-5f);
    EXPECT_NEAR(CornerUV(mesh, 2, 0, 2).x, 5.25f * c.scale, 5.25f * c.scale * 1e-5f);

    ASSERT_EQ(outline.numLines, 4);
    const float half = static_cast<float>(c.width / 2.0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(outline.lines[2][k].p, P(10.0f * k, -half)) << k; // width plus, along S
        EXPECT_EQ(outline.lines[3][k].p, P(10.0f * k, half)) << k;  // width minus
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, StripWidthTest,
                         ::testing::Values(StripWidthCase{"Zero", 0.0f, 2000.0f},
                                           StripWidthCase{"OverflowingScale", 1e-40f, 2000.0f},
                                           StripWidthCase{"HalfTheLeast", 0.0005f, 4000.0f},
                                           StripWidthCase{"TheLeast", 0.001f, 2000.0f},
                                           StripWidthCase{"Ordinary", 4.0f, 0.5f}),
                         [](const ::testing::TestParamInfo<StripWidthCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(MappingEntryTest, NullBlockLeavesTheMeshAndEmptiesTheOutline) {
    Mesh mesh = GridMesh(1, 1, 1.0f, P(0, 0));
    PolyShape outline;
    outline.NewLine().Append(PolyPt(P(1, 1)));
    ApplyMapping(mesh, nullptr, Matrix3(), outline);
    EXPECT_EQ(outline.numLines, 0);
    EXPECT_FALSE(mesh.mapSupport(1));
    outline.NewLine();
    BuildOutlineShape(nullptr, outline, nullptr);
    EXPECT_EQ(outline.numLines, 0);
}

// ---------------------------------------------------------------------------
// The grid-driven strips against the plain loop.

struct SceneCase {
    const char* name;
    std::function<Mesh()> mesh;
    Matrix3 landTM;
    std::function<void(MappingTest&)> entries;
    bool selects;   // some face ends up selected (claimed, or carried in)
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

class MappingIdentityTest : public MappingTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(MappingIdentityTest, SameMeshAndOutlineAsThePlainLoop) {
    const SceneCase& c = GetParam();
    c.entries(*this);
    Mesh fast = c.mesh(), slow = c.mesh();
    PolyShape slowOutline;
    ApplyMapping(fast, pb.get(), c.landTM, outline);
    ReferenceApplyMapping(slow, pb.get(), c.landTM, slowOutline);
    ExpectSameMesh(fast, slow);
    EXPECT_TRUE(outline == slowOutline);
    EXPECT_TRUE(AllCoordinatesFinite(fast));
    EXPECT_EQ(fast.faceSel.NumberSet() > 0, c.selects);
}

Matrix3 TurnedShifted(float angle, float x, float y) {
    Matrix3 tm;
    tm.RotateZ(angle);
    tm.Translate(P(x, y, 2));
    return tm;
}

void ManyEntries(MappingTest& t) {
    Matrix3 scaled;
    scaled.Scale(Point3(1.5f, 0.75f, 1.0f));
    scaled.RotateZ(0.3f);
    scaled.Translate(P(-3, 2, 0));
    // Overlapping strips on shared and separate channels, the global channel among
    // them, with turns, closed rings, repeated points, two-point lines and gaps.
    t.SetEntry(0, AddPolylineNode(Wavy(40, -5, 10, 60, 6, 1)), 2, 3.0f, 5.0f, 30.0f);
    t.SetEntry(1, AddPolylineNode(Ring(24, 20, 20, 12), true), 1, 2.0f, 6.0f);
    t.SetEntry(3, AddPolylineNode(Wavy(30, 0, 25, 45, 10, 2), false, scaled), 2, 5.0f, 7.0f,
               350.0f);
    INode* meshNode = enginetest::AddTriObjectNode({P(0, 0), P(1, 0), P(0, 1)}, {{0, 1, 2}});
    t.SetEntry(4, meshNode, 6, 1.0f, 50.0f);
    INode* repeats = AddPolylineNode({P(2, 2), P(2, 2), P(30, 5), P(30, 5), P(31, 40)});
    t.SetEntry(6, repeats, 3, 1.0f, 4.0f, 90.0f);
    t.SetEntry(7, AddPolylineNode({P(0, 30), P(40, 32)}), 3, 0.0f, 3.0f);
    t.SetEntry(9, AddPolylineNode({P(5, 5), P(15, 5), P(15, 6), P(5, 6.5f)}, true), 2, 1.0f, 3.0f);
    INode* last = AddPolylineNode(Wavy(12, 0, 0, 40, 3, 3), false, TurnedShifted(0.2f, 4, 4));
    t.SetEntry(199, last, 4, 2.0f, 40.0f);
    t.pb->SetValue(kGlobalMapCh, 0, 1);
    t.pb->SetValue(kGlobalAngle, 0, 33.0f);
}

// Centres on one line (the grid degenerates to a row of buckets), optionally with
// one far away (nearly all centres in one bucket).
Mesh CollinearCentres(bool outlier) {
    std::vector<Tri> tris;
    for (int i = 0; i < 300; ++i) tris.push_back(TriAt(0.17f * i, 10.0f));
    if (outlier) tris.push_back(TriAt(1e6f, -1e6f));
    return MeshOf(tris);
}

void CrossingStrips(MappingTest& t) {
    t.SetEntry(0, AddPolylineNode({P(-1, 10), P(20, 10.2f), P(40, 9.8f)}), 2, 1.0f, 1.0f);
    t.SetEntry(1, AddPolylineNode({P(10, 0), P(10, 20)}), 2, 1.0f, 8.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, MappingIdentityTest,
    ::testing::Values(
        SceneCase{"JitteredGridManyEntries",
                  [] {
                      auto id = [](int i, int j) { return MtlID((i / 7 + j / 9) % 3); };
                      Mesh m = GridMesh(40, 36, 1.25f, P(-2, -3), id, 0.3f);
                      // Selections carried in: all replaced.
                      for (int f = 0; f < m.numFaces; f += 7) m.faceSel.Set(f);
                      for (int v = 0; v < m.numVerts; v += 5) m.vertSel.Set(v);
                      for (int e = 0; e < 3 * m.numFaces; e += 11) m.edgeSel.Set(e);
                      return m;
                  },
                  Matrix3(), ManyEntries, true},
        SceneCase{"PlacedLand",
                  [] {
                      auto id = [](int i, int) { return MtlID(i > 12); };
                      return GridMesh(30, 30, 1.5f, P(-20, -25), id, 0.25f, 9);
                  },
                  TurnedShifted(0.4f, 15, 10), ManyEntries, true},
        SceneCase{"CollinearCentres", [] { return CollinearCentres(false); }, Matrix3(),
                  CrossingStrips, true},
        SceneCase{"FarOutlier", [] { return CollinearCentres(true); }, Matrix3(), CrossingStrips,
                  true},
        SceneCase{"NoSegment",
                  [] {
                      Mesh m = GridMesh(3, 3, 1.0f, P(0, 0), [](int i, int) { return MtlID(i); });
                      m.faceSel.Set(4);
                      m.vertSel.Set(2);
                      return m;
                  },
                  Matrix3(), [](MappingTest&) {}, true},
        SceneCase{"EmptyMesh", [] { return Mesh(); }, Matrix3(), ManyEntries, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
