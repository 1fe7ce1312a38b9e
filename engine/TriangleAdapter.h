// The engine's one road to Triangle, J. R. Shewchuk's two-dimensional quality mesh
// generator and constrained Delaunay triangulator (release 1.6; "Triangle:
// Engineering a 2D Quality Mesh Generator and Delaunay Triangulator", 1996).
//
// TriangulateInserts runs Triangle once on points and segments with the switches
// "zpqcQ": a constrained Delaunay triangulation of the convex hull of all points,
// refined to quality triangles (no angle below 20 degrees; Triangle adds points,
// also on segments), whose output segments are the subsegments of the input
// segments, each with its segment's marker, and the edges of the convex hull with
// marker 1.
//
// Coordinates: the build works in floats; the Triangle we link computes in doubles.
// Input points are widened exactly, so input point i comes back as point i with
// the very same float coordinates; points that Triangle adds are rounded to the
// nearest float.
//
// Failure: Triangle ends its process on fatal errors (fewer than three distinct
// points, exhausted memory, precision exhausted while refining, internal errors).
// We link it with its exit, its allocation and its console output redirected
// into the adapter: a fatal error comes back here as a false result, every block
// Triangle allocated during the call is freed, and what Triangle printed is kept
// in the diagnostics (it is never shown). Its memory is capped
// (SetTriangleMemoryLimit), which also ends its endless refinements.
//
// Degenerate input: Triangle crashes, or never returns, on input that repeats
// itself or meets itself at one point (a segment from a point it dropped as a
// copy; a segment given twice and crossed; three segments through one point; a
// crossing that falls on a point or on another crossing), which shapes snapped to
// a grid produce readily. It therefore gets every distinct point once, every
// segment once, and a graph whose segments meet only at their ends: segments are
// cut, with exact predicates, where points lie on them and where they cross (the
// crossing rounded to floats). Copies of a point come back as points that no
// triangle uses, as Triangle would leave them; the cut points come back among
// the points Triangle added. Input it cannot take at all (non-finite coordinates,
// malformed arrays) is refused before Triangle runs, also with false.
//
// Threads: Triangle keeps module-wide state while it runs; calls are serialised
// by a lock inside the adapter. Nothing here throws.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Points and segments handed to Triangle.
struct TriangleInput {
    std::vector<float> points;       // 2 floats per point: x, y
    std::vector<int> segments;       // 2 zero-based point indices per segment
    std::vector<int> segmentMarkers; // one marker per segment
};

// What Triangle hands back.
struct TriangleOutput {
    std::vector<float> points;       // 2 floats per point; the input points first, in order
    std::vector<int> triangles;      // 3 point indices per triangle, counter-clockwise
    std::vector<int> segments;       // 2 point indices per output segment
    std::vector<int> segmentMarkers; // one marker per output segment

    int PointCount() const { return static_cast<int>(points.size() / 2); }
    int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
    int SegmentCount() const { return static_cast<int>(segmentMarkers.size()); }
    void Clear();
};

// Triangulates `in` with "zpqcQ" into `out`. True on success; false, with `out`
// empty, when Triangle failed or the input was refused.
bool TriangulateInserts(const TriangleInput& in, TriangleOutput& out);

// What the adapter has seen, for tests and diagnosis.
struct TriangleDiagnostics {
    long calls = 0;             // times Triangle itself was entered in this process
    long failures = 0;          // of those, the calls that ended in a fatal error
    int lastExitStatus = 0;     // status Triangle asked to exit with (last failure)
    std::string lastMessage;    // what Triangle printed during the last call, or why
                                // the adapter refused the last input
    std::size_t liveBlocks = 0; // blocks Triangle holds now (0 between calls)
    std::size_t peakBytes = 0;  // most bytes Triangle held at once in the last call
};
TriangleDiagnostics GetTriangleDiagnostics();

// Caps the bytes that Triangle may hold at once during a call; 0 restores the
// default cap of 64 MB plus 8 KB per input point, many times what refinement
// needs. An allocation beyond the cap fails and Triangle exits as on exhausted
// memory; the adapter then behaves as on any fatal error. The cap also ends the
// endless refinement that Triangle falls into on some overlapping segments.
void SetTriangleMemoryLimit(std::size_t bytes);
