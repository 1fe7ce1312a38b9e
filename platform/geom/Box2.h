// Axis-aligned box of the plane with float corners. Callers may write pmin and pmax
// directly; `Contains` is inclusive on both ends.
#pragma once

#include "Point2.h"

class FBox2 {
public:
    Point2 pmin, pmax;

    // Empty: pmin above pmax.
    FBox2() : pmin(1e30f, 1e30f), pmax(-1e30f, -1e30f) {}
    FBox2(const Point2& a, const Point2& b) : pmin(a), pmax(b) {}

    void SetEmpty() { *this = FBox2(); }
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y; }
    FBox2& operator+=(const Point2& p) {
        if (p.x < pmin.x) pmin.x = p.x;
        if (p.x > pmax.x) pmax.x = p.x;
        if (p.y < pmin.y) pmin.y = p.y;
        if (p.y > pmax.y) pmax.y = p.y;
        return *this;
    }
    bool Contains(const Point2& p) const {
        return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y;
    }
};
