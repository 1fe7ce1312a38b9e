// Hit regions and the screen-space tests against them (in double).
#include "HitRegion.h"

#include <algorithm>
#include <cmath>

#include "SegmentClip.h"

namespace {

struct P2 {
    double x, y;
};

P2 xy(const Point3& p) {
    return P2{p.x, p.y};
}
bool finite2(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
// Pixel (3, 7) covers 3..4 by 7..8, so its centre is (3.5, 7.5).
P2 pixelCentre(const IPoint2& p) {
    return P2{p.x + 0.5, p.y + 0.5};
}

double distPointSegment(P2 p, P2 a, P2 b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // A segment of zero length has no direction to project on; t = 0 makes the result the plain
    // distance from p to a. The circle tests rely on this when they pass the same point twice.
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    // Without the clamp the distance would be to the endless line, and points past either end
    // would seem too near.
    t = std::clamp(t, 0.0, 1.0);
    double ex = a.x + dx * t - p.x, ey = a.y + dy * t - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

double cross(P2 o, P2 a, P2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside or on the border, for either orientation.
bool pointInTriangle(P2 p, P2 a, P2 b, P2 c) {
    double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    // A zero cross product counts for neither sign, which lets border points pass; only a mix of
    // signs puts p outside, whichever way the triangle winds.
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

struct Box {
    double x0, y0, x1, y1;
    bool contains(P2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// Whether some part of the segment lies in the box.
bool segmentTouchesBox(P2 a, P2 b, const Box& r) {
    double t0 = 0.0, t1 = 1.0;
    return ClipSegmentToBox(a.x, a.y, b.x, b.y, r.x0, r.y0, r.x1, r.y1, t0, t1);
}

// A point region's verdict on a primitive at distance d from its point.
HitRegion::Result pointResult(double d, int epsilon) {
    HitRegion::Result r;
    // The tolerance is inclusive: with epsilon 3, a distance of 3.0 hits and 3.2 misses.
    r.hit = d <= epsilon;
    r.distance = static_cast<float>(d);
    r.outside = !r.hit;
    return r;
}

// right and bottom lie one past the last pixel, so as coordinates they are the far borders of that
// pixel.
Box boxOf(const RECT& r) {
    return Box{double(r.left), double(r.top), double(r.right), double(r.bottom)};
}

} // namespace

void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p) {
    // Clears whatever an earlier use left in hr, so that the early return and the unknown types
    // leave type 0, which no test hits.
    hr = HitRegion();
    hr.crossing = crossing;
    if (!p) return;
    switch (type) {
    case HITTYPE_POINT:
    case HITTYPE_SOLID:
        hr.type = POINT_RGN;
        hr.pt = p[0];
        hr.epsilon = std::max(0, epsilon);
        break;
    case HITTYPE_BOX:
        hr.type = RECT_RGN;
        // Corners (5, 2) and (3, 4) give left 3, top 2, right 6, bottom 5: three by three pixels.
        // This case and the circle read p[1], so p must hold two points.
        hr.rect = RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y),
                       std::max(p[0].x, p[1].x) + 1, std::max(p[0].y, p[1].y) + 1};
        break;
    case HITTYPE_CIRCLE: {
        hr.type = CIRCLE_RGN;
        hr.centre = p[0];
        // Widening before the subtraction keeps far-apart corners from overflowing int. From (10,
        // 10) to (13, 14) the radius is 5.
        double dx = double(p[1].x) - p[0].x, dy = double(p[1].y) - p[0].y;
        hr.radius = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        break;
    }
    default:
        break;
    }
}

HitRegion::Result HitRegion::TestSegment(const Point3& a3, const Point3& b3) const {
    Result r;
    // The default result has outside false as well, so a skipped segment doesn't spoil a window
    // selection.
    if (!finite2(a3) || !finite2(b3)) return r;
    P2 a = xy(a3), b = xy(b3);
    switch (type) {
    case POINT_RGN:
        r = pointResult(distPointSegment(pixelCentre(pt), a, b), epsilon);
        break;
    case RECT_RGN: {
        Box box = boxOf(rect);
        // The box is convex, so two ends inside mean the whole segment is inside; the circle test
        // below uses the same argument.
        bool inside = box.contains(a) && box.contains(b);
        r.hit = crossing ? segmentTouchesBox(a, b, box) : inside;
        r.outside = !inside;
        break;
    }
    case CIRCLE_RGN: {
        P2 c = pixelCentre(centre);
        bool inside = distPointSegment(a, c, c) <= radius && distPointSegment(b, c, c) <= radius;
        r.hit = crossing ? distPointSegment(c, a, b) <= radius : inside;
        r.outside = !inside;
        break;
    }
    default:
        break;
    }
    return r;
}

HitRegion::Result HitRegion::TestTriangle(const Point3& a3, const Point3& b3,
                                          const Point3& c3) const {
    Result r;
    if (!finite2(a3) || !finite2(b3) || !finite2(c3)) return r;
    P2 v[3] = {xy(a3), xy(b3), xy(c3)};
    auto minEdgeDistance = [&](P2 p) {
        return std::min({distPointSegment(p, v[0], v[1]), distPointSegment(p, v[1], v[2]),
                         distPointSegment(p, v[2], v[0])});
    };
    switch (type) {
    case POINT_RGN: {
        P2 p = pixelCentre(pt);
        // The edges matter only when the point is outside the triangle; inside, the distance is 0
        // and hits at any epsilon.
        r = pointResult(pointInTriangle(p, v[0], v[1], v[2]) ? 0.0 : minEdgeDistance(p), epsilon);
        break;
    }
    case RECT_RGN: {
        Box box = boxOf(rect);
        bool inside = box.contains(v[0]) && box.contains(v[1]) && box.contains(v[2]);
        // The last term catches a triangle that encloses the box with no edge touching it. The box
        // then lies wholly inside or wholly outside the triangle, so testing its centre is enough.
        bool touches =
            inside || segmentTouchesBox(v[0], v[1], box) || segmentTouchesBox(v[1], v[2], box) ||
            segmentTouchesBox(v[2], v[0], box) ||
            pointInTriangle(P2{(box.x0 + box.x1) * 0.5, (box.y0 + box.y1) * 0.5}, v[0], v[1], v[2]);
        r.hit = crossing ? touches : inside;
        r.outside = !inside;
        break;
    }
    case CIRCLE_RGN: {
        P2 c = pixelCentre(centre);
        bool inside = true;
        for (const P2& p : v)
            inside = inside && distPointSegment(p, c, c) <= radius;
        // A circle lying entirely within the triangle may be far from every edge, hence the test
        // of its centre first.
        bool touches = pointInTriangle(c, v[0], v[1], v[2]) || minEdgeDistance(c) <= radius;
        r.hit = crossing ? touches : inside;
        r.outside = !inside;
        break;
    }
    default:
        break;
    }
    return r;
}
