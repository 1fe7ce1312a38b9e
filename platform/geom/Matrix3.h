// The host's 4 x 3 affine matrix with row vectors: rows 0..2 are the linear part,
// row 3 the translation, and a point times the matrix is
// x * row0 + y * row1 + z * row2 + row3 (computed in float in that order).
//
// A * B applies A first, then B. RotateZ, Translate and Scale are applied after
// what the matrix already does (they post-multiply). RotateZ(+pi/2) takes (1,0,0)
// to (0,1,0).
#pragma once

#include "../base/MaxTypes.h"
#include "Point3.h"

class Matrix3 {
public:
    Point3 m[4];

    // Identity.
    Matrix3() : m{Point3(1.0f, 0.0f, 0.0f), Point3(0.0f, 1.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f),
                  Point3(0.0f, 0.0f, 0.0f)} {}
    Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3)
        : m{r0, r1, r2, r3} {}
    // Host form: Matrix3(1) is the identity, Matrix3(0) the zero matrix.
    explicit Matrix3(int init) : Matrix3() {
        if (!init) Zero();
    }

    void IdentityMatrix() { *this = Matrix3(); }
    void Zero() { m[0] = m[1] = m[2] = m[3] = Point3(0.0f, 0.0f, 0.0f); }
    bool IsIdentity() const { return *this == Matrix3(); }
    void SetRow(int i, const Point3& p) { m[i] = p; }
    Point3 GetRow(int i) const { return m[i]; }
    Point3& operator[](int i) { return m[i]; }
    const Point3& operator[](int i) const { return m[i]; }
    void SetTrans(const Point3& p) { m[3] = p; }
    Point3 GetTrans() const { return m[3]; }
    void NoTrans() { m[3] = Point3(0.0f, 0.0f, 0.0f); }

    bool operator==(const Matrix3& b) const {
        return m[0] == b.m[0] && m[1] == b.m[1] && m[2] == b.m[2] && m[3] == b.m[3];
    }
    bool operator!=(const Matrix3& b) const { return !(*this == b); }

    // Inverts in place (affine inverse, float). A singular matrix yields non-finite
    // values; the host does not guard this either.
    Matrix3& Invert();
    // Post-multiplies by a rotation of `angle` radians about z.
    void RotateZ(float angle);
    void RotateX(float angle);
    void RotateY(float angle);
    // Post-multiplies by a translation.
    void Translate(const Point3& p);
    // Post-multiplies by a scale; with scaleTrans the translation row is scaled too.
    // (The linear rows are always scaled column-wise; a scale leaves a translation
    // unscaled only when scaleTrans is false.)
    void Scale(const Point3& s, BOOL scaleTrans = FALSE);
    // Recomputes the matrix's cached kind flags. The stand-in keeps no flags, so the
    // matrix is unchanged.
    void ValidateFlags() {}

    Matrix3 operator*(const Matrix3& b) const;
    Matrix3& operator*=(const Matrix3& b) { return *this = *this * b; }
};

inline Point3 operator*(const Point3& p, const Matrix3& a) {
    return Point3(p.x * a.m[0].x + p.y * a.m[1].x + p.z * a.m[2].x + a.m[3].x,
                  p.x * a.m[0].y + p.y * a.m[1].y + p.z * a.m[2].y + a.m[3].y,
                  p.x * a.m[0].z + p.y * a.m[1].z + p.z * a.m[2].z + a.m[3].z);
}

// Direction (no translation) times the matrix.
inline Point3 VectorTransform(const Matrix3& a, const Point3& p) {
    return Point3(p.x * a.m[0].x + p.y * a.m[1].x + p.z * a.m[2].x,
                  p.x * a.m[0].y + p.y * a.m[1].y + p.z * a.m[2].y,
                  p.x * a.m[0].z + p.y * a.m[1].z + p.z * a.m[2].z);
}

Matrix3 Inverse(const Matrix3& a);
Matrix3 RotateZMatrix(float angle);
Matrix3 TransMatrix(const Point3& p);
Matrix3 ScaleMatrix(const Point3& s);
