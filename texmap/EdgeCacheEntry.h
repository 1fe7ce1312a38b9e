// One node's edge-cache entry: the qualifying edges of its mesh as object-space
// segments, a uniform grid over them in object x and y, and the distance from a
// point to the nearest of them.
//
// Qualification (triangle meshes: the visible edges of the adjacent-edge list;
// polygon meshes: every live edge). With none of the five switches (selected,
// coplanar, smoothing, open, material) on, every candidate qualifies. Otherwise
// each test whose switch is on is computed - an open edge (a side without a live
// face) fails the coplanar, smoothing and material tests - and combined: And (0)
// counts an off switch as true and needs all five, Or (1) counts it as false and
// needs one.
//
// The grid. cellSize = mean segment length (double sum) x cellMult, widened to
// cellMult x distance when narrower than "Distance"; below 0.001 there is no grid.
// Each segment is listed in the cells of the smallest column/row block holding
// both of its ends, widened by one cell on every side. Deviations that make the
// grid sound:
//  - The grid is padded by one cell on every side and cell indices use floor:
//    gridOrigin = boxMin - (cellSize, cellSize, 0), gridWidth = trunc(|extent.x /
//    cellSize|) + 3 (rows alike). So every point within "Distance" of a segment -
//    beyond the box's far side or left / below it included - lies in a cell that
//    lists the segment, and only points farther than one cell outside the box get
//    1e9 (a point 0.6 beyond the end of a segment that ends on the box's side, with
//    cell 2 and Distance 1.5, measures 0.6 on either side).
//  - Sizes are computed in 64 bits and capped: at most max(4 x segments, 4096)
//    cells and never more than 4,194,304, and at most max(64 x segments, 2^20)
//    (never more than 2^25) listed ids. When a cap binds the cell grows (it stays at
//    least "Distance" wide) until both fit.
//  - Segments with a non-finite end are left out; so are polygon edges that are
//    dead, that name a missing or dead vertex, or whose faces are all dead or
//    missing (a dead or missing face is no face: that side is open); triangle
//    faces over missing vertices are left out of the edge list.
//  - The coplanar test clamps N1 . N2 into [-1, 1] before acos (rounding above 1
//    would make acos NaN and two coplanar faces non-coplanar).
//
// The query. NearestEdgeDistance answers exactly what a scan of the point's cell
// in listed order gives (foot, then first end, then second end, strict
// comparisons: the earliest candidate wins a tie), i.e. the least (distance,
// segment index, candidate) of the cell's candidates; large cells keep, for each of
// their sub-cells, the cell's segments within a radius in distance order, so most
// queries read a few segments and stop. Distances are 3D; 1e9 without a cell.
//
// Threads: an entry is built by one thread and never changes afterwards; any
// number of threads may query it at once.
#pragma once

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/MaxTypes.h"
#include "platform/geom/Point3.h"
#include "texmap/EdgeParams.h"

class Face;
class Mesh;
class MNFace;
class MNMesh;
class Object;

struct EdgeSegment {
    Point3 a; // first end
    Point3 b; // second end
};

// One cell of the grid: its column and row and the indices of the segments it
// lists (increasing, each once). A view into the entry.
struct EdgeGridCell {
    int column = 0;
    int row = 0;
    std::span<const int> segmentIds;
};

constexpr float kNoEdgeDistance = 1e9f;

// True when the perpendicular foot of p on segment a-b lies on it (0 <= u <= 1,
// u = ((p - a) . w) / |w|^2 with w = b - a, in float); then foot = a + w * u and
// distance = |p - foot|. A zero-length segment has no foot.
bool PointSegmentDistance(const Point3& p, const Point3& a, const Point3& b, float& distance,
                          Point3& foot);
// (P1 - P0) x (P2 - P0), not normalised.
Point3 MeshFaceNormal(const Mesh& mesh, int face);
// On the bitwise and of the two smoothing groups: mode 0 (Equals) non-zero, mode 1
// (Difference) zero; any other mode false.
bool MeshSmoothTest(const Face& f0, const Face& f1, int mode);
bool PolySmoothTest(const MNFace& f0, const MNFace& f1, int mode);
// Material test of 0-based ids m0, m1 with the params' mode and range.
bool MaterialTest(MtlID m0, MtlID m1, const EdgeParams& params);
bool MeshMaterialTest(const Mesh& mesh, int f0, int f1, const EdgeParams& params);
bool PolyMaterialTest(const MNFace& f0, const MNFace& f1, const EdgeParams& params);
void ExpandMin(const Point3& p, Point3& corner);
void ExpandMax(const Point3& p, Point3& corner);

// The module-wide lock under which entries are built from host scene data (node
// lookup, world-state evaluation, conversion, reading the mesh), so render threads
// of several maps never evaluate the scene at once.
std::mutex& SceneEvaluationLock();

class EdgeCacheEntry {
  public:
    // The cell's segments within subRadius_ of a sub-cell, by bound, four to a
    // block with copies of their ends (a query reads one short run of memory); a
    // last block's unused lanes have id -1.
    struct alignas(16) SubBlock {
        float bound[4] = {INFINITY, INFINITY, INFINITY, INFINITY}; // lower bounds from the sub-cell
        int id[4] = {-1, -1, -1, -1};
        float ax[4] = {}, ay[4] = {}, az[4] = {}, bx[4] = {}, by[4] = {}, bz[4] = {};
    };

    EdgeCacheEntry(ULONG nodeHandle, const EdgeParams& params);

    // Looks the node up, evaluates its world state at t (hidden nodes too) and
    // collects its edges: a polygon object's, a triangle object's, or those of its
    // conversion to a polygon object (the converted copy is deleted). Null when the
    // node or its object is missing; an entry without segments when the object
    // gives no mesh. Host calls run under SceneEvaluationLock, the grid after it.
    static std::shared_ptr<EdgeCacheEntry> Build(ULONG nodeHandle, TimeValue t,
                                                 const EdgeParams& params);

    // Collect the qualifying edges in edge order (replacing earlier segments), then
    // set cellSize and build the grid.
    void CollectMeshEdges(const Mesh& mesh);
    void CollectPolyEdges(const MNMesh& mesh);
    // The same from segments given directly (non-finite ones left out).
    void CollectSegments(std::span<const EdgeSegment> given);
    void BuildGrid();

    // The cell holding the point (x and y only), or none.
    std::optional<EdgeGridCell> CellAt(const Point3& p) const;
    int CellCount() const { return gridWidth * gridHeight; }
    // Number of cells that keep sub-cell lists.
    int SubdividedCellCount() const;
    // Distance to the nearest listed segment of p's cell, kNoEdgeDistance (q left
    // unchanged) when there is none.
    float NearestEdgeDistance(const Point3& p, Point3& nearest) const;
    // The same by the plain scan of the cell (the reference of the fast query).
    float NearestEdgeDistanceScan(const Point3& p, Point3& nearest) const;

    ULONG nodeHandle;
    Object* object = nullptr; // the world state's object at the build; never dereferenced later
    EdgeParams params;        // the copies in force at the build
    std::vector<EdgeSegment> segments;
    float cellSize = 0.0f;
    Point3 boxMin, boxMax;
    int gridWidth = 0;
    int gridHeight = 0;
    Point3 gridOrigin;

  private:
    int cellIndex(const Point3& p) const; // row * gridWidth + column, -1 outside
    void beginCollection();
    void collectMesh(const Mesh& mesh);
    void collectPoly(const MNMesh& mesh);
    void addSegment(const Point3& a, const Point3& b);
    void endCollection(); // cellSize from the mean length
    void buildSegmentBoxes();
    void buildSubCells();
    // Least (distance, index, candidate) over the ids, starting from best.
    void scanIds(const Point3& p, std::span<const int> ids, float& best, int& bestId, int& bestKind,
                 Point3& nearest) const;

    double totalLength_ = 0.0;
    std::vector<int> cellStart_; // gridWidth * gridHeight + 1 offsets into cellIds_
    std::vector<int> cellIds_;
    // Sub-cells of the large cells: subBase_[cell] is the first sub-cell of the
    // cell (subdivisions_ x subdivisions_ of them, row by row) or -1.
    int subdivisions_ = 0;
    float subSize_ = 0.0f;
    float invSubSize_ = 0.0f;
    float subRadius_ = 0.0f; // every listed segment lies within this of its sub-cell
    std::vector<int> subBase_;
    std::vector<int> subStart_; // per sub-cell offsets into subBlocks_
    std::vector<SubBlock> subBlocks_;
    // Per segment: min x, y, z, max x, y, z, widened by the rounding slack of a foot.
    std::vector<float> segmentBoxes_;
};
