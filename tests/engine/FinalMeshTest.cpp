// Insert contours and the final mesh: the generator's mesh without inserts, the
// re-triangulation with them (ids, holes, constraints, split and hull selection,
// growth of the hull), a failing Triangle, and the indexes that must answer
// exactly as the linear searches do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "EngineFixtures.h"
#include "engine/FinalMesh.h"
#include "engine/GeometryHelpers.h"
#include "engine/TerrainBuilder.h"
#include "engine/TriangleAdapter.h"

namespace {

constexpr int kSquares = 8;    // squares per side of the hand-laid generator mesh
constexpr float kSide = 10.0f; // their side: the mesh covers [0, 80] x [0, 80]
constexpr int kDefaultId = 9;

// A generator mesh laid by hand: kSquares x kSquares squares from the origin,
// vertex (x, y) at index y * (kSquares + 1) + x, each square split into two
// counter-clockwise triangles, the left half of the site with id 3, the right
// half with id 4:
//
//   d ---- c      triangle 2 * (y * kSquares + x)     = (a, b, c)
//   |    / |      triangle 2 * (y * kSquares + x) + 1 = (a, c, d)
//   |  /   |
//   a ---- b
//
// One more vertex, retired (no triangle uses it), sits at (15, 12). The
// heightfield is the plane z = 0.5 x + 0.25 y + 1 on the same nodes. `jitter`
// moves inner vertices by up to that many units (the mesh stays valid below 3).
void LayGenerator(TerrainBuilder& b, float jitter = 0.0f, unsigned seed = 1) {
    const int side = kSquares + 1;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-jitter, jitter);
    b.vertices.clear();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            GenVertex v(x * kSide, y * kSide);
            if (jitter > 0 && x > 0 && y > 0 && x < kSquares && y < kSquares)
                v.pos += Point2(d(rng), d(rng));
            v.active = false;
            b.vertices.push_back(v);
        }
    b.vertices.push_back(GenVertex(15.0f, 12.0f));
    b.vertexCount = b.vertexCapacity = static_cast<int>(b.vertices.size());
    b.triangles.clear();
    for (int y = 0; y < kSquares; ++y)
        for (int x = 0; x < kSquares; ++x) {
            const int a = y * side + x, bb = a + 1, c = a + side + 1, dd = a + side;
            const int id = x < kSquares / 2 ? 3 : 4;
            GenTriangle t1, t2;
            t1.Set(a, bb, c, id);
            t2.Set(a, c, dd, id);
            b.triangles.push_back(t1);
            b.triangles.push_back(t2);
        }
    b.triangleCount = b.triangleCapacity = static_cast<int>(b.triangles.size());
    b.defaultId = kDefaultId;
    b.n = side;
    b.cell = kSide;
    b.extent = kSquares * kSide;
    b.origin = Point2(0, 0);
    b.heights.resize(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            b.heights[y * side + x] = 0.5f * x * kSide + 0.25f * y * kSide + 1.0f;
    b.ids.assign(static_cast<size_t>(side) * side, 3);
    b.built = true;
}

InsertContour Contour(const std::vector<Point2>& pts, int id, int type, bool closed,
                      bool split = false) {
    InsertContour c(static_cast<int>(pts.size()), id, closed, type, split);
    std::copy(pts.begin(), pts.end(), c.points.begin());
    return c;
}

void SetContours(TerrainBuilder& b, std::vector<InsertContour> cs) {
    b.contours = std::move(cs);
    b.contourCount = static_cast<int>(b.contours.size());
}

Point2 XY(const Point3& p) {
    return Point2(p.x, p.y);
}

Point2 Centroid(const Mesh& m, int f) {
    const Face& face = m.faces[f];
    return XY((m.verts[face.v[0]] + m.verts[face.v[1]] + m.verts[face.v[2]]) / 3.0f);
}

double Area(const Mesh& m) {
    double a = 0;
    for (int f = 0; f < m.numFaces; ++f) {
        const Point3 &p = m.verts[m.faces[f].v[0]], &q = m.verts[m.faces[f].v[1]],
                     &r = m.verts[m.faces[f].v[2]];
        a += 0.5 * ((double(q.x) - p.x) * (double(r.y) - p.y) -
                    (double(q.y) - p.y) * (double(r.x) - p.x));
    }
    return a;
}

bool Inside(const Point2& p, const InsertContour& c) {
    return PointInPolygon(p, c.points.data(), c.count) != 0;
}

double DistanceToSegment(const Point2& p, const Point2& a, const Point2& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(double(p.x) - (a.x + t * dx), double(p.y) - (a.y + t * dy));
}

// Whether p lies on the polyline (within tol).
bool OnPolyline(const Point2& p, const std::vector<Point2>& line, bool closed, double tol = 1e-3) {
    const int n = static_cast<int>(line.size());
    for (int i = 0; i + 1 < n || (closed && i < n); ++i)
        if (DistanceToSegment(p, line[i], line[(i + 1) % n]) <= tol) return true;
    return n == 1 && std::hypot(p.x - line[0].x, p.y - line[0].y) <= tol;
}

// Whether the segment p-q lies along one piece of the polyline (within tol).
bool AlongPolyline(const Point2& p, const Point2& q, const std::vector<Point2>& line, bool closed,
                   double tol = 1e-3) {
    const int n = static_cast<int>(line.size());
    for (int i = 0; i + 1 < n || (closed && i < n); ++i)
        if (DistanceToSegment(p, line[i], line[(i + 1) % n]) <= tol &&
            DistanceToSegment(q, line[i], line[(i + 1) % n]) <= tol)
            return true;
    return false;
}

// Faces per unordered vertex pair.
std::map<std::pair<DWORD, DWORD>, int> EdgeUse(const Mesh& m) {
    std::map<std::pair<DWORD, DWORD>, int> use;
    for (int f = 0; f < m.numFaces; ++f)
        for (int k = 0; k < 3; ++k) {
            DWORD a = m.faces[f].v[k], b = m.faces[f].v[(k + 1) % 3];
            ++use[{std::min(a, b), std::max(a, b)}];
        }
    return use;
}

void ExpectEveryVertexUsed(const Mesh& m) {
    std::vector<char> used(m.numVerts, 0);
    for (int f = 0; f < m.numFaces; ++f)
        for (int k = 0; k < 3; ++k)
            used[m.faces[f].v[k]] = 1;
    EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0);
}

// Area of the convex hull of the points (Andrew's monotone chain).
double ConvexHullArea(std::vector<Point2> p) {
    std::sort(p.begin(), p.end(), [](const Point2& a, const Point2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    auto cross = [](const Point2& o, const Point2& a, const Point2& b) {
        return (double(a.x) - o.x) * (double(b.y) - o.y) -
               (double(a.y) - o.y) * (double(b.x) - o.x);
    };
    std::vector<Point2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); h[k++] = p[i++])
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0; h[k++] = p[i])
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
    double a = 0;
    for (size_t i = 0; i + 1 < k; ++i)
        a += double(h[i].x) * h[i + 1].y - double(h[i + 1].x) * h[i].y;
    return 0.5 * a;
}

Mesh BuildFinal(TerrainBuilder& b, const Matrix3& tm = Matrix3()) {
    Mesh m;
    b.BuildFinalMesh(m, tm);
    return m;
}

// --- without inserts ----------------------------------------------------------------

TEST(FinalMesh, WithoutContourPointsTheGeneratorMeshIsFinalAndTriangleIsNotCalled) {
    for (bool emptyContours : {false, true}) {
        SCOPED_TRACE(emptyContours ? "contours without points" : "no contours");
        TerrainBuilder b;
        LayGenerator(b);
        if (emptyContours)
            SetContours(b, {Contour({}, 5, 1, true), Contour({}, 5, 2, false, true)});
        Matrix3 tm;
        tm.SetTrans(Point3(10, 20, 5));
        const long calls = GetTriangleDiagnostics().calls;
        const Mesh m = BuildFinal(b, tm);
        EXPECT_EQ(GetTriangleDiagnostics().calls, calls);

        ASSERT_EQ(m.numVerts, b.vertexCount); // the retired vertex included
        ASSERT_EQ(m.numFaces, b.triangleCount);
        for (int i = 0; i < m.numVerts; ++i) {
            const Point2 p = b.vertices[i].pos;
            EXPECT_FLOAT_EQ(m.verts[i].x, p.x - 10);
            EXPECT_FLOAT_EQ(m.verts[i].y, p.y - 20);
            EXPECT_NEAR(m.verts[i].z, 0.5f * p.x + 0.25f * p.y + 1 - 5, 1e-4);
        }
        for (int t = 0; t < m.numFaces; ++t) {
            const Face& f = m.faces[t];
            const GenTriangle& g = b.triangles[t];
            EXPECT_EQ(f.v[0], DWORD(g.v0));
            EXPECT_EQ(f.v[1], DWORD(g.v1));
            EXPECT_EQ(f.v[2], DWORD(g.v2));
            EXPECT_EQ(f.getMatID(), g.id - 1);
            EXPECT_EQ(f.getSmGroup(), 1u);
            EXPECT_TRUE(f.getEdgeVis(0) && f.getEdgeVis(1) && f.getEdgeVis(2));
        }
        EXPECT_EQ(m.vertSel.NumberSet(), 0);
        EXPECT_EQ(m.edgeSel.NumberSet(), 0);
    }
}

// --- ids and holes --------------------------------------------------------------------

// What the contours say about a face whose centroid is w: the first closed contour
// of type 1 or 2 that holds w decides (-1: removed); -2 when none holds it.
int ContourRule(const TerrainBuilder& b, const Point2& w) {
    for (const InsertContour& c : b.contours) {
        if (!c.closed || c.type == 0 || !Inside(w, c)) continue;
        return c.type == 1 ? c.id - 1 : -1;
    }
    return -2;
}

// The id a face with centroid w must carry; -1 when it must be gone.
int RuledId(const TerrainBuilder& b, const Point2& w) {
    const int rule = ContourRule(b, w);
    return rule == -2 ? b.IdAt(w) : rule;
}

struct RuleCase {
    const char* name;
    std::vector<InsertContour> contours;
};

class FinalMeshRules : public ::testing::TestWithParam<RuleCase> {};

// Every face that remains carries the id its centroid is ruled to; no face that a
// hole rules remains; the mesh covers the site less the holes; every vertex left
// is used (those only hole faces used are gone).
TEST_P(FinalMeshRules, FacesFollowTheFirstClosedContourElseTheGeneratorTriangleBelow) {
    TerrainBuilder b;
    LayGenerator(b);
    SetContours(b, GetParam().contours);
    const Mesh m = BuildFinal(b);
    ASSERT_GT(m.numFaces, 0);

    std::map<int, int> seen; // ruled id -> faces
    for (int f = 0; f < m.numFaces; ++f) {
        const Point2 w = Centroid(m, f);
        const int ruled = RuledId(b, w);
        EXPECT_NE(ruled, -1) << "a hole face remains at " << w.x << ", " << w.y;
        EXPECT_EQ(m.faces[f].getMatID(), ruled) << "face at " << w.x << ", " << w.y;
        ++seen[ruled];
    }
    // Holes: what is left of the site is the site less the holes (the first
    // contour that holds a point decides, so a hole under an earlier type-1
    // contour is no hole there). Measured by sampling a fine lattice.
    double keptCells = 0, cells = 0;
    for (float y = 0.125f; y < 80; y += 0.25f)
        for (float x = 0.125f; x < 80; x += 0.25f, ++cells)
            if (ContourRule(b, Point2(x, y)) != -1) ++keptCells;
    EXPECT_NEAR(Area(m), 6400.0 * keptCells / cells, 5.0);
    ExpectEveryVertexUsed(m);
    // Each contour's own id and both generator ids outside the contours occur.
    for (const InsertContour& c : b.contours)
        if (c.type == 1) {
            EXPECT_GT(seen[c.id - 1], 0) << "id " << c.id;
        }
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
}

const std::vector<Point2> kQuadA = {{21, 23}, {57, 21}, {59, 56}, {23, 58}};
const std::vector<Point2> kQuadB = {{45, 10}, {75, 12}, {73, 45}, {44, 41}};

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalMeshRules,
    ::testing::Values(
        RuleCase{"SetId", {Contour(kQuadA, 5, 1, true)}},
        RuleCase{"Hole", {Contour(kQuadA, 5, 2, true)}},
        RuleCase{"OverlappingIdsFirstDecides",
                 {Contour(kQuadA, 5, 1, true), Contour(kQuadB, 7, 1, true)}},
        RuleCase{"IdBeforeHole", {Contour(kQuadA, 5, 1, true), Contour(kQuadB, 7, 2, true)}},
        RuleCase{"HoleBeforeId", {Contour(kQuadB, 7, 2, true), Contour(kQuadA, 5, 1, true)}},
        RuleCase{"ConstrainOnly", {Contour(kQuadA, 5, 0, true)}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(FinalMesh, HoleRemovesTheGeneratorVerticesInsideIt) {
    TerrainBuilder b;
    LayGenerator(b);
    SetContours(b, {Contour(kQuadA, 5, 2, true)});
    const Mesh m = BuildFinal(b);
    for (int i = 0; i < m.numVerts; ++i) {
        const Point2 p = XY(m.verts[i]);
        const bool onBorder = OnPolyline(p, kQuadA, true);
        EXPECT_TRUE(onBorder || !Inside(p, b.contours[0]))
            << "vertex inside the hole at " << p.x << ", " << p.y;
    }
    // Generator vertices (30, 30) ... (50, 50) lay inside: none is left there.
    for (int i = 0; i < m.numVerts; ++i)
        EXPECT_FALSE(m.verts[i].x == 40 && m.verts[i].y == 40);
}

// --- open contours, degenerate contours ------------------------------------------------

TEST(FinalMesh, OpenContoursConstrainTheMeshButChangeNoIdAndRemoveNothing) {
    TerrainBuilder b;
    LayGenerator(b);
    const std::vector<Point2> lineA = {{5, 33}, {30, 47}, {52, 29}, {77, 44}};
    const std::vector<Point2> lineB = {{12, 70}, {68, 61}};
    SetContours(b, {Contour(lineA, 5, 1, false), Contour(lineB, 6, 2, false),
                    Contour({{33, 8}}, 5, 2, false), Contour({{61, 66}}, 5, 2, true)});
    const Mesh m = BuildFinal(b);
    EXPECT_NEAR(Area(m), 6400.0, 1e-2);
    for (int f = 0; f < m.numFaces; ++f)
        EXPECT_EQ(m.faces[f].getMatID(), b.IdAt(Centroid(m, f)));

    // Every contour point is a vertex, and the edges along each segment cover it.
    auto hasVertex = [&](const Point2& p) {
        for (int i = 0; i < m.numVerts; ++i)
            if (m.verts[i].x == p.x && m.verts[i].y == p.y) return true;
        return false;
    };
    for (const auto* line : {&lineA, &lineB})
        for (const Point2& p : *line)
            EXPECT_TRUE(hasVertex(p)) << p.x << ", " << p.y;
    EXPECT_TRUE(hasVertex(Point2(33, 8)));
    EXPECT_TRUE(hasVertex(Point2(61, 66)));
    for (const auto* line : {&lineA, &lineB})
        for (size_t s = 0; s + 1 < line->size(); ++s) {
            const Point2 a = (*line)[s], c = (*line)[s + 1];
            double covered = 0;
            for (const auto& [e, use] : EdgeUse(m)) {
                const Point2 p = XY(m.verts[e.first]), q = XY(m.verts[e.second]);
                if (DistanceToSegment(p, a, c) < 1e-3 && DistanceToSegment(q, a, c) < 1e-3)
                    covered += std::hypot(double(p.x) - q.x, double(p.y) - q.y);
            }
            EXPECT_NEAR(covered, std::hypot(double(c.x) - a.x, double(c.y) - a.y), 1e-3)
                << "segment " << s;
        }
}

// Contours as shapes give them: a closed line whose last point repeats its first,
// a point on a generator vertex, two lines meeting at a shared point. Triangle
// drops the duplicates; the mesh keeps every point once and constrains every line.
// Regression: a segment starting at a dropped duplicate crashed Triangle when its
// memory came from a reused heap; the heap is dirtied first to show that fault.
TEST(FinalMesh, RepeatedAndSharedPointsAreTriangulated) {
    for (std::size_t size = 16; size <= (1u << 20); size *= 2) {
        std::vector<unsigned char> dirt(size, 0xA5);
        dirt.assign(size, 0x5A);
    }
    TerrainBuilder b;
    LayGenerator(b);
    const std::vector<Point2> ring = {{30, 30}, {50, 33}, {47, 52}, {30, 30}};
    const std::vector<Point2> a = {{10, 10}, {40, 20}, {65, 15}}; // (10, 10) is a generator vertex
    const std::vector<Point2> c = {{65, 15}, {70, 60}};           // starts where a ends
    const long calls = GetTriangleDiagnostics().calls;
    SetContours(b, {Contour(ring, 5, 1, true, true), Contour(a, 5, 0, false, true),
                    Contour(c, 5, 0, false)});
    const Mesh m = BuildFinal(b);
    EXPECT_EQ(GetTriangleDiagnostics().calls, calls + 1);
    EXPECT_GT(m.edgeSel.NumberSet(), 0); // Triangle's mesh, not the generator's
    EXPECT_NEAR(Area(m), 6400.0, 1e-2);
    ExpectEveryVertexUsed(m);
    for (const Point2& p : {Point2(40, 20), Point2(70, 60), Point2(65, 15)}) {
        int copies = 0;
        for (int i = 0; i < m.numVerts; ++i)
            copies += m.verts[i].x == p.x && m.verts[i].y == p.y;
        EXPECT_GE(copies, 1) << p.x << ", " << p.y;
    }
    for (int f = 0; f < m.numFaces; ++f) {
        const Point2 w = Centroid(m, f);
        EXPECT_EQ(m.faces[f].getMatID(), Inside(w, b.contours[0]) ? 4 : b.IdAt(w));
    }
}

// --- selection and split ---------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::vector<Point2> road;
    bool closed;
    bool split;
};

class FinalMeshSelection : public ::testing::TestWithParam<SplitCase> {};

// The selected edges are exactly the mesh's border: the convex hull, and the cuts
// along split contours. Selected vertices are those on the hull or on a split
// contour. Interior points of a split contour are cut in two.
TEST_P(FinalMeshSelection, SelectsHullAndSplitEdgesAndCutsAlongSplitContours) {
    const SplitCase& c = GetParam();
    TerrainBuilder b;
    LayGenerator(b);
    SetContours(b, {Contour(c.road, 5, 0, c.closed, c.split)});
    const Mesh m = BuildFinal(b);
    ASSERT_EQ(m.edgeSel.GetSize(), 3 * m.numFaces);
    ASSERT_EQ(m.vertSel.GetSize(), m.numVerts);

    const auto use = EdgeUse(m);
    auto onHull = [](const Point2& p) { return p.x == 0 || p.y == 0 || p.x == 80 || p.y == 80; };
    const std::vector<Point2> hull = {{0, 0}, {80, 0}, {80, 80}, {0, 80}};
    int cutEdges = 0;
    for (int f = 0; f < m.numFaces; ++f)
        for (int k = 0; k < 3; ++k) {
            const DWORD a = m.faces[f].v[k], bb = m.faces[f].v[(k + 1) % 3];
            const bool border = use.at({std::min(a, bb), std::max(a, bb)}) == 1;
            const Point2 pa = XY(m.verts[a]), pb = XY(m.verts[bb]);
            const bool alongRoad = AlongPolyline(pa, pb, c.road, c.closed);
            EXPECT_EQ(m.edgeSel[f * 3 + k] != 0, border)
                << pa.x << "," << pa.y << " - " << pb.x << "," << pb.y;
            if (c.split && alongRoad) {
                EXPECT_TRUE(border);
                ++cutEdges;
            }
            if (!c.split) {
                EXPECT_EQ(border, AlongPolyline(pa, pb, hull, true, 0.0));
            }
        }
    if (c.split) {
        EXPECT_GT(cutEdges, 0);
    }
    for (int i = 0; i < m.numVerts; ++i) {
        const Point2 p = XY(m.verts[i]);
        const bool expected = onHull(p) || (c.split && OnPolyline(p, c.road, c.closed));
        EXPECT_EQ(m.vertSel[i] != 0, expected) << p.x << ", " << p.y;
    }
    // Cut in two at every interior point of a split contour (at every point of a
    // closed one); a contour that does not split leaves each point once.
    const size_t first = c.closed ? 0 : 1, last = c.closed ? c.road.size() : c.road.size() - 1;
    for (size_t k = first; k < last; ++k) {
        int copies = 0;
        for (int i = 0; i < m.numVerts; ++i)
            copies += m.verts[i].x == c.road[k].x && m.verts[i].y == c.road[k].y;
        EXPECT_EQ(copies, c.split ? 2 : 1) << "point " << k;
    }
}

const std::vector<Point2> kRoad = {{4, 41}, {22, 44}, {40.0f, 38.5f}, {58, 43}, {76, 37}};
const std::vector<Point2> kRing = {{30, 30}, {50, 32}, {52, 51}, {29, 50}};

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalMeshSelection,
    ::testing::Values(SplitCase{"SplitRoad", kRoad, false, true},
                      SplitCase{"SplitRing", kRing, true, true},
                      SplitCase{"NoSplitStillSelectsTheHull", kRoad, false, false}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// --- beyond the generator's mesh -------------------------------------------------------

TEST(FinalMesh, ContourBeyondTheGeneratorMeshGrowsTheHullWithDefaultIdFaces) {
    TerrainBuilder b;
    LayGenerator(b);
    const std::vector<Point2> out = {{60, 60}, {100, 70}, {90, 100}, {70, 90}};
    const std::vector<Point2> outId = {{-20, 10}, {10, 5}, {10, 30}, {-15, 35}};
    SetContours(b, {Contour(out, 5, 0, true), Contour(outId, 6, 1, true)});
    Mesh m = BuildFinal(b);
    const Box3 box = m.getBoundingBox();
    EXPECT_FLOAT_EQ(box.pmax.x, 100);
    EXPECT_FLOAT_EQ(box.pmax.y, 100);
    EXPECT_FLOAT_EQ(box.pmin.x, -20);
    int outside = 0, outsideRuled = 0;
    for (int f = 0; f < m.numFaces; ++f) {
        const Point2 w = Centroid(m, f);
        const bool beyond = w.x < 0 || w.y < 0 || w.x > 80 || w.y > 80;
        if (Inside(w, b.contours[1])) {
            EXPECT_EQ(m.faces[f].getMatID(), 5);
            outsideRuled += beyond;
        } else if (beyond) {
            EXPECT_EQ(m.faces[f].getMatID(), kDefaultId - 1) << w.x << ", " << w.y;
            ++outside;
        } else {
            EXPECT_EQ(m.faces[f].getMatID(), b.IdAt(w));
        }
    }
    EXPECT_GT(outside, 0);
    EXPECT_GT(outsideRuled, 0);
    // The triangulation fills the convex hull of the site and the contours.
    std::vector<Point2> all = {{0, 0}, {80, 0}, {80, 80}, {0, 80}};
    all.insert(all.end(), out.begin(), out.end());
    all.insert(all.end(), outId.begin(), outId.end());
    EXPECT_NEAR(Area(m), ConvexHullArea(all), 1e-2);
}

// --- Triangle failing --------------------------------------------------------------------

struct FailCase {
    const char* name;
    bool generator; // the hand-laid generator mesh, or none
    std::vector<InsertContour> contours;
    std::size_t memoryLimit;
};

class FinalMeshTriangleFails : public ::testing::TestWithParam<FailCase> {};

// The process lives on, the generator's mesh written first stays as the result,
// nothing of Triangle's is held (LeakSanitizer checks the rest in the asan build).
TEST_P(FinalMeshTriangleFails, KeepsTheGeneratorMesh) {
    const FailCase& c = GetParam();
    TerrainBuilder b;
    if (c.generator) LayGenerator(b);
    SetContours(b, c.contours);
    Mesh expected;
    b.WriteGeneratorMesh(expected, Matrix3());

    SetTriangleMemoryLimit(c.memoryLimit);
    const Mesh m = BuildFinal(b);
    SetTriangleMemoryLimit(0);
    EXPECT_EQ(m.numVerts, expected.numVerts);
    EXPECT_EQ(m.verts, expected.verts);
    EXPECT_EQ(m.faces, expected.faces);
    EXPECT_EQ(m.vertSel.NumberSet(), 0);
    EXPECT_EQ(m.edgeSel.NumberSet(), 0);
    EXPECT_EQ(GetTriangleDiagnostics().liveBlocks, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalMeshTriangleFails,
    ::testing::Values(
        FailCase{"MemoryExhausted", true, {Contour(kQuadA, 5, 1, true)}, 4096},
        FailCase{"TwoPointsOnly", false, {Contour({{1, 1}, {5, 2}}, 5, 0, false)}, 0},
        FailCase{"EqualPointsOnly", false, {Contour({{1, 1}, {1, 1}, {1, 1}}, 5, 1, true)}, 0},
        FailCase{"CollinearPointsOnly", false, {Contour({{1, 1}, {2, 2}, {3, 3}}, 5, 0, false)}, 0},
        FailCase{"PointNotFinite",
                 true,
                 {Contour({{1, 1}, {std::numeric_limits<float>::quiet_NaN(), 2.0f}, {3, 9}}, 5, 1,
                          true)},
                 0}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// --- how the step ended -----------------------------------------------------------------

// The step says how it ended: without contour points the generator's mesh, with
// them Triangle's, and when Triangle fails the generator's mesh with the reason.
TEST(FinalMesh, TheOutcomeSaysWhatBecameOfTheInserts) {
    TerrainBuilder b;
    LayGenerator(b);
    BuildFinal(b);
    EXPECT_EQ(b.finalMeshOutcome, FinalMeshOutcome::NoInserts);
    SetContours(b, {Contour(kQuadA, 5, 1, true)});
    BuildFinal(b);
    EXPECT_EQ(b.finalMeshOutcome, FinalMeshOutcome::Triangulated);
    EXPECT_EQ(b.finalMeshNote, "");
    SetTriangleMemoryLimit(4096);
    BuildFinal(b);
    SetTriangleMemoryLimit(0);
    EXPECT_EQ(b.finalMeshOutcome, FinalMeshOutcome::Fallback);
    EXPECT_EQ(b.finalMeshNote, DescribeTriangulationFailure(TriangulationFailure::MemoryLimit));
}

// A land transform that cannot take the terrain into object space writes nothing:
// the mesh the caller holds stays as it was, without a NaN.
TEST(FinalMesh, ALandTransformWithoutInverseLeavesTheMeshAsItWas) {
    TerrainBuilder b;
    LayGenerator(b);
    SetContours(b, {Contour(kQuadA, 5, 1, true)});
    Mesh before;
    b.WriteGeneratorMesh(before, Matrix3());
    Matrix3 zero, nan, huge, tiny;
    zero.Zero();
    nan.SetRow(1, Point3(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f));
    huge.Scale(Point3(1e30f, 1e30f, 1e30f));
    tiny.Scale(Point3(1e-35f, 1e-35f, 1e-35f)); // invertible, but the terrain leaves the range
    for (const Matrix3& tm : {zero, nan, huge, tiny}) {
        Mesh m = before;
        b.BuildFinalMesh(m, tm);
        EXPECT_EQ(b.finalMeshOutcome, FinalMeshOutcome::NotWritten);
        EXPECT_NE(b.finalMeshNote, "");
        EXPECT_EQ(m.verts, before.verts);
        EXPECT_EQ(m.faces, before.faces);
    }
    EXPECT_TRUE(HasFiniteInverse(Matrix3()));
    EXPECT_FALSE(HasFiniteInverse(zero));
}

// A contour whose height on the heightfield is beyond the working range (far
// outside the domain, where the border cells' planes reach no finite height) is
// left out of everything; the others are triangulated.
TEST(FinalMesh, AContourBeyondTheWorkingRangeIsLeftOut) {
    TerrainBuilder b;
    LayGenerator(b);
    SetContours(b, {Contour({{1e35f, 1e35f}, {2e35f, 1e35f}, {2e35f, 2e35f}}, 6, 2, true),
                    Contour(kQuadA, 5, 1, true)});
    const Mesh m = BuildFinal(b);
    EXPECT_EQ(b.contoursSkipped, 1);
    EXPECT_EQ(b.finalMeshOutcome, FinalMeshOutcome::Triangulated);
    for (int i = 0; i < m.numVerts; ++i)
        ASSERT_TRUE(InWorkingRange(m.verts[i])) << i;
    int five = 0;
    for (int f = 0; f < m.numFaces; ++f)
        five += m.faces[f].getMatID() == 4;
    EXPECT_GT(five, 0); // the usable contour still sets its id
}

// --- the indexes answer as the linear searches ------------------------------------------

// Query points for a site: random ones over and beyond it, the given exact points
// (corners, edge points, ties), and a lattice through the corners.
std::vector<Point2> QueryPoints(const std::vector<Point2>& exact, float lo, float hi,
                                unsigned seed) {
    std::vector<Point2> q = exact;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (int i = 0; i < 20000; ++i)
        q.emplace_back(d(rng), d(rng));
    for (float y = lo; y <= hi; y += (hi - lo) / 64)
        for (float x = lo; x <= hi; x += (hi - lo) / 64)
            q.emplace_back(x, y);
    return q;
}

TEST(FinalMeshIndex, TriangleGridAnswersAsIdAt) {
    for (unsigned seed : {1u, 2u}) {
        TerrainBuilder b;
        LayGenerator(b, 2.9f, seed);
        // Ids by triangle index, so that every triangle's answer shows; one triangle
        // overlapping others (the first in index order must win), one with a corner
        // that is not a number, one whose corner is no vertex.
        for (int t = 0; t < b.triangleCount; ++t)
            b.triangles[t].id = t + 1;
        GenTriangle big, nan, broken;
        big.Set(0, 8, 80, 1000);
        b.vertices.push_back(GenVertex(std::numeric_limits<float>::quiet_NaN(), 5.0f));
        nan.Set(10, 11, b.vertexCount, 1001);
        broken.Set(12, 13, 5000, 1002);
        b.vertexCount = static_cast<int>(b.vertices.size());
        b.triangles.insert(b.triangles.begin() + 40, big);
        b.triangles.push_back(nan);
        b.triangles.push_back(broken);
        b.triangleCount = static_cast<int>(b.triangles.size());

        std::vector<Point2> exact;
        for (const GenVertex& v : b.vertices)
            exact.push_back(v.pos);
        for (const GenTriangle& t : b.triangles) {
            if (t.v0 >= b.vertexCount || t.v1 >= b.vertexCount || t.v2 >= b.vertexCount) continue;
            const Point2 p = b.vertices[t.v0].pos, q = b.vertices[t.v1].pos,
                         r = b.vertices[t.v2].pos;
            exact.push_back((p + q) * 0.5f);
            exact.push_back((q + r) * 0.5f);
            exact.push_back((p + q + r) / 3.0f);
        }
        const TriangleGridIndex index(b.vertices.data(), b.vertexCount, b.triangles.data(),
                                      b.triangleCount);
        int mismatches = 0, hitsNan = 0;
        for (const Point2& p : QueryPoints(exact, -10, 90, seed)) {
            const int t = index.FirstContaining(p);
            const int viaIndex = t >= 0 ? b.triangles[t].id - 1 : b.defaultId - 1;
            if (viaIndex != b.IdAt(p) && ++mismatches <= 5)
                ADD_FAILURE() << "at " << p.x << ", " << p.y;
            hitsNan += viaIndex == 1000;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(hitsNan, 0); // the unbounded triangle answered somewhere
    }
}

TEST(FinalMeshIndex, PolygonLocatorAnswersAsPointInPolygon) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> r01(0.0f, 1.0f);
    std::vector<std::pair<const char*, std::vector<Point2>>> polygons;
    // A star of 300 points, a self-crossing star, a thin sliver, one with repeated
    // and collinear points, and the small and degenerate ones.
    std::vector<Point2> star, crossing;
    for (int i = 0; i < 300; ++i) {
        const float a = 6.2831853f * i / 300, rad = 30 + 15 * r01(rng);
        star.emplace_back(50 + rad * std::cos(a), 50 + rad * std::sin(a));
        const float b = 6.2831853f * 7 * i / 300;
        crossing.emplace_back(50 + 40 * std::cos(b),
                              50 + 40 * std::sin(b) * (0.5f + 0.5f * r01(rng)));
    }
    polygons.push_back({"star", star});
    polygons.push_back({"crossing", crossing});
    polygons.push_back({"sliver",
                        {{10.0f, 10.0f},
                         {90.0f, 10.001f},
                         {90.0f, 10.002f},
                         {50.0f, 10.0005f},
                         {10.0f, 10.0015f},
                         {10.0f, 10.0f},
                         {40.0f, 10.001f},
                         {20.0f, 10.001f},
                         {10.0f, 10.0001f},
                         {11.0f, 10.0f}}});
    polygons.push_back({"repeats",
                        {{20, 20},
                         {20, 20},
                         {50, 20},
                         {80, 20},
                         {80, 80},
                         {80, 80},
                         {50, 50},
                         {20, 80},
                         {20, 50},
                         {20, 20}}});
    polygons.push_back({"square", {{20, 20}, {80, 20}, {80, 80}, {20, 80}}});
    polygons.push_back({"two", {{20, 20}, {80, 70}}});
    polygons.push_back({"one", {{20, 20}}});
    polygons.push_back({"none", {}});
    polygons.push_back({"nan",
                        {{20, 20},
                         {80, 20},
                         {std::numeric_limits<float>::quiet_NaN(), 80.0f},
                         {20, 80},
                         {30, 30},
                         {40, 30},
                         {40, 40},
                         {30, 40},
                         {35, 35}}});
    for (const auto& [name, poly] : polygons) {
        SCOPED_TRACE(name);
        std::vector<Point2> exact = poly;
        for (size_t i = 0; i + 1 < poly.size(); ++i) {
            exact.push_back((poly[i] + poly[i + 1]) * 0.5f);
            exact.push_back(Point2(poly[i].x, poly[i + 1].y));
        }
        // Twice over, in two orders: the answers depend on nothing but the point.
        std::vector<Point2> q = QueryPoints(exact, 0, 100, 3);
        PolygonLocator locator(poly.data(), static_cast<int>(poly.size()));
        int mismatches = 0, inside = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (const Point2& p : q) {
                const int expected = PointInPolygon(p, poly.data(), static_cast<int>(poly.size()));
                if (locator.Contains(p) != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "at " << p.x << ", " << p.y;
                inside += expected;
            }
            std::reverse(q.begin(), q.end());
        }
        EXPECT_EQ(mismatches, 0);
        if (poly.size() >= 4 && std::string(name) != "sliver" && std::string(name) != "nan") {
            EXPECT_GT(inside, 0);
        }
    }
}

TEST(FinalMeshIndex, MeshEdgeIndexAnswersAsFindMeshEdge) {
    // A triangulated grid with one face repeated with another orientation (so the
    // first face in order must win), and one face naming a vertex twice.
    TerrainBuilder b;
    LayGenerator(b, 2.0f, 5);
    Mesh m;
    b.WriteGeneratorMesh(m, Matrix3());
    const int f0 = m.numFaces;
    m.setNumFaces(f0 + 2, TRUE);
    m.faces[f0].setVerts(m.faces[3].v[1], m.faces[3].v[0], m.faces[3].v[2]);
    m.faces[f0 + 1].setVerts(7, 7, 8);
    BitArray ends(m.numVerts);
    for (int i = 0; i < m.numVerts; i += 3)
        ends.Set(i);
    ends.Set(7);
    const MeshEdgeIndex all(m), filtered(m, &ends);
    int mismatches = 0, found = 0;
    for (int a = -1; a < m.numVerts + 1; ++a)
        for (int c = -1; c < m.numVerts + 1; ++c) {
            const int expected = FindMeshEdge(m, a, c);
            found += expected >= 0;
            mismatches += all.Find(a, c) != expected;
            if (ends[a] && ends[c]) mismatches += filtered.Find(a, c) != expected;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(found, 0);
    EXPECT_EQ(FindMeshEdge(m, m.faces[3].v[2], m.faces[3].v[1]), 3 * 3 + 1);
    EXPECT_EQ(FindMeshEdge(m, 7, 7), 3 * (f0 + 1));
}

// --- collecting inserts ------------------------------------------------------------------

class CollectInsertsTest : public enginetest::SceneTest {};

TEST_F(CollectInsertsTest, ReadsEveryLineOfEveryShapeInSlotOrderInWorldSpace) {
    using enginetest::Polyline;
    auto pb = enginetest::MakeLandBlock(3);
    INode* shape = enginetest::AddSplineNode({Polyline{{{0, 0, 0}, {10, 0, 5}, {10, 10, 0}}, true},
                                              Polyline{{{1, 2, 3}, {4, 5, 6}}, false}},
                                             enginetest::Translation(100, 200, 7));
    INode* mesh = enginetest::AddTriObjectNode({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    INode* empty = enginetest::AddSplineNode({Polyline{{}, false}});
    pb->SetValue(kInsertNode, 0, shape, 0);
    pb->SetValue(kInsertId, 0, 5, 0);
    pb->SetValue(kInsertType, 0, 2, 0);
    pb->SetValue(kInsertSplit, 0, 1, 0);
    pb->SetValue(kInsertNode, 0, mesh, 2);  // no shape: nothing
    pb->SetValue(kInsertNode, 0, empty, 7); // a line without points
    pb->SetValue(kInsertId, 0, 9, 7);

    TerrainBuilder b;
    for (int round = 0; round < 2; ++round) { // a second call replaces, not appends
        EXPECT_TRUE(b.CollectInserts(pb.get()));
        ASSERT_EQ(b.contourCount, 3);
        ASSERT_EQ(b.contours.size(), 3u);
        const InsertContour& a = b.contours[0];
        EXPECT_EQ(a.count, 3);
        EXPECT_EQ(a.id, 5);
        EXPECT_EQ(a.type, 2);
        EXPECT_TRUE(a.closed);
        EXPECT_TRUE(a.split);
        EXPECT_EQ(a.points[1], Point2(110, 200));
        EXPECT_EQ(a.points[2], Point2(110, 210));
        const InsertContour& c = b.contours[1];
        EXPECT_EQ(c.count, 2);
        EXPECT_FALSE(c.closed);
        EXPECT_EQ(c.points[0], Point2(101, 202));
        const InsertContour& e = b.contours[2];
        EXPECT_EQ(e.count, 0);
        EXPECT_TRUE(e.points.empty());
        EXPECT_EQ(e.id, 9);
        EXPECT_EQ(e.type, 0);
        EXPECT_FALSE(e.split);
    }
    EXPECT_TRUE(b.CollectInserts(enginetest::MakeLandBlock(3).get()));
    EXPECT_EQ(b.contourCount, 0);
    EXPECT_TRUE(b.contours.empty());
}

} // namespace
