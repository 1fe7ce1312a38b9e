// Conventions of the geometry values that engine results depend on bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/base/MString.h"
#include "platform/geom/BitArray.h"
#include "platform/geom/Interval.h"
#include "platform/geom/Matrix2.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"

namespace {

// Pins down the arithmetic rules of the base value types with small worked cases. Points are row
// vectors, so a point stands left of its matrix and a product applies its left factor first; the
// matrix tests build on that rule. Later tests cover zero-length normalizing, bit array resizing,
// interval intersection and string formatting cut to a buffer. Results that must match exactly use
// EXPECT_EQ, while those subject to rounding go through a tolerance.
constexpr float kHalfPi = 1.5707963705062866f;

// The tolerance is absolute and applies to each component separately, which suits the small
// coordinates used here.
void ExpectNear(const Point3& a, const Point3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Rows of unequal length that are not at right angles, plus a translation. Mistakes that a plain
// rotation would hide, such as using the transpose as the inverse, show up with it.
Matrix3 General() {
    return Matrix3(Point3(2.0f, 0.5f, 0.0f), Point3(-0.25f, 1.5f, 0.125f), Point3(0.0f, 0.75f, 3.0f),
                   Point3(4.0f, -5.0f, 6.0f));
}

}  // namespace

TEST(Matrix3Conventions, PointTimesMatrixIsRowVectorOrder) {
    // For x: 1*1 + 2*4 + 3*7 + 10 = 40. All values are small whole numbers, so the floats are
    // exact.
    const Matrix3 m(Point3(1.0f, 2.0f, 3.0f), Point3(4.0f, 5.0f, 6.0f), Point3(7.0f, 8.0f, 9.0f),
                    Point3(10.0f, 11.0f, 12.0f));
    // x * r0 + y * r1 + z * r2 + r3
    EXPECT_EQ(Point3(1.0f, 2.0f, 3.0f) * m, Point3(40.0f, 47.0f, 54.0f));
    // Same product without the translation row: 40 - 10 = 30, 47 - 11 = 36, 54 - 12 = 42.
    EXPECT_EQ(VectorTransform(m, Point3(1.0f, 2.0f, 3.0f)), Point3(30.0f, 36.0f, 42.0f));
}

TEST(Matrix3Conventions, ProductAppliesLeftFirst) {
    const Matrix3 a = TransMatrix(Point3(1.0f, 0.0f, 0.0f));
    const Matrix3 b = RotateZMatrix(kHalfPi);
    const Point3 p(1.0f, 0.0f, 0.0f);
    ExpectNear(p * (a * b), Point3(0.0f, 2.0f, 0.0f));   // moved to (2,0,0), then turned
    ExpectNear(p * (b * a), Point3(1.0f, 1.0f, 0.0f));   // turned to (0,1,0), then moved
    const Matrix3 g = General();
    // Applying the product must equal applying g and then b, also when the matrix is not a simple
    // one.
    ExpectNear(p * (g * b), (p * g) * b);
}

TEST(Matrix3Conventions, RotateTranslateScalePostMultiply) {
    // kHalfPi is a rounded float, so its cosine is about -4e-8 and not 0; the tight tolerance
    // allows just that.
    ExpectNear(Point3(1.0f, 0.0f, 0.0f) * RotateZMatrix(kHalfPi), Point3(0.0f, 1.0f, 0.0f), 1e-7f);
    Matrix3 m;
    m.RotateZ(kHalfPi);
    ExpectNear(Point3(1.0f, 0.0f, 0.0f) * m, Point3(0.0f, 1.0f, 0.0f), 1e-7f);

    const Matrix3 g = General();
    const Point3 p(0.5f, -1.0f, 2.0f), t(3.0f, 4.0f, 5.0f), s(2.0f, 0.5f, 4.0f);
    Matrix3 r = g;
    r.RotateZ(0.3f);
    ExpectNear(p * r, (p * g) * RotateZMatrix(0.3f));
    Matrix3 tr = g;
    tr.Translate(t);
    ExpectNear(p * tr, (p * g) + t);
    // With the translation scaled too the scale is a true post-multiply; without, the
    // translation row is left as it was.
    Matrix3 st = g;
    // TRUE turns the translation (4, -5, 6) into (8, -2.5, 24); FALSE below keeps it.
    st.Scale(s, TRUE);
    ExpectNear(p * st, (p * g) * s);
    Matrix3 sn = g;
    sn.Scale(s, FALSE);
    EXPECT_EQ(sn.GetTrans(), g.GetTrans());
    ExpectNear(p * sn, VectorTransform(g, p) * s + g.GetTrans());
}

TEST(Matrix3Conventions, InvertRoundTrip) {
    const Matrix3 g = General();
    Matrix3 inv = g;
    inv.Invert();
    // Exact on purpose: the in-place and the returning form must give identical values.
    EXPECT_EQ(inv, Inverse(g));
    const Point3 p(0.5f, -1.0f, 2.0f);
    ExpectNear((p * g) * inv, p);
    const Matrix3 id = g * inv;
    // Covers all four rows, the translation included, against a default-constructed matrix, which
    // is the identity.
    for (int i = 0; i < 4; ++i) ExpectNear(id.GetRow(i), Matrix3().GetRow(i));
}

TEST(Matrix2Conventions, InvertRoundTrip) {
    const Matrix2 m(Point2(2.0f, 1.0f), Point2(-0.5f, 3.0f), Point2(7.0f, -2.0f));
    // x is 1*2 + 2*(-0.5) + 7 = 8 and y is 1*1 + 2*3 - 2 = 5, the same row-vector order as in 3D.
    EXPECT_EQ(Point2(1.0f, 2.0f) * m, Point2(8.0f, 5.0f));
    Matrix2 inv = m;
    inv.Invert();
    const Point2 p(0.25f, -4.0f);
    const Point2 q = (p * m) * inv;
    EXPECT_NEAR(q.x, p.x, 1e-5f);
    EXPECT_NEAR(q.y, p.y, 1e-5f);
    const Point2 r = Inverse(m).GetRow(2);
    EXPECT_EQ(r, inv.GetRow(2));
}

TEST(Point3Normalize, ZeroAndNonFiniteGiveZeroNeverNaN) {
    // Dividing infinity by an infinite length would give NaN, and since NaN equals nothing, the
    // comparison below would catch it.
    const float inf = std::numeric_limits<float>::infinity();
    for (const Point3& p : {Point3(0.0f, 0.0f, 0.0f), Point3(-0.0f, 0.0f, -0.0f), Point3(inf, 0.0f, 0.0f),
                            Point3(std::nanf(""), 1.0f, 0.0f)})
        EXPECT_EQ(Normalize(p), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Normalize(Point3(0.0f, 3.0f, 4.0f)), Point3(0.0f, 0.6f, 0.8f));
}

TEST(BitArrayResize, KeepHoldsCommonBitsAndNewBitsAreClear) {
    BitArray b(70);
    b.Set(3);
    b.Set(69);
    // The second argument asks to keep the bits; SetSize(130) further down omits it and clears bit
    // 3 too.
    b.SetSize(130, 1);
    EXPECT_EQ(b.GetSize(), 130);
    EXPECT_TRUE(b[3] && b[69]);
    EXPECT_EQ(b.NumberSet(), 2);
    // Shrinking drops the bits beyond the new size for good.
    b.SetSize(65, 1);
    EXPECT_EQ(b.NumberSet(), 1);
    b.SetSize(130, 1);
    EXPECT_FALSE(b[69]);
    b.SetSize(130);
    EXPECT_TRUE(b.IsEmpty());
    b.SetAll();
    EXPECT_EQ(b.NumberSet(), 130);
    // 130 is one past the last index. Setting outside the range changes nothing, and reading
    // outside it gives 0.
    b.Set(130);
    b.Set(-1);
    EXPECT_EQ(b.NumberSet(), 130);
    EXPECT_EQ(b[500], 0);
}

TEST(IntervalValues, EmptyForeverAndIntersection) {
    EXPECT_TRUE(Interval().Empty());
    EXPECT_EQ(NEVER, Interval());
    // The start is the lowest 32-bit value, yet NEVER must not contain even TIME_NegInfinity.
    EXPECT_EQ(NEVER.Start(), static_cast<TimeValue>(0x80000000u));
    for (TimeValue t : {TIME_NegInfinity, 0, TIME_PosInfinity}) {
        EXPECT_FALSE(NEVER.InInterval(t));
        EXPECT_TRUE(FOREVER.InInterval(t));
    }
    Interval v = FOREVER;
    v &= Interval(10, 20);
    EXPECT_EQ(v, Interval(10, 20));
    // The later start and the earlier end win: 10 to 20 with 15 to 40 leaves 15 to 20.
    v &= Interval(15, 40);
    EXPECT_EQ(v, Interval(15, 20));
    v &= Interval(21, 30);   // disjoint
    EXPECT_TRUE(v.Empty());
    EXPECT_TRUE((Interval(0, 5) & NEVER).Empty());
    Interval inst;
    inst.SetInstant(7);
    EXPECT_TRUE(inst.InInterval(7));
    EXPECT_FALSE(inst.InInterval(8));
}

TEST(MStrFormatTruncation, CutsAt256UnitsWithoutSplittingASurrogatePair) {
    MCHAR buf[256];
    MSTR longText(300, u'a');
    // The return value counts units without the terminator: 300 units into 256 leaves 255 and a
    // zero at index 255.
    EXPECT_EQ(MStrFormat(buf, 256, u"%s", longText.c_str()), 255);
    EXPECT_EQ(buf[255], 0);
    // A pair (U+1F600) at units 254 and 255 would be cut in half: it goes whole.
    MSTR pair = MSTR(254, u'b') + u"\U0001F600" + u"tail";
    EXPECT_EQ(MStrFormat(buf, 256, u"%s", pair.c_str()), 254);
    EXPECT_EQ(buf[253], u'b');
    EXPECT_EQ(buf[254], 0);
    // A pair ending exactly at unit 254 stays.
    MSTR fits = MSTR(253, u'c') + u"\U0001F600" + u"tail";
    EXPECT_EQ(MStrFormat(buf, 256, u"%s", fits.c_str()), 255);
    // 0xDE00 is the second half of the pair, at the last index before the terminator, so the pair
    // was kept whole.
    EXPECT_EQ(buf[254], 0xDE00);
    EXPECT_EQ(MStrFormat(buf, 256, u"%d-%s", 42, u"x"), 4);
    EXPECT_EQ(MSTR(buf), u"42-x");
}
