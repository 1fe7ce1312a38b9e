// Edge-cache entries: point-segment distance, edge qualification on triangle and
// polygon meshes (every test, And / Or), dead polygon parts, the grid (cell size,
// padding, caps, no grid), the query against a brute-force nearest-segment search on
// random meshes, and the build from a scene node.
#include "texmap/EdgeCacheEntry.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/core/Interface.h"
#include "platform/mesh/MNMesh.h"
#include "platform/scene/Object.h"
#include "tests/platform/MeshFixtures.h"

namespace {

// Checks the edge cache from the bottom up: the distance to one segment, which mesh edges become
// segments, the grid laid over them, nearest-edge queries, and the build from a scene node. Most
// tests fill an entry through CollectMeshEdges, CollectPolyEdges or CollectSegments, then read its
// fields or call NearestEdgeDistance. Queries are held to the exact answer only up to the entry's
// distance parameter; farther out a larger value or kNoEdgeDistance is accepted.
Point3 P(float x, float y, float z) {
    return Point3(x, y, z);
}

TEST(PointSegmentDistance, FootOnTheSegmentEndsIncluded) {
    const Point3 a(0, 0, 0), b(2, 0, 0);
    struct Case {
        Point3 p;
        bool onSegment;
        float distance;
        Point3 foot;
    } cases[] = {
        {P(1, 1, 0), true, 1.0f, P(1, 0, 0)},
        {P(0, 0, 3), true, 3.0f, P(0, 0, 0)},  // u = 0 counts
        {P(2, -2, 0), true, 2.0f, P(2, 0, 0)}, // u = 1 counts
        {P(-0.5f, 1, 0), false, 0.0f, P(0, 0, 0)},
        {P(2.5f, 0, 0), false, 0.0f, P(0, 0, 0)},
    };
    for (const Case& c : cases) {
        float d = -1.0f;
        Point3 foot(9, 9, 9);
        EXPECT_EQ(PointSegmentDistance(c.p, a, b, d, foot), c.onSegment);
        // When the foot is off the segment just the return value is checked, so callers should not
        // count on the outputs.
        if (c.onSegment) {
            EXPECT_EQ(d, c.distance);
            EXPECT_EQ(foot, c.foot);
        }
    }
    float d;
    Point3 foot;
    EXPECT_FALSE(PointSegmentDistance(P(1, 1, 1), a, a, d, foot)); // zero length: ends only
}

// Grid(2, 1) with vertex 5 lifted, so faces 2 and 3 lean:
//   3 ---- 4 ---- 5      faces 0 (0,1,4) g1 id0, 1 (0,4,3) g1 id0,
//   |   /  |   /  |            2 (1,2,5) g2 id0, 3 (1,5,4) g2 id1
//   0 ---- 1 ---- 2
// Edge list: e0 0-1, e1 1-4, e2 4-0, e3 4-3, e4 3-0, e5 1-2, e6 2-5, e7 5-1 (made
// invisible), e8 5-4. Selected: e1 (face 0, corner 1).
Mesh QualificationMesh() {
    Mesh m = meshtest::Grid(2, 1);
    m.verts[5].z = 1.0f;
    m.faces[2].setSmGroup(2);
    m.faces[3].setSmGroup(2);
    m.faces[3].setMatID(1);
    // Both faces carry their own flag for the shared edge 5-1, so both are cleared: it is corner 2
    // of face 2 (1,2,5) and corner 0 of face 3 (1,5,4).
    m.faces[2].setEdgeVis(2, 0);
    m.faces[3].setEdgeVis(0, 0);
    // Selection bits are numbered face * 3 + corner, and corner 1 of face 0 (0,1,4) is the edge
    // 1-4.
    m.edgeSel.Set(0 * 3 + 1);
    return m;
}

// Index k holds the vertices of edge ek. The order inside a pair matters, because EdgesOf compares
// a with the first and b with the second.
const std::pair<int, int> kEdges[] = {{0, 1}, {1, 4}, {4, 0}, {4, 3}, {3, 0},
                                      {1, 2}, {2, 5}, {5, 1}, {5, 4}};

// Turns segments back into edge numbers by comparing end points exactly, which relies on the
// coordinates being taken over from the mesh unchanged. The result keeps the order of the
// segments, so the expected lists check that order too; a segment that matches no pair adds
// nothing.
std::vector<int> EdgesOf(const EdgeCacheEntry& e, const Mesh& m) {
    std::vector<int> out;
    for (const EdgeSegment& s : e.segments)
        for (int k = 0; k < 9; ++k)
            if (s.a == m.verts[kEdges[k].first] && s.b == m.verts[kEdges[k].second])
                out.push_back(k);
    return out;
}

// set changes a default EdgeParams, and edges lists the edges that must then qualify, in
// collection order.
struct QualifyCase {
    const char* name;
    void (*set)(EdgeParams&);
    std::vector<int> edges;
};

// With no test switched on, every visible edge qualifies, so the first row lacks just the hidden
// e7. Rows that leave combineMode alone take an edge that passes any enabled test, while mode 0
// demands all of them.
const QualifyCase kQualifyCases[] = {
    {"all off", [](EdgeParams&) {}, {0, 1, 2, 3, 4, 5, 6, 8}},
    {"and selected",
     [](EdgeParams& p) {
         p.combineMode = 0;
         p.selectionOnly = true;
     },
     {1}},
    {"or open and smooth difference",
     [](EdgeParams& p) { p.openEdges = p.smoothOn = true; },
     {0, 1, 3, 4, 5, 6, 8}},
    {"or smooth equals",
     [](EdgeParams& p) {
         p.smoothOn = true;
         // e2 lies between faces 0 and 1, both in group 1. Open edges have no second face to
         // compare, and e7, between two faces of group 2, is hidden.
         p.smoothEq = 0;
     },
     {2}},
    {"or material difference", [](EdgeParams& p) { p.matIdOn = true; }, {1}},
    {"material equals",
     [](EdgeParams& p) {
         p.matIdOn = true;
         p.matIdEq = 0;
     },
     {2}},
    {"range equals k=1",
     [](EdgeParams& p) {
         p.matIdOn = p.matIdRangeOn = true;
         p.matIdEq = 0;
     },
     {2}},
    {"range difference k=2",
     [](EdgeParams& p) {
         p.matIdOn = p.matIdRangeOn = true;
         // e2 has id 0 on both sides. e1 touches face 3, whose id is 1, so it does not count as
         // different.
         p.rangeId1 = p.rangeId2 = 1;
     },
     {2}},
    {"range equals 1-2 pair",
     [](EdgeParams& p) {
         p.matIdOn = p.matIdRangeOn = true;
         p.matIdEq = 0;
         // e1 parts face 0 with id 0 from face 3 with id 1 and so matches the pair; e2 has id 0 on
         // both sides.
         p.rangeId2 = 1;
     },
     {1}},
    {"coplanar 0.1 degree", [](EdgeParams& p) { p.complanarOn = true; }, {2}},
    {"coplanar 50 degrees",
     [](EdgeParams& p) {
         p.complanarOn = true;
         // With unit cells, face 3 has a normal along (-1, 0, 1) and leans 45 degrees from the
         // flat face 0, so e1 joins the flat e2.
         p.angleRad = 50 * 0.017453292f;
     },
     {1, 2}},
    {"coplanar at exactly the angle",
     [](EdgeParams& p) {
         p.complanarOn = true;
         // Even the flat e2 fails at a limit of 0: an angle equal to the limit does not qualify.
         p.angleRad = 0.0f;
     },
     {}},
    {"and open with selected",
     [](EdgeParams& p) {
         p.combineMode = 0;
         // Open edges have one face and the selected e1 has two, so no edge passes both tests.
         p.openEdges = p.selectionOnly = true;
     },
     {}},
    {"unknown combine mode",
     [](EdgeParams& p) {
         p.combineMode = 2;
         // On its own this test would let six edges through; a mode that is neither 0 nor the
         // default yields none.
         p.openEdges = true;
     },
     {}},
};

void PrintTo(const QualifyCase& c, std::ostream* os) {
    *os << c.name;
}

class Qualification : public ::testing::TestWithParam<QualifyCase> {};

TEST_P(Qualification, TriangleMeshEdges) {
    const Mesh m = QualificationMesh();
    EdgeParams p;
    GetParam().set(p);
    EdgeCacheEntry e(1, p);
    e.CollectMeshEdges(m);
    EXPECT_EQ(EdgesOf(e, m), GetParam().edges);
    // Without segments there is no grid, and the query has to answer without one.
    if (GetParam().edges.empty()) {
        EXPECT_EQ(e.CellCount(), 0);
        Point3 q;
        EXPECT_EQ(e.NearestEdgeDistance(P(0.5f, 0.0f, 0.0f), q), kNoEdgeDistance);
    }
}

INSTANTIATE_TEST_SUITE_P(EdgeCacheEntry, Qualification, ::testing::ValuesIn(kQualifyCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // Names here contain dots, dashes and equals signs, which a test name
                             // may not. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(EdgeCacheEntry, PolygonEdgesAllLiveOnesWithoutVisibility) {
    const Mesh m = QualificationMesh();
    MNMesh mm(m);
    EdgeParams p;
    EdgeCacheEntry all(1, p);
    all.CollectPolyEdges(mm);
    EXPECT_EQ(static_cast<int>(all.segments.size()), mm.nume); // e7 too: no visibility test

    // A dead face is no face: its outer edges go, its inner edge becomes open; a dead
    // edge goes.
    mm.f[1].SetFlag(MN_DEAD);
    mm.e[mm.FindEdgeFromVertToVert(5, 4)].SetFlag(MN_DEAD);
    p.openEdges = true;
    EdgeCacheEntry open(1, p);
    open.CollectPolyEdges(mm);
    // Face 1 was the sole face at e3 and e4, so both go; e2 loses one of its two faces and counts
    // as open; e8 is dead itself. That leaves e0, e2, e5 and e6.
    EXPECT_EQ(EdgesOf(open, m), (std::vector<int>{0, 2, 5, 6}));

    // Only the parameters start afresh; mm keeps its dead face and dead edge for the two cases
    // below.
    p = EdgeParams();
    p.combineMode = 0;
    p.selectionOnly = true;
    EdgeCacheEntry selected(1, p);
    selected.CollectPolyEdges(mm);
    EXPECT_EQ(EdgesOf(selected, m), (std::vector<int>{1}));
    p.selectionOnly = false;
    p.smoothOn = true;
    p.smoothEq = 0;
    EdgeCacheEntry smooth(1, p);
    // e2 no longer qualifies, as face 1 is dead and leaves nothing to compare with face 0.
    smooth.CollectPolyEdges(mm);
    EXPECT_EQ(EdgesOf(smooth, m), (std::vector<int>{7})); // faces 2 and 3 share group 2
}

EdgeParams Params(float distance, int cellMult) {
    EdgeParams p;
    p.distance = distance;
    p.cellMult = cellMult;
    return p;
}

TEST(EdgeCacheEntry, SingleEdgeCellSizeAndBox) {
    EdgeCacheEntry e(1, Params(0.1f, 3));
    e.CollectSegments(std::vector<EdgeSegment>{{P(1, 2, 3), P(-1, 4, 0)}});
    EXPECT_EQ(e.boxMin, P(-1, 2, 0));
    EXPECT_EQ(e.boxMax, P(1, 4, 3));
    // The edge (2, -2, 3) is sqrt(4 + 4 + 9) = sqrt(17) long, more than the distance of 0.1, so
    // the cell is 3 times the edge length.
    EXPECT_FLOAT_EQ(e.cellSize, 3.0f * std::sqrt(17.0f));
    EdgeCacheEntry wide(1, Params(20.0f, 3));
    wide.CollectSegments(std::vector<EdgeSegment>{{P(1, 2, 3), P(-1, 4, 0)}});
    EXPECT_EQ(wide.cellSize, 60.0f); // narrower than Distance: c_mult x Distance
}

// Regression: unpadded, truncating cells gave 1e9 just beyond the box's far side
// although an edge lay within Distance.
TEST(EdgeCacheEntry, PaddedGridAnswersBeyondTheBoxOnBothSides) {
    EdgeCacheEntry e(1, Params(1.5f, 1));
    e.CollectSegments(
        std::vector<EdgeSegment>{{P(0, 0, 0), P(2, 0, 0)}, {P(7.9f, 0, 0), P(9.9f, 0, 0)}});
    // Both segments are 2 long, more than the distance of 1.5, and the multiplier is 1, so cells
    // are 2 wide. The grid starts one cell before the box corner at 0.
    EXPECT_FLOAT_EQ(e.cellSize, 2.0f);
    EXPECT_FLOAT_EQ(e.gridOrigin.x, -2.0f);
    EXPECT_FLOAT_EQ(e.gridOrigin.y, -2.0f);
    struct Case {
        Point3 p;
        float distance;
    } cases[] = {{P(10.5f, 0, 0), 10.5f - 9.9f},
                 {P(-0.6f, 0, 0), 0.6f},
                 {P(1, 1.2f, 0), 1.2f},
                 {P(12.5f, 0, 0), kNoEdgeDistance},
                 {P(-2.5f, 0, 0), kNoEdgeDistance},
                 {P(1, -2.5f, 0), kNoEdgeDistance}};
    // Points within 1.5 of an edge get the exact distance even outside the box: 10.5 is 0.6 past
    // the end at 9.9. The last three are 2.5 or more away and get kNoEdgeDistance.
    for (const Case& c : cases) {
        Point3 q(7, 7, 7);
        EXPECT_FLOAT_EQ(e.NearestEdgeDistance(c.p, q), c.distance) << c.p.x << " " << c.p.y;
        if (c.distance == kNoEdgeDistance) {
            EXPECT_EQ(q, P(7, 7, 7)); // untouched
        }
    }
}

TEST(EdgeCacheEntry, TinyCellsGiveNoGrid) {
    EdgeCacheEntry e(1, Params(0.0f, 1));
    // The segment is valid and the query point lies on it, yet without a grid the query reports no
    // edge.
    e.CollectSegments(std::vector<EdgeSegment>{{P(0, 0, 0), P(0.0001f, 0, 0)}});
    EXPECT_EQ(e.CellCount(), 0);
    Point3 q;
    EXPECT_EQ(e.NearestEdgeDistance(P(0, 0, 0), q), kNoEdgeDistance);
    EdgeCacheEntry bad(1, Params(1.0f, 1));
    bad.CollectSegments(
        std::vector<EdgeSegment>{{P(0, 0, 0), P(NAN, 0, 0)}, {P(0, 0, 0), P(1, 0, 0)}});
    EXPECT_EQ(bad.segments.size(), 1u); // the non-finite segment is left out
}

// Brute force: the least (distance, segment, candidate) over all segments.
float BruteNearest(const std::vector<EdgeSegment>& segs, const Point3& p, Point3& q) {
    float best = kNoEdgeDistance;
    for (const EdgeSegment& s : segs) {
        float d;
        Point3 foot;
        // The strict comparisons keep the first of equal distances: the earlier segment wins, and
        // within a segment the foot comes before the ends. The entry must break ties the same way,
        // since the nearest points are compared exactly too.
        if (PointSegmentDistance(p, s.a, s.b, d, foot) && d < best) best = d, q = foot;
        if ((s.a - p).Length() < best) best = (s.a - p).Length(), q = s.a;
        if ((s.b - p).Length() < best) best = (s.b - p).Length(), q = s.b;
    }
    return best;
}

// Compares the fast query, the plain scan and the exhaustive search. The first two must agree at
// any point. The exhaustive search must be matched only up to within, since a grid query may miss
// edges farther away; beyond that the answer may be too large but not smaller than the true
// distance.
void CheckAgainstBruteForce(const EdgeCacheEntry& e, const Point3& p, float within) {
    Point3 q(5, 5, 5), qs(5, 5, 5), qb(5, 5, 5);
    const float d = e.NearestEdgeDistance(p, q);
    const float ds = e.NearestEdgeDistanceScan(p, qs);
    const float db = BruteNearest(e.segments, p, qb);
    ASSERT_EQ(d, ds); // the fast query is the cell's scan, bit for bit
    ASSERT_EQ(q, qs);
    if (db <= within) {
        ASSERT_EQ(d, db) << p.x << " " << p.y << " " << p.z;
        ASSERT_EQ(q, qb);
    } else {
        ASSERT_GE(d, db);
    }
}

TEST(EdgeCacheEntry, MatchesBruteForceOnRandomMeshes) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int subdivided = 0;
    for (int trial = 0; trial < 12; ++trial) {
        const int cols = 4 + trial * 3, rows = 3 + trial * 2;
        Mesh m = meshtest::Grid(cols, rows);
        for (Point3& v : m.verts)
            v = P(v.x + 0.4f * unit(rng), v.y + 0.4f * unit(rng), unit(rng));
        for (Face& f : m.faces)
            for (int k = 0; k < 3; ++k)
                f.setEdgeVis(k, rng() % 4 != 0);
        if (trial % 3 == 0) m.verts[0] = P(-10.0f, -10.0f, 0.0f); // a few long edges
        // The distance runs through 0.2, 0.7, 1.2 and 1.7 and the cell multiplier through 1, 2 and
        // 3. With periods of 4 and 3, the twelve trials meet each pair once.
        const float distance = 0.2f + 0.5f * float(trial % 4);
        EdgeCacheEntry e(1, Params(distance, 1 + trial % 3));
        e.CollectMeshEdges(m);
        subdivided += e.SubdividedCellCount();
        // The points reach 2 units beyond the nominal grid on each side in x and y, so queries
        // outside the box are tried as well.
        const float spanX = float(cols) + 4.0f, spanY = float(rows) + 4.0f;
        for (int k = 0; k < 1500; ++k) {
            const Point3 p(unit(rng) * spanX - 2.0f, unit(rng) * spanY - 2.0f,
                           unit(rng) * 2.0f - 0.5f);
            CheckAgainstBruteForce(e, p, distance);
        }
        for (const Point3& v : m.verts)
            CheckAgainstBruteForce(e, v, distance); // on the edges
    }
    EXPECT_GT(subdivided, 0); // the sub-cell lists were exercised
}

// Regression: the grid size was an unbounded 32-bit product; two tiny edges far
// apart asked for about 2.5e11 cells.
TEST(EdgeCacheEntry, GridSizeIsCappedAndStillExact) {
    EdgeParams p = Params(0.1f, 2);
    EdgeCacheEntry e(1, p);
    // Cells of 2 x 0.1 = 0.2 over a box 1e5 on a side would be 500000 squared, so the cells have
    // to grow to stay within 4096.
    e.CollectSegments(std::vector<EdgeSegment>{{P(0, 0, 0), P(0.01f, 0, 0)},
                                               {P(1e5f, 1e5f, 0), P(1e5f + 0.01f, 1e5f, 0)}});
    EXPECT_LE(e.CellCount(), 4096);
    EXPECT_GE(e.cellSize, p.distance);
    std::mt19937 rng(5);
    // Points near either edge check the exact answer; those spread over the whole box are mostly
    // far from both and check that the answer is not too small.
    std::uniform_real_distribution<float> near(-0.2f, 0.2f), far(0.0f, 1e5f);
    for (int k = 0; k < 500; ++k) {
        CheckAgainstBruteForce(e, P(near(rng), near(rng), near(rng)), p.distance);
        CheckAgainstBruteForce(e, P(1e5f + near(rng), 1e5f + near(rng), near(rng)), p.distance);
        CheckAgainstBruteForce(e, P(far(rng), far(rng), 0.0f), p.distance);
    }
}

TEST(EdgeCacheEntry, EquidistantSegmentsTheFirstListedWins) {
    EdgeCacheEntry e(1, Params(1.0f, 1));
    e.CollectSegments(
        std::vector<EdgeSegment>{{P(0, 1, 0), P(2, 1, 0)}, {P(0, -1, 0), P(2, -1, 0)}});
    Point3 q;
    // Both segments are exactly 1 away, so the nearest point shows which one won: y = 1 belongs to
    // the first.
    EXPECT_EQ(e.NearestEdgeDistance(P(1, 0, 0), q), 1.0f);
    EXPECT_EQ(q, P(1, 1, 0));
}

// Objects for the build: one that converts to a polygon object (a copy the build
// deletes), one that converts to nothing.
class ConvertsToPoly : public GeomObject {
  public:
    ConvertsToPoly() { ++alive; }
    ~ConvertsToPoly() override { --alive; }
    int CanConvertToType(Class_ID id) override { return id == polyObjectClassID; }
    // Each successful call makes a new PolyObject and keeps no pointer to it, so deleting it is up
    // to the caller.
    Object* ConvertToType(TimeValue, Class_ID id) override {
        if (id != polyObjectClassID) return nullptr;
        auto* poly = new PolyObject;
        poly->mm = MNMesh(meshtest::Grid(1, 1));
        ++converted;
        return poly;
    }
    // alive counts the ConvertsToPoly objects, not the PolyObjects they hand out; converted counts
    // the conversions.
    static int alive, converted;
};
int ConvertsToPoly::alive = 0, ConvertsToPoly::converted = 0;

// Overrides no conversion, so it offers the build no mesh.
class NoMesh : public GeomObject {};

TEST(EdgeCacheEntry, BuildFromTheNodesWorldState) {
    Scene& scene = GetCOREInterface()->GetScene();
    auto* tri = CreateNewTriObject();
    tri->mesh = meshtest::Grid(2, 2);
    auto* poly = new PolyObject;
    poly->mm = MNMesh(meshtest::Grid(1, 1));
    INode* triNode = scene.CreateObjectNode(tri);
    INode* polyNode = scene.CreateObjectNode(poly);
    INode* convNode = scene.CreateObjectNode(new ConvertsToPoly);
    INode* noMesh = scene.CreateObjectNode(new NoMesh);
    INode* empty = scene.CreateObjectNode(nullptr);
    triNode->Hide(TRUE); // hidden nodes are evaluated too

    // Grid(2, 2) has 12 cell sides and 4 diagonals, 16 edges; Grid(1, 1) has 4 and 1. An object
    // without a mesh still gives an entry, with no segments, while a node without an object gives
    // none.
    struct Case {
        INode* node;
        bool entry;
        size_t segments;
    } cases[] = {{triNode, true, 16},
                 {polyNode, true, 5},
                 {convNode, true, 5},
                 {noMesh, true, 0},
                 {empty, false, 0}};
    for (const Case& c : cases) {
        auto e = EdgeCacheEntry::Build(c.node->GetHandle(), 0, EdgeParams());
        ASSERT_EQ(e != nullptr, c.entry);
        if (!e) continue;
        EXPECT_EQ(e->segments.size(), c.segments);
        EXPECT_EQ(e->nodeHandle, c.node->GetHandle());
        EXPECT_EQ(e->object, c.node->GetObjectRef());
    }
    // Just convNode needed a conversion, and it was made once.
    EXPECT_EQ(ConvertsToPoly::converted, 1);
    EXPECT_EQ(ConvertsToPoly::alive, 1); // the world-state object stays; its copy was deleted
    EXPECT_EQ(EdgeCacheEntry::Build(0xBADu, 0, EdgeParams()), nullptr);
    GetCOREInterface()->Reset();
}

} // namespace
