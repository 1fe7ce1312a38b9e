// Cameras: framing, depth order, rays back through projected points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/viewport/ViewCamera.h"

namespace {

// Frames boxes with top and perspective cameras and checks where known world points land on the
// screen. Most checks share this box, which is 200 by 100 by 45 units and off the origin, so a
// mix-up of its centre or its longer side would show. WorldToScreen gives a pixel position and a
// depth that shrinks towards the eye; ScreenRay goes the other way, and the two are checked
// against each other.
const Box3 kScene(Point3(-50.0f, 10.0f, -5.0f), Point3(150.0f, 110.0f, 40.0f));

struct Framing {
    const char* name;
    ViewCamera camera;
};

TEST(ViewCamera, EveryCornerOfTheFramedBoxLandsWithinTheMargin) {
    const Framing cases[] = {
        {"top", ViewCamera::TopOrtho(kScene, 400, 300)},
        {"perspective", ViewCamera::PerspectiveFromAbove(kScene, 400, 300)},
        {"perspective steep and wide",
         ViewCamera::PerspectiveFromAbove(kScene, 300, 500, 80.0f, 10.0f, 70.0f)},
    };
    for (const Framing& f : cases) {
        SCOPED_TRACE(f.name);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int i = 0; i < 8; ++i) {
            Point3 s;
            // A refused point leaves s unwritten, so the test stops here instead of measuring it.
            ASSERT_TRUE(f.camera.WorldToScreen(kScene[i], s));
            minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
        }
        // The margin is 5 percent a side with half a pixel of slack: at width 400 the corners must
        // lie from 19.5 to 380.5. In the top view x is the tight axis, since 360 / 200 = 1.8
        // pixels per unit is less than 270 / 100 = 2.7. The other axis keeps spare room, hence the
        // either-or check at the end.
        const float w = float(f.camera.Width()), h = float(f.camera.Height());
        EXPECT_GE(minX, 0.05f * w - 0.5f);
        EXPECT_LE(maxX, 0.95f * w + 0.5f);
        EXPECT_GE(minY, 0.05f * h - 0.5f);
        EXPECT_LE(maxY, 0.95f * h + 0.5f);
        // Tight and centred: one axis reaches the margin at both ends.
        EXPECT_TRUE((std::fabs(minX - 0.05f * w) < 1.0f && std::fabs(maxX - 0.95f * w) < 1.0f) ||
                    (std::fabs(minY - 0.05f * h) < 1.0f && std::fabs(maxY - 0.95f * h) < 1.0f));
    }
}

TEST(ViewCamera, TopViewsLookDownWithYUpAndNearerPointsShallower) {
    ViewCamera top = ViewCamera::TopOrtho(kScene, 400, 300);
    Point3 centre, east, north, high;
    top.WorldToScreen(kScene.Center(), centre);
    top.WorldToScreen(kScene.Center() + Point3(10, 0, 0), east);
    top.WorldToScreen(kScene.Center() + Point3(0, 10, 0), north);
    // A step straight up must change the depth and leave x alone, as this view has no perspective.
    top.WorldToScreen(kScene.Center() + Point3(0, 0, 10), high);
    EXPECT_FLOAT_EQ(centre.x, 200.0f);
    EXPECT_FLOAT_EQ(centre.y, 150.0f);
    EXPECT_GT(east.x, centre.x);
    EXPECT_LT(north.y, centre.y);
    EXPECT_FLOAT_EQ(high.x, centre.x);
    EXPECT_LT(high.z, centre.z);
    EXPECT_GT(centre.z, 0.0f);
    // The default camera: world (x, y) at screen (x, -y).
    Point3 s;
    ViewCamera::PixelTop(640, 480).WorldToScreen(Point3(25, -10, 0), s);
    EXPECT_EQ(s.x, 25.0f);
    EXPECT_EQ(s.y, 10.0f);
}

TEST(ViewCamera, ThePerspectiveViewLooksDownAndItsRaysPassThroughWhatTheyShow) {
    ViewCamera cam = ViewCamera::PerspectiveFromAbove(kScene, 400, 300);
    Point3 low, high;
    ASSERT_TRUE(cam.WorldToScreen(kScene.Center(), low));
    ASSERT_TRUE(cam.WorldToScreen(kScene.Center() + Point3(0, 0, 20), high));
    EXPECT_LT(high.y, low.y); // up in the world is up on the screen
    EXPECT_LT(high.z, low.z); // and nearer to an eye above
    for (int i = 0; i < 8; ++i) {
        Point3 s, origin, dir;
        cam.WorldToScreen(kScene[i], s);
        cam.ScreenRay(s.x, s.y, origin, dir);
        Point3 toCorner = kScene[i] - origin;
        // For a dir of unit length, the cross product's length is the distance to the corner times
        // the sine of the angle between them, so this bounds the sine by 0.001 at any distance.
        EXPECT_LT((toCorner ^ dir).Length(), 1e-3f * toCorner.Length()) << i;
        EXPECT_LT(dir.z, 0.0f);
    }
    // Behind the eye: not projected.
    Point3 s(7, 7, 7), origin, dir;
    cam.ScreenRay(200, 150, origin, dir);
    // The sevens in s are a marker that has to survive the refused projection.
    EXPECT_FALSE(cam.WorldToScreen(origin - dir * 10.0f, s));
    EXPECT_EQ(s, Point3(7, 7, 7));
}

TEST(ViewCamera, EmptyBrokenOrFlatBoxesStillFrameSomething) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Box3 boxes[] = {Box3(), Box3(Point3(nan, 0.0f, 0.0f), Point3(1, 1, 1)),
                          Box3(Point3(5, 5, 5), Point3(5, 5, 5)),
                          Box3(Point3(0, 0, 0), Point3(100, 100, 0))};
    for (const Box3& b : boxes)
        for (const ViewCamera& cam :
             {ViewCamera::TopOrtho(b, 64, 64), ViewCamera::PerspectiveFromAbove(b, 64, 64)}) {
            Point3 s;
            // The first two boxes have no usable centre, so the cameras are expected to look at
            // the origin instead.
            Point3 c = b.IsEmpty() || std::isnan(b.pmin.x) ? Point3(0, 0, 0) : b.Center();
            ASSERT_TRUE(cam.WorldToScreen(c, s));
            EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
            EXPECT_NEAR(s.x, 32.0f, 6.0f); // perspective: the extent is centred, not the centre
            EXPECT_NEAR(s.y, 32.0f, 6.0f);
        }
}

} // namespace
