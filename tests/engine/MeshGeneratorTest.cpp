// Advancing-front mesh generator: the hexagon, the frame lookup, the gap's
// bounding vertices, gaps and merges, edge shortening, the domain and stop rules,
// the id vote, array growth, and whole fronts checked for consistency and against
// a front chosen by a plain scan after every step.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/LandParams.h"
#include "engine/TerrainBuilder.h"
#include "platform/core/Interface.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

Point2 Polar(const Point2& at, double angleDeg, double dist) {
    return Point2(static_cast<float>(at.x + dist * std::cos(angleDeg * kDeg)),
                  static_cast<float>(at.y + dist * std::sin(angleDeg * kDeg)));
}

// A builder over an n x n grid from the origin with one frame everywhere and the
// material id y * n + x + 1 at node (x, y); the generator's arrays are empty.
void SetUniformField(TerrainBuilder& b, int n, float cell, const Matrix2x2& frame) {
    b.n = n;
    b.cell = cell;
    b.origin = Point2(0.0f, 0.0f);
    b.extent = static_cast<float>(n - 1) * cell;
    b.heights.assign(static_cast<size_t>(n) * n, 0.0f);
    b.ids.resize(static_cast<size_t>(n) * n);
    for (int i = 0; i < n * n; ++i) b.ids[i] = i + 1;
    b.sizeField.assign(static_cast<size_t>(n) * n, frame);
    b.vertices.clear();
    b.triangles.clear();
    b.vertexCount = b.vertexCapacity = b.triangleCount = b.triangleCapacity = 0;
    b.frontQueue.Clear();
    b.frontStart = 0;
    b.frontValue = 0.0f;
}

Matrix2x2 Isotropic(float h) { return Matrix2x2(Point2(h, 0.0f), Point2(0.0f, h)); }

// A vertex v with an open fan of two triangles around it: n1 at angle a1, n2 at
// a1 + gap (counter-clockwise), and one vertex m in the middle of the covered
// side. Angles in degrees, distances in world units (unit frame).
struct Gap {
    int v, n1, n2, m;
};

Gap MakeGap(TerrainBuilder& b, const Point2& p, double a1, double gap, double d1 = 0.9, double d2 = 0.9) {
    Gap g;
    g.v = b.AddVertex(p);
    g.n1 = b.AddVertex(Polar(p, a1, d1));
    g.n2 = b.AddVertex(Polar(p, a1 + gap, d2));
    g.m = b.AddVertex(Polar(p, a1 + gap + (360.0 - gap) / 2.0, 0.9));
    b.AddTriangle(g.v, g.n2, g.m, 7);
    b.AddTriangle(g.v, g.m, g.n1, 7);
    return g;
}

double AngleDeg(const Point2& from, const Point2& to) {
    return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x) / kDeg;
}

class MeshGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { GetCOREInterface()->Reset(); }
    void TearDown() override { GetCOREInterface()->Reset(); }
};

// --- the hexagon and the first steps ---------------------------------------------

TEST_F(MeshGeneratorTest, HexagonAfterInit) {
    TerrainBuilder b;
    const int n = 9;
    const float cell = 2.0f;
    SetUniformField(b, n, cell, Matrix2x2(Point2(3.0f, 0.0f), Point2(1.0f, 2.0f)));
    b.InitGenerator();

    EXPECT_EQ(b.centre, Point2(9.0f, 9.0f));  // origin + n * cell / 2
    EXPECT_EQ(b.vertexCount, 7);
    EXPECT_EQ(b.vertexCapacity, 100);
    EXPECT_EQ(b.triangleCount, 6);
    EXPECT_EQ(b.triangleCapacity, 100);
    EXPECT_EQ(b.frontStart, 0);
    EXPECT_EQ(b.frontValue, 0.0f);
    EXPECT_EQ(b.vertices[0].pos, b.centre);
    EXPECT_EQ(b.vertices[0].triCount, 6);
    Matrix2x2 inv = b.sizeField[0].Inverse();
    for (int v = 0; v < 7; ++v) {
        EXPECT_TRUE(b.vertices[v].active) << v;
        EXPECT_EQ(b.vertices[v].priority, (b.vertices[v].pos - b.centre).Length()) << v;
        if (v == 0) continue;
        EXPECT_EQ(b.vertices[v].triCount, 2) << v;
        // At the angle (v - 1) / 3.0 * pi, worked out in double and stored as a
        // float, whose cosine and sine are stored as floats too.
        float a = static_cast<float>((v - 1) / 3.0 * static_cast<double>(3.1415927f));
        Point2 unit(static_cast<float>(std::cos(static_cast<double>(a))),
                    static_cast<float>(std::sin(static_cast<double>(a))));
        EXPECT_EQ(b.vertices[v].pos, b.centre + unit * b.sizeField[0]) << v;
        Point2 metric = (b.vertices[v].pos - b.centre) * inv;
        EXPECT_NEAR(metric.Length(), 1.0f, 1e-6f) << v;
        EXPECT_NEAR(std::remainder(AngleDeg(Point2(0.0f, 0.0f), metric) - 60.0 * (v - 1), 360.0), 0.0, 1e-3) << v;
    }
    // The node under the centre is (4, 4): id 4 * 9 + 4 + 1.
    for (int k = 0; k < 6; ++k) {
        const GenTriangle& t = b.triangles[k];
        EXPECT_EQ(t.v0, 0);
        EXPECT_EQ(t.v1, k + 1);
        EXPECT_EQ(t.v2, (k + 1) % 6 + 1);
        EXPECT_EQ(t.id, 41);
    }
    std::string why;
    EXPECT_TRUE(b.CheckConsistency(&why)) << why;
}

// LocalFrame reads the node at or below-left of the point, without interpolation:
// (p - origin) / cell truncated toward zero in each axis and clamped into
// 0 .. n - 1, also for points beyond the grid (the generator's square is a cell
// wider) and for values no integer can hold.
struct FrameCase {
    const char* name;
    float x, y;
    int ix, iy;
};

class LocalFrameTest : public MeshGeneratorTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(LocalFrameTest, NodeAtOrBelowLeft) {
    const FrameCase& c = GetParam();
    TerrainBuilder b;
    const int n = 9;
    SetUniformField(b, n, 2.0f, Isotropic(1.0f));  // ids y * n + x + 1
    b.origin = Point2(-3.0f, 5.0f);                 // nodes at x = -3 .. 13, y = 5 .. 21
    for (int i = 0; i < n * n; ++i) b.sizeField[i] = Matrix2x2(Point2(i + 1.0f, 0.5f), Point2(-0.5f, 2.0f));
    Matrix2x2 uv;
    int id = -1;
    b.LocalFrame(Point2(c.x, c.y), uv, id);
    const int i = c.iy * n + c.ix;
    EXPECT_EQ(id, i + 1);
    EXPECT_EQ(uv.r0, b.sizeField[i].r0);
    EXPECT_EQ(uv.r1, b.sizeField[i].r1);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, LocalFrameTest,
    ::testing::Values(FrameCase{"OnNode", 3.0f, 13.0f, 3, 4},
                      FrameCase{"JustBelowNode", std::nextafter(5.0f, 0.0f), 13.0f, 3, 4},
                      FrameCase{"Truncated", 4.9f, 5.3f, 3, 0},  // 3.95 and 0.15: no rounding to nearest
                      FrameCase{"RowOrder", 5.0f, 11.0f, 4, 3},
                      FrameCase{"LessThanACellLeft", -3.5f, 4.0f, 0, 0},
                      FrameCase{"FarLeftAndBelow", -100.0f, -1e30f, 0, 0},
                      FrameCase{"LastNode", 13.0f, 21.0f, 8, 8},
                      FrameCase{"GeneratorBorder", 15.0f, 23.0f, 8, 8},
                      FrameCase{"FarBeyond", 1e30f, 7.0f, 8, 1},
                      FrameCase{"NotANumber", std::nanf(""), 7.0f, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The centre is taken first, its fan is closed, so nothing is added; then a ring
// vertex opens a 240-degree gap: four triangles and three vertices at unit metric
// distance, 60 degrees apart.
TEST_F(MeshGeneratorTest, FirstStepsTakeCentreThenRingVertex) {
    TerrainBuilder b;
    SetUniformField(b, 41, 1.0f, Isotropic(2.0f));
    b.InitGenerator();

    EXPECT_TRUE(b.FrontStep());
    EXPECT_FALSE(b.vertices[0].active);
    EXPECT_EQ(b.vertexCount, 7);
    EXPECT_EQ(b.triangleCount, 6);
    EXPECT_EQ(b.frontValue, 0.0f);

    int ringBest = 1;
    for (int v = 2; v <= 6; ++v)
        if (b.vertices[v].priority < b.vertices[ringBest].priority) ringBest = v;
    EXPECT_TRUE(b.FrontStep());
    EXPECT_EQ(b.frontStart, 1);  // vertex 0 was retired before the scan
    EXPECT_FALSE(b.vertices[ringBest].active);
    EXPECT_EQ(b.frontValue, b.vertices[ringBest].priority);
    ASSERT_EQ(b.vertexCount, 10);
    ASSERT_EQ(b.triangleCount, 10);
    const Point2 p = b.vertices[ringBest].pos;
    int n1 = b.triangles[6].v1;  // the fan starts at n1
    double a1 = AngleDeg(p, b.vertices[n1].pos);
    for (int i = 1; i <= 3; ++i) {
        const GenTriangle& t = b.triangles[5 + i];
        EXPECT_EQ(t.v0, ringBest);
        EXPECT_EQ(t.v2, 6 + i);
        Point2 q = b.vertices[6 + i].pos;
        EXPECT_NEAR((q - p).Length(), 2.0f, 1e-5f);
        EXPECT_NEAR(std::remainder(AngleDeg(p, q) - a1 - 60.0 * i, 360.0), 0.0, 1e-3);
    }
    std::string why;
    EXPECT_TRUE(b.CheckConsistency(&why)) << why;
}

// --- gaps -------------------------------------------------------------------------

struct GapCase {
    const char* name;
    double gapDeg;
    int triangles;  // 0: the gap is closed by a merge
};

class GapCountTest : public MeshGeneratorTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(GapCountTest, FanOrMerge) {
    const GapCase& c = GetParam();
    TerrainBuilder b;
    SetUniformField(b, 41, 1.0f, Isotropic(1.0f));
    const Point2 p(20.0f, 20.0f);
    Gap g = MakeGap(b, p, 35.0, c.gapDeg);
    Point2 n1Before = b.vertices[g.n1].pos, n2Before = b.vertices[g.n2].pos;
    b.vertices[g.v].active = false;
    b.FrontTrack(g.v);

    EXPECT_TRUE(b.ExpandVertex(g.v));
    if (c.triangles == 0) {
        EXPECT_EQ(b.vertexCount, 4);
        EXPECT_EQ(b.triangleCount, 2);
        EXPECT_FALSE(b.vertices[g.n2].active);
        EXPECT_TRUE(b.vertices[g.n1].active);
        EXPECT_EQ(b.vertices[g.n1].pos, (n1Before + n2Before) * 0.5f);
        EXPECT_EQ(b.vertices[g.n1].priority, (b.vertices[g.n1].pos - b.centre).Length());
        EXPECT_EQ(b.vertices[g.n2].pos, n2Before);  // the retired vertex keeps its place
        for (int t = 0; t < b.triangleCount; ++t) EXPECT_LT(b.triangles[t].NextVertex(g.n2), 0) << t;
        EXPECT_EQ(b.vertices[g.n1].triCount, 2);  // its own triangle and n2's
        EXPECT_EQ(b.frontQueue.Contains(g.n2), false);
        return;
    }
    const int k = c.triangles;
    ASSERT_EQ(b.triangleCount, 2 + k);
    ASSERT_EQ(b.vertexCount, 4 + k - 1);
    EXPECT_EQ(b.vertices[g.n1].pos, n1Before);  // edges shorter than 1 stay
    EXPECT_EQ(b.vertices[g.n2].pos, n2Before);
    std::vector<int> fan{g.n1};
    for (int i = 1; i < k; ++i) fan.push_back(3 + i);
    fan.push_back(g.n2);
    for (int i = 0; i < k; ++i) {
        const GenTriangle& t = b.triangles[2 + i];
        EXPECT_EQ(t.v0, g.v);
        EXPECT_EQ(t.v1, fan[i]);
        EXPECT_EQ(t.v2, fan[i + 1]);
        EXPECT_EQ(t.id, 20 * 41 + 20 + 1);
    }
    for (int i = 1; i < k; ++i) {
        Point2 q = b.vertices[fan[i]].pos;
        EXPECT_NEAR((q - p).Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(std::remainder(AngleDeg(p, q) - 35.0 - c.gapDeg * i / k, 360.0), 0.0, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, GapCountTest,
    ::testing::Values(GapCase{"Merge20", 20, 0}, GapCase{"Merge29", 29, 0}, GapCase{"One31", 31, 1},
                      GapCase{"One60", 60, 1}, GapCase{"One89", 89, 1}, GapCase{"Two91", 91, 2},
                      GapCase{"Two149", 149, 2}, GapCase{"Three151", 151, 3}, GapCase{"Three209", 209, 3},
                      GapCase{"Four211", 211, 4}, GapCase{"Four240", 240, 4}, GapCase{"Four269", 269, 4},
                      GapCase{"Five271", 271, 5}, GapCase{"Five299", 299, 5}, GapCase{"Merge301", 301, 0},
                      GapCase{"Merge310", 310, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// FrontNeighbours: n1 is the PrevVertex of the first listed triangle whose
// PrevVertex is no listed triangle's NextVertex, n2 the NextVertex of the first
// listed one whose NextVertex is no listed triangle's PrevVertex; the two may come
// from different pieces of the fan. A closed fan, or none, has no pair.
struct NeighbourCase {
    const char* name;
    std::vector<std::array<int, 3>> tris;  // around vertex 0, in list order
    int n1, n2;                            // -1, -1: no pair
};

class FrontNeighboursTest : public MeshGeneratorTest, public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(FrontNeighboursTest, FirstListedEnds) {
    const NeighbourCase& c = GetParam();
    TerrainBuilder b;
    SetUniformField(b, 5, 1.0f, Isotropic(1.0f));
    for (int v = 0; v < 7; ++v) b.AddVertex(Point2(static_cast<float>(v), 0.0f));
    for (const auto& t : c.tris) b.AddTriangle(t[0], t[1], t[2], 1);
    int n1 = -2, n2 = -2;
    EXPECT_EQ(b.FrontNeighbours(0, n1, n2), c.n1 >= 0);
    if (c.n1 >= 0) {
        EXPECT_EQ(n1, c.n1);
        EXPECT_EQ(n2, c.n2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fans, FrontNeighboursTest,
    ::testing::Values(NeighbourCase{"OnePiece", {{0, 1, 2}, {0, 2, 3}}, 3, 1},
                      NeighbourCase{"OnePieceListedBackwards", {{0, 2, 3}, {0, 1, 2}}, 3, 1},
                      NeighbourCase{"TwoPieces", {{0, 1, 2}, {0, 3, 4}}, 2, 1},
                      NeighbourCase{"TwoPiecesOtherOrder", {{0, 3, 4}, {0, 1, 2}}, 4, 3},
                      NeighbourCase{"EndsOfDifferentPieces", {{0, 2, 3}, {0, 5, 6}, {0, 1, 2}}, 3, 5},
                      NeighbourCase{"Closed", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}}, -1, -1},
                      NeighbourCase{"NoTriangles", {}, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A bounding vertex on top of the vertex leaves no gap to measure: the vertex is
// retired with no change instead of making degenerate or NaN triangles. Merging a
// vertex into itself changes nothing either.
TEST_F(MeshGeneratorTest, DegenerateGapsLeaveTheMeshAlone) {
    for (int which = 0; which < 2; ++which) {
        TerrainBuilder b;
        SetUniformField(b, 41, 1.0f, Isotropic(1.0f));
        const Point2 p(20.0f, 20.0f);
        Gap g = MakeGap(b, p, 0.0, 120.0);
        b.vertices[which == 0 ? g.n1 : g.n2].pos = p;
        EXPECT_FALSE(b.ExpandVertex(g.v)) << which;
        EXPECT_EQ(b.vertexCount, 4);
        EXPECT_EQ(b.triangleCount, 2);
    }
    TerrainBuilder b;
    SetUniformField(b, 9, 1.0f, Isotropic(1.0f));
    Gap g = MakeGap(b, Point2(4.0f, 4.0f), 0.0, 120.0);
    b.MergeVertices(g.n1, g.n1);
    EXPECT_TRUE(b.vertices[g.n1].active);
    EXPECT_EQ(b.vertices[g.n1].triCount, 1);
}

// Edges longer than one metric unit toward n2 and n1 shrink to 0.6 L + 0.4 along
// themselves; an edge of exactly 1 stays.
struct ShortenCase {
    const char* name;
    float toN1, toN2;      // lengths before
    float wantN1, wantN2;  // lengths after
};

class ShortenTest : public MeshGeneratorTest, public ::testing::WithParamInterface<ShortenCase> {};

TEST_P(ShortenTest, LongEdgesShrink) {
    const ShortenCase& c = GetParam();
    TerrainBuilder b;
    SetUniformField(b, 41, 1.0f, Isotropic(1.0f));
    b.centre = Point2(3.0f, 4.0f);
    const Point2 p(20.0f, 20.0f);
    // n1 straight left, n2 straight right, the fan covering the upper half.
    Gap g = MakeGap(b, p, 180.0, 180.0, c.toN1, c.toN2);
    Point2 n1Before = b.vertices[g.n1].pos, n2Before = b.vertices[g.n2].pos;
    ASSERT_EQ(n2Before, Point2(20.0f + c.toN2, 20.0f));
    ASSERT_EQ(n1Before, Point2(20.0f - c.toN1, 20.0f));
    ASSERT_TRUE(b.ExpandVertex(g.v));
    EXPECT_EQ(b.triangleCount, 2 + 3);
    const GenVertex& v1 = b.vertices[g.n1];
    const GenVertex& v2 = b.vertices[g.n2];
    EXPECT_EQ(v2.pos.y, 20.0f);
    EXPECT_EQ(v1.pos.y, 20.0f);
    if (c.toN2 == c.wantN2) {
        EXPECT_EQ(v2.pos, n2Before);
    }
    if (c.toN1 == c.wantN1) {
        EXPECT_EQ(v1.pos, n1Before);
    }
    EXPECT_NEAR(v2.pos.x - 20.0f, c.wantN2, 2e-6f);
    EXPECT_NEAR(20.0f - v1.pos.x, c.wantN1, 2e-6f);
    EXPECT_EQ(v1.priority, (v1.pos - b.centre).Length());
    EXPECT_EQ(v2.priority, (v2.pos - b.centre).Length());
}

INSTANTIATE_TEST_SUITE_P(Edges, ShortenTest,
                         ::testing::Values(ShortenCase{"TowardN2", 1.0f, 3.0f, 1.0f, 2.2f},
                                           ShortenCase{"TowardN1", 3.0f, 1.0f, 2.2f, 1.0f},
                                           ShortenCase{"Both", 2.0f, 5.0f, 1.6f, 3.4f},
                                           ShortenCase{"Neither", 1.0f, 1.0f, 1.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The generator's square runs from the origin to origin + n * cell, bounds
// included; a vertex beyond it is retired with no change.
struct DomainCase {
    const char* name;
    float x, y;
    bool expanded;
};

class DomainTest : public MeshGeneratorTest, public ::testing::WithParamInterface<DomainCase> {};

TEST_P(DomainTest, BorderIncluded) {
    const DomainCase& c = GetParam();
    TerrainBuilder b;
    SetUniformField(b, 11, 2.0f, Isotropic(1.0f));  // square [0, 22]
    Gap g = MakeGap(b, Point2(c.x, c.y), 0.0, 120.0);
    EXPECT_EQ(b.ExpandVertex(g.v), c.expanded);
    EXPECT_EQ(b.triangleCount, c.expanded ? 4 : 2);
    EXPECT_EQ(b.vertexCount, c.expanded ? 5 : 4);
}

const float kBeyond = std::nextafter(22.0f, 100.0f);
const float kBefore = std::nextafter(0.0f, -1.0f);

INSTANTIATE_TEST_SUITE_P(Border, DomainTest,
                         ::testing::Values(DomainCase{"Right", 22.0f, 7.0f, true}, DomainCase{"Top", 7.0f, 22.0f, true},
                                           DomainCase{"Left", 0.0f, 7.0f, true}, DomainCase{"Bottom", 7.0f, 0.0f, true},
                                           DomainCase{"Corner", 22.0f, 22.0f, true},
                                           DomainCase{"BeyondRight", kBeyond, 7.0f, false},
                                           DomainCase{"BeyondTop", 7.0f, kBeyond, false},
                                           DomainCase{"BeforeLeft", kBefore, 7.0f, false},
                                           DomainCase{"BeforeBottom", 7.0f, kBefore, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the front's stop rule ---------------------------------------------------------

struct StopCase {
    const char* name;
    float frontValue, least;
    bool steps;
};

class StopRuleTest : public MeshGeneratorTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRuleTest, LeastPriorityAgainstLastOne) {
    const StopCase& c = GetParam();
    TerrainBuilder b;
    SetUniformField(b, 41, 1.0f, Isotropic(1.0f));
    b.centre = Point2(0.0f, 0.0f);
    int far = b.AddVertex(Point2(c.least + 3.0f, 0.0f));
    int near = b.AddVertex(Point2(c.least, 0.0f));
    ASSERT_EQ(b.vertices[near].priority, c.least);
    b.frontValue = c.frontValue;
    EXPECT_EQ(b.FrontStep(), c.steps);
    EXPECT_EQ(b.vertices[near].active, !c.steps);
    EXPECT_TRUE(b.vertices[far].active);
    EXPECT_EQ(b.frontValue, c.steps ? c.least : c.frontValue);
}

INSTANTIATE_TEST_SUITE_P(Front, StopRuleTest,
                         ::testing::Values(StopCase{"FallsBelowTwoThirds", 9.0f, 5.9f, false},
                                           StopCase{"ExactlyTwoThirds", 9.0f, 6.0f, true},
                                           StopCase{"Rising", 2.0f, 5.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshGeneratorTest, EmptyFrontEnds) {
    TerrainBuilder b;
    SetUniformField(b, 5, 1.0f, Isotropic(1.0f));
    int v = b.AddVertex(Point2(1.0f, 1.0f));
    b.vertices[v].active = false;
    b.FrontTrack(v);
    EXPECT_FALSE(b.FrontStep());
    EXPECT_EQ(b.frontValue, 1e30f);
    EXPECT_EQ(b.frontStart, 1);
}

// --- the vote ----------------------------------------------------------------------

struct VoteCase {
    const char* name;
    int across01, across12, across20;  // neighbour ids; 0: no neighbour
    int want;
};

class VoteTest : public MeshGeneratorTest, public ::testing::WithParamInterface<VoteCase> {};

TEST_P(VoteTest, MajorityOfEdgeNeighbours) {
    const VoteCase& c = GetParam();
    TerrainBuilder b;
    SetUniformField(b, 5, 1.0f, Isotropic(1.0f));
    //   5 --- 2 --- 4        triangle 0 = (0, 1, 2), id 9, voted first;
    //    \   / \   /         its neighbours across 0-1, 1-2 and 2-0 are
    //      0 --- 1           (1, 0, 3), (2, 1, 4) and (0, 2, 5)
    //        \ /
    //         3
    const Point2 pts[6] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 0.5f}};
    for (const Point2& p : pts) b.AddVertex(p);
    b.AddTriangle(0, 1, 2, 9);
    if (c.across01) b.AddTriangle(1, 0, 3, c.across01);
    if (c.across12) b.AddTriangle(2, 1, 4, c.across12);
    if (c.across20) b.AddTriangle(0, 2, 5, c.across20);
    std::string why;
    ASSERT_TRUE(b.CheckConsistency(&why)) << why;
    b.VoteTriangleIds();
    EXPECT_EQ(b.triangles[0].id, c.want);
}

INSTANTIATE_TEST_SUITE_P(Ids, VoteTest,
                         ::testing::Values(VoteCase{"FirstPair", 3, 3, 5, 3}, VoteCase{"LastPair", 3, 5, 5, 5},
                                           VoteCase{"OuterPair", 5, 3, 5, 5}, VoteCase{"AllDiffer", 3, 5, 7, 9},
                                           VoteCase{"OneBorderEdge", 4, 0, 4, 4},
                                           VoteCase{"TwoBorderEdges", 4, 0, 0, 9}, VoteCase{"Alone", 0, 0, 0, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// The vote runs in place: a triangle sees the ids already changed earlier in the
// same pass.
TEST_F(MeshGeneratorTest, VoteSeesEarlierChanges) {
    TerrainBuilder b;
    SetUniformField(b, 5, 1.0f, Isotropic(1.0f));
    //  7    3 --- 4 --- 5        t0 = (0, 1, 3) id 2, t1 = (1, 4, 3) id 5,
    //         \ t0 \ t2 \        t2 = (1, 2, 4) id 7, t3 = (2, 5, 4) id 2,
    //           0 --- 1 --- 2    t4 = (1, 0, 6) id 7 below t0, t5 = (0, 3, 7) id 7 left of it
    //              6
    const Point2 pts[8] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0.5f, -1.0f}, {-1.0f, 0.5f}};
    for (const Point2& p : pts) b.AddVertex(p);
    b.AddTriangle(0, 1, 3, 2);
    b.AddTriangle(1, 4, 3, 5);
    b.AddTriangle(1, 2, 4, 7);
    b.AddTriangle(2, 5, 4, 2);
    b.AddTriangle(1, 0, 6, 7);
    b.AddTriangle(0, 3, 7, 7);
    std::string why;
    ASSERT_TRUE(b.CheckConsistency(&why)) << why;
    b.VoteTriangleIds();
    // t0 sees 7, 5, 7 and takes 7; t1 then sees t2's 7 and t0's new 7 (its old 2
    // would leave no majority).
    EXPECT_EQ(b.triangles[0].id, 7);
    EXPECT_EQ(b.triangles[1].id, 7);
}

// --- records and arrays -----------------------------------------------------------

TEST_F(MeshGeneratorTest, ArraysGrowByHalf) {
    TerrainBuilder b;
    SetUniformField(b, 9, 1.0f, Isotropic(1.0f));
    b.InitGenerator();
    std::vector<int> vertexCaps, triangleCaps;
    Point2 first = b.vertices[3].pos;
    while (b.vertexCount < 600) {
        int cap = b.vertexCapacity;
        int v = b.AddVertex(Point2(static_cast<float>(b.vertexCount), 1.0f));
        EXPECT_EQ(v, b.vertexCount - 1);
        if (b.vertexCapacity != cap) vertexCaps.push_back(b.vertexCapacity);
        cap = b.triangleCapacity;
        b.AddTriangle(1, 2, 3, 1);
        if (b.triangleCapacity != cap) triangleCaps.push_back(b.triangleCapacity);
    }
    const std::vector<int> want{150, 225, 337, 505, 757};
    EXPECT_EQ(vertexCaps, want);
    EXPECT_EQ(triangleCaps, want);
    EXPECT_EQ(b.vertices.size(), 757u);
    EXPECT_EQ(b.vertices[3].pos, first);
    EXPECT_EQ(b.triangles[0].v1, 1);
}

// A vertex lists at most 17 triangles as they are made; a merge appends to the
// kept vertex's list while it holds fewer than 32, yet renames the gone vertex in
// every triangle it lists.
TEST_F(MeshGeneratorTest, TriangleReferenceLimits) {
    GenVertex gv(1.0f, 2.0f);
    for (int t = 0; t < 20; ++t) gv.AddTriangleRef(t);
    EXPECT_EQ(gv.triCount, 17);
    EXPECT_EQ(gv.tris[16], 16);

    TerrainBuilder b;
    SetUniformField(b, 9, 1.0f, Isotropic(1.0f));
    int keep = b.AddVertex(Point2(2.0f, 2.0f));
    int gone = b.AddVertex(Point2(4.0f, 2.0f));
    int other = b.AddVertex(Point2(3.0f, 5.0f));
    for (int i = 0; i < 17; ++i) b.AddTriangle(keep, other, b.AddVertex(Point2(1.0f, 3.0f + i)), 1);
    for (int i = 0; i < 17; ++i) b.AddTriangle(gone, b.AddVertex(Point2(5.0f, 3.0f + i)), other, 1);
    b.AddTriangle(keep, other, gone, 1);  // an 18th for both: stored, not listed
    EXPECT_EQ(b.vertices[keep].triCount, 17);
    EXPECT_EQ(b.NeighbourId(gone, other), 1);
    b.MergeVertices(keep, gone);
    EXPECT_EQ(b.vertices[keep].triCount, 32);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(b.triangles[17 + i].v0, keep) << i;
    EXPECT_EQ(b.triangles[34].v2, gone);  // unlisted at gone, so not renamed
    EXPECT_EQ(b.vertices[keep].pos, Point2(3.0f, 2.0f));
    EXPECT_FALSE(b.vertices[gone].active);
}

// --- the consistency check itself ----------------------------------------------------

struct BrokenCase {
    const char* name;
    std::vector<std::array<int, 3>> tris;
    const char* expect;  // a phrase of the report
};

class ConsistencyTest : public MeshGeneratorTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ConsistencyTest, ReportsTheFault) {
    const BrokenCase& c = GetParam();
    TerrainBuilder b;
    SetUniformField(b, 5, 1.0f, Isotropic(1.0f));
    //  3       2   6
    //     0 ------ 1        vertex 0 at the middle, the others around it
    //  4       5
    const Point2 pts[7] = {{0, 0}, {2, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {2, 1}};
    for (const Point2& p : pts) b.AddVertex(p);
    for (const auto& t : c.tris) b.AddTriangle(t[0], t[1], t[2], 1);
    std::string why;
    EXPECT_FALSE(b.CheckConsistency(&why));
    EXPECT_NE(why.find(c.expect), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConsistencyTest,
    ::testing::Values(BrokenCase{"Clockwise", {{0, 2, 1}}, "not counter-clockwise"},
                      BrokenCase{"RepeatedCorner", {{0, 1, 1}}, "repeats a corner"},
                      BrokenCase{"OverlappingTriangles", {{0, 1, 2}, {0, 1, 3}}, "directed edge 0 -> 1"},
                      BrokenCase{"TwoFanPieces", {{0, 1, 2}, {0, 3, 4}}, "fan pieces"},
                      BrokenCase{"ClosedFanAndPiece", {{0, 5, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 1, 6}}, "not one chain"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- whole fronts -------------------------------------------------------------------

enum class Field { Uniform, Sheared, Curved };

struct FrontCase {
    const char* name;
    Field field;
    bool ties;  // the run meets vertices of equal least priority
};

void SetField(TerrainBuilder& b, Field f) {
    switch (f) {
    case Field::Uniform:
        SetUniformField(b, 33, 1.0f, Isotropic(2.5f));
        break;
    case Field::Sheared:
        SetUniformField(b, 33, 1.0f, Matrix2x2(Point2(3.0f, 0.5f), Point2(1.0f, 1.5f)));
        break;
    case Field::Curved: {
        const int n = 65;
        SetUniformField(b, n, 1.0f, Isotropic(1.0f));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float u = x - 20.0f, v = y - 40.0f;
                b.heights[y * n + x] = 12.0f * std::exp(-(u * u + v * v) / 200.0f) + 0.4f * std::fabs(x - 0.5f * y - 20.0f);
                b.ids[y * n + x] = 1 + (x > 32) + 2 * (y > 40);
            }
        b.BuildSizeField();
        break;
    }
    }
}

class FrontRunTest : public MeshGeneratorTest, public ::testing::WithParamInterface<FrontCase> {};

// One front step with the vertex chosen by a scan in index order from frontStart:
// the least priority below 1e30 wins, ties keep the earlier index, every retired
// vertex met before the first active one advances frontStart. The expansion is the
// builder's own, so two builders stepped this way and by FrontStep stay equal
// exactly as long as they choose alike.
bool ScanStep(TerrainBuilder& b, int& taken, bool& tie) {
    int best = -1;
    float least = 1e30f;
    bool metActive = false;
    tie = false;
    const int start = b.frontStart;
    for (int i = start; i < b.vertexCount; ++i) {
        const GenVertex& v = b.vertices[i];
        if (!v.active) {
            if (!metActive) ++b.frontStart;
            continue;
        }
        metActive = true;
        if (v.priority < least) {
            best = i;
            least = v.priority;
            tie = false;
        } else if (v.priority == least) {
            tie = true;  // a later vertex of the same priority loses
        }
    }
    taken = best;
    if (b.frontValue > least * 1.5f) return false;
    b.frontValue = least;
    if (best == -1) return false;
    b.vertices[best].active = false;
    b.FrontTrack(best);
    b.ExpandVertex(best);
    return true;
}

// Bit-equal vertex records (position, priority, flag, listed triangles) and
// triangles; the first difference is reported.
::testing::AssertionResult SameGenerator(const TerrainBuilder& a, const TerrainBuilder& b) {
    if (a.vertexCount != b.vertexCount || a.triangleCount != b.triangleCount)
        return ::testing::AssertionFailure() << "counts " << a.vertexCount << "/" << a.triangleCount << " against "
                                             << b.vertexCount << "/" << b.triangleCount;
    for (int v = 0; v < a.vertexCount; ++v) {
        const GenVertex& x = a.vertices[v];
        const GenVertex& y = b.vertices[v];
        if (std::memcmp(&x.pos, &y.pos, sizeof(Point2)) != 0 ||
            std::memcmp(&x.priority, &y.priority, sizeof(float)) != 0 || x.active != y.active || x.triCount != y.triCount ||
            std::memcmp(x.tris, y.tris, sizeof(int) * static_cast<size_t>(x.triCount)) != 0)
            return ::testing::AssertionFailure() << "vertex " << v << " differs";
    }
    const size_t triangleBytes = sizeof(GenTriangle) * static_cast<size_t>(a.triangleCount);
    if (std::memcmp(a.triangles.data(), b.triangles.data(), triangleBytes) != 0)
        return ::testing::AssertionFailure() << "triangles differ";
    return ::testing::AssertionSuccess();
}

// Two builders on the same field, one stepped by FrontStep, the other by the scan
// above. After every step both made the same choice, left the same frontStart and
// frontValue and hold the same mesh, which passes CheckConsistency; the uniform
// fields' symmetric fronts meet ties of priority, which the earlier index must
// win. At the end the mesh covers the square.
TEST_P(FrontRunTest, EveryStepConsistentAndInScanOrder) {
    TerrainBuilder b, scan;
    SetField(b, GetParam().field);
    SetField(scan, GetParam().field);
    b.InitGenerator();
    scan.InitGenerator();
    int steps = 0, ties = 0;
    for (;; ++steps) {
        ASSERT_LT(steps, 1000000);
        int taken = -1;
        bool tie = false;
        bool scanMore = ScanStep(scan, taken, tie);
        bool more = b.FrontStep();
        ASSERT_EQ(more, scanMore) << "step " << steps;
        ASSERT_EQ(b.frontStart, scan.frontStart) << "step " << steps;
        ASSERT_EQ(b.frontValue, scan.frontValue) << "step " << steps;
        if (!more) break;
        ties += tie;
        ASSERT_FALSE(b.vertices[taken].active) << "step " << steps;
        ASSERT_TRUE(SameGenerator(b, scan)) << "after step " << steps;
        std::string why;
        ASSERT_TRUE(b.CheckConsistency(&why)) << "after step " << steps << ": " << why;
    }
    if (GetParam().ties) {
        EXPECT_GT(ties, 0);
    }
    EXPECT_GT(b.triangleCount, 100);

    // Every point of the square lies in a triangle, but for a margin of half the
    // border's edge length: the mesh ends with vertices beyond the square, whose
    // edges may cut a little into it.
    float s = b.n * b.cell;
    int missed = 0;
    for (int j = 0; j <= 20; ++j)
        for (int i = 0; i <= 20; ++i) {
            Point2 q(s * (0.05f + 0.9f * i / 20), s * (0.05f + 0.9f * j / 20));
            bool inside = false;
            for (int t = 0; t < b.triangleCount && !inside; ++t) {
                const GenTriangle& g = b.triangles[t];
                Point2 a = b.vertices[g.v0].pos, c = b.vertices[g.v1].pos, d = b.vertices[g.v2].pos;
                auto side = [&](Point2 u, Point2 w) { return (w.x - u.x) * (q.y - u.y) - (w.y - u.y) * (q.x - u.x); };
                inside = side(a, c) >= 0 && side(c, d) >= 0 && side(d, a) >= 0;
            }
            missed += !inside;
        }
    EXPECT_EQ(missed, 0);

    b.VoteTriangleIds();
    b.VoteTriangleIds();
    std::string why;
    EXPECT_TRUE(b.CheckConsistency(&why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Fields, FrontRunTest,
                         ::testing::Values(FrontCase{"Uniform", Field::Uniform, true},
                                           FrontCase{"Sheared", Field::Sheared, true},
                                           FrontCase{"Curved", Field::Curved, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- whole builds -------------------------------------------------------------------

// A site of 200 x 200 units: rings of height lines around a hill, a cliff where
// two lines a few units apart differ by 40 in height, and a pad in the Platforms
// list. Small enough for a test, with every kind of ground the generator meets.
enginetest::BlockPtr BuildSite(int it) {
    using enginetest::AddPolylineNode;
    std::vector<INode*> lines;
    for (int ring = 1; ring <= 4; ++ring) {
        std::vector<Point3> pts;
        for (int i = 0; i < 48; ++i) {
            double a = i * 2.0 * 3.14159265358979 / 48;
            float r = 18.0f * ring;
            pts.emplace_back(70.0f + r * static_cast<float>(std::cos(a)), 80.0f + r * static_cast<float>(std::sin(a)),
                             30.0f - 6.0f * ring);
        }
        lines.push_back(AddPolylineNode(pts, true));
    }
    lines.push_back(AddPolylineNode({Point3(120, 0, 0), Point3(150, 100, 0), Point3(130, 200, 0)}));
    lines.push_back(AddPolylineNode({Point3(124, 0, 40), Point3(154, 100, 40), Point3(134, 200, 40)}));
    lines.push_back(AddPolylineNode({Point3(0, 0, 2), Point3(200, 0, 5), Point3(200, 200, 44), Point3(0, 200, 8)}, true));
    enginetest::BlockPtr pb = enginetest::MakeLandBlock(it);
    enginetest::SetNodeList(pb.get(), kSplineNode, lines);
    INode* pad = enginetest::AddTriObjectNode({Point3(40, 130, 12), Point3(80, 130, 12), Point3(80, 170, 12), Point3(40, 170, 12)},
                                              {{{0, 1, 2}}, {{0, 2, 3}}}, Matrix3(), "Pad");
    enginetest::SetNodeList(pb.get(), kPlatformNode, {pad});
    return pb;
}

class WholeBuildTest : public enginetest::SceneTest, public ::testing::WithParamInterface<int> {};

// The generator's mesh of a real build passes the check, and every vertex lists
// all the triangles that use it (no triangle was left out by the 17-entry limit).
TEST_P(WholeBuildTest, MeshPassesTheCheck) {
    enginetest::BlockPtr pb = BuildSite(GetParam());
    TerrainBuilder b;
    ASSERT_TRUE(b.BuildSurface(pb.get()));
    EXPECT_GT(b.triangleCount, 50);
    std::string why;
    EXPECT_TRUE(b.CheckConsistency(&why)) << why;
    std::vector<int> uses(b.vertexCount, 0);
    for (int t = 0; t < b.triangleCount; ++t) {
        ++uses[b.triangles[t].v0];
        ++uses[b.triangles[t].v1];
        ++uses[b.triangles[t].v2];
    }
    for (int v = 0; v < b.vertexCount; ++v) {
        int listed = 0;
        for (int j = 0; j < b.vertices[v].triCount; ++j) listed += b.triangles[b.vertices[v].tris[j]].NextVertex(v) >= 0;
        EXPECT_EQ(listed, uses[v]) << "vertex " << v;
    }
}

// Threads change nothing: the size field and the mesh are the same bit for bit.
TEST_P(WholeBuildTest, ThreadsChangeNothing) {
    enginetest::BlockPtr pb = BuildSite(GetParam());
    TerrainBuilder serial, threaded;
    serial.threads = 1;
    threaded.threads = 6;
    ASSERT_TRUE(serial.BuildSurface(pb.get()));
    ASSERT_TRUE(threaded.BuildSurface(pb.get()));
    ASSERT_EQ(serial.sizeField.size(), threaded.sizeField.size());
    EXPECT_EQ(std::memcmp(serial.sizeField.data(), threaded.sizeField.data(), serial.sizeField.size() * sizeof(Matrix2x2)), 0);
    ASSERT_EQ(serial.vertexCount, threaded.vertexCount);
    ASSERT_EQ(serial.triangleCount, threaded.triangleCount);
    for (int v = 0; v < serial.vertexCount; ++v) ASSERT_EQ(serial.vertices[v].pos, threaded.vertices[v].pos) << v;
    EXPECT_EQ(std::memcmp(serial.triangles.data(), threaded.triangles.data(), serial.triangleCount * sizeof(GenTriangle)), 0);
}

INSTANTIATE_TEST_SUITE_P(Interations, WholeBuildTest, ::testing::Values(4, 6, 7),
                         [](const auto& info) { return "It" + std::to_string(info.param); });

}  // namespace
