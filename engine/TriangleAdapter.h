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
// Isolation: Triangle runs in a program of its own (kestrum-triangle), started
// at the first call and kept between calls; the adapter sends it the prepared
// input and checks its answer. A crash, an endless loop or a malformed answer of
// Triangle cannot reach the caller's process: the call returns false, as on any
// other failure, and the program is started anew for the next call. Triangle has
// a time limit scaled to the input (SetTriangleTimeLimit) and a memory cap
// (SetTriangleMemoryLimit); its output, for every input it can take, is what
// Triangle run in the caller's process gave, bit for bit.
//
// Failure: Triangle ends its process on fatal errors (fewer than three distinct
// points, exhausted memory, precision exhausted while refining, internal errors).
// The program links it with its exit, its allocation and its console output
// redirected into hooks: a fatal error comes back as a false result, and what
// Triangle printed is kept in the diagnostics (it is never shown).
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
// the points Triangle added. Finding the crossings has a budget proportional to
// the input; segments that cross each other too often to stay within it fail the
// call. Input it cannot take at all (non-finite coordinates, malformed arrays) is
// refused before Triangle runs, also with false.
//
// Threads: calls are serialised by a lock inside the adapter. Starting the program
// (posix_spawn) copies nothing of the caller's process and leaves no lock state
// behind, whatever other threads do meanwhile. Nothing here throws.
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

// Why a triangulation failed.
enum class TriangulationFailure {
    None,
    Refused,       // a point is not finite, or the arrays are malformed
    NotPlanar,     // the segments could not be cut apart (too many crossings)
    TriangleError, // Triangle ended with one of its fatal errors
    MemoryLimit,   // Triangle asked for more memory than its cap
    TimeLimit,     // Triangle did not finish within its time limit
    Crashed,       // Triangle's process ended on a signal
    Malformed,     // Triangle's answer could not be read or is not a mesh
    NoProcess,     // no process could be started for Triangle
};

// Triangulates `in` with "zpqcQ" into `out`. True on success; false, with `out`
// empty, when Triangle failed or the input was refused; `failure` (when given)
// then says why.
bool TriangulateInserts(const TriangleInput& in, TriangleOutput& out,
                        TriangulationFailure* failure = nullptr);

// A short text for a failure, for statistics and messages ("" for None).
const char* DescribeTriangulationFailure(TriangulationFailure failure);

// What the adapter has seen, for tests and diagnosis.
struct TriangleDiagnostics {
    long calls = 0;             // requests that reached the Triangle program
    long failures = 0;          // of those, the calls that did not give a mesh
    int lastExitStatus = 0;     // status Triangle asked to exit with (last failure)
    std::string lastMessage;    // what Triangle printed during the last call, or why
                                // the adapter refused the input or the answer
    std::size_t liveBlocks = 0; // blocks of Triangle's held in this process: always
                                // 0, they live and die in the Triangle program
    std::size_t peakBytes = 0;  // most bytes Triangle held at once in the last call
    TriangulationFailure lastFailure = TriangulationFailure::None; // of the last call
    double lastSeconds = 0.0;     // what triangulate itself took in the last call
    double lastFeedSeconds = 0.0; // what preparing its input took (distinct points, cuts);
                                  // the rest of a call is the cost of running Triangle in
                                  // its own program
    int programPid = 0;           // the running Triangle program; 0 when none
};
TriangleDiagnostics GetTriangleDiagnostics();

// Caps the bytes that Triangle may hold at once during a call; 0 restores the
// default cap of 64 MB plus 8 KB per input point, many times what refinement
// needs. An allocation beyond the cap fails and Triangle exits as on exhausted
// memory; the adapter then behaves as on any fatal error. The cap also ends the
// endless refinement that Triangle falls into on some overlapping segments.
void SetTriangleMemoryLimit(std::size_t bytes);

// Limits the wall-clock seconds of a call; 0 restores the default of one second
// plus one for every 32 MB of the memory cap (3 s plus 0.25 ms per input point
// with the default cap), many times what Triangle needs to fill its cap. A call
// past the limit is ended and fails; the limit ends the loops in which Triangle
// allocates nothing.
void SetTriangleTimeLimit(double seconds);

// Runs Triangle through the program at `path` from the next call on ("" restores
// the default: the environment's KESTRUM_TRIANGLE_PROGRAM, the build's path, or
// kestrum-triangle beside the module or executable holding the engine). A running
// program is ended.
void SetTriangleProgram(const std::string& path);
