// Matrix2x2: the direction table, ClampPrincipal, inverse and row combination.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Matrix2x2.h"

namespace {

TEST(Matrix2x2, DirectionTableIsEightUnitStepsOfAnEighthOfPi) {
    const float pi = 3.14159265358979f;
    for (int k = 0; k < 8; ++k) {
        float theta = static_cast<float>(k) * pi / 8.0f;
        EXPECT_EQ(kPrincipalDirections[k].x, std::cos(theta)) << k;
        EXPECT_EQ(kPrincipalDirections[k].y, std::sin(theta)) << k;
    }
    EXPECT_EQ(kPrincipalDirections[0].x, 1.0f);
    EXPECT_EQ(kPrincipalDirections[0].y, 0.0f);
}

struct ClampCase {
    const char* name;
    Matrix2x2 m;
    float cap;
    Point2 r0, r1;
};

class ClampPrincipalTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampPrincipalTest, GivesTheExpectedRows) {
    const ClampCase& c = GetParam();
    Matrix2x2 m = c.m;
    m.ClampPrincipal(c.cap);
    // -0 and +0 compare equal (the perpendicular of (1, 0) is (-0, 1)); the table's
    // cos(pi / 2) is -4.4e-8 in single precision, hence the tolerance.
    EXPECT_NEAR(m.r0.x, c.r0.x, 1e-6f);
    EXPECT_NEAR(m.r0.y, c.r0.y, 1e-6f);
    EXPECT_NEAR(m.r1.x, c.r1.x, 1e-6f);
    EXPECT_NEAR(m.r1.y, c.r1.y, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClampPrincipalTest,
    ::testing::Values(
        // Zero matrix: axis (0, 1), both lengths 0.
        ClampCase{"Zero", Matrix2x2(Point2(0.0f, 0.0f), Point2(0.0f, 0.0f)), 10.0f,
                  Point2(0.0f, 0.0f), Point2(0.0f, 0.0f)},
        // diag(16, 4): axis (1, 0), a = 4, minor = 64 / 16 = 4, b = 2.
        ClampCase{"Diag16x4Cap10", Matrix2x2(Point2(16.0f, 0.0f), Point2(0.0f, 4.0f)), 10.0f,
                  Point2(0.0f, 2.0f), Point2(4.0f, 0.0f)},
        ClampCase{"Diag16x4Cap3", Matrix2x2(Point2(16.0f, 0.0f), Point2(0.0f, 4.0f)), 3.0f,
                  Point2(0.0f, 2.0f), Point2(3.0f, 0.0f)},
        // diag(4, 16): the longest image is along (0, 1), the fifth direction.
        ClampCase{"Diag4x16", Matrix2x2(Point2(4.0f, 0.0f), Point2(0.0f, 16.0f)), 10.0f,
                  Point2(-2.0f, 0.0f), Point2(0.0f, 4.0f)},
        // Both caps bite.
        ClampCase{"BothCapped", Matrix2x2(Point2(16.0f, 0.0f), Point2(0.0f, 9.0f)), 1.5f,
                  Point2(0.0f, 1.5f), Point2(1.5f, 0.0f)}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

// A matrix whose longest image lies between two table directions (a stretch of 9
// along 11.25 degrees): the result follows the better of the two sampled
// directions, not the exact eigenvector.
TEST(Matrix2x2, ClampPrincipalSamplesTheDirectionsOnly) {
    const double a = 11.25 * 3.141592653589793 / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    // R * diag(9, 1) * R^T, symmetric.
    Matrix2x2 m(Point2(9 * c * c + s * s, 8 * c * s), Point2(8 * c * s, 9 * s * s + c * c));
    Matrix2x2 clamped = m;
    clamped.ClampPrincipal(100.0f);
    // Axis is the normalised image of one table direction, not (cos a, sin a).
    Point2 axis = clamped.r1 / clamped.r1.Length();
    float angle = std::atan2(axis.y, axis.x);
    EXPECT_GT(std::fabs(angle - static_cast<float>(a)), 1e-3f);
    // Rows stay perpendicular.
    EXPECT_NEAR(clamped.r0.x * clamped.r1.x + clamped.r0.y * clamped.r1.y, 0.0f, 1e-5f);
    // The image length found is below the true largest eigenvalue 9.
    EXPECT_LT(clamped.r1.Length() * clamped.r1.Length(), 9.0f);
    EXPECT_GT(clamped.r1.Length() * clamped.r1.Length(), 8.5f);
}

TEST(Matrix2x2, InverseTransposeAndRowCombination) {
    Matrix2x2 m(Point2(2.0f, 1.0f), Point2(1.0f, 3.0f));
    Matrix2x2 inv = m.Inverse(); // det 5
    EXPECT_FLOAT_EQ(inv.r0.x, 0.6f);
    EXPECT_FLOAT_EQ(inv.r0.y, -0.2f);
    EXPECT_FLOAT_EQ(inv.r1.x, -0.2f);
    EXPECT_FLOAT_EQ(inv.r1.y, 0.4f);
    Matrix2x2 t = m.Transpose();
    EXPECT_EQ(t.r0, Point2(2.0f, 1.0f));
    Matrix2x2 u(Point2(1.0f, 2.0f), Point2(3.0f, 4.0f));
    EXPECT_EQ(u.Transpose().r0, Point2(1.0f, 3.0f));
    EXPECT_EQ(u.Transpose().r1, Point2(2.0f, 4.0f));
    // x * r0 + y * r1 in both writing orders.
    EXPECT_EQ(u.RowCombination(2.0f, -1.0f), Point2(-1.0f, 0.0f));
    EXPECT_EQ(u * Point2(2.0f, -1.0f), Point2(-1.0f, 0.0f));
    EXPECT_EQ(Point2(2.0f, -1.0f) * u, Point2(-1.0f, 0.0f));
}

} // namespace
