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
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>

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
// Meshes of fewer faces are built on the calling thread alone; larger ones with the
// host's worker threads (WorkerThreadCount), in chunks of faces or items.
constexpr int64_t kParallelPatches = 20000;
constexpr size_t kChunkItems = 4096;
// The flat arrays index nodes and references with int32.
constexpr int64_t kBudgetCap = int64_t(1) << 30;
// Levels resolved through the jump table at most: 4^11 entries, 32 MiB.
constexpr int32_t kJumpDepthCap = 11;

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

    // A large mesh is built with the host's worker threads: what each face gets
    // (its test, normal and patch) and every overlap test of the tree do not
    // depend on other faces; everything that does (the vertex normals' sums, the
    // order of the tree's items, the budget) stays on this thread in face order.
    const int threads = faceCount >= kParallelPatches ? std::max(1, WorkerThreadCount()) : 1;
    std::unique_ptr<ThreadTeam> team;
    if (threads > 1) team = std::make_unique<ThreadTeam>(threads);
    auto eachFace = [&](auto&& body) {
        const size_t faces = static_cast<size_t>(faceCount);
        auto chunk = [&](int c) {
            const size_t begin = static_cast<size_t>(c) * kChunkItems;
            const size_t end = std::min(faces, begin + kChunkItems);
            for (size_t f = begin; f < end; ++f) body(static_cast<int32_t>(f));
        };
        const int chunks = static_cast<int>((faces + kChunkItems - 1) / kChunkItems);
        if (team) {
            team->Run(chunks, chunk);
        } else {
            for (int c = 0; c < chunks; ++c) chunk(c);
        }
    };

    // A face is usable when its corners exist, are finite and span XY area. An
    // unusable face would answer NaN everywhere (its frame has no inverse), pass
    // every overlap test and drive the quadtree to depth 16 everywhere.
    inTree.assign(static_cast<size_t>(faceCount), 0);
    std::vector<Point3> faceNormals(static_cast<size_t>(faceCount));
    eachFace([&](int32_t f) {
        const Face& face = mesh.faces[static_cast<size_t>(f)];
        if (face.v[0] >= DWORD(vertCount) || face.v[1] >= DWORD(vertCount) ||
            face.v[2] >= DWORD(vertCount))
            return;
        const Point3& p0 = verts[face.v[0]];
        const Point3& p1 = verts[face.v[1]];
        const Point3& p2 = verts[face.v[2]];
        if (!IsFinitePoint(p0) || !IsFinitePoint(p1) || !IsFinitePoint(p2)) return;
        if (!CubicPatch::IsFinite(CubicPatch::FrameInverse(
                MakePoint2(p0.x, p0.y), MakePoint2(p1.x, p1.y), MakePoint2(p2.x, p2.y))))
            return;
        inTree[static_cast<size_t>(f)] = 1;
        faceNormals[static_cast<size_t>(f)] = Normalize((p1 - p0) ^ (p2 - p0));
    });
    std::vector<Point3> normals(static_cast<size_t>(vertCount), Point3(0.0f, 0.0f, 0.0f));
    for (int32_t f = 0; f < faceCount; ++f) {
        if (!inTree[static_cast<size_t>(f)]) continue;
        const Face& face = mesh.faces[static_cast<size_t>(f)];
        const Point3& n = faceNormals[static_cast<size_t>(f)];
        normals[face.v[0]] += n;
        normals[face.v[1]] += n;
        normals[face.v[2]] += n;
    }
    std::vector<Point3>().swap(faceNormals);

    patches.assign(static_cast<size_t>(faceCount), CubicPatch{});
    eachFace([&](int32_t f) {
        if (!inTree[static_cast<size_t>(f)]) return;
        const Face& face = mesh.faces[static_cast<size_t>(f)];
        CubicPatch& patch = patches[static_cast<size_t>(f)];
        patch.Build(verts[face.v[0]], verts[face.v[1]], verts[face.v[2]], normals[face.v[0]],
                    normals[face.v[1]], normals[face.v[2]]);
        // Heights near the float limit overflow a control (the edge controls carry
        // a factor 3): such a patch would answer infinities or NaN.
        if (!std::all_of(std::begin(patch.controls), std::end(patch.controls),
                         [](float c) { return std::isfinite(c); }))
            inTree[static_cast<size_t>(f)] = 0;
    });
    std::vector<int32_t> treeFaces;
    for (int32_t f = 0; f < faceCount; ++f)
        if (inTree[static_cast<size_t>(f)]) treeFaces.push_back(f);
    std::vector<Point3>().swap(normals);

    FBox2 box(MakePoint2(1e30f, 1e30f), MakePoint2(-1e30f, -1e30f));
    for (int32_t i = 0; i < vertCount; ++i)
        if (IsFinitePoint(verts[i])) box += MakePoint2(verts[i].x, verts[i].y);
    rootBox = box;

    BuildTree(std::move(treeFaces), team.get());
    team.reset();
    BuildJumpTable();
}

// Level by level, so that a tree that meets its budget has spent it evenly over
// its area rather than all in the first quadrant; while the budget holds, every
// node splits or stays a leaf exactly as `QuadNode::Build` decides. Then laid out
// depth first with the four children of a node side by side: every subtree lies in
// one stretch of the array, so the last levels of a descent below the jump table
// read neighbouring cache lines.
void HeightQuery::BuildTree(std::vector<int32_t>&& treeFaces, ThreadTeam* team) {
    const int64_t treePatches = static_cast<int64_t>(treeFaces.size());
    nodeBudget = std::min(kNodesPerPatch * treePatches + kNodesBase, kBudgetCap);
    refBudget = std::min(kRefsPerPatch * treePatches + kRefsBase, kBudgetCap);
    budgetReached = false;

    struct BuildNode {
        FBox2 box;
        int32_t firstChild;          // index of child 0 in `tree`; -1 in a leaf
        std::vector<int32_t> items;  // face numbers in face order; empty once split
    };
    std::deque<BuildNode> tree;  // breadth first; a level's nodes side by side
    tree.push_back(BuildNode{rootBox, -1, std::move(treeFaces)});
    int64_t refs = treePatches;  // references held by the leaves and the open level

    // The overlap tests of a split are nearly the whole cost of the build and
    // independent of each other, so for a large tree they run on a team of threads,
    // in chunks of a node's items: every item gets a mask of the children it
    // overlaps, every chunk its count per child. The splits, with the budget, are
    // then decided node by node in order exactly as without the team, and the
    // children of the nodes that split are filled chunk by chunk, each chunk at
    // its place, so they hold their items in face order.
    auto run = [&](size_t count, auto&& body) {
        if (team) {
            team->Run(static_cast<int>(count), body);
        } else {
            for (size_t c = 0; c < count; ++c) body(static_cast<int>(c));
        }
    };
    struct Chunk {
        size_t node;       // the node's place in `splitting`
        size_t begin, end; // its items
        int64_t count[4];  // items overlapping each child
        size_t at[4];      // where they go in the child's items
    };
    std::vector<size_t> splitting;           // the level's nodes the rule splits
    std::vector<size_t> firstChunk;          // per such node, its first chunk
    std::vector<int32_t> splitInto;          // per such node, its first child or -1
    std::vector<std::vector<uint8_t>> masks; // per such node, per item: bit k = child k
    std::vector<Chunk> chunks;

    size_t levelBegin = 0;
    for (int32_t depth = 0; levelBegin < tree.size(); ++depth) {
        const size_t levelEnd = tree.size();
        splitting.clear();
        firstChunk.clear();
        chunks.clear();
        for (size_t i = levelBegin; i < levelEnd; ++i)
            if (SplitRule(static_cast<int32_t>(tree[i].items.size()), depth))
                splitting.push_back(i);
        masks.resize(splitting.size());
        for (size_t s = 0; s < splitting.size(); ++s) {
            const size_t count = tree[splitting[s]].items.size();
            masks[s].assign(count, 0);
            firstChunk.push_back(chunks.size());
            for (size_t b = 0; b < count; b += kChunkItems)
                chunks.push_back(
                    Chunk{s, b, std::min(count, b + kChunkItems), {0, 0, 0, 0}, {0, 0, 0, 0}});
        }
        firstChunk.push_back(chunks.size());
        run(chunks.size(), [&](int c) {
            Chunk& chunk = chunks[static_cast<size_t>(c)];
            const BuildNode& node = tree[splitting[chunk.node]];
            FBox2 childBox[4];
            for (int k = 0; k < 4; ++k)
                childBox[k] = ChildBox(node.box, k);
            uint8_t* mask = masks[chunk.node].data();
            for (size_t j = chunk.begin; j < chunk.end; ++j) {
                const CubicPatch& patch = patches[static_cast<size_t>(node.items[j])];
                uint8_t m = 0;
                for (int k = 0; k < 4; ++k)
                    if (patch.Overlaps(childBox[k])) {
                        m |= static_cast<uint8_t>(1u << k);
                        ++chunk.count[k];
                    }
                mask[j] = m;
            }
        });

        splitInto.assign(splitting.size(), -1);
        for (size_t s = 0; s < splitting.size(); ++s) {
            const size_t i = splitting[s];
            const int32_t count = static_cast<int32_t>(tree[i].items.size());
            if (static_cast<int64_t>(tree.size()) + 4 > nodeBudget) {
                budgetReached = true;
                continue;
            }
            int64_t childCount[4] = {0, 0, 0, 0};
            for (size_t c = firstChunk[s]; c < firstChunk[s + 1]; ++c)
                for (int k = 0; k < 4; ++k) {
                    chunks[c].at[k] = static_cast<size_t>(childCount[k]);
                    childCount[k] += chunks[c].count[k];
                }
            const int64_t childRefs = childCount[0] + childCount[1] + childCount[2] + childCount[3];
            if (refs - count + childRefs > refBudget) {
                budgetReached = true;
                continue;
            }
            refs += childRefs - count;
            splitInto[s] = static_cast<int32_t>(tree.size());
            tree[i].firstChild = splitInto[s];
            for (int k = 0; k < 4; ++k)
                tree.push_back(BuildNode{ChildBox(tree[i].box, k), -1,
                                         std::vector<int32_t>(static_cast<size_t>(childCount[k]))});
        }
        run(chunks.size(), [&](int c) {
            const Chunk& chunk = chunks[static_cast<size_t>(c)];
            const int32_t first = splitInto[chunk.node];
            if (first < 0) return;
            const BuildNode& node = tree[splitting[chunk.node]];
            const uint8_t* mask = masks[chunk.node].data();
            int32_t* out[4];
            for (int k = 0; k < 4; ++k)
                out[k] = tree[static_cast<size_t>(first + k)].items.data() + chunk.at[k];
            for (size_t j = chunk.begin; j < chunk.end; ++j)
                for (int k = 0; k < 4; ++k)
                    if (mask[j] & (1u << k)) *out[k]++ = node.items[j];
        });
        for (size_t s = 0; s < splitting.size(); ++s)
            if (splitInto[s] >= 0) std::vector<int32_t>().swap(tree[splitting[s]].items);
        levelBegin = levelEnd;
    }

    nodes.reserve(tree.size());
    leafItems.reserve(static_cast<size_t>(refs));
    struct Layout {
        HeightQuery& q;
        std::deque<BuildNode>& tree;
        void Lay(size_t from, size_t index) {
            BuildNode& node = tree[from];
            if (node.firstChild < 0) {
                q.nodes[index].first = static_cast<int32_t>(q.leafItems.size());
                q.nodes[index].count = static_cast<int32_t>(node.items.size());
                q.leafItems.insert(q.leafItems.end(), node.items.begin(), node.items.end());
                std::vector<int32_t>().swap(node.items);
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
    Layout{*this, tree}.Lay(0, 0);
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
