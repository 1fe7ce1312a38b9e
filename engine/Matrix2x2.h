// A 2x2 matrix held as two rows; it acts on a point (x, y) by row combination
// x * r0 + y * r1. Used by the size field (frames and metrics) and the mesh
// generator (metric frames).
#pragma once

#include "platform/geom/Point2.h"

class Matrix2x2 {
public:
    Point2 r0, r1;

    Matrix2x2() = default;
    Matrix2x2(const Point2& a, const Point2& b) : r0(a), r1(b) {}

    Matrix2x2 Transpose() const;
    // Inverse by 1 / determinant in single precision; no test of the determinant.
    Matrix2x2 Inverse() const;
    Point2 RowCombination(float x, float y) const;
    Point2 RowCombination(const Point2& p) const { return RowCombination(p.x, p.y); }
    // Caps the matrix's stretch in place (see the implementation for the rule).
    void ClampPrincipal(float cap);
};

// x * r0 + y * r1 in either writing order.
inline Point2 operator*(const Matrix2x2& m, const Point2& p) { return m.RowCombination(p); }
inline Point2 operator*(const Point2& p, const Matrix2x2& m) { return m.RowCombination(p); }

// The eight unit directions k * pi / 8, k = 0..7, read by ClampPrincipal.
extern const Point2 kPrincipalDirections[8];
