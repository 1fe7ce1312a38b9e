// Searches of the final-mesh step, each with the index that answers it fast.
//
// The step asks three questions many times: which generator triangle lies under a
// face's centroid (the first one, in index order, that holds the point by
// PointInPolygon), whether that centroid lies inside a closed insert contour
// (PointInPolygon against the contour), and which face edge joins the two ends of
// a marked output segment (FindMeshEdge). The definitions are linear searches; the
// indexes below give exactly their answers, bit for bit, in far less time.
//
// Why an index can be exact: PointInPolygon counts, for every polygon edge whose
// half-open y range holds p.y, whether the edge's crossing x (computed in double)
// lies strictly right of p.x. That crossing lies within the edge's x range up to a
// rounding error far below `pad` (1e-9 of the largest coordinate). Hence
//   * a point outside a polygon's box widened by pad is outside the polygon;
//   * an edge whose y range does not hold p.y never counts, so only the edges
//     that meet p's horizontal band need a test.
// Cells and bands are taken through one monotone map from coordinates to
// indices, so "the cell of p" and "the cells a box touches" agree without any
// tolerance.
//
// Nothing here throws beyond std::bad_alloc from its own arrays. One thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "MeshGenerator.h"
#include "platform/geom/BitArray.h"
#include "platform/geom/Point2.h"
#include "platform/mesh/Mesh.h"

// f * 3 + k for the first face f, in face order, and the first k in 0..2 such
// that the face's corners k and (k + 1) % 3 are a and b in either order: the index
// of that edge in the mesh's edge selection. -1 when no face has that edge (and
// for negative a or b). A linear scan over the faces.
int FindMeshEdge(const Mesh& mesh, int a, int b);

// The last step of the final mesh: cuts the mesh along its edge selection through
// the host's polygon mesh (MNMesh: AddTri, FillInMesh, SplitFlaggedEdges with the
// selection flag, OutToTri), so that the faces on the two sides of each selected
// edge share no vertex; then drops the topology caches and rebuilds the box.
void CutAlongSelectedEdges(Mesh& mesh);

// FindMeshEdge for many vertex pairs of one mesh: a sorted table from the unordered
// vertex pair to the first face and corner in face order.
class MeshEdgeIndex {
  public:
    // Indexes the edges of `mesh` whose two ends both carry a bit in `ends` (every
    // edge when `ends` is null). The index does not follow later changes of the mesh.
    explicit MeshEdgeIndex(const Mesh& mesh, const BitArray* ends = nullptr);
    // FindMeshEdge(mesh, a, b) for the mesh as indexed; a and b must both be in
    // `ends` when a filter was given.
    int Find(int a, int b) const;

  private:
    static std::uint64_t Key(std::uint32_t a, std::uint32_t b);
    struct Entry {
        std::uint64_t key; // smaller vertex in the high word
        int edge;          // f * 3 + k
    };
    std::vector<Entry> entries_; // sorted by key, then edge
};

// The first of a list of triangles, in index order, that holds a point by
// PointInPolygon on its three corners: a uniform grid over the triangles' widened
// boxes, each cell listing the triangles that touch it in ascending order.
// Triangles with a corner that is not a finite number, whose region cannot be
// bounded, are tested for every point.
class TriangleGridIndex {
  public:
    // Triangles 0..triangleCount-1 over the given vertices. A triangle with a corner
    // index outside 0..vertexCount-1 holds no point.
    TriangleGridIndex(const GenVertex* vertices, int vertexCount, const GenTriangle* triangles,
                      int triangleCount);
    // Index of the first triangle that holds p; -1 when none does.
    int FirstContaining(const Point2& p) const;

  private:
    bool Holds(int t, const Point2& p) const;
    struct Box {
        double lx, ly, hx, hy;
    };
    std::vector<Point2> corners_;                        // 3 per triangle, copied for locality
    std::vector<Box> boxes_;                             // per triangle: its box, widened by pad
    double x0_ = 0.0, y0_ = 0.0, x1_ = -1.0, y1_ = -1.0; // grid box (empty: x1 < x0)
    double sx_ = 0.0, sy_ = 0.0;                         // cells per unit
    int gx_ = 0, gy_ = 0;
    std::vector<int> cellStart_; // gx*gy + 1 offsets into cellItems_, row order
    std::vector<int> cellItems_;
    std::vector<int> unbounded_; // triangles tested for every point, ascending
};

// PointInPolygon(p, points, count) for many points against one polygon: a box
// test, then horizontal bands, each listing the edges whose y range meets it. An
// edge outside p's band cannot pass PointInPolygon's y test, so the edges of the
// band decide alone, each evaluated with PointInPolygon's own arithmetic.
class PolygonLocator {
  public:
    // Keeps a pointer to the polygon's points, which must outlive the locator.
    PolygonLocator(const Point2* pts, int count);
    // PointInPolygon(p, pts, count): 1 inside, 0 outside.
    int Contains(const Point2& p) const;
    // The box outside which Contains answers 0 (empty for a polygon without
    // points); false when a point is not a finite number and no box bounds it.
    bool Box(double& x0, double& y0, double& x1, double& y1) const;

  private:
    int Band(double y) const;
    bool unbounded_ = false; // a point is not a finite number
    const Point2* pts_;
    int count_;
    bool direct_ = false; // no bands: every point goes to PointInPolygon
    double x0_ = 0.0, y0_ = 0.0, x1_ = -1.0, y1_ = -1.0; // box, x widened by pad
    double sy_ = 0.0;                                    // bands per unit
    int bands_ = 0;
    std::vector<int> bandStart_; // bands + 1 offsets into bandEdges_
    std::vector<int> bandEdges_; // edge i runs from pts[i] to pts[(i + 1) % count]
};
