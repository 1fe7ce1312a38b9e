// The height-line segments of one build, gathered from the Spline_Node list, and
// the even sampling along them.
//
// Segments are world-space pairs (start, end) in the order of collection: node by
// node in slot order, line by line, point by point, a closed line's closing
// segment (last point to first) after its own segments.
//
// Sampling with spacing s runs over the segments' XY lengths as one path: a
// running distance starts at 0.5 s, grows by each segment's XY length and gives a
// sample at every s back from the segment's far end, so samples lie s apart along
// the path and their heights interpolate each segment's ends. Segments of zero XY
// length (vertical, or a repeated point) have no direction: they add no sample and
// leave the running distance as it is.
//
// A local of TerrainBuilder::SampleSplines, used by one thread; SampleEvery shares
// its work with a thread team.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/geom/Box2.h"
#include "platform/geom/Point3.h"

class INode;
class IParamBlock2;
class ThreadTeam;

class SplineCollector {
  public:
    struct Segment {
        Point3 start, end;
    };

    // Room for 1000 segments.
    SplineCollector();
    SplineCollector(const SplineCollector&) = delete;
    SplineCollector& operator=(const SplineCollector&) = delete;

    // Appends one segment; when full the capacity grows to the integer part of 1.5
    // times itself (1000, 1500, 2250, 3375, ...). Throws std::bad_alloc when the
    // capacity cannot grow.
    void AddSegment(Point3 start, Point3 end);
    // Appends the segments of one node's shape at time 0, through the node's object
    // transform. A node whose object is no shape adds nothing; so does a segment
    // with a coordinate that is not a finite number.
    void AddShape(INode* node);
    // AddShape for every non-null node of the 200 Spline_Node slots, in slot order.
    // True when at least one segment was added.
    bool CollectSplineNodes(IParamBlock2* pb);
    // XY box of all segment ends; empty (1e30 / -1e30 corners) without segments.
    FBox2 Bounds() const;
    // Every segment's XY length, worked out in floats as the sampler does, is
    // finite (a segment longer than about 1.8e19 is not: its squared length
    // overflows, and it cannot be sampled).
    bool LengthsFinite() const;
    // Number of samples for spacing s: (0.5 s + total XY length) / s, truncated;
    // 0 when that is not a number, at most INT32_MAX.
    std::int32_t CountSamples(double s) const;
    // Writes at most max samples for spacing s into out and returns how many.
    // With max = CountSamples(s) the last position of the path's sequence is not
    // taken. Nothing is written when max is 0.
    std::int32_t Sample(double s, Point3* out, std::int32_t max) const;
    // The samples that Sample(s, ., max) writes at positions 0, step, 2 step, ...
    // of its sequence, in order, into out (room for ceil(m / step) of them, m the
    // return value): Sample's count m and every kept sample bit for bit, computed
    // on the team (may be null) by segment ranges. The running distance is carried
    // from segment to segment first: with s of float precision (as the build's
    // spacing is) and a distance below 2^28 spacings, each subtraction of s that
    // keeps it at or above 0 is exact, so a segment costs one add and the exact
    // count of its samples, and its k-th sample's distance is its first one's
    // minus k s, computed at once. Longer segments, and any segment when s has
    // more bits, are walked like Sample walks them. step >= 1.
    std::int32_t SampleEvery(double s, Point3* out, std::int32_t max, std::int32_t step,
                             ThreadTeam* team) const;

    std::int32_t count = 0;              // segments held
    std::int32_t capacity = 0;           // segments allocated
    std::unique_ptr<Segment[]> segments; // capacity entries, count used
};
