#include "SplineCollector.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "LandParams.h"
#include "ThreadTeam.h"
#include "engine/GeometryHelpers.h"
#include "platform/geom/ClassID.h"
#include "platform/geom/Interval.h"
#include "platform/geom/Point2.h"
#include "platform/mesh/PolyShape.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

namespace {

float LengthXY(const Point3& d) {
    return Point2(d.x, d.y).Length();
}

// Segments per item of SampleEvery's parallel steps.
constexpr std::int32_t kSegmentChunk = 4096;

// Runs body(item) for item in [0, count) on the team (or the caller).
template <class Body> void ForItems(ThreadTeam* team, std::int32_t count, Body&& body) {
    if (team && team->Size() > 1 && count > 1)
        team->Run(count, body);
    else
        for (std::int32_t i = 0; i < count; ++i)
            body(i);
}

} // namespace

SplineCollector::SplineCollector()
    : capacity(1000), segments(std::make_unique_for_overwrite<Segment[]>(1000)) {}

void SplineCollector::AddSegment(Point3 start, Point3 end) {
    if (count >= capacity) {
        std::int64_t grown = static_cast<std::int64_t>(static_cast<double>(capacity) * 1.5);
        if (grown > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
        auto bigger = std::make_unique_for_overwrite<Segment[]>(static_cast<size_t>(grown));
        std::copy_n(segments.get(), count, bigger.get());
        segments = std::move(bigger);
        capacity = static_cast<std::int32_t>(grown);
    }
    segments[count] = Segment{start, end};
    ++count;
}

void SplineCollector::AddShape(INode* node) {
    Object* ref = node->GetObjectRef();
    if (!ref) return;
    ObjectState os = ref->Eval(0);
    Object* obj = os.obj;
    if (!obj || !obj->CanConvertToType(genericShapeClassID)) return;
    Object* converted = obj->ConvertToType(0, splineShapeClassID);
    if (!converted) return;
    PolyShape shape;
    if (auto* so = dynamic_cast<ShapeObject*>(converted)) so->MakePolyShape(0, shape, -2, FALSE);
    if (converted != obj) converted->DeleteThis();

    // Each point is transformed once and ends the segment before it as it starts
    // the one after it.
    Matrix3 tm = node->GetObjectTM(0);
    for (int l = 0; l < shape.numLines; ++l) {
        const PolyLine& line = shape.lines[l];
        if (line.numPts <= 0) continue;
        const Point3 first = line.pts[0].p * tm;
        const bool firstFinite = IsFinite(first);
        Point3 a = first;
        bool aFinite = firstFinite;
        for (int j = 1; j < line.numPts; ++j) {
            const Point3 b = line.pts[j].p * tm;
            const bool bFinite = IsFinite(b);
            if (aFinite && bFinite) AddSegment(a, b);
            a = b;
            aFinite = bFinite;
        }
        if (line.IsClosed() && aFinite && firstFinite) AddSegment(a, first);
    }
}

bool SplineCollector::CollectSplineNodes(IParamBlock2* pb) {
    for (int i = 0; i < kListSlots; ++i) {
        INode* node = nullptr;
        Interval valid = FOREVER;
        pb->GetValue(kSplineNode, 0, node, valid, i);
        if (node) AddShape(node);
    }
    return count > 0;
}

FBox2 SplineCollector::Bounds() const {
    FBox2 box; // empty: (1e30, 1e30) to (-1e30, -1e30)
    for (std::int32_t i = 0; i < count; ++i) {
        box += Point2(segments[i].start.x, segments[i].start.y);
        box += Point2(segments[i].end.x, segments[i].end.y);
    }
    return box;
}

bool SplineCollector::LengthsFinite() const {
    for (std::int32_t i = 0; i < count; ++i)
        if (!std::isfinite(LengthXY(segments[i].end - segments[i].start))) return false;
    return true;
}

std::int32_t SplineCollector::CountSamples(double s) const {
    double acc = 0.5 * s;
    for (std::int32_t i = 0; i < count; ++i) {
        float L = LengthXY(segments[i].end - segments[i].start);
        if (L > 0.0f) acc += L;
    }
    // With s = 2 and XY lengths 3 and 4 this is (1 + 3 + 4) / 2 = 4.
    double q = acc / s;
    // Truncation of a value that is not a number, or beyond int32, is undefined.
    if (!(q >= 0.0)) return 0;
    if (q >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(q);
}

std::int32_t SplineCollector::Sample(double s, Point3* out, std::int32_t max) const {
    std::int32_t written = 0;
    double acc = 0.5 * s;
    for (std::int32_t i = 0; i < count; ++i) {
        const Point3 a = segments[i].start;
        const Point3 d = segments[i].end - a;
        const float L = LengthXY(d);
        if (!(L > 0.0f)) continue; // no direction: no sample, distance unchanged
        // Dividing by the XY length makes z the rise per XY unit: d = (3, 4, 10) gives (0.6, 0.8,
        // 2).
        const Point3 dir = d / L;
        acc = acc + L;
        // Runs from the far end towards the start and leaves a negative remainder for the next
        // segment to make up. With s = 2, a remainder of -2 and a length of 5, samples fall 3 and
        // 1 from the start and -1 carries on.
        while (acc >= 0.0) {
            // The cap is tested before the store, so max = 0 writes nothing.
            if (written >= max) return written;
            out[written] = a + dir * static_cast<float>(acc);
            ++written;
            acc = acc - s;
        }
    }
    return written;
}

std::int32_t SplineCollector::SampleEvery(double s, Point3* out, std::int32_t max,
                                          std::int32_t step, ThreadTeam* team) const {
    if (max <= 0 || count <= 0 || step < 1) return 0;
    const std::int32_t chunks = (count + kSegmentChunk - 1) / kSegmentChunk;
    std::vector<float> length(static_cast<size_t>(count));
    ForItems(team, chunks, [&](std::int32_t c) {
        const std::int32_t end = std::min(count, (c + 1) * kSegmentChunk);
        for (std::int32_t i = c * kSegmentChunk; i < end; ++i)
            length[static_cast<size_t>(i)] = LengthXY(segments[i].end - segments[i].start);
    });

    // The running distance after each segment's length is added (its first
    // sample's distance), and the position of that sample in the sequence; every
    // subtraction that keeps the distance at or above 0 is exact below the limit.
    // With a spacing of float precision (as the build's is) and a distance below
    // 2^28 spacings, acc - s is exact whenever it stays at or above 0; any other
    // spacing walks every segment sample by sample.
    const bool floatSpacing = static_cast<double>(static_cast<float>(s)) == s;
    const double limit = floatSpacing ? 268435456.0 * s : 0.0; // 2^28 spacings
    std::vector<double> first(static_cast<size_t>(count));
    std::vector<std::int64_t> start(static_cast<size_t>(count) + 1);
    double acc = 0.5 * s;
    std::int64_t position = 0;
    std::int32_t used = 0; // segments that reach into the first max positions
    for (; used < count && position < max; ++used) {
        start[static_cast<size_t>(used)] = position;
        const float L = length[static_cast<size_t>(used)];
        if (!(L > 0.0f)) {
            first[static_cast<size_t>(used)] = -1.0; // no sample
            continue;
        }
        acc = acc + L;
        first[static_cast<size_t>(used)] = acc;
        if (!(acc >= 0.0)) continue;
        if (acc < limit) {
            // q: the last k with acc - k s >= 0.
            double q = std::floor(acc / s);
            while (q > 0.0 && acc - q * s < 0.0)
                q -= 1.0;
            while (acc - (q + 1.0) * s >= 0.0)
                q += 1.0;
            position += static_cast<std::int64_t>(q) + 1;
            acc = (acc - q * s) - s;
        } else {
            while (acc >= 0.0 && position < max) {
                ++position;
                acc = acc - s;
            }
        }
    }
    start[static_cast<size_t>(used)] = position;
    const std::int64_t total = std::min<std::int64_t>(position, max);

    // Items of about equal sample counts, each a range of whole segments.
    const std::int64_t perItem = std::max<std::int64_t>(65536, total / 64 + 1);
    std::vector<std::int32_t> itemStart{0};
    for (std::int32_t i = 0; i < used; ++i)
        if (start[static_cast<size_t>(i)] >= static_cast<std::int64_t>(itemStart.size()) * perItem)
            itemStart.push_back(i);
    itemStart.push_back(used);
    ForItems(team, static_cast<std::int32_t>(itemStart.size()) - 1, [&](std::int32_t item) {
        for (std::int32_t i = itemStart[static_cast<size_t>(item)];
             i < itemStart[static_cast<size_t>(item) + 1]; ++i) {
            const float L = length[static_cast<size_t>(i)];
            if (!(L > 0.0f)) continue;
            const Point3 a = segments[i].start;
            const Point3 dir = (segments[i].end - a) / L;
            const std::int64_t begin = start[static_cast<size_t>(i)];
            const std::int64_t end =
                std::min<std::int64_t>(start[static_cast<size_t>(i) + 1], total);
            const double d0 = first[static_cast<size_t>(i)];
            // The first kept position of this segment.
            std::int64_t p = (begin + step - 1) / step * step;
            if (d0 < limit) {
                for (; p < end; p += step) {
                    const double d = d0 - static_cast<double>(p - begin) * s;
                    out[p / step] = a + dir * static_cast<float>(d);
                }
            } else {
                double d = d0;
                for (std::int64_t q = begin; q < end; ++q, d = d - s)
                    if (q % step == 0) out[q / step] = a + dir * static_cast<float>(d);
            }
        }
    });
    return static_cast<std::int32_t>(total);
}
