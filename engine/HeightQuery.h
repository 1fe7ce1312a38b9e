// Height of the terrain mesh at a point of its XY plane.
//
// Every usable face of the mesh becomes a cubic triangle patch (a cubic Bezier
// triangle whose edge controls come from the tangent planes of the vertex normals,
// after Vlachos et al., "Curved PN Triangles", 2001, heights only), so the answer
// follows a smooth surface through the mesh's vertices. A quadtree over the XY plane
// finds the patches that may hold a point.
//
// Contract of `HeightQuery::Query(p, out)`:
//   - writes the height at p into `out` when some patch contains p (edges and
//     corners included); where several contain it, the one of the highest face
//     number among those in p's leaf wins;
//   - leaves `out` untouched outside every patch, when nothing is built, and for a
//     point with a non-finite coordinate; it never writes a NaN.
//   - at a mesh vertex it answers the vertex's z; two faces that share an edge and
//     its two vertex normals agree along it; a planar mesh is reproduced up to
//     single-precision error. Containment is decided on the rounded patch
//     coordinates, so a point exactly on the mesh's outline (a border vertex
//     included) may fall a hair outside and leave `out` untouched.
//
// Faces that get no patch in the tree (they keep their slot in `patches`, so
// `patchCount` is always the mesh's face count):
//   - a face with a vertex index at or beyond the vertex count (a damaged file);
//   - a face with a non-finite corner coordinate;
//   - a face without XY area (collinear or coincident corners in XY, a vertical
//     face): its frame has no finite inverse;
//   - a face whose patch would carry a control beyond float range (vertex heights
//     near the float limit), which would answer infinities or NaN.
// The first three kinds add nothing to the vertex normals either; the last adds
// its unit normal, which is worked out before the patches. Vertices with a
// non-finite coordinate do not widen the quadtree's box.
//
// Vertex normals are the unweighted sums of the unit normals of the usable faces
// around each vertex. A corner whose normal has z = 0 (faces of opposite
// orientation cancel) uses the flat controls of its facet instead of its tangent
// plane, so the patch stays finite and continuous with its neighbours; so does a
// single control whose tangent-plane height overflows a float.
//
// Control net of a patch, corner p0 with weight w, p1 with u, p2 with v
// (u = s, v = t, w = 1 - u - v, where p = p0 + s (p1 - p0) + t (p2 - p0) in XY),
// drawn in (u, v):
//
//        v
//        ^
//        c9                      c9 = p2.z
//        |  `.
//        c5    c8
//        |        `.
//        c2    c4    c7
//        |              `.
//        c0 -- c1 -- c3 -- c6  --> u      c0 = p0.z, c6 = p1.z
//
//   c0, c6, c9 corner heights; c1/3, c2/3 next to p0 towards p1 and p2; c3/3, c7/3
//   next to p1 towards p0 and p2; c8/3, c5/3 next to p2 towards p1 and p0; c4/6 the
//   centre. The Bernstein factors 3 and 6 are folded into the stored controls.
//
// Quadtree child order (index = x half + 2 * y half, halves split at `centre`):
//
//        y
//        ^  +---------+---------+
//        |  |    2    |    3    |
//        |  |  x low  |  x high |
//        |  |  y high |  y high |
//        |  +-------centre------+
//        |  |    0    |    1    |
//        |  |  x low  |  x high |
//        |  |  y low  |  y low  |
//        |  +---------+---------+
//        +-------------------------> x
//
//   The descent tests x > centre.x and y > centre.y strictly: a point on a
//   dividing line goes to the lower half. A node splits while it holds more items
//   than its depth and is shallower than 16; a patch goes to every child whose box
//   it overlaps.
//
// Budget: patches stacked over one area (17 or more faces on top of each other, as
// a damaged or crafted file may hold) would pass that rule in every node down to
// depth 16, some 4^16 nodes each holding all of them. The build therefore splits
// level by level and stops splitting once the tree would hold more than
// 8 * P + 65536 nodes or 64 * P + 65536 patch references (P: the patches in the
// tree); the nodes that would have split stay leaves. A leaf still holds every
// patch that overlaps its box, in face order, so the answers are the same; only the
// leaves of such a tree are longer. Terrain meshes stay far below both limits, so
// their trees are exactly the rule's: jittered grids and the generator's adaptive
// meshes of 10^4 to 10^6 faces use 1.1 to 2.8 nodes and 4.6 to 8 references per
// patch, at most a fifth of the node budget and a seventh of the reference budget;
// a handful of faces use a few dozen of each, against the base of 65536.
//
// Precision: fields are floats; the formulas of the controls, of w and of the
// polynomial carry their intermediates in double and round once when stored. What
// goes through host operations (face normals, the centroid (p0 + p1 + p2) / 3, the
// frame inverse, p times the inverse, node boxes and centres) is computed in float
// as the host computes it.
//
// Threading: `Query` only reads, so queries may run side by side; `Build` and
// `Clear` must not overlap a query. No entry point throws: a build that runs out of
// memory leaves the query empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/geom/Box2.h"
#include "platform/geom/Matrix2.h"
#include "platform/geom/Point2.h"
#include "platform/geom/Point3.h"

class Mesh;

class CubicPatch {
public:
    Point2 corners[3];   // XY of p0, p1, p2 in corner order
    float controls[10];  // c0..c9, Bernstein factors folded in
    Matrix2 inverse;     // point -> (s, t); inverse of rows p1 - p0, p2 - p0, p0

    // Corners and vertex normals of the face. A normal with z = 0 (or not finite)
    // makes its corner's controls flat: the corner's height plus 0.3333333 (edge
    // controls) or 0.666666 (centre share) of the rise towards the other point;
    // likewise a single control whose tangent-plane height overflows.
    void Build(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& n0,
               const Point3& n1, const Point3& n2);
    // Writes the height at p when p lies in the triangle (edges included), else
    // nothing. A NaN coordinate counts as outside.
    void Eval(const Point2& p, float& out) const;
    // Whether p lies in the triangle: s >= 0, t >= 0, s + t <= 1 (sum unrounded).
    bool Contains(const Point2& p) const;
    // The quadtree's assignment test: a corner in the box, a box corner in the
    // triangle, or a triangle edge crossing a box diagonal.
    bool Overlaps(const FBox2& box) const;
    // Overlaps for four boxes at once: bit k is Overlaps(boxes[k]), bit for bit
    // (the same float operations, four boxes side by side in vector lanes where
    // the processor has them).
    unsigned OverlapsFour(const FBox2 boxes[4]) const;

    // The inverse of the XY frame of p0, p1, p2 as `Build` stores it.
    static Matrix2 FrameInverse(const Point2& p0, const Point2& p1, const Point2& p2);
    // Whether all six entries are finite: false for a frame without XY area.
    static bool IsFinite(const Matrix2& m);
};

class QuadNode {
public:
    std::unique_ptr<QuadNode> children[4];  // all null in a leaf; order drawn above
    FBox2 box;
    Point2 centre;                         // (box.pmin + box.pmax) * 0.5
    int32_t count = 0;                     // entries in items (leaves only)
    std::vector<const CubicPatch*> items;  // leaves only, in face order

    bool IsLeaf() const { return !children[0]; }

    // Builds the node and its subtree by the split rule alone, without the query's
    // budget (the reference tree of tests and benchmarks, for ordinary meshes);
    // takes over `nodeItems` (count entries).
    void Build(const FBox2& nodeBox, int32_t nodeCount,
               std::vector<const CubicPatch*>&& nodeItems, int32_t depth);
    // The leaf that p descends to.
    const QuadNode* Leaf(const Point2& p) const;
    // Descends to p's leaf and evaluates its items in order.
    void Query(const Point2& p, float& out) const;
    // Frees the items and the subtree.
    void Release();
};

// Shape of a built query, for tests and benchmarks.
struct HeightQueryStats {
    int32_t patchCount = 0;    // faces of the mesh
    int32_t treePatches = 0;   // patches handed to the quadtree
    int32_t nodes = 0;
    int32_t leaves = 0;
    int32_t maxDepth = 0;      // root = 0
    int64_t itemRefs = 0;      // patch references held by all leaves
    int32_t largestLeaf = 0;   // most items in one leaf
    int32_t jumpDepth = 0;     // levels the queries resolve in one table look-up
    int64_t nodeBudget = 0;    // most nodes the build may make
    int64_t refBudget = 0;     // most patch references the leaves may hold
    bool budgetReached = false;  // some node stayed a leaf that the rule would split
    FBox2 rootBox;             // the XY box of the mesh's finite vertices
    Point2 rootCentre;
    size_t bytes = 0;          // memory held by patches, nodes and items
};

// The query owns one patch per face and the quadtree. The tree is built level by
// level within the budget (the same tree as `QuadNode::Build` makes while the budget
// is not reached) and kept, for the queries, flattened: nodes depth first with the
// four children of a node side by side, and the items of every leaf in one array
// of face numbers. A query resolves the first levels through a jump table, walks
// the remaining flat nodes exactly as `QuadNode::Query` walks the tree, and scans
// the leaf from its last item back to the first containing patch, which is the
// patch that the in-order scan would leave in `out`: it lands in the same leaf and
// answers bit for bit as `QuadNode::Query`.
class ThreadTeam;

class HeightQuery {
public:
    HeightQuery() = default;
    ~HeightQuery() { Clear(); }
    HeightQuery(const HeightQuery&) = delete;
    HeightQuery& operator=(const HeightQuery&) = delete;

    // Releases what was built and builds patches and quadtree from the mesh (read
    // only). Never throws; on exhausted memory the query is left empty. A mesh of
    // many faces is built on `threads` threads (by default the host's worker
    // threads, platform/core/WorkerThreads.h); the patches, the tree and every
    // answer do not depend on their number.
    void Build(const Mesh& mesh);
    // Writes the height at p into out if a patch contains p; otherwise leaves it.
    void Query(const Point2& p, float& out) const;
    // Frees patches and quadtree; `patchCount` keeps its value.
    void Clear();

    bool IsBuilt() const { return !nodes.empty(); }
    int32_t PatchCount() const { return patchCount; }
    const CubicPatch* Patches() const { return patches.empty() ? nullptr : patches.data(); }
    // Whether face f has a patch in the quadtree.
    bool InTree(int32_t f) const;
    // The faces of the leaf that p descends to, in order (the candidates a query
    // evaluates); empty when nothing is built.
    std::span<const int32_t> LeafFaces(const Point2& p) const;

    HeightQueryStats Stats() const;
    // Walks the tree recomputing every node's box and items as the build does:
    // centres match; every inner node holds more patches than its depth; every leaf
    // holds exactly, in face order, the patches that overlap its box among those
    // handed down to it, and (unless the budget was reached) no more than its depth
    // or lies at depth 16; no node lies deeper than 16; the tree is within its
    // budget; and every path through the jump table lands where the descent lands.
    // Returns false at the first violation. Costs about one build.
    bool CheckConsistency() const;

    // Threads Build may use; 0 (the default) takes the host's worker thread count
    // at the time of the build.
    int threads = 0;

private:
    struct FlatNode {
        Point2 centre;
        int32_t first;  // inner: index of child 0; leaf: first entry in leafItems
        int32_t count;  // leaf: number of items; inner: -1
    };
    // Where a path through the jump table lands: a leaf's run of items, or an inner
    // node at depth jumpDepth from which the descent goes on.
    struct JumpEntry {
        int32_t first;  // leaf: first entry in leafItems; inner: node index
        int32_t count;  // leaf: number of items; inner: -1
    };

    void BuildUnguarded(const Mesh& mesh);
    // Builds the tree over `treeFaces` (face order) level by level within the
    // budget and lays it out flat.
    void BuildTree(std::vector<int32_t>&& treeFaces, ThreadTeam* team);
    void BuildJumpTable();
    JumpEntry FindLeaf(const Point2& p) const;

    int32_t patchCount = 0;
    std::vector<CubicPatch> patches;  // patchCount entries while built
    std::vector<uint8_t> inTree;      // per face: 1 when its patch is in the tree
    FBox2 rootBox;
    std::vector<FlatNode> nodes;      // empty when nothing is built; root first
    std::vector<int32_t> leafItems;   // face numbers, each leaf's run in face order
    int64_t nodeBudget = 0;
    int64_t refBudget = 0;
    bool budgetReached = false;

    // The first jumpDepth levels of the descent in one step. A node's x range, and
    // so its centre.x, depends only on the x halves taken on the way down (likewise
    // for y), so the x decisions of those levels form one binary tree of dividing
    // lines shared by all nodes: xLines and yLines, 2^jumpDepth - 1 entries each,
    // heap order (children of i at 2i + 1 and 2i + 2). The x and y paths, read as
    // jumpDepth-bit numbers, index jump[(yPath << jumpDepth) | xPath]: the leaf that
    // ends the path at or above depth jumpDepth, or the inner node at that depth.
    int32_t jumpDepth = 0;
    std::vector<float> xLines, yLines;
    std::vector<JumpEntry> jump;
};
