// Hit regions: what each kind of region hits, with distances and the window rule.
#include <gtest/gtest.h>

#include <limits>

#include "ViewportFixtures.h"
#include "platform/viewport/HitRegion.h"

namespace {

using vptest::P;

// Builds hit regions from pixel coordinates and checks how segments and triangles fare against
// them. Region passes two points and a fixed tolerance of 4 pixels to MakeHitRegion; a point
// region needs just the first, so the second may be left out. Results keep hit and outside apart,
// because a region with crossing FALSE must reject a shape that touches it but also reaches beyond
// it. The last test calls MakeHitRegion directly to see what it stores.
HitRegion Region(int type, int crossing, IPoint2 a, IPoint2 b = IPoint2()) {
    IPoint2 p[2] = {a, b};
    HitRegion hr;
    MakeHitRegion(hr, type, crossing, 4, p);
    return hr;
}

// One row of the table. The flags hit and outside are independent: a segment across a crossing box
// sets both, and an empty region sets neither.
struct SegmentCase {
    const char* name;
    HitRegion region;
    Point3 a, b;
    bool hit, outside;
    float distance;
};

TEST(HitRegion, SegmentsAgainstEveryKindOfRegion) {
    // The point region sits at the centre of pixel (10, 10): (10.5, 10.5).
    const HitRegion point = Region(HITTYPE_POINT, TRUE, IPoint2(10, 10));
    // The corners may come in either order, and the last pixel counts in full: 29 puts the far
    // edge at 30, so a segment at y 31 passes beside it.
    const HitRegion box =
        Region(HITTYPE_BOX, TRUE, IPoint2(29, 29), IPoint2(20, 20)); // x, y 20..30
    const HitRegion window = Region(HITTYPE_BOX, FALSE, IPoint2(20, 20), IPoint2(29, 29));
    const HitRegion circle =
        Region(HITTYPE_CIRCLE, TRUE, IPoint2(50, 50), IPoint2(55, 50)); // radius 5
    const HitRegion circleWindow = Region(HITTYPE_CIRCLE, FALSE, IPoint2(50, 50), IPoint2(55, 50));
    // The point tolerance is inclusive: y 14.5 is exactly 4 pixels from 10.5 and hits, while 15.5
    // is 5 away and misses but still reports its distance. Distance is taken to the segment, not
    // to its endless line, so one ending at x 7.5 is 10.5 - 7.5 = 3 away.
    const SegmentCase cases[] = {
        {"through the point", point, P(0.5f, 10.5f, 0), P(20.5f, 10.5f, 0), true, false, 0.0f},
        {"4 pixels off", point, P(0.5f, 14.5f, 0), P(20.5f, 14.5f, 0), true, false, 4.0f},
        {"5 pixels off", point, P(0.5f, 15.5f, 0), P(20.5f, 15.5f, 0), false, true, 5.0f},
        {"ending short", point, P(0.5f, 10.5f, 0), P(7.5f, 10.5f, 0), true, false, 3.0f},
        {"across the box", box, P(0, 25, 0), P(100, 25, 0), true, true, 0.0f},
        {"beside the box", box, P(0, 31, 0), P(100, 31, 0), false, true, 0.0f},
        {"window: inside", window, P(21, 21, 0), P(29, 29, 0), true, false, 0.0f},
        {"window: reaching out", window, P(21, 21, 0), P(35, 29, 0), false, true, 0.0f},
        {"circle: passing", circle, P(40, 54, 0), P(60, 54, 0), true, true, 0.0f},
        {"circle: missing", circle, P(40, 56.5f, 0), P(60, 56.5f, 0), false, true, 0.0f},
        {"circle window: inside", circleWindow, P(48, 50, 0), P(53, 50, 0), true, false, 0.0f},
        {"empty region", HitRegion(), P(0, 0, 0), P(100, 100, 0), false, false, 0.0f},
        {"not finite", point, P(std::numeric_limits<float>::quiet_NaN(), 10.5f, 0), P(20, 10.5f, 0),
         false, false, 0.0f},
    };
    for (const SegmentCase& c : cases) {
        HitRegion::Result r = c.region.TestSegment(c.a, c.b);
        EXPECT_EQ(r.hit, c.hit) << c.name;
        EXPECT_EQ(r.outside, c.outside) << c.name;
        EXPECT_FLOAT_EQ(r.distance, c.distance) << c.name;
    }
}

TEST(HitRegion, TrianglesHitInsideNearAnEdgeAndAcrossABox) {
    const Point3 a(10, 10, 0), b(40, 10, 0), c(10, 40, 0);
    EXPECT_TRUE(Region(HITTYPE_POINT, TRUE, IPoint2(15, 15)).TestTriangle(a, b, c).hit);
    HitRegion::Result nearEdge = Region(HITTYPE_POINT, TRUE, IPoint2(27, 27)).TestTriangle(a, b, c);
    EXPECT_TRUE(nearEdge.hit); // (27.5, 27.5) is 5 / sqrt(2) pixels from the long edge
    EXPECT_NEAR(nearEdge.distance, 3.5355f, 1e-3f);
    // The centre (30.5, 30.5) is 11 / sqrt(2), about 7.8 pixels, beyond the long edge x + y = 50,
    // which is past the tolerance of 4.
    EXPECT_FALSE(Region(HITTYPE_POINT, TRUE, IPoint2(30, 30)).TestTriangle(a, b, c).hit);
    // A box inside the triangle touches it though no corner or edge is in the box.
    EXPECT_TRUE(
        Region(HITTYPE_BOX, TRUE, IPoint2(14, 14), IPoint2(16, 16)).TestTriangle(a, b, c).hit);
    EXPECT_FALSE(
        Region(HITTYPE_BOX, FALSE, IPoint2(14, 14), IPoint2(16, 16)).TestTriangle(a, b, c).hit);
    EXPECT_TRUE(
        Region(HITTYPE_BOX, FALSE, IPoint2(0, 0), IPoint2(50, 50)).TestTriangle(a, b, c).hit);
    EXPECT_TRUE(
        Region(HITTYPE_CIRCLE, TRUE, IPoint2(15, 15), IPoint2(16, 15)).TestTriangle(a, b, c).hit);
}

TEST(HitRegion, MakeHitRegionKindsAndBadInput) {
    HitRegion hr;
    IPoint2 p[2] = {IPoint2(3, 4), IPoint2(1, 9)};
    MakeHitRegion(hr, HITTYPE_SOLID, FALSE, -2, p);
    EXPECT_EQ(hr.type, POINT_RGN);
    EXPECT_EQ(hr.epsilon, 0);
    // Left is the smaller x, 1, while right and bottom lie one past the larger coordinates: 3 + 1
    // = 4 and 9 + 1 = 10.
    MakeHitRegion(hr, HITTYPE_BOX, TRUE, 4, p);
    EXPECT_EQ(hr.type, RECT_RGN);
    EXPECT_EQ(hr.rect.left, 1);
    EXPECT_EQ(hr.rect.right, 4);
    EXPECT_EQ(hr.rect.bottom, 10);
    // An unknown kind must clear the type, not keep the rectangle set just before.
    MakeHitRegion(hr, 99, TRUE, 4, p);
    EXPECT_EQ(hr.type, 0u);
    MakeHitRegion(hr, HITTYPE_POINT, TRUE, 4, nullptr);
    EXPECT_EQ(hr.type, 0u);
}

} // namespace
