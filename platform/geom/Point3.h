// 3D point of single-precision floats, host conventions: % is the dot product,
// ^ the cross product. Every operation computes in float in the textual order.
#pragma once

#include <cmath>

class Point3 {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Point3() = default;
    Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Point3(double x_, double y_, double z_)
        : x(static_cast<float>(x_)), y(static_cast<float>(y_)), z(static_cast<float>(z_)) {}
    Point3(int x_, int y_, int z_)
        : x(static_cast<float>(x_)), y(static_cast<float>(y_)), z(static_cast<float>(z_)) {}

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Point3 operator-() const { return Point3(-x, -y, -z); }
    Point3 operator+(const Point3& b) const { return Point3(x + b.x, y + b.y, z + b.z); }
    Point3 operator-(const Point3& b) const { return Point3(x - b.x, y - b.y, z - b.z); }
    Point3 operator*(float f) const { return Point3(x * f, y * f, z * f); }
    Point3 operator/(float f) const { return Point3(x / f, y / f, z / f); }
    // Component-wise product and division.
    Point3 operator*(const Point3& b) const { return Point3(x * b.x, y * b.y, z * b.z); }
    Point3 operator/(const Point3& b) const { return Point3(x / b.x, y / b.y, z / b.z); }
    Point3& operator+=(const Point3& b) { x += b.x; y += b.y; z += b.z; return *this; }
    Point3& operator-=(const Point3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    Point3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    Point3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }
    bool operator==(const Point3& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const Point3& b) const { return !(*this == b); }

    // Dot product.
    float operator%(const Point3& b) const { return x * b.x + y * b.y + z * b.z; }
    // Cross product.
    Point3 operator^(const Point3& b) const {
        return Point3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float LengthSquared() const { return x * x + y * y + z * z; }
};

inline Point3 operator*(float f, const Point3& p) { return Point3(p.x * f, p.y * f, p.z * f); }
inline float DotProd(const Point3& a, const Point3& b) { return a % b; }
inline Point3 CrossProd(const Point3& a, const Point3& b) { return a ^ b; }
inline float Length(const Point3& p) { return p.Length(); }

// Unit vector along p. The zero vector (and any vector whose length is 0 or not
// finite) normalises to the zero vector, never to NaN.
inline Point3 Normalize(const Point3& p) {
    float len = p.Length();
    if (!(len > 0.0f) || !std::isfinite(len)) return Point3(0.0f, 0.0f, 0.0f);
    return Point3(p.x / len, p.y / len, p.z / len);
}
inline Point3 FNormalize(const Point3& p) { return Normalize(p); }

using UVVert = Point3;
using VertColor = Point3;
