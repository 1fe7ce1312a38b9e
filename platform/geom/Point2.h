// 2D point of single-precision floats. Every operation computes in float in the
// plain textual order, so results are reproducible bit for bit.
#pragma once

#include <cmath>

// A pair of floats used for plane points, directions and the rows of Matrix2. Operators work by
// component and return new values, except the compound ones, which change the object and return it
// for chaining. Nothing checks for zero divisors or non-finite values.
class Point2 {
public:
    float x = 0.0f, y = 0.0f;

    Point2() = default;
    Point2(float x_, float y_) : x(x_), y(y_) {}
    Point2(double x_, double y_) : x(static_cast<float>(x_)), y(static_cast<float>(y_)) {}
    // Lets int literals resolve exactly; a mixed call such as (1, 0.5f) stays ambiguous and does
    // not compile.
    Point2(int x_, int y_) : x(static_cast<float>(x_)), y(static_cast<float>(y_)) {}

    // An index other than 0 yields y, with no range check.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    Point2 operator-() const { return Point2(-x, -y); }
    Point2 operator+(const Point2& b) const { return Point2(x + b.x, y + b.y); }
    Point2 operator-(const Point2& b) const { return Point2(x - b.x, y - b.y); }
    Point2 operator*(float f) const { return Point2(x * f, y * f); }
    Point2 operator/(float f) const { return Point2(x / f, y / f); }
    Point2& operator+=(const Point2& b) { x += b.x; y += b.y; return *this; }
    Point2& operator-=(const Point2& b) { x -= b.x; y -= b.y; return *this; }
    Point2& operator*=(float f) { x *= f; y *= f; return *this; }
    // Exact comparison without tolerance; a NaN component makes a point unequal even to itself.
    bool operator==(const Point2& b) const { return x == b.x && y == b.y; }
    bool operator!=(const Point2& b) const { return !(*this == b); }

    // sqrt of x*x + y*y, in float.
    float Length() const { return std::sqrt(x * x + y * y); }
    // Skips the square root, enough for comparing lengths: (3, 4) gives 25 where Length gives 5.
    float LengthSquared() const { return x * x + y * y; }
};

inline Point2 operator*(float f, const Point2& p) { return Point2(p.x * f, p.y * f); }
inline float Length(const Point2& p) { return p.Length(); }
inline float DotProd(const Point2& a, const Point2& b) { return a.x * b.x + a.y * b.y; }
