// The host's 3 x 2 affine matrix of the plane: rows 0 and 1 are the linear part,
// row 2 the translation. A point times the matrix is x * row0 + y * row1 + row2.
#pragma once

#include "Point2.h"

class Matrix2 {
public:
    Point2 m[3];

    // Identity.
    Matrix2() : m{Point2(1.0f, 0.0f), Point2(0.0f, 1.0f), Point2(0.0f, 0.0f)} {}
    Matrix2(const Point2& r0, const Point2& r1, const Point2& r2) : m{r0, r1, r2} {}

    void IdentityMatrix() { *this = Matrix2(); }
    void SetRow(int i, const Point2& p) { m[i] = p; }
    Point2 GetRow(int i) const { return m[i]; }
    Point2& operator[](int i) { return m[i]; }
    const Point2& operator[](int i) const { return m[i]; }

    // Inverts in place: linear part by the adjugate over the determinant (float),
    // translation as -t * inverse-linear. A singular matrix yields non-finite values;
    // callers that may hand one test their input first.
    void Invert();
};

inline Point2 operator*(const Point2& p, const Matrix2& a) {
    return Point2(p.x * a.m[0].x + p.y * a.m[1].x + a.m[2].x,
                  p.x * a.m[0].y + p.y * a.m[1].y + a.m[2].y);
}

Matrix2 Inverse(const Matrix2& a);
