// Colours: Color (r, g, b) and AColor (r, g, b, a), floats stored in that order.
#pragma once

#include "../base/MaxTypes.h"
#include "Point3.h"

// Float colour values that are stored as given, with no clamping to 0..1. Color turns into a
// Point3 implicitly, so it can be assigned where a point is expected, while the way back must be
// spelled out. AColor adds arithmetic by component, in which alpha takes part like the others.
class Color {
public:
    float r = 0.0f, g = 0.0f, b = 0.0f;
    Color() = default;
    Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    // Three int arguments fit this and the float overload equally well, so such a call does not
    // compile.
    Color(double r_, double g_, double b_)
        : r(static_cast<float>(r_)), g(static_cast<float>(g_)), b(static_cast<float>(b_)) {}
    explicit Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}
    operator Point3() const { return Point3(r, g, b); }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
};

class AColor {
public:
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    AColor() = default;
    // Omitted alpha means 1, whereas AColor() has alpha 0, so the two blacks compare unequal.
    AColor(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    AColor(double r_, double g_, double b_, double a_ = 1.0)
        : r(static_cast<float>(r_)), g(static_cast<float>(g_)), b(static_cast<float>(b_)),
          a(static_cast<float>(a_)) {}
    float& operator[](int i) { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
    float operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
    AColor operator+(const AColor& c) const { return AColor(r + c.r, g + c.g, b + c.b, a + c.a); }
    AColor operator-(const AColor& c) const { return AColor(r - c.r, g - c.g, b - c.b, a - c.a); }
    AColor operator*(float f) const { return AColor(r * f, g * f, b * f, a * f); }
    bool operator==(const AColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
};
