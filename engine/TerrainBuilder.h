// The state of one terrain build ("Generate Surface") and its phases.
//
// A builder lives for one build. BuildSurface runs, in order: spline sampling and
// the multigrid heightfield, platforms and slopes, smoothing, the size field and the
// advancing-front mesh generator, with progress and cancel. The caller then collects
// the insert contours and writes the final mesh from the same builder, and releases
// its arrays.
//
// Grid convention of every phase: n x n arrays in row order, index y * n + x; node
// (x, y) lies at world XY origin + (x * cell, y * cell); (n - 1) * cell = extent.
// Everything is in world space until the final mesh takes it to the land object's
// space.
//
// One builder is used by one thread; one build runs at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InsertContour.h"
#include "Matrix2x2.h"
#include "MeshGenerator.h"
#include "UninitializedAllocator.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point2.h"
#include "platform/geom/Point3.h"
#include "platform/mesh/Mesh.h"

class IParamBlock2;
class INode;
class ThreadTeam;

// The progress function handed to every phase's progress start: does nothing.
DWORD ProgressNoop(LPVOID arg);

// Why BuildSurface answered false.
enum class BuildFailure {
    None,
    NoSegment,       // the Spline_Node list yields no spline segment
    MemoryBudget,    // the build's arrays would exceed its memory budget (or memory ran out)
    ArithmeticRange, // the height lines' lengths, the heights, the size field or the
                     // generator's vertices leave the range of float arithmetic, or the
                     // generator does not come to an end (a domain floats cannot resolve)
};

// How the last BuildFinalMesh ended.
enum class FinalMeshOutcome {
    NoInserts,    // no contour has a point: the generator's mesh is the final mesh
    Triangulated, // Triangle's triangulation became the final mesh
    Fallback,     // contours have points but the generator's mesh was kept
                  // (finalMeshNote says why)
    NotWritten,   // the land transform cannot take the terrain into object space (not
                  // invertible, not finite, or the result leaves float range): the mesh
                  // was left as it was
};

// The largest coordinate, in magnitude, of a final mesh's vertex (object space).
// Beyond it the mapping's scales (up to 1 / 0.0001 for "Width", 2 / 0.001 for
// "UVW_width") would take texture coordinates past float range; no terrain of
// any use comes near it.
constexpr float kMostCoordinate = 1e30f;
// Finite, and no coordinate beyond kMostCoordinate.
bool InWorkingRange(const Point3& p);

// Smooths an n x n float grid in row order in place by second differences along
// rows, columns and both diagonals: a middle node's excess over its two
// neighbours' mean, weighted 1/8 (rows, columns) or 1/16 (diagonals), moves from
// it to them, and the moves of all four directions apply at half strength. Keeps
// planes and the grid's sum.
void SmoothGrid(float* grid, int n);
// The same on a thread team (may be null), by row bands: every node gets the bits
// of the one-thread smoother.
void SmoothGrid(float* grid, int n, ThreadTeam* team);

// Seconds that a build spends in the parts of its "Surface Building" phase, for
// benchmarks: sampling, and per level the refinement, the relaxation and the
// smoothing, summed over the level's sweeps, and the planning of the relaxation.
// A level planned in line counts its plan in its relaxation too; one planned ahead
// (by another member, while the calling thread ran the levels too small for the
// team) does not.
struct HeightfieldTimes {
    struct Level {
        double refine = 0.0, plan = 0.0, relax = 0.0, smooth = 0.0;
    };
    double sampling = 0.0;
    std::vector<Level> levels;
};

// The height samples of a build: sized before the sampler writes them all, so their
// pages are first touched by the sampler's threads rather than zeroed beforehand.
using SampleVector = std::vector<Point3, UninitializedAllocator<Point3>>;

class TerrainBuilder {
public:
    TerrainBuilder();
    ~TerrainBuilder();
    TerrainBuilder(const TerrainBuilder&) = delete;
    TerrainBuilder& operator=(const TerrainBuilder&) = delete;

    // Runs the surface phases. False, with nothing built and the builder unchanged
    // but for `failure`, when the Spline_Node list yields no segment, when the build
    // cannot get the memory it needs, or when its arithmetic leaves float range (no
    // NaN or infinity ever reaches a grid, the size field or the generator's
    // vertices); true otherwise, a cancelled build included.
    bool BuildSurface(IParamBlock2* pb);
    // Frees the build's arrays when built; counts, contours and scalars stay.
    void ReleaseArrays();

    // --- spline sampling and heightfield --------------------------------------
    // Collects the Spline_Node segments, sets extent, origin, samples, sampleCount
    // and sampleStride (spacing extent / (8 * 2^it)) and returns true; false,
    // changing nothing but `failure`, when no segment is found or the domain has no
    // size (NoSegment), or when a segment's length or the domain is beyond float
    // range (ArithmeticRange). Keeps only the samples some level reads: with
    // it >= 1 no level relaxes at stride 1, so sampleStride is 2 and the odd
    // positions of the sequence are not stored. Samples on `threads` threads, with
    // the same samples as on one. Throws std::bad_alloc when the samples exceed the
    // memory budget.
    bool SampleSplines(IParamBlock2* pb, int it);
    // heights: 2 x 2 zeros; n = 2; cell = extent.
    void InitGrid();
    // n -> 2(n - 1) + 1 by bilinear prolongation; cell halves; rows shared out on
    // the team when one is given. Throws std::bad_alloc when the old and new grids
    // exceed the memory budget.
    void RefineGrid(ThreadTeam* team = nullptr);
    // Four passes over the samples at positions 0, stride, 2 stride, ... of the
    // sampler's sequence, pulling the grid towards each one in turn: the stored
    // samples 0, stride / sampleStride, ... (stride a multiple of sampleStride).
    // The plain serial loop; the build runs the same sweep through a RelaxSchedule.
    void RelaxGrid(int stride);
    // Bilinear height of the heightfield at world XY p; 0 while not built.
    float GridHeight(const Point2& p) const;
    Point3 GridPoint(const Point2& p) const { return Point3(p.x, p.y, GridHeight(p)); }

    // --- size field -------------------------------------------------------------
    void BuildSizeField();
    void CurvatureMetric(int x, int y, Matrix2x2& out) const;

    // --- advancing-front mesh generator -----------------------------------------
    void LocalFrame(const Point2& p, Matrix2x2& uv, int& id) const;
    int AddVertex(const Point2& p);
    void AddTriangle(int a, int b, int c, int id);
    void AddTriangle(const GenTriangle& t);
    void InitGenerator();
    bool FrontStep();
    bool ExpandVertex(int v);
    bool FrontNeighbours(int v, int& n1, int& n2) const;
    void MergeVertices(int keep, int gone);
    int NeighbourId(int a, int b) const;
    void VoteTriangleIds();
    // Checks the generator's mesh: every triangle counter-clockwise in world XY,
    // the fans of active vertices open, no directed edge used twice. On failure
    // writes a description into *why (when given) and returns false.
    bool CheckConsistency(std::string* why = nullptr) const;

    // --- insert contours and final mesh -----------------------------------------
    bool CollectInserts(IParamBlock2* pb);
    // Writes the final mesh (see finalMeshOutcome for how it went). A land transform
    // that cannot take the terrain into object space (HasFiniteInverse, or a
    // vertex beyond the working range, InWorkingRange) leaves `mesh` as it was. A
    // contour with a point whose lifted object-space position is beyond the working
    // range is left out (counted in contoursSkipped); a triangulation with a vertex
    // beyond it, as any failed one, leaves the generator's mesh.
    void BuildFinalMesh(Mesh& mesh, const Matrix3& tm);
    void WriteGeneratorMesh(Mesh& mesh, const Matrix3& tm);
    int IdAt(const Point2& p) const;

    // --- fields, in the build's order -------------------------------------------
    bool built = false;
    int sampleCount = 0;
    SampleVector samples;                   // sampleCount height samples, world space
    int sampleStride = 1;                   // samples[k] is position k * sampleStride
    std::vector<InsertContour> contours;    // in order of collection
    int contourCount = 0;
    float cell = 0.0f;                      // world distance between grid nodes
    Point2 origin;                          // world XY of node (0, 0)
    Point2 centre;                          // centre of the generator's first hexagon
    int n = 0;                              // nodes per side
    float extent = 0.0f;                    // side of the domain square
    std::vector<float> heights;             // n*n floats, row order, y*n + x
    std::vector<std::int32_t> ids;          // n*n 1-based material ids
    int defaultId = 1;                      // Spline_ID, 1-based
    std::vector<Matrix2x2> sizeField;       // n*n frames
    int vertexCount = 0;
    int vertexCapacity = 0;
    std::vector<GenVertex> vertices;        // vertexCapacity entries, vertexCount used
    int triangleCount = 0;
    int triangleCapacity = 0;
    std::vector<GenTriangle> triangles;     // triangleCapacity entries, triangleCount used
    int frontStart = 0;
    float frontValue = 0.0f;

    // Threads the sweep phases may use (1 = serial). Results do not depend on it.
    int threads = 1;
    // When set, the heightfield phase adds the seconds of its parts here.
    HeightfieldTimes* times = nullptr;

    // Why the last BuildSurface answered false (None after one that answered true),
    // and in words, naming the phase where the arithmetic left its range ("" for
    // None).
    BuildFailure failure = BuildFailure::None;
    const char* failureNote = "";
    // How the last BuildFinalMesh ended, why the generator's mesh was kept (empty
    // unless Fallback or NotWritten), and the contours it left out.
    FinalMeshOutcome finalMeshOutcome = FinalMeshOutcome::NoInserts;
    std::string finalMeshNote;
    int contoursSkipped = 0;

    // --- phase-private state: each phase adds its own members in its section ----
    // [driver]
    // Throws RangeError{what} (caught by BuildSurface) when a value of `values` is
    // not finite.
    struct RangeError {
        const char* what;
    };
    static void RequireFinite(const float* values, size_t count, const char* what);
    // Sets failure and failureNote.
    void Fail(BuildFailure cause, const char* note);
    // [heightfield]
    // Steps 4 to 8 of BuildSurface: InitGrid, then `it` levels of RefineGrid with
    // ten RelaxGrid / SmoothGrid sweeps each, inside the "Surface Building" progress
    // phase (update 0, then one per sweep; a set cancel state ends the sweeps of a
    // level). Expects samples from SampleSplines. Runs on `threads` threads (each
    // level's relaxation through a RelaxSchedule), with the grid of the plain
    // serial steps bit for bit. Throws std::bad_alloc when a level would exceed the
    // memory budget; the progress phase is closed either way.
    void FitHeightfield(int it);
    // Bytes of the grid-sized arrays that a build of `it` levels holds at its peak
    // (heights, ids, size field and the platform phase's eight grids); UINT64_MAX
    // when the final grid's node count does not fit in int32.
    static std::uint64_t GridBytes(int it);
    // [platforms]
    // [size field]
    // [generator]
    // The front's order: the active vertices whose priority is below 1e30, keyed by
    // (priority, index). Kept in step by AddVertex, FrontStep, MergeVertices and the
    // edge shortening of ExpandVertex; code that changes a vertex's active flag or
    // priority directly must call FrontTrack on it.
    FrontQueue frontQueue;
    void FrontTrack(int v);
    // [final mesh]
    // The points and segments BuildFinalMesh hands to Triangle: every generator
    // vertex (retired ones too), then every contour's points, contour after contour;
    // segments between consecutive points and, for closed contours, from the last
    // point to the first, marked 1 for split contours. Only the contours marked in
    // `usable` (one entry per contour) when it is given. False, with `in` empty,
    // when no such contour has a point or the count exceeds what Triangle can index.
    bool FillTriangleInput(struct TriangleInput& in,
                           const std::vector<char>* usable = nullptr) const;
    // Per contour: every point lifted onto the heightfield (GridPoint) and taken
    // through itm into object space is in the working range. Counts the others in
    // contoursSkipped.
    std::vector<char> UsableContours(const Matrix3& itm);
    // Every generator vertex, written as WriteGeneratorMesh writes it, is in the
    // working range.
    bool GeneratorMeshInRange(const Matrix3& tm) const;
    // BuildFinalMesh without its last step, the cut along the selected edges
    // (CutAlongSelectedEdges of FinalMesh.h) and without its checks of the land
    // transform: writes the generator's mesh and, when usable contours have points
    // and Triangle succeeds with every vertex in the working range, replaces it by the
    // triangulation with ids, holes removed and the selection set; true in that
    // case. Sets finalMeshOutcome, finalMeshNote and contoursSkipped. Throws
    // std::bad_alloc when memory runs out (BuildFinalMesh catches it).
    bool RetriangulateInserts(Mesh& mesh, const Matrix3& tm);
};

// Sets the number of threads that later builders use by default (1 = serial): the
// host's worker thread count (platform/core/WorkerThreads.h), so a host's setting
// reaches the builds of every module it loads.
void SetDefaultBuildThreads(int threads);
int DefaultBuildThreads();

// Memory that a build may take for its arrays, in bytes. Before allocating the
// samples and before every grid level the build checks what it needs against it,
// and a build that would exceed it ends with false, changing nothing. The default
// is half of the machine's physical memory (at most 1.5 GB in a 32-bit process);
// 0 restores the default.
void SetBuildMemoryBudget(std::uint64_t bytes);
std::uint64_t BuildMemoryBudget();
