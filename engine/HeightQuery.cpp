// Height query: one cubic triangle patch per usable face of the terrain mesh, found
// through a quadtree over XY.
//
// The patch follows the idea of PN triangles (Vlachos, Peters, Boyd and Mitchell,
// "Curved PN Triangles", I3D 2001) for a height field: the edge controls lie on the
// tangent planes of the corners' vertex normals; the centre control is the mean of
// the three corners' tangent-plane heights above the points two thirds of the way
// to the centroid. The quadtree is a region quadtree (Samet, "The Quadtree and
// Related Hierarchical Data Structures", 1984) whose items are copied into every
// child they overlap; the queries read it flattened, with a jump table over its
// first levels.
#include "engine/HeightQuery.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "engine/GeometryHelpers.h"
#include "engine/ThreadTeam.h"
#include "platform/core/WorkerThreads.h"
#include "platform/mesh/Mesh.h"

namespace {

constexpr float kThird = 0.3333333f;
constexpr float kTwoThirds = 0.666666f;
constexpr int32_t kMaxDepth = 16;
// The tree's budget: nodes and leaf references per tree patch, plus a base that
// covers meshes of a handful of faces. Terrain meshes use at most about a fifth of
// the nodes and a seventh of the references (the header gives the figures).
constexpr int64_t kNodesPerPatch = 8;
constexpr int64_t kNodesBase = 65536;
constexpr int64_t kRefsPerPatch = 64;
constexpr int64_t kRefsBase = 65536;
// The flat arrays index nodes and references with int32.
constexpr int64_t kBudgetCap = int64_t(1) << 30;
// Levels resolved through the jump table at most: 4^11 entries, 32 MiB.
constexpr int32_t kJumpDepthCap = 11;
// Meshes below this many faces build on the calling thread alone.
constexpr int32_t kParallelFaces = 16384;
// Items per share of the overlap tests, and per batch of a level's nodes.
constexpr int32_t kChunkItems = 2048;
constexpr size_t kBatchItems = 1 << 18;

// Runs body(begin, end) over ranges of [0, count) on the team (or the caller),
// ranges of at least `grain` indices.
template <class Body>
void ForRanges(ThreadTeam* team, int32_t count, Body&& body, int32_t grain = 4096) {
    if (count <= 0) return;
    if (!team || team->Size() == 1 || count <= grain) {
        body(0, count);
        return;
    }
    const int32_t ranges = std::min<int32_t>((count + grain - 1) / grain, team->Size() * 8);
    team->Run(ranges, [&](int r) {
        body(static_cast<int32_t>(static_cast<int64_t>(count) * r / ranges),
             static_cast<int32_t>(static_cast<int64_t>(count) * (r + 1) / ranges));
    });
}

// Height above p + factor * (q - p) on the tangent plane through p with normal n.
// A normal with z = 0 (faces of opposite orientation cancel) has no tangent plane
// over XY, and one with a z close enough to 0 overflows: both take the straight
// line from p to q instead, the facet's own rise. The choice depends only on p, n
// and q, so two faces that share an edge still share its controls.
float ControlHeight(const Point3& p, const Point3& n, const Point3& q, float factor) {
    if (n.z != 0.0f && ::IsFinite(n)) {
        const float h = static_cast<float>(
            double(p.z) + ((double(p.x) - double(q.x)) * double(n.x) +
                           (double(p.y) - double(q.y)) * double(n.y)) /
                              double(n.z) * double(factor));
        if (std::isfinite(h)) return h;
    }
    return static_cast<float>(double(p.z) + (double(q.z) - double(p.z)) * double(factor));
}

// The patch coordinates of p, with w = 1 - u - v carried in double and stored as a
// float. True when p lies in the triangle: u, v and w not below 0. The tests are
// written as negated >= rather than <: the same for every number, but a NaN (a
// query point far beyond float range) counts as outside instead of passing.
inline bool PatchCoordinates(const Matrix2& inverse, const Point2& p, float& u, float& v,
                             float& w) {
    const Point2 st = p * inverse;
    u = st.x;
    v = st.y;
    w = static_cast<float>(1.0 - double(u) - double(v));
    return !(!(u >= 0.0f) || !(v >= 0.0f) || !(w >= 0.0f));
}

// The cubic over the control net, in double, rounded once.
inline float PatchHeight(const float* c, float u, float v, float w) {
    const double U = u, V = v, W = w;
    return static_cast<float>(W * W * (c[0] * W + c[1] * U + c[2] * V) +
                              U * U * (c[6] * U + c[3] * W + c[7] * V) +
                              V * V * (c[9] * V + c[8] * U + c[5] * W) + c[4] * U * V * W);
}

// A node at depth d with at most d items stays a leaf, so empty and sparse regions
// stop at once and a pile of patches over one point stops at depth 16.
inline bool SplitRule(int32_t count, int32_t depth) { return count > depth && depth < kMaxDepth; }

// Child k of a node's box (index = x half + 2 * y half).
FBox2 ChildBox(const FBox2& box, int k) {
    const Point2 half = (box.pmax - box.pmin) * 0.5f;
    const int j = k & 1, i = k >> 1;
    const Point2 lo = box.pmin + MakePoint2(float(j) * half.x, float(i) * half.y);
    return FBox2(lo, lo + half);
}

Point2 BoxCentre(const FBox2& box) { return (box.pmin + box.pmax) * 0.5f; }

}  // namespace

// ---------------------------------------------------------------------------
// CubicPatch

Matrix2 CubicPatch::FrameInverse(const Point2& p0, const Point2& p1, const Point2& p2) {
    Matrix2 frame;
    frame.SetRow(0, p1 - p0);
    frame.SetRow(1, p2 - p0);
    frame.SetRow(2, p0);
    frame.Invert();
    return frame;
}

bool CubicPatch::IsFinite(const Matrix2& m) {
    for (int r = 0; r < 3; ++r)
        if (!std::isfinite(m.m[r].x) || !std::isfinite(m.m[r].y)) return false;
    return true;
}

void CubicPatch::Build(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& n0,
                       const Point3& n1, const Point3& n2) {
    corners[0] = MakePoint2(p0.x, p0.y);
    corners[1] = MakePoint2(p1.x, p1.y);
    corners[2] = MakePoint2(p2.x, p2.y);
    // The centroid through the host's Point3 sum and component-wise division, in
    // float like every host operation; only the control formulas below carry
    // double intermediates.
    const Point3 cc = (p0 + p1 + p2) / Point3(3.0f, 3.0f, 3.0f);

    float* c = controls;
    c[0] = p0.z;
    c[1] = ControlHeight(p0, n0, p1, kThird);
    c[2] = ControlHeight(p0, n0, p2, kThird);
    c[3] = ControlHeight(p1, n1, p0, kThird);
    const float f0 = ControlHeight(p0, n0, cc, kTwoThirds);
    const float f1 = ControlHeight(p1, n1, cc, kTwoThirds);
    const float f2 = ControlHeight(p2, n2, cc, kTwoThirds);
    c[4] = static_cast<float>(2.0 * (double(f0) + double(f1) + double(f2)));
    c[5] = ControlHeight(p2, n2, p0, kThird);
    c[6] = p1.z;
    c[7] = ControlHeight(p1, n1, p2, kThird);
    c[8] = ControlHeight(p2, n2, p1, kThird);
    c[9] = p2.z;
    for (int k : {1, 2, 3, 5, 7, 8}) c[k] = static_cast<float>(double(c[k]) * 3.0);

    inverse = FrameInverse(corners[0], corners[1], corners[2]);
}

void CubicPatch::Eval(const Point2& p, float& out) const {
    float u, v, w;
    if (!PatchCoordinates(inverse, p, u, v, w)) return;
    out = PatchHeight(controls, u, v, w);
}

bool CubicPatch::Contains(const Point2& p) const {
    const Point2 st = p * inverse;
    if (!(st.x >= 0.0f)) return false;
    if (!(st.y >= 0.0f)) return false;
    if (!(double(st.x) + double(st.y) <= 1.0)) return false;
    return true;
}

bool CubicPatch::Overlaps(const FBox2& box) const {
    for (const Point2& corner : corners)
        if (box.Contains(corner)) return true;

    const Point2 lo = box.pmin;
    const Point2 hi = box.pmax;
    const Point2 loHi = MakePoint2(box.pmin.x, box.pmax.y);
    const Point2 hiLo = MakePoint2(box.pmax.x, box.pmin.y);
    if (Contains(lo) || Contains(hi) || Contains(loHi) || Contains(hiLo)) return true;

    for (int k = 0; k < 3; ++k) {
        const Point2& a = corners[k];
        const Point2& b = corners[(k + 1) % 3];
        if (SegmentsCross(a, b, loHi, hiLo)) return true;
        if (SegmentsCross(a, b, lo, hi)) return true;
    }
    return false;
}

#if defined(__SSE2__) || defined(_M_X64)
namespace {

// Four boxes side by side, one per vector lane.
struct Boxes4 {
    __m128 lox, loy, hix, hiy;
    explicit Boxes4(const FBox2 b[4])
        : lox(_mm_setr_ps(b[0].pmin.x, b[1].pmin.x, b[2].pmin.x, b[3].pmin.x)),
          loy(_mm_setr_ps(b[0].pmin.y, b[1].pmin.y, b[2].pmin.y, b[3].pmin.y)),
          hix(_mm_setr_ps(b[0].pmax.x, b[1].pmax.x, b[2].pmax.x, b[3].pmax.x)),
          hiy(_mm_setr_ps(b[0].pmax.y, b[1].pmax.y, b[2].pmax.y, b[3].pmax.y)) {}
};

inline __m128 Ge(__m128 a, __m128 b) {
    return _mm_cmpge_ps(a, b);
}
inline __m128 Le(__m128 a, __m128 b) {
    return _mm_cmple_ps(a, b);
}
inline __m128 Positive(__m128 a) {
    return _mm_cmpgt_ps(a, _mm_setzero_ps());
}
inline __m128 Splat(float v) {
    return _mm_set1_ps(v);
}

// CubicPatch::Overlaps against the four boxes, lane by lane, with the very float
// operations of the scalar tests (the differences and products that several tests
// share are taken once: the same operands give the same bits), so every lane
// decides as Overlaps does. The comparisons are false for NaN, as the scalar ones.
unsigned Overlaps4(const CubicPatch& p, const Boxes4& b) {
    const __m128 zero = _mm_setzero_ps();
    __m128 hit = zero;
    // A corner in the box (FBox2::Contains).
    for (const Point2& c : p.corners) {
        const __m128 cx = Splat(c.x), cy = Splat(c.y);
        hit = _mm_or_ps(hit, _mm_and_ps(_mm_and_ps(Ge(cx, b.lox), Le(cx, b.hix)),
                                        _mm_and_ps(Ge(cy, b.loy), Le(cy, b.hiy))));
    }
    // A box corner in the triangle (CubicPatch::Contains): s >= 0, t >= 0 and
    // s + t <= 1 with the sum in double. The float sum decides that last test
    // unless it comes out exactly 1 (or not a number): below 1 the exact sum is
    // below 1, above 1 it exceeds 1 by more than the double's rounding.
    const Matrix2& m = p.inverse;
    const __m128 sxLo = _mm_mul_ps(b.lox, Splat(m.m[0].x)),
                 sxHi = _mm_mul_ps(b.hix, Splat(m.m[0].x));
    const __m128 syLo = _mm_mul_ps(b.loy, Splat(m.m[1].x)),
                 syHi = _mm_mul_ps(b.hiy, Splat(m.m[1].x));
    const __m128 txLo = _mm_mul_ps(b.lox, Splat(m.m[0].y)),
                 txHi = _mm_mul_ps(b.hix, Splat(m.m[0].y));
    const __m128 tyLo = _mm_mul_ps(b.loy, Splat(m.m[1].y)),
                 tyHi = _mm_mul_ps(b.hiy, Splat(m.m[1].y));
    const __m128 s2 = Splat(m.m[2].x), t2 = Splat(m.m[2].y), one = Splat(1.0f);
    auto contains = [&](__m128 sx, __m128 sy, __m128 tx, __m128 ty) {
        const __m128 st = _mm_add_ps(_mm_add_ps(sx, sy), s2);
        const __m128 tt = _mm_add_ps(_mm_add_ps(tx, ty), t2);
        const __m128 both = _mm_and_ps(Ge(st, zero), Ge(tt, zero));
        const __m128 sum = _mm_add_ps(st, tt);
        const __m128 below = _mm_cmplt_ps(sum, one);
        const __m128 open = _mm_andnot_ps(_mm_or_ps(below, _mm_cmpgt_ps(sum, one)), both);
        if (_mm_movemask_ps(open) == 0) return _mm_and_ps(both, below);
        const __m128d d1 = _mm_set1_pd(1.0);
        const __m128d lowSum = _mm_add_pd(_mm_cvtps_pd(st), _mm_cvtps_pd(tt));
        const __m128d highSum =
            _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(st, st)), _mm_cvtps_pd(_mm_movehl_ps(tt, tt)));
        const __m128 sumIn =
            _mm_shuffle_ps(_mm_castpd_ps(_mm_cmple_pd(lowSum, d1)),
                           _mm_castpd_ps(_mm_cmple_pd(highSum, d1)), _MM_SHUFFLE(2, 0, 2, 0));
        return _mm_and_ps(both, sumIn);
    };
    hit = _mm_or_ps(hit, contains(sxLo, syLo, txLo, tyLo)); // minimum
    hit = _mm_or_ps(hit, contains(sxHi, syHi, txHi, tyHi)); // maximum
    hit = _mm_or_ps(hit, contains(sxLo, syHi, txLo, tyHi)); // (minimum.x, maximum.y)
    hit = _mm_or_ps(hit, contains(sxHi, syLo, txHi, tyLo)); // (maximum.x, minimum.y)
    // A triangle edge crossing a box diagonal (SegmentsCross, its LeftOf tests):
    // the first diagonal runs from (lo.x, hi.y) to (hi.x, lo.y), the second from lo
    // to hi. Each triangle corner against each diagonal line:
    const __m128 dx = _mm_sub_ps(b.hix, b.lox);
    const __m128 dy1 = _mm_sub_ps(b.loy, b.hiy), dy2 = _mm_sub_ps(b.hiy, b.loy);
    __m128 side1[3], side2[3];
    for (int k = 0; k < 3; ++k) {
        const __m128 cx = _mm_sub_ps(Splat(p.corners[k].x), b.lox);
        side1[k] = Positive(_mm_sub_ps(_mm_mul_ps(dx, _mm_sub_ps(Splat(p.corners[k].y), b.hiy)),
                                       _mm_mul_ps(dy1, cx)));
        side2[k] = Positive(_mm_sub_ps(_mm_mul_ps(dx, _mm_sub_ps(Splat(p.corners[k].y), b.loy)),
                                       _mm_mul_ps(dy2, cx)));
    }
    // ... and the box corners against each edge's line.
    for (int k = 0; k < 3; ++k) {
        const Point2& a = p.corners[k];
        const Point2& e = p.corners[(k + 1) % 3];
        const __m128 ex = Splat(e.x - a.x), ey = Splat(e.y - a.y);
        const __m128 ax = Splat(a.x), ay = Splat(a.y);
        const __m128 wxLo = _mm_mul_ps(ey, _mm_sub_ps(b.lox, ax)),
                     wxHi = _mm_mul_ps(ey, _mm_sub_ps(b.hix, ax));
        const __m128 wyLo = _mm_mul_ps(ex, _mm_sub_ps(b.loy, ay)),
                     wyHi = _mm_mul_ps(ex, _mm_sub_ps(b.hiy, ay));
        const __m128 atLoHi = Positive(_mm_sub_ps(wyHi, wxLo)),
                     atHiLo = Positive(_mm_sub_ps(wyLo, wxHi));
        const __m128 atLo = Positive(_mm_sub_ps(wyLo, wxLo)),
                     atHi = Positive(_mm_sub_ps(wyHi, wxHi));
        const int j = (k + 1) % 3;
        hit =
            _mm_or_ps(hit, _mm_and_ps(_mm_xor_ps(atLoHi, atHiLo), _mm_xor_ps(side1[k], side1[j])));
        hit = _mm_or_ps(hit, _mm_and_ps(_mm_xor_ps(atLo, atHi), _mm_xor_ps(side2[k], side2[j])));
    }
    return static_cast<unsigned>(_mm_movemask_ps(hit));
}

} // namespace
#else
namespace {

struct Boxes4 {
    const FBox2* boxes;
    explicit Boxes4(const FBox2 b[4]) : boxes(b) {}
};

unsigned Overlaps4(const CubicPatch& p, const Boxes4& b) {
    unsigned mask = 0;
    for (int k = 0; k < 4; ++k)
        if (p.Overlaps(b.boxes[k])) mask |= 1u << k;
    return mask;
}

} // namespace
#endif

unsigned CubicPatch::OverlapsFour(const FBox2 boxes[4]) const {
    return Overlaps4(*this, Boxes4(boxes));
}

// ---------------------------------------------------------------------------
// QuadNode

void QuadNode::Build(const FBox2& nodeBox, int32_t nodeCount,
                     std::vector<const CubicPatch*>&& nodeItems, int32_t depth) {
    box = nodeBox;
    centre = BoxCentre(box);

    if (!SplitRule(nodeCount, depth)) {
        items = std::move(nodeItems);
        items.shrink_to_fit();
        count = nodeCount;
        return;
    }

    FBox2 childBox[4];
    std::vector<const CubicPatch*> childItems[4];
    for (int k = 0; k < 4; ++k) {
        childBox[k] = ChildBox(box, k);
        for (const CubicPatch* patch : nodeItems)
            if (patch->Overlaps(childBox[k])) childItems[k].push_back(patch);
    }
    // The children hold their own copies; free ours before descending.
    std::vector<const CubicPatch*>().swap(nodeItems);
    items.clear();
    count = 0;
    for (int k = 0; k < 4; ++k) {
        children[k] = std::make_unique<QuadNode>();
        const int32_t n = static_cast<int32_t>(childItems[k].size());
        children[k]->Build(childBox[k], n, std::move(childItems[k]), depth + 1);
    }
}

const QuadNode* QuadNode::Leaf(const Point2& p) const {
    const QuadNode* node = this;
    while (!node->IsLeaf()) {
        const int k = (p.x > node->centre.x ? 1 : 0) + (p.y > node->centre.y ? 2 : 0);
        node = node->children[k].get();
    }
    return node;
}

void QuadNode::Query(const Point2& p, float& out) const {
    for (const CubicPatch* patch : Leaf(p)->items) patch->Eval(p, out);
}

void QuadNode::Release() {
    std::vector<const CubicPatch*>().swap(items);
    count = 0;
    if (!children[0]) return;
    for (auto& child : children) {
        if (!child) continue;
        child->Release();
        child.reset();
    }
}

// ---------------------------------------------------------------------------
// HeightQuery

void HeightQuery::Build(const Mesh& mesh) {
    try {
        BuildUnguarded(mesh);
    } catch (...) {
        // Out of memory: an empty query answers nothing rather than half a tree.
        Clear();
    }
}

void HeightQuery::BuildUnguarded(const Mesh& mesh) {
    if (IsBuilt()) Clear();

    const int32_t faceCount =
        std::max(0, std::min(mesh.getNumFaces(), static_cast<int32_t>(mesh.faces.size())));
    const int32_t vertCount =
        std::max(0, std::min(mesh.getNumVerts(), static_cast<int32_t>(mesh.verts.size())));
    const Point3* verts = mesh.verts.data();
    patchCount = faceCount;
    // A large mesh is built on a team: what each face gets (its test, normal and
    // patch) and every overlap test of the tree do not depend on other faces;
    // everything that does (the vertex normals' sums, the order of the tree's
    // items, the budget) stays on this thread in face order.
    const int threadCount = threads > 0 ? threads : WorkerThreadCount();
    std::unique_ptr<ThreadTeam> team;
    if (threadCount > 1 && faceCount >= kParallelFaces) team = std::make_unique<ThreadTeam>(threadCount);

    // A face is usable when its corners exist, are finite and span XY area. An
    // unusable face would answer NaN everywhere (its frame has no inverse), pass
    // every overlap test and drive the quadtree to depth 16 everywhere.
    inTree.assign(static_cast<size_t>(faceCount), 0);
    std::vector<Point3> unit(static_cast<size_t>(faceCount));
    ForRanges(team.get(), faceCount, [&](int32_t begin, int32_t end) {
        for (int32_t f = begin; f < end; ++f) {
            const Face& face = mesh.faces[static_cast<size_t>(f)];
            if (face.v[0] >= DWORD(vertCount) || face.v[1] >= DWORD(vertCount) ||
                face.v[2] >= DWORD(vertCount))
                continue;
            const Point3& p0 = verts[face.v[0]];
            const Point3& p1 = verts[face.v[1]];
            const Point3& p2 = verts[face.v[2]];
            if (!::IsFinite(p0) || !::IsFinite(p1) || !::IsFinite(p2)) continue;
            if (!CubicPatch::IsFinite(CubicPatch::FrameInverse(
                    MakePoint2(p0.x, p0.y), MakePoint2(p1.x, p1.y), MakePoint2(p2.x, p2.y))))
                continue;
            inTree[static_cast<size_t>(f)] = 1;
            unit[static_cast<size_t>(f)] = Normalize((p1 - p0) ^ (p2 - p0));
        }
    });
    // The sums in face order: their rounding depends on it.
    std::vector<Point3> normals(static_cast<size_t>(vertCount), Point3(0.0f, 0.0f, 0.0f));
    for (int32_t f = 0; f < faceCount; ++f) {
        if (!inTree[static_cast<size_t>(f)]) continue;
        const Face& face = mesh.faces[static_cast<size_t>(f)];
        const Point3& n = unit[static_cast<size_t>(f)];
        normals[face.v[0]] += n;
        normals[face.v[1]] += n;
        normals[face.v[2]] += n;
    }
    std::vector<Point3>().swap(unit);

    patches.assign(static_cast<size_t>(faceCount), CubicPatch{});
    ForRanges(team.get(), faceCount, [&](int32_t begin, int32_t end) {
        for (int32_t f = begin; f < end; ++f) {
            if (!inTree[static_cast<size_t>(f)]) continue;
            const Face& face = mesh.faces[static_cast<size_t>(f)];
            CubicPatch& patch = patches[static_cast<size_t>(f)];
            patch.Build(verts[face.v[0]], verts[face.v[1]], verts[face.v[2]], normals[face.v[0]],
                        normals[face.v[1]], normals[face.v[2]]);
            // Heights near the float limit overflow a control (the edge controls
            // carry a factor 3): such a patch would answer infinities or NaN.
            if (!std::all_of(std::begin(patch.controls), std::end(patch.controls),
                             [](float c) { return std::isfinite(c); }))
                inTree[static_cast<size_t>(f)] = 0;
        }
    });
    std::vector<Point3>().swap(normals);
    std::vector<int32_t> treeFaces;
    for (int32_t f = 0; f < faceCount; ++f)
        if (inTree[static_cast<size_t>(f)]) treeFaces.push_back(f);

    FBox2 box(MakePoint2(1e30f, 1e30f), MakePoint2(-1e30f, -1e30f));
    for (int32_t i = 0; i < vertCount; ++i)
        if (::IsFinite(verts[i])) box += MakePoint2(verts[i].x, verts[i].y);
    rootBox = box;

    BuildTree(std::move(treeFaces), team.get());
    BuildJumpTable();
}

// Level by level, so that a tree that meets its budget has spent it evenly over
// its area rather than all in the first quadrant; while the budget holds, every
// node splits or stays a leaf exactly as `QuadNode::Build` decides. Then laid out
// depth first with the four children of a node side by side: every subtree lies in
// one stretch of the array, so the last levels of a descent below the jump table
// read neighbouring cache lines.
//
// A level's nodes are decided in order, in batches: the overlap tests of a batch
// (the costly part) run on the team, the budget decisions then follow the serial
// order exactly. Near the reference budget the tests of a node stop once its
// children hold more references than the budget leaves it: its split is refused
// either way, and the count found so far proves it.
void HeightQuery::BuildTree(std::vector<int32_t>&& treeFaces, ThreadTeam* team) {
    const int64_t treePatches = static_cast<int64_t>(treeFaces.size());
    nodeBudget = std::min(kNodesPerPatch * treePatches + kNodesBase, kBudgetCap);
    refBudget = std::min(kRefsPerPatch * treePatches + kRefsBase, kBudgetCap);
    budgetReached = false;

    // Nodes breadth first, a level's side by side. The items of the open level lie
    // in `level` (node by node), those of the next in `next`; a node that stays a
    // leaf moves its items to `kept`, level by level. Items are face numbers in face
    // order.
    struct BuildNode {
        FBox2 box;
        int32_t firstChild; // index of child 0 in `tree`; -1 in a leaf
        int32_t count;      // items
        int64_t begin;      // first item: in `level` while open, in `kept` once a leaf
    };
    std::vector<BuildNode> tree{BuildNode{rootBox, -1, static_cast<int32_t>(treePatches), 0}};
    std::vector<int32_t> level = std::move(treeFaces), next, kept;
    int64_t refs = treePatches;  // references held by the leaves and the open level

    // Per candidate of a batch (a node the split rule would split): its child boxes,
    // the overlap bits of its items (bit k: child k) and its children's counts.
    struct Candidate {
        size_t node;
        FBox2 childBox[4];
        size_t maskBegin; // its items' bits in `masks`
        int64_t childCount[4];
        int64_t limit; // more child references than this refuse the split
        bool tested;   // masks and counts computed
        bool over;     // tests stopped once more than `limit` were found
        int64_t ChildRefs() const {
            return childCount[0] + childCount[1] + childCount[2] + childCount[3];
        }
    };
    std::vector<Candidate> batch;
    std::vector<uint8_t> masks;
    std::unique_ptr<std::atomic<int64_t>[]> found; // per candidate: references found so far
    struct Chunk {
        size_t candidate;
        int32_t begin, end; // item range within the candidate
        int64_t value[4];   // the range's counts per child
        bool skipped;       // not tested: its candidate was already over its limit
    };
    std::vector<Chunk> chunks;

    // The items of the given candidates cut into ranges of about kChunkItems, run(chunk)
    // on each on the team, then the ranges' values summed into their candidates.
    auto share = [&](const std::vector<size_t>& which, auto&& run, auto&& add) {
        chunks.clear();
        for (size_t c : which) {
            const int32_t count = tree[batch[c].node].count;
            for (int32_t b = 0; b < count; b += kChunkItems)
                chunks.push_back(
                    Chunk{c, b, std::min(count, b + kChunkItems), {0, 0, 0, 0}, false});
        }
        ForRanges(
            team, static_cast<int32_t>(chunks.size()),
            [&](int32_t begin, int32_t end) {
                for (int32_t k = begin; k < end; ++k)
                    run(chunks[static_cast<size_t>(k)]);
            },
            1);
        for (const Chunk& chunk : chunks)
            add(batch[chunk.candidate], chunk);
    };
    auto overlapTests = [&](Chunk& chunk) {
        const Candidate& cand = batch[chunk.candidate];
        std::atomic<int64_t>& sofar = found[chunk.candidate];
        if (sofar.load(std::memory_order_relaxed) > cand.limit) {
            chunk.skipped = true;
            return;
        }
        const int32_t* items = level.data() + tree[cand.node].begin;
        uint8_t* bits = masks.data() + cand.maskBegin;
        const Boxes4 lanes(cand.childBox);
        int64_t count[4] = {0, 0, 0, 0};
        for (int32_t i = chunk.begin; i < chunk.end; ++i) {
            const unsigned m = Overlaps4(patches[static_cast<size_t>(items[i])], lanes);
            bits[i] = static_cast<uint8_t>(m);
            for (int k = 0; k < 4; ++k)
                count[k] += (m >> k) & 1;
        }
        for (int k = 0; k < 4; ++k)
            chunk.value[k] = count[k];
        sofar.fetch_add(count[0] + count[1] + count[2] + count[3], std::memory_order_relaxed);
    };
    // After the tests of the given candidates, before their counts are added.
    auto startCounts = [&](const std::vector<size_t>& which) {
        for (size_t c : which) {
            batch[c].tested = true;
            for (int k = 0; k < 4; ++k)
                batch[c].childCount[k] = 0;
        }
    };
    auto addCounts = [](Candidate& cand, const Chunk& chunk) {
        for (int k = 0; k < 4; ++k)
            cand.childCount[k] += chunk.value[k];
        if (chunk.skipped) {
            cand.tested = false;
            cand.over = true;
        }
    };
    auto keep = [&](BuildNode& node) {
        const int64_t at = static_cast<int64_t>(kept.size());
        kept.insert(kept.end(), level.begin() + node.begin,
                    level.begin() + node.begin + node.count);
        node.begin = at;
    };

    size_t levelBegin = 0;
    for (int32_t depth = 0; levelBegin < tree.size(); ++depth) {
        const size_t levelEnd = tree.size();
        next.clear();
        size_t at = levelBegin;
        while (at < levelEnd) {
            // A batch: the level's next nodes, of which those the split rule would
            // split become candidates, up to about kBatchItems items.
            batch.clear();
            size_t items = 0;
            const size_t batchBegin = at;
            for (; at < levelEnd && (batch.empty() || items < kBatchItems); ++at) {
                if (!SplitRule(tree[at].count, depth)) continue;
                Candidate cand{
                    at, {}, items, {0, 0, 0, 0}, std::numeric_limits<int64_t>::max(), false, false};
                for (int k = 0; k < 4; ++k)
                    cand.childBox[k] = ChildBox(tree[at].box, k);
                batch.push_back(cand);
                items += static_cast<size_t>(tree[at].count);
            }
            masks.resize(items);
            found = std::make_unique<std::atomic<int64_t>[]>(batch.size());
            for (size_t c = 0; c < batch.size(); ++c)
                found[c].store(0, std::memory_order_relaxed);
            const int64_t refsBefore = refs;

            // The tests, unless no node is left in the budget. Near the reference
            // budget a candidate's tests stop once it has more references than it
            // could take with the references as they stand now.
            if (!batch.empty() && static_cast<int64_t>(tree.size()) + 4 <= nodeBudget) {
                std::vector<size_t> all(batch.size());
                for (size_t c = 0; c < batch.size(); ++c)
                    all[c] = c;
                if (refs + 3 * static_cast<int64_t>(items) > refBudget)
                    for (Candidate& cand : batch)
                        cand.limit = refBudget - refs + tree[cand.node].count;
                startCounts(all);
                share(all, overlapTests, addCounts);
            }

            // The decisions, in order, as the serial rule takes them.
            std::vector<size_t> split;
            for (size_t c = 0; c < batch.size(); ++c) {
                Candidate& cand = batch[c];
                const int64_t count = tree[cand.node].count;
                if (static_cast<int64_t>(tree.size()) + 4 > nodeBudget) {
                    budgetReached = true;
                    continue;
                }
                if (!cand.tested) {
                    // Its children hold more than the limit set with fewer
                    // references than there are now: refused as the full count
                    // would be.
                    if (cand.over && refs >= refsBefore) {
                        budgetReached = true;
                        continue;
                    }
                    cand.limit = std::numeric_limits<int64_t>::max();
                    found[c].store(0, std::memory_order_relaxed);
                    startCounts({c});
                    share({c}, overlapTests, addCounts);
                }
                if (refs - count + cand.ChildRefs() > refBudget) {
                    budgetReached = true;
                    continue;
                }
                refs += cand.ChildRefs() - count;
                tree[cand.node].firstChild = static_cast<int32_t>(tree.size());
                for (int k = 0; k < 4; ++k) {
                    tree.push_back(BuildNode{cand.childBox[k], -1,
                                             static_cast<int32_t>(cand.childCount[k]),
                                             static_cast<int64_t>(next.size())});
                    next.resize(next.size() + static_cast<size_t>(cand.childCount[k]));
                }
                split.push_back(c);
            }
            // The children's items, in face order.
            ForRanges(
                team, static_cast<int32_t>(split.size()),
                [&](int32_t begin, int32_t end) {
                    for (int32_t s = begin; s < end; ++s) {
                        const Candidate& cand = batch[split[static_cast<size_t>(s)]];
                        const BuildNode& parent = tree[cand.node];
                        const int32_t* items = level.data() + parent.begin;
                        const uint8_t* bits = masks.data() + cand.maskBegin;
                        int32_t* out[4];
                        for (int k = 0; k < 4; ++k)
                            out[k] = next.data() +
                                     tree[static_cast<size_t>(parent.firstChild) + k].begin;
                        for (int32_t i = 0; i < parent.count; ++i)
                            for (int k = 0; k < 4; ++k)
                                if (bits[i] & (1u << k)) *out[k]++ = items[i];
                    }
                },
                1);
            // This batch's nodes that stay leaves keep their items.
            for (size_t i = batchBegin; i < at; ++i)
                if (tree[i].firstChild < 0) keep(tree[i]);
        }
        std::swap(level, next);
        levelBegin = levelEnd;
    }
    std::vector<int32_t>().swap(level);
    std::vector<int32_t>().swap(next);

    nodes.reserve(tree.size());
    leafItems.reserve(kept.size());
    struct Layout {
        HeightQuery& q;
        const std::vector<BuildNode>& tree;
        const std::vector<int32_t>& kept;
        void Lay(size_t from, size_t index) {
            const BuildNode& node = tree[from];
            if (node.firstChild < 0) {
                q.nodes[index].first = static_cast<int32_t>(q.leafItems.size());
                q.nodes[index].count = node.count;
                q.leafItems.insert(q.leafItems.end(), kept.begin() + node.begin,
                                   kept.begin() + node.begin + node.count);
                return;
            }
            const size_t block = q.nodes.size();
            q.nodes[index].first = static_cast<int32_t>(block);
            q.nodes[index].count = -1;
            const size_t child = static_cast<size_t>(node.firstChild);
            for (size_t k = 0; k < 4; ++k)
                q.nodes.push_back(FlatNode{BoxCentre(tree[child + k].box), 0, 0});
            for (size_t k = 0; k < 4; ++k) Lay(child + k, block + k);
        }
    };
    nodes.push_back(FlatNode{BoxCentre(rootBox), 0, 0});
    Layout{*this, tree, kept}.Lay(0, 0);
}

// The table's depth: as deep as the tree, but with no more entries than twice the
// leaves, so it costs about what the nodes cost.
void HeightQuery::BuildJumpTable() {
    int32_t treeDepth = 0;
    size_t leaves = 0;
    {
        std::vector<std::pair<int32_t, int32_t>> stack{{0, 0}};
        while (!stack.empty()) {
            const auto [index, d] = stack.back();
            stack.pop_back();
            treeDepth = std::max(treeDepth, d);
            const FlatNode& node = nodes[static_cast<size_t>(index)];
            if (node.count >= 0) {
                ++leaves;
                continue;
            }
            for (int k = 0; k < 4; ++k) stack.emplace_back(node.first + k, d + 1);
        }
    }
    jumpDepth = 0;
    while (jumpDepth < std::min(treeDepth, kJumpDepthCap) &&
           (size_t(1) << (2 * (jumpDepth + 1))) <= 2 * leaves)
        ++jumpDepth;
    const size_t side = size_t(1) << jumpDepth;

    // The dividing lines, with the same arithmetic as the build's child boxes. The
    // low-x-low-y child (0) and the high-x-high-y child (3) carry the x and the y
    // halves at once, since the x and y parts of a box are computed apart.
    xLines.assign(side - 1, 0.0f);
    yLines.assign(side - 1, 0.0f);
    std::vector<FBox2> boxes(side - 1);
    for (size_t i = 0; i + 1 < side; ++i) {
        boxes[i] = i == 0 ? rootBox : ChildBox(boxes[(i - 1) / 2], (i - 1) % 2 == 0 ? 0 : 3);
        const Point2 c = BoxCentre(boxes[i]);
        xLines[i] = c.x;
        yLines[i] = c.y;
    }

    jump.assign(side * side, JumpEntry{0, 0});
    struct Visit {
        int32_t index, depth;
        size_t xPath, yPath;
    };
    std::vector<Visit> stack{{0, 0, 0, 0}};
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        const FlatNode& node = nodes[static_cast<size_t>(v.index)];
        if (node.count < 0 && v.depth < jumpDepth) {
            for (size_t k = 0; k < 4; ++k)
                stack.push_back({node.first + int32_t(k), v.depth + 1, (v.xPath << 1) | (k & 1),
                                 (v.yPath << 1) | (k >> 1)});
            continue;
        }
        const JumpEntry entry = node.count < 0 ? JumpEntry{v.index, -1}
                                               : JumpEntry{node.first, node.count};
        const int shift = jumpDepth - v.depth;
        const size_t span = size_t(1) << shift;
        for (size_t y = 0; y < span; ++y) {
            JumpEntry* row = &jump[((v.yPath << shift) + y) << jumpDepth];
            for (size_t x = 0; x < span; ++x) row[(v.xPath << shift) + x] = entry;
        }
    }
}

HeightQuery::JumpEntry HeightQuery::FindLeaf(const Point2& p) const {
    size_t xi = 0, yi = 0;
    for (int32_t d = 0; d < jumpDepth; ++d) {
        xi = 2 * xi + 1 + (p.x > xLines[xi] ? 1 : 0);
        yi = 2 * yi + 1 + (p.y > yLines[yi] ? 1 : 0);
    }
    // A heap index at depth D, less 2^D - 1, is the path read as a number.
    const size_t base = (size_t(1) << jumpDepth) - 1;
    const JumpEntry at = jump[((yi - base) << jumpDepth) | (xi - base)];
    if (at.count >= 0) return at;
    const FlatNode* all = nodes.data();
    const FlatNode* node = all + at.first;
    while (node->count < 0)
        node = all + node->first + (p.x > node->centre.x ? 1 : 0) + (p.y > node->centre.y ? 2 : 0);
    return JumpEntry{node->first, node->count};
}

std::span<const int32_t> HeightQuery::LeafFaces(const Point2& p) const {
    if (nodes.empty()) return {};
    const JumpEntry at = FindLeaf(p);
    return {leafItems.data() + at.first, static_cast<size_t>(at.count)};
}

void HeightQuery::Query(const Point2& p, float& out) const {
    if (nodes.empty()) return;
    const JumpEntry at = FindLeaf(p);
    // The leaf's patches lie apart in memory: ask for all of them at once (for the
    // last 32 only, which the scan below reads first: more stand only in the long
    // leaves of a tree over stacked faces, where the scan mostly stops early).
    const int32_t* items = leafItems.data() + at.first;
    for (int32_t k = std::max(0, at.count - 32); k < at.count; ++k) {
        const CubicPatch* patch = &patches[static_cast<size_t>(items[k])];
        __builtin_prefetch(patch->controls);
        __builtin_prefetch(&patch->inverse);
    }
    // Every containing item would overwrite out in turn; the last one stands, so
    // scan from the back and stop at it.
    for (int32_t k = at.count; k-- > 0;) {
        const CubicPatch& patch = patches[static_cast<size_t>(items[k])];
        float u, v, w;
        if (PatchCoordinates(patch.inverse, p, u, v, w)) {
            out = PatchHeight(patch.controls, u, v, w);
            return;
        }
    }
}

void HeightQuery::Clear() {
    std::vector<CubicPatch>().swap(patches);
    std::vector<uint8_t>().swap(inTree);
    std::vector<FlatNode>().swap(nodes);
    std::vector<int32_t>().swap(leafItems);
    std::vector<float>().swap(xLines);
    std::vector<float>().swap(yLines);
    std::vector<JumpEntry>().swap(jump);
    jumpDepth = 0;
    nodeBudget = 0;
    refBudget = 0;
    budgetReached = false;
}

bool HeightQuery::InTree(int32_t f) const {
    return f >= 0 && static_cast<size_t>(f) < inTree.size() && inTree[static_cast<size_t>(f)];
}

HeightQueryStats HeightQuery::Stats() const {
    HeightQueryStats s;
    s.patchCount = patchCount;
    for (uint8_t used : inTree) s.treePatches += used;
    s.bytes = patches.capacity() * sizeof(CubicPatch) + inTree.capacity() +
              nodes.capacity() * sizeof(FlatNode) + leafItems.capacity() * sizeof(int32_t) +
              (xLines.capacity() + yLines.capacity()) * sizeof(float) +
              jump.capacity() * sizeof(JumpEntry);
    if (nodes.empty()) return s;
    s.rootBox = rootBox;
    s.rootCentre = nodes[0].centre;
    s.jumpDepth = jumpDepth;
    s.nodeBudget = nodeBudget;
    s.refBudget = refBudget;
    s.budgetReached = budgetReached;
    std::vector<std::pair<int32_t, int32_t>> stack{{0, 0}};  // node, depth
    while (!stack.empty()) {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        const FlatNode& node = nodes[static_cast<size_t>(index)];
        ++s.nodes;
        s.maxDepth = std::max(s.maxDepth, depth);
        if (node.count >= 0) {
            ++s.leaves;
            s.itemRefs += node.count;
            s.largestLeaf = std::max(s.largestLeaf, node.count);
            continue;
        }
        for (int k = 0; k < 4; ++k) stack.emplace_back(node.first + k, depth + 1);
    }
    return s;
}

bool HeightQuery::CheckConsistency() const {
    if (nodes.empty()) return patches.empty() && leafItems.empty();
    if (static_cast<int64_t>(nodes.size()) > nodeBudget ||
        static_cast<int64_t>(leafItems.size()) > refBudget)
        return false;
    // Each visit carries the patches that its parent hands down to it, recomputed
    // with the build's own overlap tests, so a leaf is checked against exactly the
    // list the build had to give it.
    struct Visit {
        int32_t index;
        int32_t depth;
        FBox2 box;
        std::vector<int32_t> faces;
    };
    std::vector<Visit> stack;
    {
        std::vector<int32_t> all;
        for (int32_t f = 0; f < patchCount; ++f)
            if (InTree(f)) all.push_back(f);
        stack.push_back({0, 0, rootBox, std::move(all)});
    }
    while (!stack.empty()) {
        const Visit visit = std::move(stack.back());
        stack.pop_back();
        if (visit.depth > kMaxDepth) return false;
        if (visit.index < 0 || static_cast<size_t>(visit.index) >= nodes.size()) return false;
        const FlatNode& node = nodes[static_cast<size_t>(visit.index)];
        if (node.centre != BoxCentre(visit.box)) return false;
        const int32_t count = static_cast<int32_t>(visit.faces.size());
        if (node.count < 0) {
            if (!SplitRule(count, visit.depth)) return false;
            if (node.first < 0 || size_t(node.first) + 4 > nodes.size()) return false;
            for (int k = 0; k < 4; ++k) {
                const FBox2 childBox = ChildBox(visit.box, k);
                std::vector<int32_t> faces;
                for (int32_t f : visit.faces)
                    if (patches[static_cast<size_t>(f)].Overlaps(childBox)) faces.push_back(f);
                stack.push_back({node.first + k, visit.depth + 1, childBox, std::move(faces)});
            }
            continue;
        }
        if (!budgetReached && SplitRule(count, visit.depth)) return false;
        if (node.count != count || node.first < 0 ||
            size_t(node.first) + size_t(node.count) > leafItems.size())
            return false;
        if (!std::equal(visit.faces.begin(), visit.faces.end(), leafItems.begin() + node.first))
            return false;
    }

    // Every path through the jump table lands where the descent lands.
    const size_t side = size_t(1) << jumpDepth;
    if (jump.size() != side * side || xLines.size() != side - 1 || yLines.size() != side - 1)
        return false;
    for (size_t yPath = 0; yPath < side; ++yPath) {
        for (size_t xPath = 0; xPath < side; ++xPath) {
            int32_t index = 0;
            size_t xi = 0, yi = 0;
            for (int32_t d = 0; d < jumpDepth; ++d) {
                const FlatNode& node = nodes[static_cast<size_t>(index)];
                if (node.centre.x != xLines[xi] || node.centre.y != yLines[yi]) return false;
                if (node.count >= 0) break;
                const size_t bx = (xPath >> (jumpDepth - 1 - d)) & 1;
                const size_t by = (yPath >> (jumpDepth - 1 - d)) & 1;
                index = node.first + static_cast<int32_t>(bx + 2 * by);
                xi = 2 * xi + 1 + bx;
                yi = 2 * yi + 1 + by;
            }
            const FlatNode& node = nodes[static_cast<size_t>(index)];
            const JumpEntry expected =
                node.count < 0 ? JumpEntry{index, -1} : JumpEntry{node.first, node.count};
            const JumpEntry& entry = jump[(yPath << jumpDepth) | xPath];
            if (entry.first != expected.first || entry.count != expected.count) return false;
        }
    }
    return true;
}
