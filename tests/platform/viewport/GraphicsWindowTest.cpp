// The graphics window: segments and polylines drawn or tested, the record, hit
// codes, transforms and clipping at the near plane.
#include <gtest/gtest.h>

#include "ViewportFixtures.h"
#include "platform/base/CallLog.h"

namespace {

using vptest::Dump;
using vptest::P;

// Draws into a tiny window and compares the pixels, dumped as text, together with the recorded
// calls, hit codes and projected points. The fixture gives each test a fresh window with a red
// line colour. For picking, the region and the pick mode are set first and the hit code is
// cleared, because results gather over segments until the next clear. The last test uses a window
// and perspective camera of its own.
constexpr COLORREF kRed = RGB(255, 0, 0);

// A small window with the default camera: world (x, y) at screen (x, -y).
struct Window : ::testing::Test {
    GraphicsWindow gw{8, 5};
    // This call is recorded too, so it takes index 0 in Calls() and a test's own calls start at
    // index 1.
    void SetUp() override { gw.setColor(LINE_COLOR, 1.0f, 0.0f, 0.0f); }
    void Seg(Point3 a, Point3 b, int vis = 1) {
        Point3 s[2] = {a, b};
        gw.segment(s, vis);
    }
    std::string Pixels() { return Dump(gw, {{'R', kRed}}); }
};

TEST_F(Window, VisibleSegmentsDrawInTheLineColourAndEveryCallIsRecorded) {
    CallLog::Clear();
    gw.startSegments();
    Seg(P(0.5, -0.5, 0), P(7.5, -0.5, 0));
    Seg(P(0.5, -2.5, 0), P(7.5, -2.5, 0), 0); // invisible
    gw.setColor(LINE_COLOR, 0.0f, 1.0f, 0.0f);
    Seg(P(1.5, -4.5, 0), P(3.5, -4.5, 0));
    gw.endSegments();
    EXPECT_EQ(Dump(gw, {{'R', kRed}, {'G', RGB(0, 255, 0)}}), "RRRRRRRR\n"
                                                              "........\n"
                                                              "........\n"
                                                              "........\n"
                                                              ".GGG....\n");
    // The count includes the segment passed with vis 0: three segments, two of them sent while the
    // colour was red, although one red row shows.
    EXPECT_EQ(gw.DrawnSegmentCount(), 3);
    EXPECT_EQ(gw.DrawnSegmentCount(Point3(1.0f, 0.0f, 0.0f)), 2);
    const auto& calls = gw.Calls();
    ASSERT_EQ(calls.size(), 7u); // setColor, start, 2 segments, setColor, segment, end
    EXPECT_EQ(calls[1].kind, GWCall::StartSegments);
    EXPECT_EQ(calls[3].value, 0);
    EXPECT_EQ(calls[3].points[1], P(7.5, -2.5, 0));
    EXPECT_EQ(CallLog::Count("GraphicsWindow"), 6); // all but the fixture's setColor
    gw.SetRecording(false);
    Seg(P(0, 0, 0), P(1, 0, 0));
    EXPECT_EQ(gw.Calls().size(), 7u);
}

TEST_F(Window, PolylinesCloseWhenAskedAndTheTransformMovesWhatFollows) {
    Point3 pts[3] = {P(1.5, -0.5, 0), P(5.5, -0.5, 0), P(5.5, -3.5, 0)};
    // World y runs against screen y, so this moves the picture one pixel right and one down: the
    // first point goes from screen (1.5, 0.5) to (2.5, 1.5).
    Matrix3 shift = TransMatrix(P(1, -1, 0));
    gw.setTransform(shift);
    gw.polyline(3, pts, nullptr, TRUE, nullptr);
    EXPECT_EQ(Pixels(), "........\n"
                        "..RRRRR.\n"
                        "...R..R.\n"
                        "....RRR.\n"
                        "......R.\n");
    Point3 s;
    EXPECT_EQ(gw.transPoint(&pts[0], &s), 0u);
    EXPECT_EQ(s, P(2.5, 1.5, 1000));
    EXPECT_EQ(gw.Calls().back().tm, shift);
}

TEST_F(Window, WhilePickingSegmentsAreTestedNotDrawn) {
    HitRegion hr;
    IPoint2 at(3, 2); // centre (3.5, 2.5)
    MakeHitRegion(hr, HITTYPE_POINT, TRUE, 4, &at);
    gw.setHitRegion(&hr);
    gw.setRndLimits(GW_PICK);
    gw.clearHitCode();
    Seg(P(0.5, -0.5, 0), P(7.5, -0.5, 0));    // 2 pixels away
    Seg(P(0.5, -3.0, 0), P(7.5, -3.0, 0));    // half a pixel away
    Seg(P(0.5, -2.5, 0), P(7.5, -2.5, 0), 0); // invisible: not a hit
    EXPECT_TRUE(gw.checkHitCode());
    EXPECT_EQ(gw.getHitDistance(), 0u);
    EXPECT_EQ(gw.DrawnSegmentCount(), 0);
    EXPECT_EQ(Pixels(), "........\n........\n........\n........\n........\n");
    // Without this the earlier distance of 0 would remain the nearest and hide the 2 expected from
    // the next segment.
    gw.clearHitCode();
    EXPECT_FALSE(gw.checkHitCode());
    EXPECT_EQ(gw.getHitDistance(), 0xFFFFFFFFu);
    Seg(P(0.5, -0.5, 0), P(7.5, -0.5, 0));
    EXPECT_EQ(gw.getHitDistance(), 2u);
    // A window region is spoiled by anything reaching outside it.
    IPoint2 box[2] = {IPoint2(0, 0), IPoint2(4, 4)};
    MakeHitRegion(hr, HITTYPE_BOX, FALSE, 0, box);
    gw.setHitRegion(&hr);
    gw.clearHitCode();
    // This segment and the next belong to one test: the first lies inside and hits, then the
    // second runs to x 7.5, past the region's edge, and takes that hit back.
    Seg(P(0.5, -0.5, 0), P(3.5, -0.5, 0));
    EXPECT_TRUE(gw.checkHitCode());
    Seg(P(0.5, -0.5, 0), P(7.5, -0.5, 0));
    EXPECT_FALSE(gw.checkHitCode());
}

TEST(GraphicsWindow, SegmentsThroughTheNearPlaneDrawOnlyTheirFrontPart) {
    GraphicsWindow gw(64, 48);
    Box3 box(P(-10, -10, 0), P(10, 10, 0));
    gw.setCamera(ViewCamera::PerspectiveFromAbove(box, 64, 48));
    Point3 origin, dir;
    // The ray through the window's middle gives a line on which a step back from origin, against
    // dir, ends behind the eye.
    gw.getCamera().ScreenRay(32, 24, origin, dir);
    // From the scene's centre to far behind the eye.
    Point3 s[2] = {P(0, 0, 0), origin - dir * 1000.0f};
    gw.setColor(LINE_COLOR, 1.0f, 0.0f, 0.0f);
    gw.segment(s, 1);
    Point3 start;
    ASSERT_EQ(gw.transPoint(&s[0], &start), 0u);
    EXPECT_EQ(gw.Pixel(int(start.x), int(start.y)), kRed);
    Point3 behind;
    EXPECT_EQ(gw.transPoint(&s[1], &behind), 1u);
}

} // namespace
