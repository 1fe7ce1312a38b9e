// Platforms and slopes: the upper and lower envelopes that the Platforms list lays
// over the build's height grid, and the clamp of the fitted heights into them.
//
// For one platform (a triangle mesh) the upper envelope at a grid node is the least
// value, over the platform's points q, of q.z + upStep * (XY distance from q to the
// node); the lower envelope the greatest value of q.z - downStep * distance. Near the
// platform (triangle interiors and a band of 3 grid steps around every edge) they are
// evaluated exactly; farther out 2 x 136 directional sweeps carry them across the
// grid. Platforms merge by minimum (upper) and maximum (lower); on equal values the
// earlier entry keeps the node.
//
// Geometry is in grid units: a world XY point becomes its position in grid steps from
// the grid origin, so node (x, y) sits at (x, y); heights stay in world units, and a
// slope is a height change per grid step.
//
// Ids: a node that a platform's triangle fills (p0.y < y <= p2.y and, in its row,
// left edge < x <= right edge) carries the entry's "Platform_ID" in an envelope
// where the plane's value is at least as good as what the edge bands gave it (equal
// included, as on the platform's own edges); where a band's value is strictly
// better (on a platform steeper than its slope) the node keeps the slope id. Every
// other node carries the entry's "SlopeUp_ID" (upper) and "SlopeDown_ID" (lower).
// Edge bands and sweeps change values only.
//
// Grids: n*n entries, row order, index y*n + x, the same nodes as the builder's
// heights and ids. The last grid row and column are never filled by a triangle or
// an edge band; they take values only through the sweeps.
//
// Threading: with `threads` > 1 the propagation runs consecutive sweeps of a grid as
// a pipeline down its rows on that many threads, each sweep whole and in its own
// visiting order, so the result is bit for bit that of the serial order; the grid
// passes (reset, merge, clamp) split into row blocks. The progress updates keep
// their serial order and are sent from the calling thread. The layer itself is
// used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geom/Matrix2.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point2.h"
#include "platform/geom/Point3.h"

class IParamBlock2;
class Mesh;

// The slope wedges of one platform edge a-b. Ends in grid units in x and y, world
// units in z. A point p has edge coordinates (u, v) = p * inverse, that is
// p = a + u * (-d.y, d.x) + v * d with d = (b - a).xy: v runs from 0 at a to 1 at b,
// and |u| * len is the distance of p from the edge's line.
class SlopeSegment {
public:
    // downStep, upStep: height change per grid step of the down and up slopes.
    SlopeSegment(const Point3& a, const Point3& b, float downStep, float upStep);

    // Greatest value of q.z - downStep * |q - p| over the edge's points q (XY).
    float LowerAt(const Point2& p) const;
    // Least value of q.z + upStep * |q - p| over the edge's points q (XY).
    float UpperAt(const Point2& p) const;

    Point3 a;
    Point3 b;
    float len = 0.0f;        // XY length of b - a
    float upTilt = 0.0f;     // g / sqrt(upStep^2 - g^2), g the edge's height per step
    float downTilt = 0.0f;   // g / sqrt(downStep^2 - g^2)
    float upWidth = 0.0f;    // sqrt(upTilt^2 + 1) * len * upStep
    float downWidth = 0.0f;  // sqrt(downTilt^2 + 1) * len * downStep
    float upStep = 0.0f;
    float downStep = 0.0f;
    Matrix2 frame;           // rows (-d.y, d.x), d, a.xy
    Matrix2 inverse;         // frame inverted
    bool upOff = false;      // up wedge unused: edge steeper than the slope, or len = 0
    bool downOff = false;    // down wedge unused: the same for the down slope
};

// One directional sweep over an n*n grid: every node c whose neighbour c + (dx, dy)
// lies in the grid hands it grid[c] - |(dx, dy)| * step when that is strictly
// greater. Rows run ascending when dy > 0 (descending otherwise), columns ascending
// when dx > 0 (descending otherwise), so a value travels any number of steps along
// the direction in one sweep.
void SweepLower(float* grid, int n, float step, int dx, int dy);
// The same for the upper envelope: grid[c] + |(dx, dy)| * step when strictly less.
void SweepUpper(float* grid, int n, float step, int dx, int dy);

// The 136 sweep directions, in sweep order: (dx, dy) with |dx|, |dy| <= 8,
// dx^2 + dy^2 <= 72 and no common factor, dy the outer loop from -8, dx the inner.
// Writes count pairs (dx, dy) into steps (room for 289 pairs) and returns count.
int SlopeDirections(std::int32_t (*steps)[2]);

class PlatformLayer {
public:
    // threads starts at DefaultBuildThreads(); nothing is allocated before Init.
    PlatformLayer();

    // Stores the grid and allocates the eight grids: upper 1e30, lower -1e30, both
    // id grids defaultId; the four scratch grids are left uncleared.
    void Init(const Point2& origin, float cell, int n, int defaultId);
    // Adds entry `index` (0 to 199) of the Platforms list to the envelopes, with its
    // two progress phases. False when the entry holds no node (nothing happens);
    // true otherwise, also when the node's object no longer converts to a triangle
    // mesh (the envelopes then stay as they were). On a layer without grids (Init
    // not called) the entry runs its progress phases, the same calls, and changes
    // nothing.
    bool BuildPlatform(IParamBlock2* pb, int index);
    // Whether some entry of the Platforms list has a node whose object converts to
    // a triangle mesh with a face naming three of its vertices. Without one no
    // entry can change an envelope: the build then runs the entries on a layer
    // without grids.
    static bool YieldsTriangles(IParamBlock2* pb);
    // Clamps heights into [lower, upper] (upper first, then lower, strict tests)
    // and writes the binding ids. heights, ids: n*n, row order.
    void ApplyPlatforms(float* heights, std::int32_t* ids) const;
    // Frees the eight grids.
    void Release();

    // Rasterizes every face of mesh, taken to world space by tm, into the scratch
    // grids, with a progress update whenever the face percentage changes.
    void RasterizeMesh(const Mesh& mesh, Matrix3 tm, int platformId);
    // One world-space triangle: its edge bands, then (when it has XY area) its
    // interior nodes with the plane's height (strict min / max) and platformId
    // (where the plane is better or equal, see Ids above).
    void FillTriangle(Point3 p0, Point3 p1, Point3 p2, int platformId);
    // The wedges of edge a-b (grid units) on the nodes within 3 grid steps of it.
    void EdgeSlopes(Point3 a, Point3 b);
    // Carries the scratch envelopes across the grid: 136 directions, a lower and an
    // upper sweep each, with two progress updates per direction (after the lower
    // sweep and after the upper sweep of that direction, in this order).
    void PropagateSlopes();

    float upStep = 0.0f;
    float downStep = 0.0f;
    float cell = 0.0f;
    Point2 origin;
    int n = 0;
    std::vector<float> upper;               // n*n merged upper envelope
    std::vector<float> lower;               // n*n merged lower envelope
    std::vector<std::int32_t> upperId;      // n*n 1-based ids with upper
    std::vector<std::int32_t> lowerId;      // n*n 1-based ids with lower
    std::vector<float> tmpUpper;            // n*n upper envelope of the current entry
    std::vector<float> tmpLower;            // n*n lower envelope of the current entry
    std::vector<std::int32_t> tmpUpperId;   // n*n ids with tmpUpper
    std::vector<std::int32_t> tmpLowerId;   // n*n ids with tmpLower

    // Threads the sweeps may use (1 = serial); results do not depend on it.
    int threads;
};
