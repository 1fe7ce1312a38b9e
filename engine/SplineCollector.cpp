#include "SplineCollector.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "LandParams.h"
#include "platform/geom/ClassID.h"
#include "platform/geom/Interval.h"
#include "platform/geom/Point2.h"
#include "platform/mesh/PolyShape.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

namespace {

bool IsFinite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

float LengthXY(const Point3& d) {
    return Point2(d.x, d.y).Length();
}

} // namespace

SplineCollector::SplineCollector()
    : capacity(1000), segments(std::make_unique_for_overwrite<Segment[]>(1000)) {}

void SplineCollector::AddSegment(Point3 start, Point3 end) {
    if (count >= capacity) {
        std::int64_t grown = static_cast<std::int64_t>(static_cast<double>(capacity) * 1.5);
        if (grown > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
        auto bigger = std::make_unique_for_overwrite<Segment[]>(static_cast<size_t>(grown));
        for (std::int32_t i = 0; i < count; ++i)
            bigger[i] = segments[i];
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

    Matrix3 tm = node->GetObjectTM(0);
    auto add = [&](const Point3& a, const Point3& b) {
        Point3 wa = a * tm, wb = b * tm;
        if (IsFinite(wa) && IsFinite(wb)) AddSegment(wa, wb);
    };
    for (int l = 0; l < shape.numLines; ++l) {
        const PolyLine& line = shape.lines[l];
        for (int j = 1; j < line.numPts; ++j)
            add(line.pts[j - 1].p, line.pts[j].p);
        if (line.IsClosed() && line.numPts > 0) add(line.pts[line.numPts - 1].p, line.pts[0].p);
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
        const Point3 dir = d / L;
        acc = acc + L;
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
