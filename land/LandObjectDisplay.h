// The drawing helpers of the land object's icon: one segment, a quarter of an
// ellipse, and a smooth open curve through control points made of quarter arcs.
// Every segment is sent to the graphics window with its visibility flag set, in
// the graphics window's current transform and line colour.
//
// DrawQuarterArc(a, b, c) draws ten segments from a towards c along the quarter
// ellipse whose tangents at a and c point at the corner b: centre q = a + c - b,
// the k-th point q + (a - q) cos(k 0.05 pi) + (c - q) sin(k 0.05 pi), all in float.
//
// DrawRoundedPolyline(p, n) needs n >= 3 points (fewer draw nothing) and draws
// 2 (n - 2) arcs: with t(i) = (p[i+1] - p[i-1]) / 6, the arc (p[0], p[1] - t(1),
// p[1]); for i = 1 .. n - 3 the arcs (p[i], B, M) and (M, C, p[i+1]) with
// B = p[i] + t(i), C = p[i+1] - t(i+1), M = (B + C) * 0.5; and the arc
// (p[n-2], p[n-2] + t(n-2), p[n-1]). A three-point curve is 20 segments.
//
// The land object's own display members (Display, DrawIcon, hit test, boxes,
// render items) are declared in LandObject.h.
#pragma once

#include "platform/geom/Point3.h"

class GraphicsWindow;

void DrawLine(GraphicsWindow* gw, float x1, float y1, float z1, float x2, float y2, float z2);
void DrawQuarterArc(GraphicsWindow* gw, const Point3& a, const Point3& b, const Point3& c);
void DrawRoundedPolyline(GraphicsWindow* gw, const Point3* p, int n);
