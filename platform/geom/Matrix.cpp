/*
 * Inverts, composes and builds affine matrices for row vectors. The Inverse functions invert a
 * copy, and the rotation methods post-multiply through operator*, while Translate and Scale edit
 * the rows directly.
 */
#include <cmath>

#include "Matrix2.h"
#include "Matrix3.h"

void Matrix2::Invert() {
    const float a = m[0].x, b = m[0].y, c = m[1].x, d = m[1].y;
    const float det = a * d - b * c;
    const float f = 1.0f / det;
    Point2 r0(d * f, -b * f);
    Point2 r1(-c * f, a * f);
    const Point2 t = m[2];
    // Undoing p * L + t means subtracting t before applying the inverse of L, so the new row is -t
    // through the new linear rows. With L = 2 * identity and t = (4, 6), it is (-2, -3).
    Point2 r2(-(t.x * r0.x + t.y * r1.x), -(t.x * r0.y + t.y * r1.y));
    m[0] = r0;
    m[1] = r1;
    m[2] = r2;
}

Matrix2 Inverse(const Matrix2& a) {
    Matrix2 r = a;
    r.Invert();
    return r;
}

Matrix3& Matrix3::Invert() {
    const Point3 a = m[0], b = m[1], c = m[2], t = m[3];
    // Rows of the adjugate (transpose of the cofactor matrix), row-vector form.
    const Point3 c0 = b ^ c, c1 = c ^ a, c2 = a ^ b;
    // The triple product a . (b x c) reuses a cross product the inverse needs anyway.
    const float det = a % c0;
    const float f = 1.0f / det;
    Point3 r0(c0.x * f, c1.x * f, c2.x * f);
    Point3 r1(c0.y * f, c1.y * f, c2.y * f);
    Point3 r2(c0.z * f, c1.z * f, c2.z * f);
    m[0] = r0;
    m[1] = r1;
    m[2] = r2;
    // The point product below adds m[3], so the old translation must be cleared first or it would
    // leak into the result.
    m[3] = Point3(0.0f, 0.0f, 0.0f);
    Point3 it = t * *this;
    m[3] = -it;
    return *this;
}

Matrix3 Inverse(const Matrix3& a) {
    Matrix3 r = a;
    r.Invert();
    return r;
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 r;
    // Linear rows are directions and must not pick up b's translation; row 3 is a point and does.
    for (int i = 0; i < 3; ++i) r.m[i] = VectorTransform(b, m[i]);
    r.m[3] = m[3] * b;
    return r;
}

Matrix3 RotateZMatrix(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix3(Point3(c, s, 0.0f), Point3(-s, c, 0.0f), Point3(0.0f, 0.0f, 1.0f),
                   Point3(0.0f, 0.0f, 0.0f));
}

Matrix3 TransMatrix(const Point3& p) {
    Matrix3 r;
    r.m[3] = p;
    return r;
}

Matrix3 ScaleMatrix(const Point3& s) {
    return Matrix3(Point3(s.x, 0.0f, 0.0f), Point3(0.0f, s.y, 0.0f), Point3(0.0f, 0.0f, s.z),
                   Point3(0.0f, 0.0f, 0.0f));
}

// Row 3 turns too, so an existing offset swings about the origin.
void Matrix3::RotateZ(float angle) { *this = *this * RotateZMatrix(angle); }

void Matrix3::RotateX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *this = *this * Matrix3(Point3(1.0f, 0.0f, 0.0f), Point3(0.0f, c, s), Point3(0.0f, -s, c),
                            Point3(0.0f, 0.0f, 0.0f));
}

void Matrix3::RotateY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *this = *this * Matrix3(Point3(c, 0.0f, -s), Point3(0.0f, 1.0f, 0.0f), Point3(s, 0.0f, c),
                            Point3(0.0f, 0.0f, 0.0f));
}

void Matrix3::Translate(const Point3& p) { m[3] += p; }

void Matrix3::Scale(const Point3& s, BOOL scaleTrans) {
    for (int i = 0; i < 3; ++i) m[i] = m[i] * s;
    // When skipped, the result differs from multiplying by ScaleMatrix(s) if there is a
    // translation.
    if (scaleTrans) m[3] = m[3] * s;
}
