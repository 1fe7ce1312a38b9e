#include "engine/HeightQuery.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/GeometryHelpers.h"
#include "platform/core/WorkerThreads.h"
#include "platform/mesh/Mesh.h"

namespace {

using Tri = std::array<DWORD, 3>;

Mesh MakeMesh(const std::vector<Point3>& verts, const std::vector<Tri>& faces) {
    Mesh mesh;
    mesh.setNumVerts(static_cast<int>(verts.size()));
    mesh.setNumFaces(static_cast<int>(faces.size()));
    for (size_t i = 0; i < verts.size(); ++i) mesh.setVert(static_cast<int>(i), verts[i]);
    for (size_t f = 0; f < faces.size(); ++f)
        mesh.faces[f].setVerts(faces[f][0], faces[f][1], faces[f][2]);
    return mesh;
}

// n x n cells over [0, n * cell]^2, two counter-clockwise triangles per cell.
// Interior vertices are jittered by up to `jitter` cells; the border stays straight
// so the outline is the square.
Mesh MakeGrid(int n, float cell, float jitter, const std::function<float(float, float)>& height,
              unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jit(-jitter, jitter);
    std::vector<Point3> verts;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            float x = i * cell, y = j * cell;
            if (i > 0 && i < n && j > 0 && j < n) {
                x += jit(rng) * cell;
                y += jit(rng) * cell;
            }
            verts.emplace_back(x, y, height(x, y));
        }
    }
    std::vector<Tri> faces;
    auto at = [n](int i, int j) { return DWORD(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const DWORD a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if ((i + j) % 2 == 0) {
                faces.push_back({a, b, c});
                faces.push_back({a, c, d});
            } else {
                faces.push_back({a, b, d});
                faces.push_back({b, c, d});
            }
        }
    }
    return MakeMesh(verts, faces);
}

float Rolling(float x, float y) { return 2.0f * std::sin(0.7f * x) * std::cos(0.5f * y) + 0.1f * x; }

constexpr float kUntouched = -12345.0f;

float Ask(const HeightQuery& q, float x, float y, float preset = kUntouched) {
    float out = preset;
    q.Query(MakePoint2(x, y), out);
    return out;
}

// The answer by definition: the last patch in face order that contains p.
float BruteForce(const HeightQuery& q, const Point2& p, float preset = kUntouched) {
    float out = preset;
    for (int32_t f = 0; f < q.PatchCount(); ++f)
        if (q.InTree(f)) q.Patches()[f].Eval(p, out);
    return out;
}

// ---------------------------------------------------------------------------
// Surface properties

// Interior vertices only: on the outline a vertex has one or two faces, and the
// rounding of the affine inverse may put it a hair outside all of them.
TEST(HeightQuerySurface, VertexAnswersItsOwnZ) {
    const int n = 12;
    const Mesh mesh = MakeGrid(n, 1.0f, 0.3f, Rolling);
    HeightQuery q;
    q.Build(mesh);
    ASSERT_TRUE(q.CheckConsistency());
    for (int j = 1; j < n; ++j) {
        for (int i = 1; i < n; ++i) {
            const Point3& v = mesh.getVert(j * (n + 1) + i);
            const float h = Ask(q, v.x, v.y);
            ASSERT_NE(h, kUntouched) << "vertex " << i << ", " << j;
            EXPECT_NEAR(h, v.z, 1e-5f) << "vertex " << i << ", " << j;
        }
    }
}

// Each patch is evaluated a hair inside its own face next to the shared edge, so
// the two sides are compared without relying on rounding at the edge itself.
TEST(HeightQuerySurface, PatchesOfASharedEdgeAgree) {
    const Mesh mesh = MakeGrid(8, 1.0f, 0.3f, Rolling);
    HeightQuery q;
    q.Build(mesh);
    int compared = 0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        for (int g = f + 1; g < mesh.getNumFaces(); ++g) {
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) {
                    const DWORD fa = mesh.faces[f].v[a], fb = mesh.faces[f].v[(a + 1) % 3];
                    if (!(mesh.faces[g].v[b] == fb && mesh.faces[g].v[(b + 1) % 3] == fa))
                        continue;
                    const Point3 pa = mesh.getVert(fa), pb = mesh.getVert(fb);
                    auto centroid = [&](int face) {
                        Point2 c(0.0f, 0.0f);
                        for (DWORD v : mesh.faces[face].v) c += MakePoint2(mesh.getVert(v));
                        return c * (1.0f / 3.0f);
                    };
                    const Point2 cf = centroid(f), cg = centroid(g);
                    for (float t : {0.1f, 0.3f, 0.5f, 0.77f, 0.9f}) {
                        const Point2 e = MakePoint2(pa) + (MakePoint2(pb) - MakePoint2(pa)) * t;
                        float hf = kUntouched, hg = kUntouched;
                        q.Patches()[f].Eval(e + (cf - e) * 1e-5f, hf);
                        q.Patches()[g].Eval(e + (cg - e) * 1e-5f, hg);
                        ASSERT_NE(hf, kUntouched);
                        ASSERT_NE(hg, kUntouched);
                        EXPECT_NEAR(hf, hg, 1e-4f) << "faces " << f << " and " << g;
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 500);
}

TEST(HeightQuerySurface, FlatMeshAnswersItsHeightEverywhereInside) {
    const float h = 3.25f;
    const Mesh mesh = MakeGrid(10, 2.0f, 0.35f, [h](float, float) { return h; });
    HeightQuery q;
    q.Build(mesh);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> in(0.0f, 20.0f);
    for (int k = 0; k < 2000; ++k) {
        const float x = in(rng), y = in(rng);
        EXPECT_FLOAT_EQ(Ask(q, x, y), h) << x << ", " << y;
    }
}

TEST(HeightQuerySurface, TiltedPlaneIsReproduced) {
    auto plane = [](float x, float y) { return 0.3f * x - 0.2f * y + 5.0f; };
    const Mesh mesh = MakeGrid(10, 1.5f, 0.3f, plane);
    HeightQuery q;
    q.Build(mesh);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> in(0.0f, 15.0f);
    for (int k = 0; k < 2000; ++k) {
        const float x = in(rng), y = in(rng);
        EXPECT_NEAR(Ask(q, x, y), plane(x, y), 2e-5f) << x << ", " << y;
    }
}

// The descent must find the same patch that a scan over all patches finds.
TEST(HeightQuerySurface, TreeAnswersAsAScanOverAllPatches) {
    const Mesh mesh = MakeGrid(40, 0.5f, 0.45f, Rolling, 11);
    HeightQuery q;
    q.Build(mesh);
    ASSERT_TRUE(q.CheckConsistency());
    const HeightQueryStats s = q.Stats();
    EXPECT_EQ(s.patchCount, mesh.getNumFaces());
    EXPECT_EQ(s.treePatches, mesh.getNumFaces());
    EXPECT_GT(s.maxDepth, 3);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> in(-1.0f, 21.0f);
    for (int k = 0; k < 20000; ++k) {
        const Point2 p(in(rng), in(rng));
        float tree = kUntouched;
        q.Query(p, tree);
        ASSERT_EQ(tree, BruteForce(q, p)) << p.x << ", " << p.y;
    }
    // Mesh vertices sit on patch corners and edges, where rounding is closest.
    for (int i = 0; i < mesh.getNumVerts(); ++i) {
        const Point2 p = MakePoint2(mesh.getVert(i));
        float tree = kUntouched;
        q.Query(p, tree);
        ASSERT_EQ(tree, BruteForce(q, p)) << "vertex " << i;
    }
}

// Where faces overlap in XY the highest face number wins.
TEST(HeightQuerySurface, LastContainingFaceWins) {
    const Mesh mesh = MakeMesh({{0, 0, 1}, {4, 0, 1}, {0, 4, 1}, {0, 0, 2}, {4, 0, 2}, {0, 4, 2}},
                               {{0, 1, 2}, {3, 4, 5}});
    HeightQuery q;
    q.Build(mesh);
    EXPECT_FLOAT_EQ(Ask(q, 1.0f, 1.0f), 2.0f);
}

// ---------------------------------------------------------------------------
// Patch tests

// Right triangle (0,0), (1,0), (0,1): its inverse is exact, so the boundary is met
// exactly.
TEST(HeightQueryPatch, EdgesAndCornersAreInside) {
    CubicPatch patch;
    const Point3 up(0.0f, 0.0f, 1.0f);
    patch.Build({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, up, up, up);
    struct Case {
        const char* name;
        Point2 p;
        bool inside;
    };
    const Case cases[] = {
        {"corner0", {0.0f, 0.0f}, true},        {"corner1", {1.0f, 0.0f}, true},
        {"corner2", {0.0f, 1.0f}, true},        {"hypotenuse", {0.5f, 0.5f}, true},
        {"bottom edge", {0.25f, 0.0f}, true},   {"below", {0.25f, -1e-7f}, false},
        {"left of", {-1e-7f, 0.5f}, false},     {"beyond hypotenuse", {0.5f, 0.5000001f}, false},
        {"nan", {std::nanf(""), 0.2f}, false},
        {"infinite", {std::numeric_limits<float>::infinity(), 0.0f}, false},
    };
    for (const Case& c : cases) {
        float out = kUntouched;
        patch.Eval(c.p, out);
        EXPECT_EQ(out != kUntouched, c.inside) << c.name;
        EXPECT_EQ(patch.Contains(c.p), c.inside) << c.name;
        if (c.inside) {
            EXPECT_FLOAT_EQ(out, 1.0f) << c.name;
        }
    }
}

TEST(HeightQueryPatch, OverlapsBoxes) {
    CubicPatch patch;
    const Point3 up(0.0f, 0.0f, 1.0f);
    patch.Build({0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}, up, up, up);
    struct Case {
        const char* name;
        FBox2 box;
        bool overlaps;
    };
    const Case cases[] = {
        {"holds a corner", {{3.0f, -1.0f}, {5.0f, 1.0f}}, true},
        {"inside the triangle", {{0.5f, 0.5f}, {1.0f, 1.0f}}, true},
        {"cut by the hypotenuse only", {{1.5f, 1.5f}, {2.5f, 2.5f}}, true},
        {"strip crossing a long box", {{-1.0f, 1.0f}, {6.0f, 1.5f}}, true},
        {"touching the corner", {{4.0f, 0.0f}, {5.0f, 1.0f}}, true},
        {"beyond the hypotenuse", {{2.5f, 2.5f}, {3.0f, 3.0f}}, false},
        {"left of the triangle", {{-3.0f, 0.0f}, {-1.0f, 4.0f}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(patch.Overlaps(c.box), c.overlaps) << c.name;
}

// The control net and the cubic, restated from their definitions: tangent-plane
// heights with the factors 0.3333333 and 0.666666 (not 1/3 and 2/3), worked out in
// double and returned as floats, the edge controls times 3, the centre control
// twice the sum of the three centre heights; the centroid through the host's
// float Point3 sum and component-wise division. Corners far from the origin make
// a float centroid differ from one carried in double.
struct NetCase {
    const char* name;
    Point3 p[3];
    Point3 n[3];
};

float TangentHeight(const Point3& p, const Point3& n, const Point3& q, float factor) {
    return static_cast<float>(double(p.z) + ((double(p.x) - double(q.x)) * double(n.x) +
                                             (double(p.y) - double(q.y)) * double(n.y)) /
                                                double(n.z) * double(factor));
}

TEST(HeightQueryPatch, ControlNetAndCubicFollowTheirDefinitions) {
    const NetCase cases[] = {
        {"tilted normals far out",
         {{1000.1f, 1000.2f, 12.3f}, {1003.7f, 1001.3f, 15.1f}, {1001.9f, 1003.9f, 13.9f}},
         {{0.21f, -0.13f, 0.97f}, {-0.3f, 0.25f, 1.9f}, {0.05f, 0.4f, 0.88f}}},
        {"clockwise, steep",
         {{3.3f, 1.0f, 0.0f}, {4.1f, 7.5f, 4.0f}, {3.9f, 2.2f, -2.5f}},
         {{0.9f, 0.1f, 0.3f}, {-0.7f, -0.2f, 0.6f}, {0.2f, 0.8f, 0.4f}}},
        {"small and negative",
         {{-0.37f, -0.11f, -7.25f}, {-0.31f, -0.12f, -7.2f}, {-0.35f, -0.05f, -7.3f}},
         {{0.01f, 0.02f, 2.5f}, {-0.02f, 0.03f, 2.6f}, {0.04f, -0.01f, 2.4f}}},
    };
    for (const NetCase& c : cases) {
        const Point3 &p0 = c.p[0], &p1 = c.p[1], &p2 = c.p[2];
        const Point3 &n0 = c.n[0], &n1 = c.n[1], &n2 = c.n[2];
        CubicPatch patch;
        patch.Build(p0, p1, p2, n0, n1, n2);

        const Point3 cc = (p0 + p1 + p2) / Point3(3.0f, 3.0f, 3.0f);
        const float third = 0.3333333f, twoThirds = 0.666666f;
        auto edge = [&](const Point3& p, const Point3& n, const Point3& q) {
            return static_cast<float>(double(TangentHeight(p, n, q, third)) * 3.0);
        };
        const float expected[10] = {
            p0.z,
            edge(p0, n0, p1),
            edge(p0, n0, p2),
            edge(p1, n1, p0),
            static_cast<float>(2.0 * (double(TangentHeight(p0, n0, cc, twoThirds)) +
                                      double(TangentHeight(p1, n1, cc, twoThirds)) +
                                      double(TangentHeight(p2, n2, cc, twoThirds)))),
            edge(p2, n2, p0),
            p1.z,
            edge(p1, n1, p2),
            edge(p2, n2, p1),
            p2.z,
        };
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(patch.controls[k], expected[k]) << c.name << " c" << k;

        // The cubic at points spread over the triangle, on its edges and corners.
        const float* k = patch.controls;
        int inside = 0;
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; i + j <= 8; ++j) {
                const float a = i / 8.0f, b = j / 8.0f;
                const Point2 q = MakePoint2(p0) + (MakePoint2(p1) - MakePoint2(p0)) * a +
                                 (MakePoint2(p2) - MakePoint2(p0)) * b;
                const Point2 st = q * patch.inverse;
                const double u = st.x, v = st.y;
                const double w = static_cast<float>(1.0 - u - v);
                float out = kUntouched;
                patch.Eval(q, out);
                if (u < 0.0 || v < 0.0 || w < 0.0) {
                    EXPECT_EQ(out, kUntouched) << c.name << " at " << i << ", " << j;
                    continue;
                }
                ++inside;
                const float cubic = static_cast<float>(w * w * (k[0] * w + k[1] * u + k[2] * v) +
                                                       u * u * (k[6] * u + k[3] * w + k[7] * v) +
                                                       v * v * (k[9] * v + k[8] * u + k[5] * w) +
                                                       k[4] * u * v * w);
                EXPECT_EQ(out, cubic) << c.name << " at " << i << ", " << j;
            }
        }
        EXPECT_GT(inside, 35) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Quadtree descent

// A point on a dividing line belongs to the lower half. Each leaf holds one patch
// over the whole box whose height is the leaf's index, so the answer names the leaf.
TEST(HeightQueryQuadNode, PointOnADividingLineDescendsToTheLowerHalf) {
    CubicPatch layer[4];
    for (int k = 0; k < 4; ++k) {
        const Point3 up(0.0f, 0.0f, 1.0f);
        const float h = float(k);
        layer[k].Build({-10.0f, -10.0f, h}, {30.0f, -10.0f, h}, {-10.0f, 30.0f, h}, up, up, up);
    }
    QuadNode root;
    root.box = FBox2(MakePoint2(0.0f, 0.0f), MakePoint2(2.0f, 2.0f));
    root.centre = MakePoint2(1.0f, 1.0f);
    for (int k = 0; k < 4; ++k) {
        root.children[k] = std::make_unique<QuadNode>();
        root.children[k]->items = {&layer[k]};
        root.children[k]->count = 1;
    }
    struct Case {
        const char* name;
        Point2 p;
        float leaf;
    };
    const Case cases[] = {
        {"centre", {1.0f, 1.0f}, 0.0f},         {"x line, low y", {1.0f, 0.5f}, 0.0f},
        {"x line, high y", {1.0f, 1.5f}, 2.0f}, {"y line, low x", {0.5f, 1.0f}, 0.0f},
        {"y line, high x", {1.5f, 1.0f}, 1.0f}, {"high x and y", {1.5f, 1.5f}, 3.0f},
    };
    for (const Case& c : cases) {
        float out = kUntouched;
        root.Query(c.p, out);
        EXPECT_EQ(out, c.leaf) << c.name;
    }
    root.Release();
    EXPECT_FALSE(root.children[0]);
}

Mesh Merge(const Mesh& a, const Mesh& b) {
    std::vector<Point3> verts(a.verts.begin(), a.verts.end());
    std::vector<Tri> faces;
    for (const Face& f : a.faces) faces.push_back({f.v[0], f.v[1], f.v[2]});
    const DWORD base = DWORD(verts.size());
    verts.insert(verts.end(), b.verts.begin(), b.verts.end());
    for (const Face& f : b.faces) faces.push_back({base + f.v[0], base + f.v[1], base + f.v[2]});
    return MakeMesh(verts, faces);
}

Mesh Shifted(Mesh mesh, float dx, float dy) {
    for (Point3& v : mesh.verts) v = Point3(v.x + dx, v.y + dy, v.z);
    return mesh;
}

struct DescentCase {
    std::string name;
    std::function<Mesh()> make;
    bool tableAboveLeaves;  // whether some paths go on below the jump table
};

class HeightQueryDescent : public testing::TestWithParam<DescentCase> {};

// The query's own descent (jump table, flat nodes, backward leaf scan) must answer
// bit for bit as a `QuadNode` tree built over the same patches: on random points,
// on every node's dividing lines, at every node's centre and at the mesh vertices.
TEST_P(HeightQueryDescent, AnswersAsTheTreeBuiltOverTheSamePatches) {
    const Mesh mesh = GetParam().make();
    HeightQuery q;
    q.Build(mesh);
    ASSERT_TRUE(q.CheckConsistency());
    const HeightQueryStats s = q.Stats();
    EXPECT_FALSE(s.budgetReached);
    EXPECT_EQ(s.jumpDepth < s.maxDepth, GetParam().tableAboveLeaves)
        << s.jumpDepth << " of " << s.maxDepth;

    std::vector<const CubicPatch*> items;
    for (int32_t f = 0; f < q.PatchCount(); ++f)
        if (q.InTree(f)) items.push_back(q.Patches() + f);
    QuadNode tree;
    const int32_t n = static_cast<int32_t>(items.size());
    tree.Build(s.rootBox, n, std::move(items), 0);

    const FBox2& box = s.rootBox;
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> in(0.0f, 1.0f);
    const Point2 size = box.pmax - box.pmin;
    auto anyX = [&] { return box.pmin.x + size.x * (1.1f * in(rng) - 0.05f); };
    auto anyY = [&] { return box.pmin.y + size.y * (1.1f * in(rng) - 0.05f); };
    std::vector<Point2> points;
    for (int k = 0; k < 20000; ++k) points.push_back(MakePoint2(anyX(), anyY()));
    for (const Point3& v : mesh.verts) points.push_back(MakePoint2(v));
    int inner = 0;
    std::vector<const QuadNode*> stack{&tree};
    while (!stack.empty()) {
        const QuadNode* node = stack.back();
        stack.pop_back();
        if (node->IsLeaf()) continue;
        ++inner;
        const Point2 c = node->centre;
        points.push_back(c);
        for (int k = 0; k < 4; ++k) {
            points.push_back(MakePoint2(c.x, anyY()));
            points.push_back(MakePoint2(anyX(), c.y));
            stack.push_back(node->children[k].get());
        }
    }
    EXPECT_EQ(inner, s.nodes / 4) << "the query's tree has the same shape";
    int answered = 0;
    for (const Point2& p : points) {
        float fromTree = kUntouched, fromQuery = kUntouched;
        tree.Query(p, fromTree);
        q.Query(p, fromQuery);
        ASSERT_EQ(fromQuery, fromTree) << p.x << ", " << p.y;
        answered += fromQuery != kUntouched;
        // The same leaf, not only the same answer: on a dividing line both sides'
        // leaves usually answer alike.
        std::vector<int32_t> treeFaces;
        for (const CubicPatch* patch : tree.Leaf(p)->items)
            treeFaces.push_back(int32_t(patch - q.Patches()));
        const auto faces = q.LeafFaces(p);
        ASSERT_EQ(std::vector<int32_t>(faces.begin(), faces.end()), treeFaces)
            << p.x << ", " << p.y;
    }
    EXPECT_GT(answered, int(points.size()) / 2);
    tree.Release();
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, HeightQueryDescent,
    testing::Values(
        // Two layers over one square: most points lie in two patches, the later wins.
        DescentCase{"TwoLayers",
                    [] {
                        return Merge(MakeGrid(24, 0.5f, 0.4f, Rolling, 21),
                                     MakeGrid(17, 12.0f / 17.0f, 0.4f,
                                              [](float x, float y) { return x - y; }, 22));
                    },
                    true},
        // Far from the origin with an odd cell: no dividing line is exact in float.
        DescentCase{"OffsetOddCells",
                    [] { return Shifted(MakeGrid(30, 0.37f, 0.45f, Rolling, 5), 1000.1f, -733.3f); },
                    true},
        // One quad: a tree so shallow that the table resolves every path.
        DescentCase{"OneQuad", [] { return MakeGrid(1, 1.0f, 0.0f, Rolling); }, false}),
    [](const testing::TestParamInfo<DescentCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Lifecycle and the caller's value

TEST(HeightQueryLifecycle, OutsidePointsLeaveTheCallersValue) {
    const Mesh mesh = MakeGrid(6, 1.0f, 0.3f, Rolling);
    HeightQuery q;
    q.Build(mesh);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Point2 outside[] = {{-0.001f, 3.0f}, {6.001f, 3.0f}, {3.0f, -0.5f}, {3.0f, 7.0f},
                              {-100.0f, -100.0f}, {1e30f, 1e30f}, {-3e38f, 2e38f},
                              {inf, 1.0f}, {1.0f, -inf}, {nan, 1.0f}, {nan, nan}};
    for (const Point2& p : outside) {
        float out = 42.0f;
        q.Query(p, out);
        EXPECT_EQ(out, 42.0f) << p.x << ", " << p.y;
    }
}

TEST(HeightQueryLifecycle, NothingBuiltOrNoFacesWritesNothing) {
    HeightQuery q;
    EXPECT_FALSE(q.IsBuilt());
    EXPECT_EQ(Ask(q, 0.0f, 0.0f), kUntouched);

    const Mesh noFaces = MakeMesh({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {});
    q.Build(noFaces);
    EXPECT_TRUE(q.IsBuilt());
    EXPECT_EQ(q.Stats().nodes, 1);
    EXPECT_EQ(q.PatchCount(), 0);
    EXPECT_EQ(Ask(q, 0.2f, 0.2f), kUntouched);

    q.Build(Mesh());
    EXPECT_EQ(Ask(q, 0.0f, 0.0f), kUntouched);
    EXPECT_TRUE(q.CheckConsistency());
}

TEST(HeightQueryLifecycle, BuildingTwiceReplacesAndClearEmpties) {
    HeightQuery q;
    q.Build(MakeGrid(10, 1.0f, 0.3f, [](float, float) { return 1.0f; }));
    EXPECT_FLOAT_EQ(Ask(q, 9.5f, 9.5f), 1.0f);

    const Mesh second = MakeGrid(3, 1.0f, 0.2f, [](float, float) { return 2.0f; });
    q.Build(second);
    ASSERT_TRUE(q.CheckConsistency());
    EXPECT_EQ(q.PatchCount(), second.getNumFaces());
    EXPECT_FLOAT_EQ(Ask(q, 1.5f, 1.5f), 2.0f);
    EXPECT_EQ(Ask(q, 9.5f, 9.5f), kUntouched) << "the first mesh must be gone";

    q.Clear();
    EXPECT_FALSE(q.IsBuilt());
    EXPECT_EQ(q.Patches(), nullptr);
    EXPECT_EQ(q.PatchCount(), second.getNumFaces()) << "Clear keeps the count";
    EXPECT_EQ(Ask(q, 1.5f, 1.5f), kUntouched);
    q.Clear();

    q.Build(second);
    EXPECT_FLOAT_EQ(Ask(q, 1.5f, 1.5f), 2.0f);
}

// ---------------------------------------------------------------------------
// Damaged and degenerate input

// Faces without XY area, appended after a good 4 x 4 grid. Each kind once, in a
// table; the good faces must answer exactly as without them.
struct DegenerateCase {
    std::string name;
    std::vector<Point3> corners;  // offsets of corners 1 and 2 (index 0 unused)
};

class HeightQueryDegenerateFace : public testing::TestWithParam<DegenerateCase> {};

TEST_P(HeightQueryDegenerateFace, GetsNoPatchAndLeavesTheNormalsAlone) {
    const Mesh good = MakeGrid(4, 1.0f, 0.3f, Rolling);
    HeightQuery reference;
    reference.Build(good);

    // Corner 0 is interior grid vertex 6; corners 1 and 2 are new vertices at the
    // case's offsets from it.
    std::vector<Point3> verts(good.verts.begin(), good.verts.end());
    std::vector<Tri> faces;
    for (const Face& f : good.faces) faces.push_back({f.v[0], f.v[1], f.v[2]});
    const Point3 shared = verts[6];
    const DWORD base = DWORD(verts.size());
    const auto& c = GetParam().corners;
    verts.push_back(shared + c[1]);
    verts.push_back(shared + c[2]);
    faces.push_back({6, base, base + 1});
    const Mesh mesh = MakeMesh(verts, faces);

    HeightQuery q;
    q.Build(mesh);
    ASSERT_TRUE(q.CheckConsistency());
    EXPECT_EQ(q.PatchCount(), mesh.getNumFaces());
    EXPECT_FALSE(q.InTree(mesh.getNumFaces() - 1));
    for (int x = 0; x <= 40; ++x) {
        for (int y = 0; y <= 40; ++y) {
            const float px = x * 0.1f, py = y * 0.1f;
            EXPECT_EQ(Ask(q, px, py), Ask(reference, px, py)) << px << ", " << py;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeightQueryDegenerateFace,
    testing::Values(
        DegenerateCase{"CollinearInXY", {{0, 0, 0}, {0.5f, 0.0f, 0.3f}, {1.0f, 0.0f, -0.2f}}},
        DegenerateCase{"VerticalFace", {{0, 0, 0}, {0.4f, 0.3f, 0.0f}, {0.4f, 0.3f, 1.0f}}},
        DegenerateCase{"MergedCorners", {{0, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0.1f}}},
        DegenerateCase{"OnePoint", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}),
    [](const testing::TestParamInfo<DegenerateCase>& info) { return info.param.name; });

// 40 faces without area over one spot used to pass every overlap test (their
// inverse is not finite) and split the tree to depth 16 everywhere: 4^16 nodes.
TEST(HeightQueryDamaged, ManyZeroAreaFacesBuildAShallowTree) {
    std::vector<Point3> verts;
    std::vector<Tri> faces;
    for (int k = 0; k < 40; ++k) {
        const DWORD b = DWORD(verts.size());
        const float s = 0.1f * float(k);
        verts.emplace_back(s, s, 0.0f);
        verts.emplace_back(s + 1.0f, s + 1.0f, 1.0f);
        verts.emplace_back(s + 2.0f, s + 2.0f, 2.0f);
        faces.push_back({b, b + 1, b + 2});
    }
    // One good face so that the tree has something to hold.
    const DWORD b = DWORD(verts.size());
    verts.emplace_back(0.0f, 0.0f, 1.0f);
    verts.emplace_back(6.0f, 0.0f, 1.0f);
    verts.emplace_back(0.0f, 6.0f, 1.0f);
    faces.push_back({b, b + 1, b + 2});
    const Mesh mesh = MakeMesh(verts, faces);

    HeightQuery q;
    q.Build(mesh);
    ASSERT_TRUE(q.CheckConsistency());
    const HeightQueryStats s = q.Stats();
    EXPECT_EQ(s.patchCount, 41);
    EXPECT_EQ(s.treePatches, 1);
    EXPECT_LE(s.maxDepth, 2);
    EXPECT_LE(s.nodes, 9);
    for (int x = -10; x <= 70; ++x) {
        for (int y = -10; y <= 70; ++y) {
            const float h = Ask(q, x * 0.1f, y * 0.1f, 0.0f);
            ASSERT_TRUE(std::isfinite(h));
            EXPECT_TRUE(h == 0.0f || std::fabs(h - 1.0f) < 1e-6f) << h;
        }
    }
}

// A mesh imported double-sided: every face is followed by its reversed twin, so
// every vertex normal sums to exactly zero. The tangent planes would divide by
// zero and answer infinities; the patches fall back to the flat facets instead.
TEST(HeightQueryDamaged, NormalWithZeroZFallsBackToTheFacet) {
    auto plane = [](float x, float y) { return 0.5f * x - 0.75f * y + 2.0f; };
    const Mesh single = MakeGrid(4, 1.0f, 0.3f, plane);
    std::vector<Point3> verts(single.verts.begin(), single.verts.end());
    std::vector<Tri> faces;
    for (const Face& f : single.faces) {
        faces.push_back({f.v[0], f.v[1], f.v[2]});
        faces.push_back({f.v[0], f.v[2], f.v[1]});
    }
    const Mesh twin = MakeMesh(verts, faces);

    HeightQuery q;
    q.Build(twin);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> in(0.0f, 4.0f);
    for (int k = 0; k < 2000; ++k) {
        const float x = in(rng), y = in(rng);
        EXPECT_NEAR(Ask(q, x, y), plane(x, y), 1e-5f) << x << ", " << y;
    }
}

// A fold: two faces meet at a vertex with opposite orientations whose unit
// normals cancel in z exactly. Everything else about the patches stays cubic.
TEST(HeightQueryDamaged, FoldVertexAnswersFiniteAndItsOwnZ) {
    const Mesh mesh = MakeMesh(
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.5f}, {0.0f, -1.0f, 0.5f},
         {-1.0f, 0.0f, 1.0f}},
        {{0, 1, 2}, {0, 3, 4}});
    HeightQuery q;
    q.Build(mesh);
    ASSERT_EQ(q.Stats().treePatches, 2);
    EXPECT_FLOAT_EQ(Ask(q, 0.0f, 0.0f), 0.0f);
    for (int x = -10; x <= 10; ++x) {
        for (int y = -10; y <= 10; ++y) {
            const float h = Ask(q, x * 0.1f, y * 0.1f, 0.0f);
            ASSERT_TRUE(std::isfinite(h)) << x << ", " << y;
            EXPECT_LE(std::fabs(h), 1.0f);
        }
    }
    // Along the edge from the fold vertex to a regular corner the answer runs
    // continuously from 0 to the corner's height.
    float previous = 0.0f;
    for (int k = 1; k <= 20; ++k) {
        const float h = Ask(q, 0.05f * k, 0.0f);
        ASSERT_NE(h, kUntouched);
        EXPECT_LT(std::fabs(h - previous), 0.15f);
        previous = h;
    }
    EXPECT_NEAR(previous, 1.0f, 1e-6f);
}

// A damaged file: face indices at or beyond the vertex count, and non-finite
// vertices. Such faces are skipped; the rest answer as if they were not there.
TEST(HeightQueryDamaged, OutOfRangeIndicesAndNonFiniteVerticesAreSkipped) {
    const Mesh good = MakeGrid(4, 1.0f, 0.3f, Rolling);
    HeightQuery reference;
    reference.Build(good);

    std::vector<Point3> verts(good.verts.begin(), good.verts.end());
    std::vector<Tri> faces;
    for (const Face& f : good.faces) faces.push_back({f.v[0], f.v[1], f.v[2]});
    const DWORD n = DWORD(verts.size());
    const float inf = std::numeric_limits<float>::infinity();
    verts.emplace_back(std::nanf(""), 1.0f, 1.0f);
    verts.emplace_back(inf, -inf, 0.0f);
    verts.emplace_back(2.0f, 2.0f, inf);
    faces.push_back({0, 1, n + 3});          // one past the end
    faces.push_back({0xFFFFFFFFu, 1, 2});    // far past the end
    faces.push_back({6, n, 7});              // NaN corner
    faces.push_back({6, 7, n + 1});          // infinite corner
    faces.push_back({6, 7, n + 2});          // infinite height
    const Mesh mesh = MakeMesh(verts, faces);

    HeightQuery q;
    q.Build(mesh);
    ASSERT_TRUE(q.CheckConsistency());
    EXPECT_EQ(q.PatchCount(), mesh.getNumFaces());
    EXPECT_EQ(q.Stats().treePatches, good.getNumFaces());
    EXPECT_LE(q.Stats().maxDepth, reference.Stats().maxDepth + 1);
    for (int x = -5; x <= 45; ++x) {
        for (int y = -5; y <= 45; ++y) {
            const float px = x * 0.1f, py = y * 0.1f;
            EXPECT_EQ(Ask(q, px, py), Ask(reference, px, py)) << px << ", " << py;
        }
    }
}


// A vertex height near the float limit overflows the edge controls (times 3): the
// face would answer infinities and NaN, so it gets no patch; its neighbours still
// answer, finite.
TEST(HeightQueryDamaged, HeightsNearTheFloatLimitGetNoPatch) {
    Mesh mesh = MakeGrid(4, 1.0f, 0.3f, Rolling);
    const int peak = 2 * 5 + 2;  // interior vertex (2, 2)
    const Point3 v = mesh.getVert(peak);
    mesh.setVert(peak, Point3(v.x, v.y, 3.0e38f));
    HeightQuery q;
    q.Build(mesh);
    ASSERT_TRUE(q.CheckConsistency());
    int dropped = 0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const Face& face = mesh.faces[f];
        const bool usesPeak = face.v[0] == DWORD(peak) || face.v[1] == DWORD(peak) ||
                              face.v[2] == DWORD(peak);
        EXPECT_EQ(q.InTree(f), !usesPeak) << "face " << f;
        dropped += usesPeak;
    }
    EXPECT_EQ(dropped, 8) << "the peak has eight faces";
    int answered = 0;
    for (int x = -2; x <= 42; ++x) {
        for (int y = -2; y <= 42; ++y) {
            const float h = Ask(q, x * 0.1f, y * 0.1f);
            if (h == kUntouched) continue;
            ASSERT_TRUE(std::isfinite(h)) << x * 0.1f << ", " << y * 0.1f;
            ++answered;
        }
    }
    EXPECT_GT(answered, 1000);
}

// ---------------------------------------------------------------------------
// The tree's budget

// The root box runs over every vertex of the mesh, used by a face or not.
TEST(HeightQueryTree, RootBoxSpansEveryVertex) {
    Mesh mesh = MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {-6, 1, 0}, {1, 10, 0}},
                         {{0, 1, 2}});
    HeightQuery q;
    q.Build(mesh);
    const HeightQueryStats s = q.Stats();
    EXPECT_EQ(s.rootBox.pmin, MakePoint2(-6.0f, 0.0f));
    EXPECT_EQ(s.rootBox.pmax, MakePoint2(2.0f, 10.0f));
    EXPECT_EQ(s.rootCentre, MakePoint2(-2.0f, 5.0f));
}

// Patches stacked over one area (a damaged or crafted file): 40 faces with the same
// XY corners, face k at height k, alone or together with a grid below them. The
// split rule alone would make every node hold all 40 and split down to depth 16,
// some 4^16 nodes. Within the budget the tree stays small, and every answer is
// still the one of a scan over all patches, the last containing face winning.
struct StackCase {
    std::string name;
    bool gridBefore, gridAfter;
};

class HeightQueryBudget : public testing::TestWithParam<StackCase> {};

Mesh StackedMesh(const StackCase& c) {
    std::vector<Point3> verts;
    std::vector<Tri> faces;
    auto addGrid = [&] {
        const Mesh grid = MakeGrid(12, 1.0f, 0.4f, Rolling, 3);
        const DWORD base = DWORD(verts.size());
        verts.insert(verts.end(), grid.verts.begin(), grid.verts.end());
        for (const Face& f : grid.faces)
            faces.push_back({base + f.v[0], base + f.v[1], base + f.v[2]});
    };
    if (c.gridBefore) addGrid();
    for (int k = 0; k < 40; ++k) {
        const DWORD b = DWORD(verts.size());
        const float h = float(k);
        verts.emplace_back(-1.0f, -1.0f, h);
        verts.emplace_back(30.0f, -1.0f, h);
        verts.emplace_back(-1.0f, 30.0f, h);
        faces.push_back({b, b + 1, b + 2});
    }
    if (c.gridAfter) addGrid();
    return MakeMesh(verts, faces);
}

TEST_P(HeightQueryBudget, StackedFacesStayWithinTheBudgetAndAnswerAsTheScan) {
    const Mesh mesh = StackedMesh(GetParam());
    HeightQuery q;
    q.Build(mesh);
    ASSERT_TRUE(q.IsBuilt());
    ASSERT_TRUE(q.CheckConsistency());
    const HeightQueryStats s = q.Stats();
    EXPECT_EQ(s.treePatches, mesh.getNumFaces());
    EXPECT_TRUE(s.budgetReached);
    EXPECT_EQ(s.nodeBudget, 8 * int64_t(s.treePatches) + 65536);
    EXPECT_EQ(s.refBudget, 64 * int64_t(s.treePatches) + 65536);
    EXPECT_LE(s.nodes, s.nodeBudget);
    EXPECT_LE(s.itemRefs, s.refBudget);
    EXPECT_GE(s.largestLeaf, 40);

    std::vector<Point2> points;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> in(-2.0f, 31.0f);
    for (int k = 0; k < 20000; ++k) points.push_back(MakePoint2(in(rng), in(rng)));
    for (const Point3& v : mesh.verts) points.push_back(MakePoint2(v));
    for (int x = -4; x <= 124; ++x)
        for (int y = -4; y <= 124; ++y) points.push_back(MakePoint2(x * 0.25f, y * 0.25f));
    int answered = 0;
    for (const Point2& p : points) {
        float tree = kUntouched;
        q.Query(p, tree);
        ASSERT_EQ(tree, BruteForce(q, p)) << p.x << ", " << p.y;
        answered += tree != kUntouched;
    }
    EXPECT_GT(answered, int(points.size()) / 3);
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, HeightQueryBudget,
    testing::Values(StackCase{"FortyAlone", false, false}, StackCase{"GridThenForty", true, false},
                    StackCase{"FortyThenGrid", false, true}),
    [](const testing::TestParamInfo<StackCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The build on a thread team

// OverlapsFour decides each of its four boxes as Overlaps does, on boxes and
// triangles meant to sit on the tests' edges: touching corners, shared dividing
// lines, edges along the diagonals, boxes of no size, far coordinates, signed zeros,
// infinities and NaN.
TEST(HeightQueryPatch, OverlapsFourDecidesAsOverlapsForEachBox) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    const float inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    // A coordinate near a box's lattice (its corners and midlines) or anywhere.
    auto coord = [&](float lo, float hi) {
        switch (pick(rng)) {
        case 0:
            return lo;
        case 1:
            return hi;
        case 2:
            return (lo + hi) * 0.5f;
        case 3:
            return std::nextafter(lo, -inf);
        case 4:
            return std::nextafter((lo + hi) * 0.5f, inf);
        default:
            return lo + (hi - lo) * (0.5f + 0.8f * u(rng));
        }
    };
    int cases = 0, hits = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        FBox2 box;
        switch (trial % 5) {
        case 0:
            box = FBox2(MakePoint2(-0.0f, 0.0f), MakePoint2(1.0f, 1.0f));
            break;
        case 1:
            box = FBox2(MakePoint2(1e6f, -3e6f), MakePoint2(1e6f + 0.375f, -3e6f + 0.25f));
            break;
        case 2:
            box = FBox2(MakePoint2(2.0f, 2.0f), MakePoint2(2.0f, 5.0f));
            break; // no width
        case 3:
            box = FBox2(MakePoint2(-1e30f, -1e30f), MakePoint2(1e30f, 1e30f));
            break;
        default:
            box = FBox2(MakePoint2(u(rng), u(rng)), MakePoint2(1.0f + u(rng), 1.0f + u(rng)));
        }
        FBox2 children[4];
        const Point2 half = (box.pmax - box.pmin) * 0.5f;
        for (int k = 0; k < 4; ++k) {
            const Point2 lo = box.pmin + MakePoint2(float(k & 1) * half.x, float(k >> 1) * half.y);
            children[k] = FBox2(lo, lo + half);
        }
        Point2 c[3];
        for (Point2& p : c)
            p = MakePoint2(coord(box.pmin.x, box.pmax.x), coord(box.pmin.y, box.pmax.y));
        if (trial % 7 == 0)
            c[1] =
                MakePoint2(c[0].x + (box.pmax.x - box.pmin.x), c[0].y - (box.pmax.y - box.pmin.y));
        if (trial % 11 == 0) c[2] = c[1]; // no area
        if (trial % 101 == 0) c[0].x = (trial % 202 == 0) ? inf : nan;
        CubicPatch patch{};
        for (int k = 0; k < 3; ++k)
            patch.corners[k] = c[k];
        patch.inverse = CubicPatch::FrameInverse(c[0], c[1], c[2]);
        unsigned expected = 0;
        for (int k = 0; k < 4; ++k)
            if (patch.Overlaps(children[k])) expected |= 1u << k;
        ASSERT_EQ(patch.OverlapsFour(children), expected) << "trial " << trial;
        ++cases;
        hits += expected != 0 && expected != 15;
    }
    EXPECT_GT(hits, cases / 10);
}

// The level-by-level build of the tree within its budget, node by node in order,
// every overlap test made: the tree the query's build must make on any team.
struct ReferenceTree {
    struct Node {
        FBox2 box;
        int32_t firstChild = -1;
        std::vector<int32_t> items;
    };
    std::vector<Node> nodes;
    bool budgetReached = false;

    ReferenceTree(const HeightQuery& q) {
        const HeightQueryStats s = q.Stats();
        Node root{s.rootBox, -1, {}};
        for (int32_t f = 0; f < q.PatchCount(); ++f)
            if (q.InTree(f)) root.items.push_back(f);
        int64_t refs = static_cast<int64_t>(root.items.size());
        nodes.push_back(std::move(root));
        size_t begin = 0;
        for (int32_t depth = 0; begin < nodes.size(); ++depth) {
            const size_t end = nodes.size();
            for (size_t i = begin; i < end; ++i) {
                const int32_t count = static_cast<int32_t>(nodes[i].items.size());
                if (!(count > depth && depth < 16)) continue;
                if (static_cast<int64_t>(nodes.size()) + 4 > s.nodeBudget) {
                    budgetReached = true;
                    continue;
                }
                Node child[4];
                int64_t childRefs = 0;
                const Point2 half = (nodes[i].box.pmax - nodes[i].box.pmin) * 0.5f;
                for (int k = 0; k < 4; ++k) {
                    const Point2 lo = nodes[i].box.pmin +
                                      MakePoint2(float(k & 1) * half.x, float(k >> 1) * half.y);
                    child[k].box = FBox2(lo, lo + half);
                    for (int32_t f : nodes[i].items)
                        if (q.Patches()[f].Overlaps(child[k].box)) child[k].items.push_back(f);
                    childRefs += static_cast<int64_t>(child[k].items.size());
                }
                if (refs - count + childRefs > s.refBudget) {
                    budgetReached = true;
                    continue;
                }
                refs += childRefs - count;
                nodes[i].items.clear();
                nodes[i].firstChild = static_cast<int32_t>(nodes.size());
                for (Node& c : child)
                    nodes.push_back(std::move(c));
            }
            begin = end;
        }
    }
    const Node& Leaf(const Point2& p) const {
        const Node* node = &nodes[0];
        while (node->firstChild >= 0) {
            const Point2 c = (node->box.pmin + node->box.pmax) * 0.5f;
            node = &nodes[static_cast<size_t>(node->firstChild) + (p.x > c.x ? 1 : 0) +
                          (p.y > c.y ? 2 : 0)];
        }
        return *node;
    }
};

// Long slivers from a far vertex (as an insert point far out makes): every face
// runs through every level's nodes, the references double level by level until the
// budget stops them.
Mesh FanMesh(int blades) {
    std::vector<Point3> verts{Point3(4.0e9f, 0.0f, 0.0f)};
    std::vector<Tri> faces;
    for (int i = 0; i <= blades; ++i)
        verts.emplace_back(std::sin(0.37f * i) * 50.0f, static_cast<float>(i) * 0.5f,
                           std::cos(0.11f * i));
    for (int i = 0; i < blades; ++i)
        faces.push_back({0, DWORD(i + 1), DWORD(i + 2)});
    return MakeMesh(verts, faces);
}

struct TeamCase {
    std::string name;
    std::function<Mesh()> make;
    bool budgetReached;
};

void PrintTo(const TeamCase& c, std::ostream* os) {
    *os << c.name;
}

class HeightQueryTeam : public testing::TestWithParam<TeamCase> {};

// On 1, 2, 3, 5, 8 and 15 threads the build makes the reference tree (the same
// shape, every leaf the same items) and the same patches, so every answer is the
// same bit for bit.
TEST_P(HeightQueryTeam, BuildsTheReferenceTreeOnEveryThreadCount) {
    const Mesh mesh = GetParam().make();
    HeightQuery one;
    one.threads = 1;
    one.Build(mesh);
    const ReferenceTree reference(one);
    EXPECT_EQ(reference.budgetReached, GetParam().budgetReached);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> in(-0.05f, 1.05f);
    const HeightQueryStats base = one.Stats();
    std::vector<Point2> points;
    for (const auto& node : reference.nodes)
        if (node.firstChild < 0) points.push_back((node.box.pmin + node.box.pmax) * 0.5f);
    for (int k = 0; k < 5000; ++k)
        points.push_back(base.rootBox.pmin +
                         MakePoint2(in(rng) * (base.rootBox.pmax.x - base.rootBox.pmin.x),
                                    in(rng) * (base.rootBox.pmax.y - base.rootBox.pmin.y)));
    for (const Point3& v : mesh.verts)
        points.push_back(MakePoint2(v));
    for (int threads : {1, 2, 3, 5, 8, 15}) {
        HeightQuery q;
        q.threads = threads;
        q.Build(mesh);
        const HeightQueryStats s = q.Stats();
        ASSERT_EQ(s.budgetReached, reference.budgetReached) << threads;
        ASSERT_EQ(s.nodes, static_cast<int32_t>(reference.nodes.size())) << threads;
        ASSERT_EQ(s.itemRefs, base.itemRefs) << threads;
        ASSERT_EQ(s.largestLeaf, base.largestLeaf) << threads;
        ASSERT_EQ(
            std::memcmp(q.Patches(), one.Patches(), sizeof(CubicPatch) * size_t(q.PatchCount())), 0)
            << threads;
        for (const Point2& p : points) {
            const auto faces = q.LeafFaces(p);
            ASSERT_EQ(std::vector<int32_t>(faces.begin(), faces.end()), reference.Leaf(p).items)
                << threads << " threads at " << p.x << ", " << p.y;
            float a = kUntouched, b = kUntouched;
            q.Query(p, a);
            one.Query(p, b);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << threads;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, HeightQueryTeam,
    // Above the size from which the build uses its team (some 16,000 faces).
    testing::Values(TeamCase{"JitteredGrid", [] { return MakeGrid(100, 1.0f, 0.4f, Rolling, 12); },
                             false},
                    TeamCase{"StackedOverAGrid",
                             [] {
                                 return Merge(StackedMesh(StackCase{"", true, true}),
                                              MakeGrid(95, 0.3f, 0.4f, Rolling, 9));
                             },
                             true},
                    TeamCase{"FanFromAFarVertex", [] { return FanMesh(17000); }, true}),
    [](const testing::TestParamInfo<TeamCase>& info) { return info.param.name; });

// n x n cells whose widths grow by `ratio` from cell to cell in x and in y, so
// neighbouring regions differ in face size by up to ratio^n.
Mesh MakeGradedGrid(int n, float ratio) {
    std::vector<float> at{0.0f};
    for (int i = 0; i < n; ++i) at.push_back(at.back() + std::pow(ratio, float(i)));
    std::vector<Point3> verts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            verts.emplace_back(at[i], at[j], Rolling(at[i] * 0.01f, at[j] * 0.01f));
    std::vector<Tri> faces;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const DWORD a = DWORD(j * (n + 1) + i), b = a + 1, d = a + DWORD(n + 1), c = d + 1;
            faces.push_back({a, b, c});
            faces.push_back({a, c, d});
        }
    }
    return MakeMesh(verts, faces);
}

struct OrdinaryCase {
    std::string name;
    std::function<Mesh()> make;
};

class HeightQueryOrdinaryTree : public testing::TestWithParam<OrdinaryCase> {};

// Terrain meshes of the benchmark's sizes, strongly jittered, graded and tiny ones
// never reach the budget: they use less than a quarter of it, and their trees are
// exactly the split rule's (which CheckConsistency verifies node by node).
TEST_P(HeightQueryOrdinaryTree, StaysFarBelowTheBudget) {
    const Mesh mesh = GetParam().make();
    HeightQuery q;
    q.Build(mesh);
    const HeightQueryStats s = q.Stats();
    EXPECT_EQ(s.treePatches, mesh.getNumFaces());
    EXPECT_FALSE(s.budgetReached);
    EXPECT_LE(4 * int64_t(s.nodes), s.nodeBudget) << s.nodes << " nodes";
    EXPECT_LE(4 * s.itemRefs, s.refBudget) << s.itemRefs << " references";
    EXPECT_TRUE(q.CheckConsistency());
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, HeightQueryOrdinaryTree,
    testing::Values(
        OrdinaryCase{"OneQuad", [] { return MakeGrid(1, 1.0f, 0.0f, Rolling); }},
        OrdinaryCase{"TenThousandFaces", [] { return MakeGrid(71, 1.0f, 0.35f, Rolling); }},
        OrdinaryCase{"HundredThousandFaces", [] { return MakeGrid(224, 1.0f, 0.35f, Rolling); }},
        OrdinaryCase{"StronglyJittered", [] { return MakeGrid(120, 1.0f, 0.49f, Rolling, 8); }},
        OrdinaryCase{"Graded", [] { return MakeGradedGrid(90, 1.06f); }}),
    [](const testing::TestParamInfo<OrdinaryCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A large mesh has its tree's overlap tests run on the worker threads: the tree,
// every leaf and every answer are the same for any number of threads, a grid of two
// merged meshes (faces of one overlapping the other's) included.
TEST(HeightQueryTree, TheSameTreeOnAnyNumberOfThreads) {
    const Mesh meshes[] = {MakeGrid(110, 0.5f, 0.45f, Rolling, 13),
                           Merge(MakeGrid(100, 0.5f, 0.4f, Rolling, 21), MakeGrid(30, 1.6f, 0.4f, Rolling, 4))};
    const int before = WorkerThreadCount();
    for (const Mesh& mesh : meshes) {
        ASSERT_GT(mesh.numFaces, 20000);
        SetWorkerThreadCount(1);
        HeightQuery serial;
        serial.Build(mesh);
        ASSERT_TRUE(serial.CheckConsistency());
        const HeightQueryStats s = serial.Stats();
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> in(-1.0f, 56.0f);
        std::vector<Point2> points(3000);
        for (Point2& p : points) p = MakePoint2(in(rng), in(rng));
        for (int threads : {2, 3, 8}) {
            SCOPED_TRACE(threads);
            SetWorkerThreadCount(threads);
            HeightQuery q;
            q.Build(mesh);
            const HeightQueryStats t = q.Stats();
            EXPECT_EQ(t.nodes, s.nodes);
            EXPECT_EQ(t.leaves, s.leaves);
            EXPECT_EQ(t.itemRefs, s.itemRefs);
            EXPECT_EQ(t.largestLeaf, s.largestLeaf);
            EXPECT_EQ(t.maxDepth, s.maxDepth);
            EXPECT_EQ(t.budgetReached, s.budgetReached);
            for (const Point2& p : points) {
                const auto a = serial.LeafFaces(p), b = q.LeafFaces(p);
                ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
                float ha = -7.0f, hb = -7.0f;
                serial.Query(p, ha);
                q.Query(p, hb);
                ASSERT_EQ(std::memcmp(&ha, &hb, sizeof ha), 0);
            }
        }
    }
    SetWorkerThreadCount(before);
}

}  // namespace
