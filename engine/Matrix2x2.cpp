// The build's 2x2 matrix and its principal-direction clamp.
//
// ClampPrincipal samples the matrix's image of eight unit directions over half a
// turn (a matrix maps a direction and its opposite to vectors of equal length), so
// its principal axis is found to within 22.5 degrees rather than by an exact
// eigen-decomposition.
#include "Matrix2x2.h"

#include <cmath>

namespace {

constexpr float kPiF = 3.14159265358979f; // single-precision pi

struct DirectionTable {
    Point2 d[8];
    DirectionTable() {
        for (int k = 0; k < 8; ++k) {
            float theta = static_cast<float>(k) * kPiF / 8.0f;
            d[k] = Point2(std::cos(theta), std::sin(theta));
        }
    }
};

const DirectionTable& Directions() {
    static const DirectionTable table;
    return table;
}

} // namespace

// Filled at module load; ClampPrincipal reads it through Directions(), which does
// not depend on the order of static initialisation.
const Point2 kPrincipalDirections[8] = {
    Directions().d[0], Directions().d[1], Directions().d[2], Directions().d[3],
    Directions().d[4], Directions().d[5], Directions().d[6], Directions().d[7],
};

Matrix2x2 Matrix2x2::Transpose() const {
    return Matrix2x2(Point2(r0.x, r1.x), Point2(r0.y, r1.y));
}

Matrix2x2 Matrix2x2::Inverse() const {
    float det = r0.x * r1.y - r0.y * r1.x;
    float f = 1.0f / det;
    return Matrix2x2(Point2(r1.y * f, -r0.y * f), Point2(-r1.x * f, r0.x * f));
}

Point2 Matrix2x2::RowCombination(float x, float y) const {
    return Point2(x * r0.x + y * r1.x, x * r0.y + y * r1.y);
}

// Rows become perp * b and axis * a: axis the table direction whose image is
// longest (L its length, ties keep the earlier direction), perp = axis turned a
// quarter left, a = sqrt(L) and b = sqrt(|det| / L), each at most cap.
void Matrix2x2::ClampPrincipal(float cap) {
    const Point2* table = Directions().d;
    float ad = std::fabs(r0.x * r1.y - r0.y * r1.x);
    float best = 0.0f;
    Point2 kept;
    for (int k = 0; k < 8; ++k) {
        Point2 v = RowCombination(table[k].x, table[k].y);
        float q = v.x * v.x + v.y * v.y;
        if (q > best) {
            best = q;
            kept = v;
        }
    }
    float L = std::sqrt(best);
    Point2 axis;
    float minor;
    if (L > 0.0f) {
        axis = kept / L;
        minor = ad / L;
    } else {
        axis = Point2(0.0f, 1.0f);
        minor = 0.0f;
    }
    Point2 perp(-axis.y, axis.x);
    float a = static_cast<float>(std::sqrt(static_cast<double>(L)));
    if (cap < a) a = cap;
    float b = static_cast<float>(std::sqrt(static_cast<double>(minor)));
    if (cap < b) b = cap;
    r0 = perp * b;
    r1 = axis * a;
}
