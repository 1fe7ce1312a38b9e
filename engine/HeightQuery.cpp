// Height query: one cubic triangle patch per usable face of the terrain mesh, found
// through a quadtree over XY.
//
// The patch is the height part of a PN triangle (Vlachos, Peters, Boyd and
// Mitchell, "Curved PN Triangles", I3D 2001): the edge controls lie on the tangent
// planes of the corners' vertex normals, the centre control is the mean of the three
// corners' tangent-plane heights above points two thirds of the way to the centroid.
// The quadtree is a plain region quadtree with items copied into every child they
// overlap.
#include "engine/HeightQuery.h"

#include <algorithm>
#include <cmath>

#include "engine/GeometryHelpers.h"
#include "platform/mesh/Mesh.h"

namespace {

constexpr float kThird = 0.3333333f;
constexpr float kTwoThirds = 0.666666f;
constexpr int32_t kMaxDepth = 16;

bool IsFinitePoint(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Height above p + factor * (q - p) on the tangent plane through p with normal n.
// A normal with z = 0 (faces of opposite orientation cancel) has no tangent plane
// over XY, and one with a z close enough to 0 overflows: both take the straight
// line from p to q instead, the facet's own rise. The choice depends only on p, n
// and q, so two faces that share an edge still share its controls.
float ControlHeight(const Point3& p, const Point3& n, const Point3& q, float factor) {
    if (n.z != 0.0f && IsFinitePoint(n)) {
        const float h = static_cast<float>(
            double(p.z) + ((double(p.x) - double(q.x)) * double(n.x) +
                           (double(p.y) - double(q.y)) * double(n.y)) /
                              double(n.z) * double(factor));
        if (std::isfinite(h)) return h;
    }
    return static_cast<float>(double(p.z) + (double(q.z) - double(p.z)) * double(factor));
}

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
    const Point3 cc((double(p0.x) + double(p1.x) + double(p2.x)) / 3.0,
                    (double(p0.y) + double(p1.y) + double(p2.y)) / 3.0,
                    (double(p0.z) + double(p1.z) + double(p2.z)) / 3.0);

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
    const Point2 st = p * inverse;
    const float u = st.x;
    const float v = st.y;
    const float w = static_cast<float>(1.0 - double(u) - double(v));
    // Negated >= rather than <: the same for every number, but a NaN (a query point
    // far beyond float range) counts as outside instead of passing.
    if (!(u >= 0.0f) || !(v >= 0.0f) || !(w >= 0.0f)) return;
    const double U = u, V = v, W = w;
    const float* c = controls;
    out = static_cast<float>(W * W * (c[0] * W + c[1] * U + c[2] * V) +
                             U * U * (c[6] * U + c[3] * W + c[7] * V) +
                             V * V * (c[9] * V + c[8] * U + c[5] * W) + c[4] * U * V * W);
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

// ---------------------------------------------------------------------------
// QuadNode

void QuadNode::Build(const FBox2& nodeBox, int32_t nodeCount,
                     std::vector<const CubicPatch*>&& nodeItems, int32_t depth) {
    box = nodeBox;
    centre = (box.pmin + box.pmax) * 0.5f;

    // A node at depth d with at most d items stays a leaf, so empty and sparse
    // regions stop at once and a pile of patches over one point stops at depth 16.
    if (!(nodeCount > depth && depth < kMaxDepth)) {
        items = std::move(nodeItems);
        items.shrink_to_fit();
        count = nodeCount;
        return;
    }

    const Point2 half = (box.pmax - box.pmin) * 0.5f;
    FBox2 childBox[4];
    std::vector<const CubicPatch*> childItems[4];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const Point2 lo = box.pmin + MakePoint2(float(j) * half.x, float(i) * half.y);
            const int k = j + 2 * i;
            childBox[k] = FBox2(lo, lo + half);
            for (const CubicPatch* patch : nodeItems)
                if (patch->Overlaps(childBox[k])) childItems[k].push_back(patch);
        }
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

void QuadNode::Query(const Point2& p, float& out) const {
    const QuadNode* node = this;
    while (!node->IsLeaf()) {
        const int k = (p.x > node->centre.x ? 1 : 0) + (p.y > node->centre.y ? 2 : 0);
        node = node->children[k].get();
    }
    for (const CubicPatch* patch : node->items) patch->Eval(p, out);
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
    if (root) Clear();

    const int32_t faceCount =
        std::max(0, std::min(mesh.getNumFaces(), static_cast<int32_t>(mesh.faces.size())));
    const int32_t vertCount =
        std::max(0, std::min(mesh.getNumVerts(), static_cast<int32_t>(mesh.verts.size())));
    const Point3* verts = mesh.verts.data();
    patchCount = faceCount;

    // A face is usable when its corners exist, are finite and span XY area. An
    // unusable face would answer NaN everywhere (its frame has no inverse), pass
    // every overlap test and drive the quadtree to depth 16 everywhere.
    inTree.assign(static_cast<size_t>(faceCount), 0);
    std::vector<Point3> normals(static_cast<size_t>(vertCount), Point3(0.0f, 0.0f, 0.0f));
    for (int32_t f = 0; f < faceCount; ++f) {
        const Face& face = mesh.faces[static_cast<size_t>(f)];
        if (face.v[0] >= DWORD(vertCount) || face.v[1] >= DWORD(vertCount) ||
            face.v[2] >= DWORD(vertCount))
            continue;
        const Point3& p0 = verts[face.v[0]];
        const Point3& p1 = verts[face.v[1]];
        const Point3& p2 = verts[face.v[2]];
        if (!IsFinitePoint(p0) || !IsFinitePoint(p1) || !IsFinitePoint(p2)) continue;
        if (!CubicPatch::IsFinite(CubicPatch::FrameInverse(
                MakePoint2(p0.x, p0.y), MakePoint2(p1.x, p1.y), MakePoint2(p2.x, p2.y))))
            continue;
        inTree[static_cast<size_t>(f)] = 1;
        const Point3 n = Normalize((p1 - p0) ^ (p2 - p0));
        normals[face.v[0]] += n;
        normals[face.v[1]] += n;
        normals[face.v[2]] += n;
    }

    patches.assign(static_cast<size_t>(faceCount), CubicPatch{});
    std::vector<const CubicPatch*> items;
    for (int32_t f = 0; f < faceCount; ++f) {
        if (!inTree[static_cast<size_t>(f)]) continue;
        const Face& face = mesh.faces[static_cast<size_t>(f)];
        CubicPatch& patch = patches[static_cast<size_t>(f)];
        patch.Build(verts[face.v[0]], verts[face.v[1]], verts[face.v[2]], normals[face.v[0]],
                    normals[face.v[1]], normals[face.v[2]]);
        items.push_back(&patch);
    }
    std::vector<Point3>().swap(normals);

    FBox2 box(MakePoint2(1e30f, 1e30f), MakePoint2(-1e30f, -1e30f));
    for (int32_t i = 0; i < vertCount; ++i)
        if (IsFinitePoint(verts[i])) box += MakePoint2(verts[i].x, verts[i].y);

    auto node = std::make_unique<QuadNode>();
    const int32_t n = static_cast<int32_t>(items.size());
    node->Build(box, n, std::move(items), 0);
    root = std::move(node);
}

void HeightQuery::Query(const Point2& p, float& out) const {
    if (!root) return;
    root->Query(p, out);
}

void HeightQuery::Clear() {
    std::vector<CubicPatch>().swap(patches);
    std::vector<uint8_t>().swap(inTree);
    if (root) {
        root->Release();
        root.reset();
    }
}

bool HeightQuery::InTree(int32_t f) const {
    return f >= 0 && static_cast<size_t>(f) < inTree.size() && inTree[static_cast<size_t>(f)];
}

namespace {

void Gather(const QuadNode& node, int32_t depth, HeightQueryStats& s) {
    ++s.nodes;
    s.maxDepth = std::max(s.maxDepth, depth);
    s.bytes += sizeof(QuadNode) + node.items.capacity() * sizeof(const CubicPatch*);
    if (node.IsLeaf()) {
        ++s.leaves;
        s.itemRefs += node.count;
        s.largestLeaf = std::max(s.largestLeaf, node.count);
        return;
    }
    for (const auto& child : node.children) Gather(*child, depth + 1, s);
}

}  // namespace

HeightQueryStats HeightQuery::Stats() const {
    HeightQueryStats s;
    s.patchCount = patchCount;
    for (uint8_t used : inTree) s.treePatches += used;
    s.bytes = patches.capacity() * sizeof(CubicPatch) + inTree.capacity();
    if (root) Gather(*root, 0, s);
    return s;
}

bool HeightQuery::CheckConsistency() const {
    if (!root) return patches.empty();
    const CubicPatch* first = patches.data();
    const CubicPatch* end = first + patches.size();
    struct Walk {
        const HeightQuery& q;
        const CubicPatch* first;
        const CubicPatch* end;
        bool Node(const QuadNode& node, int32_t depth) const {
            if (depth > kMaxDepth) return false;
            if (!node.IsLeaf()) {
                if (!node.items.empty()) return false;
                for (const auto& child : node.children)
                    if (!child || !Node(*child, depth + 1)) return false;
                return true;
            }
            for (const auto& child : node.children)
                if (child) return false;
            if (node.count != static_cast<int32_t>(node.items.size())) return false;
            const CubicPatch* previous = nullptr;
            for (const CubicPatch* patch : node.items) {
                if (patch < first || patch >= end) return false;
                if (!q.InTree(static_cast<int32_t>(patch - first))) return false;
                if (previous && !(previous < patch)) return false;
                if (!patch->Overlaps(node.box)) return false;
                previous = patch;
            }
            return true;
        }
    };
    return Walk{*this, first, end}.Node(*root, 0);
}
