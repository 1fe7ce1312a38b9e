// Small geometric helpers shared by the build phases, the height query and the
// mapping.
#pragma once

#include <cmath>

#include "platform/geom/Matrix3.h"
#include "platform/geom/Point2.h"
#include "platform/geom/Point3.h"

class INode;
class Object;

// Crossing-parity test of p against the polygon of `count` corners (closed from
// the last corner to the first): 1 inside, 0 outside. Half-open in y, crossings
// counted strictly to the right of p.
int PointInPolygon(const Point2& p, const Point2* pts, int count);

// Whether the 2D segments a0-a1 and b0-b1 cross.
bool SegmentsCross(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1);

// The first node, in depth-first pre-order from `node`, that is selected and whose
// object reference is `object`; null when none is.
INode* FindSelectedNode(INode* node, Object* object);

// Every coordinate finite (no NaN, no infinity).
inline bool IsFinite(const Point2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool IsFinite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// True when every entry of `tm` and of its inverse is finite: a transform that can
// take points into its space and back in float arithmetic.
inline bool HasFiniteInverse(const Matrix3& tm) {
    const Matrix3 inv = Inverse(tm);
    for (int r = 0; r < 4; ++r)
        if (!IsFinite(tm.GetRow(r)) || !IsFinite(inv.GetRow(r))) return false;
    return true;
}

inline Point2 MakePoint2(float x, float y) { return Point2(x, y); }
inline Point2 MakePoint2(const Point3& p) { return Point2(p.x, p.y); }
