// Axis-aligned box of space. `Init` empties it; corners are indexed 0..7 with bit 0
// choosing x, bit 1 y and bit 2 z (0 = min, 1 = max).
#pragma once

#include "Matrix3.h"
#include "Point3.h"

// Gathers bounds by growing: a new box starts inverted, the += overloads widen it by points or
// other boxes, and the matrix product sends the moved corners through the same path. Center and
// Width are plain arithmetic on the corners, so ask IsEmpty first when nothing may have been
// added.
class Box3 {
public:
    Point3 pmin, pmax;

    Box3() { Init(); }
    Box3(const Point3& a, const Point3& b) : pmin(a), pmax(b) {}

    void Init() {
        // Inverted ends let the first ordinary point set both: adding (2, 3, 4) leaves pmin and
        // pmax at (2, 3, 4).
        pmin = Point3(1e30f, 1e30f, 1e30f);
        pmax = Point3(-1e30f, -1e30f, -1e30f);
    }
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    Point3 Min() const { return pmin; }
    Point3 Max() const { return pmax; }
    Point3 Center() const { return (pmin + pmax) / 2.0f; }
    Point3 Width() const { return pmax - pmin; }
    Point3 operator[](int i) const {
        return Point3((i & 1) ? pmax.x : pmin.x, (i & 2) ? pmax.y : pmin.y,
                      (i & 4) ? pmax.z : pmin.z);
    }
    Box3& operator+=(const Point3& p) {
        if (p.x < pmin.x) pmin.x = p.x;
        if (p.y < pmin.y) pmin.y = p.y;
        if (p.z < pmin.z) pmin.z = p.z;
        if (p.x > pmax.x) pmax.x = p.x;
        if (p.y > pmax.y) pmax.y = p.y;
        if (p.z > pmax.z) pmax.z = p.z;
        return *this;
    }
    Box3& operator+=(const Box3& b) {
        // Without this test the inverted corners would count as points and stretch the box to 1e30
        // both ways.
        if (b.IsEmpty()) return *this;
        *this += b.pmin;
        *this += b.pmax;
        return *this;
    }
    bool Contains(const Point3& p) const {
        return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y &&
               p.z >= pmin.z && p.z <= pmax.z;
    }
    // The box of the eight corners taken through tm.
    Box3 operator*(const Matrix3& tm) const {
        Box3 r;
        if (IsEmpty()) return r;
        for (int i = 0; i < 8; ++i) r += (*this)[i] * tm;
        return r;
    }
};
