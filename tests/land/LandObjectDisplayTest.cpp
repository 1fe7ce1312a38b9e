// The land object in the viewports, through the graphics window's record and its
// pixels: the icon and its curves, the display in each state and display mode,
// render items, bounding boxes and hit tests.
#include "land/LandObjectDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/EngineFixtures.h"
#include "land/LandObject.h"
#include "module/HostRelease.h"
#include "platform/scene/INode.h"
#include "platform/viewport/DisplayContexts.h"
#include "platform/viewport/DisplayManager.h"
#include "platform/viewport/MeshRenderItem.h"
#include "platform/viewport/UIColors.h"
#include "platform/viewport/ViewExp.h"
#include "platform/viewport/ViewportDraw.h"

namespace {

using namespace enginetest;

constexpr COLORREF kWire = RGB(10, 200, 30);
// The same colour as kWire with channels scaled to 0..1, in the form the window records. It is
// compared exactly further down, so the two constants must change together.
const Point3 kWireColor(float(10 / 255.0), float(200 / 255.0), float(30 / 255.0));

// The segments the window drew, in order.
std::vector<GWCall> DrawnSegments(const GraphicsWindow& gw) {
    // Segments recorded while picking are left out, so a hit test does not add to the result. The
    // calls are copied, so the vector stays valid after ClearCalls.
    std::vector<GWCall> out;
    for (const GWCall& c : gw.Calls())
        if (c.kind == GWCall::Segment && !c.picking) out.push_back(c);
    return out;
}

// Gives the first recorded call of the kind, or null if there is none. The pointer leads into the
// record, so read it before the record is cleared.
const GWCall* FindCall(const GraphicsWindow& gw, GWCall::Kind kind) {
    for (const GWCall& c : gw.Calls())
        if (c.kind == kind) return &c;
    return nullptr;
}

float Distance(const Point3& a, const Point3& b) {
    return (a - b).Length();
}

// A land object of icon size 10 at (100, 50) on its node, a 4 x 4 grid of 10-unit
// quads over local 20..60 as its terrain (away from the icon) and one closed
// outline line; a top view framed on both.
class LandDisplay : public SceneTest {
  protected:
    // The steps build on each other: the node's transform and the mesh must be in place before the
    // world box is taken, and the camera is framed on that box. With local extents of -10..60 and
    // the node at (100, 50), the box spans 90..160 by 40..110.
    void SetUp() override {
        SceneTest::SetUp();
        // The mode belongs to the display manager, not to this fixture, so it is set here and put
        // back in TearDown. A test that switches it off then leaves nothing behind for the next
        // one.
        GetIDisplayManager()->SetRetainedModeEnabled(true);
        land = new LandObject;
        land->iconSize = 10.0f;
        node = TheScene().CreateObjectNode(land);
        node->SetObjectTM(TransMatrix(Point3(100.0f, 50.0f, 0.0f)));
        node->SetWireColor(kWire);
        Mesh& m = land->mesh;
        // Five rows of five vertices, indexed y * 5 + x: vertex 0 lies at (20, 20) and vertex 24
        // at (60, 60).
        m.setNumVerts(25);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                m.setVert(y * 5 + x, 20.0f + 10 * x, 20.0f + 10 * y, 0.0f);
        m.setNumFaces(32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Corners run anticlockwise seen from above: a, its right neighbour b, the
                // opposite corner c one row up, and d above a. For x = 1, y = 2 they are 11, 12,
                // 17 and 16, and the quad fills faces 18 and 19.
                DWORD a = y * 5 + x, b = a + 1, c = a + 6, d = a + 5;
                m.faces[2 * (y * 4 + x)].setVerts(a, b, c);
                m.faces[2 * (y * 4 + x) + 1].setVerts(a, c, d);
            }
        PolyLine l;
        for (Point3 p : {Point3(0, 0, 0), Point3(60, 0, 0), Point3(60, 60, 0)})
            l.Append(PolyPt(p));
        l.Close();
        land->outline.Append(l);
        Box3 box;
        land->GetWorldBoundBox(0, node, &vpt, box);
        gw()->setCamera(ViewCamera::TopOrtho(box, 400, 300));
    }
    void TearDown() override {
        GetIDisplayManager()->SetRetainedModeEnabled(true);
        SceneTest::TearDown();
    }
    GraphicsWindow* gw() { return vpt.getGW(); }
    // Takes a local point through the node's transform to the world and then to the pixel that
    // holds it. Floor is used because a plain cast rounds towards zero and would put -0.5 in pixel
    // 0 instead of -1.
    IPoint2 ScreenOfLocal(Point3 local) {
        Point3 world = local * node->GetObjectTM(0), s;
        gw()->wTransPoint(&world, &s);
        return IPoint2(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
    }
    // Picks at the pixel under a local point and returns HitTest's own result. The hit list is
    // emptied first, so what the viewport reports afterwards comes from this pick alone.
    int Hit(Point3 local, int flags = 0) {
        IPoint2 p = ScreenOfLocal(local);
        vpt.ClearHitList();
        return land->HitTest(0, node, HITTYPE_POINT, TRUE, flags, &p, &vpt);
    }

    LandObject* land = nullptr;
    INode* node = nullptr;
    // The size must agree with the 400 x 300 handed to the cameras, or projected points and pixels
    // would not match.
    ViewExp vpt{nullptr, 400, 300};
};

// The limit is inclusive: 0.1 draws and the float just below it does not. The NaN row fixes the
// sense of the comparison: since comparing with NaN is false, "skip when below 0.1" would draw it,
// while "draw when at least 0.1" leaves it out.
TEST_F(LandDisplay, TheIconIsDrawnFromSizePointOneOnAs224Segments) {
    const struct {
        float size;
        int segments;
    } cases[] = {{0.05f, 0},   {0.0999999f, 0}, {0.1f, 224},
                 {10.0f, 224}, {1e6f, 224},     {std::numeric_limits<float>::quiet_NaN(), 0}};
    // In retained mode a build with the display driver leaves the mesh out of Display, and the
    // mesh check in the loop would fail.
    GetIDisplayManager()->SetRetainedModeEnabled(false);
    for (const auto& c : cases) {
        land->iconSize = c.size;
        gw()->ClearCalls();
        land->Display(0, node, &vpt, 0);
        EXPECT_EQ(gw()->DrawnSegmentCount(), c.segments) << c.size;
        EXPECT_EQ(FindCall(*gw(), GWCall::StartSegments) != nullptr, c.segments > 0) << c.size;
        EXPECT_NE(FindCall(*gw(), GWCall::MeshRender), nullptr)
            << c.size; // the mesh whatever the icon
    }
}

// The total of 224 is 4 sides plus 220 curve segments. A curve of n points has 2 * (n - 2) arcs of
// ten segments, so 5 points give 60, 3 give 20 and 4 give 40: 60 + 4 * 20 + 2 * 40 = 220.
TEST_F(LandDisplay, TheIconIsItsSquareThenSevenCurvesThroughTheirControlPoints) {
    gw()->ClearCalls();
    // Called directly, not through Display, so no SetTransform comes first and the recorded points
    // are plain local coordinates.
    land->DrawIcon(gw());
    std::vector<GWCall> seg = DrawnSegments(*gw());
    ASSERT_EQ(seg.size(), 224u);
    EXPECT_EQ(gw()->Calls().front().kind, GWCall::StartSegments);
    EXPECT_EQ(gw()->Calls().back().kind, GWCall::EndSegments);
    const float s = 10.0f;
    const Point3 square[4][2] = {{Point3(-s, -s, 0.0f), Point3(-s, s, 0.0f)},
                                 {Point3(s, -s, 0.0f), Point3(s, s, 0.0f)},
                                 {Point3(-s, -s, 0.0f), Point3(s, -s, 0.0f)},
                                 {Point3(-s, s, 0.0f), Point3(s, s, 0.0f)}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seg[i].points[0], square[i][0]) << i;
        EXPECT_EQ(seg[i].points[1], square[i][1]) << i;
    }
    // Curves of 5, 3, 3, 3, 3, 4, 4 points: 60, 20, 20, 20, 20, 40, 40 segments from
    // their first control point to their last, each arc unbroken.
    const struct {
        int segments;
        float first[2], last[2];
    } curves[7] = {{60, {-0.31f, 1.0f}, {1.0f, 0.97f}},   {20, {-0.09f, 1.0f}, {0.23f, 1.0f}},
                   {20, {-0.82f, 1.0f}, {-1.0f, -0.71f}}, {20, {-1.0f, 0.5f}, {-1.0f, -0.3f}},
                   {20, {1.0f, 0.73f}, {-0.83f, -1.0f}},  {40, {1.0f, 0.28f}, {1.0f, -0.81f}},
                   {40, {1.0f, -0.04f}, {1.0f, -0.48f}}};
    // Index of the current curve's first segment, starting after the four sides. It moves through
    // 4, 64, 84, 104, 124, 144 and 184, and ends at 224, the size of the list.
    size_t at = 4;
    for (const auto& c : curves) {
        EXPECT_EQ(seg[at].points[0], Point3(c.first[0] * s, c.first[1] * s, 0.0f));
        for (int k = 1; k < c.segments; ++k) {
            const Point3 &end = seg[at + k - 1].points[1], &start = seg[at + k].points[0];
            // Inside an arc a segment must start on exactly the point where the previous one
            // ended. At multiples of ten a new arc begins from its own start point, which may
            // differ from the computed end by rounding, so a tolerance scaled by the icon size
            // applies.
            if (k % 10)
                EXPECT_EQ(end, start);
            else
                EXPECT_LT(Distance(end, start), 1e-5f * s);
        }
        EXPECT_LT(Distance(seg[at + c.segments - 1].points[1],
                           Point3(c.last[0] * s, c.last[1] * s, 0.0f)),
                  1e-5f * s);
        for (int k = 0; k < c.segments; ++k)
            EXPECT_EQ(seg[at + k].value, 1);
        at += c.segments;
    }
}

// The arc leaves the first point towards the corner and arrives at the last one from it. Its
// centre is start + end - corner, here (3 + 1 - 3, 1 + 3 - 3) = (1, 1). The two legs are equal and
// perpendicular, so the ellipse is a circle of radius 2.
TEST_F(LandDisplay, AQuarterArcRunsTenSegmentsOnTheEllipseTangentToTheCorner) {
    gw()->ClearCalls();
    DrawQuarterArc(gw(), Point3(3.0f, 1.0f, 0.0f), Point3(3.0f, 3.0f, 0.0f),
                   Point3(1.0f, 3.0f, 0.0f));
    std::vector<GWCall> seg = DrawnSegments(*gw());
    ASSERT_EQ(seg.size(), 10u);
    EXPECT_EQ(seg[0].points[0], Point3(3.0f, 1.0f, 0.0f));
    for (const GWCall& c : seg)
        EXPECT_NEAR(Distance(c.points[1], Point3(1.0f, 1.0f, 0.0f)), 2.0f, 1e-5f);
    EXPECT_LT(Distance(seg[9].points[1], Point3(1.0f, 3.0f, 0.0f)), 1e-6f);
    // Curves need three points; each point more adds two arcs.
    const Point3 p[5] = {Point3(0, 0, 0), Point3(4, 1, 0), Point3(6, 5, 0), Point3(9, 5, 0),
                         Point3(12, 0, 0)};
    // The counts for n = 0 to 5 are 0, 0, 0, 20, 40 and 60. The array holds five points, so n may
    // not go higher.
    for (int n = 0; n <= 5; ++n) {
        gw()->ClearCalls();
        DrawRoundedPolyline(gw(), p, n);
        seg = DrawnSegments(*gw());
        EXPECT_EQ(static_cast<int>(seg.size()), n < 3 ? 0 : 20 * (n - 2)) << n;
        // The loop stops before the last point, which ends an arc but starts none.
        for (int i = 0; n >= 3 && i < n - 1; ++i) { // every arc starts on a point or a midpoint
            bool passes = false;
            for (const GWCall& c : seg)
                passes = passes || c.points[0] == p[i];
            EXPECT_TRUE(passes) << n << " " << i;
        }
    }
    // A null array must be turned away before it is read, even with a count that would otherwise
    // draw. Returning without a crash is the whole check.
    DrawRoundedPolyline(gw(), nullptr, 4);
}

// One state of the node and display: selection decides the icon's colour and whether the outline
// shows, the mode decides who draws the mesh, and bit 0 of flags must reach the render calls as
// their damage argument.
struct DisplayCase {
    const char* name;
    bool selected, retained;
    int flags;
};

class LandDisplayModes : public LandDisplay, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(LandDisplayModes, ShowTheOutlineIconAndMeshInTheirColours) {
    const DisplayCase& c = GetParam();
    node->SetSelected(c.selected);
    GetIDisplayManager()->SetRetainedModeEnabled(c.retained);
    gw()->ClearCalls();
    EXPECT_EQ(land->Display(0, node, &vpt, c.flags), 0);
    const Point3 iconColor = c.selected ? GetUIColor(0) : kWireColor;
    // The transform has to be set before anything else is drawn, because the icon's points are
    // given in local coordinates.
    EXPECT_EQ(gw()->Calls().front().kind, GWCall::SetTransform);
    EXPECT_EQ(gw()->Calls().front().tm, node->GetObjectTM(0));
    EXPECT_EQ(gw()->DrawnSegmentCount(), 224);
    // The same number as the total above, so no segment was drawn in another colour.
    EXPECT_EQ(gw()->DrawnSegmentCount(iconColor), 224);
    const GWCall* outline = FindCall(*gw(), GWCall::ShapeRender);
    ASSERT_EQ(outline != nullptr, c.selected);
    if (outline) {
        EXPECT_EQ(outline->color, GetUIColor(25));
        EXPECT_EQ(outline->damage, (c.flags & 1) != 0);
        EXPECT_EQ(outline->count, node->NumMtls());
    }
#if KESTRUM_HAS_DISPLAY_DRIVER
    // In retained mode the mesh reaches the screen through render items, so Display must leave it
    // out or it would be drawn twice.
    const bool meshDrawn = !c.retained;
#else
    const bool meshDrawn = true; // before the display driver Display always draws it
#endif
    const GWCall* mesh = FindCall(*gw(), GWCall::MeshRender);
    ASSERT_EQ(mesh != nullptr, meshDrawn);
    if (mesh) {
        EXPECT_EQ(mesh->color, iconColor);
        EXPECT_EQ(mesh->value, 32);
        EXPECT_EQ(mesh->damage, (c.flags & 1) != 0);
    }
    // If these two colours were equal, the checks above could not tell the outline's colour from
    // the selected icon's.
    EXPECT_NE(GetUIColor(25), GetUIColor(0));
}

// Flags are spread so that both values occur with the node selected and with the legacy mode. The
// damage checks on outline and mesh therefore see 0 and 1 in either build.
INSTANTIATE_TEST_SUITE_P(States, LandDisplayModes,
                         ::testing::Values(DisplayCase{"SelectedRetained", true, true, 0},
                                           DisplayCase{"SelectedLegacy", true, false, 1},
                                           DisplayCase{"UnselectedRetained", false, true, 1},
                                           DisplayCase{"UnselectedLegacy", false, false, 0}),
                         [](const ::testing::TestParamInfo<DisplayCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(LandDisplay, RenderItemsHoldTheMeshAndAreClearedWithoutATerrain) {
    BaseObject* asHost = land; // the host calls the context form
    Graphics::UpdateDisplayContext ctx(0, Graphics::MaterialRequiredStreams());
#if KESTRUM_HAS_DISPLAY_DRIVER
    EXPECT_TRUE(land->RequiresSupportForLegacyDisplayMode());
    EXPECT_TRUE(asHost->UpdateDisplay(Graphics::MaxContext(), ctx));
    EXPECT_TRUE(asHost->UpdateDisplay(Graphics::MaxContext(), ctx));
    // Still one item after two updates: an update replaces the earlier item and does not add to
    // it.
    ASSERT_EQ(land->renderItems.GetNumberOfRenderItems(), 1u);
    auto item = std::dynamic_pointer_cast<const Graphics::MeshRenderItem>(
        land->renderItems.GetRenderItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetMesh().verts, land->mesh.verts);
    EXPECT_EQ(item->GetMesh().faces, land->mesh.faces);
    // Emptying the mesh must also drop the item left by the last update, or the old terrain would
    // stay on screen.
    land->mesh.Init();
    EXPECT_FALSE(asHost->UpdateDisplay(Graphics::MaxContext(), ctx));
    EXPECT_EQ(land->renderItems.GetNumberOfRenderItems(), 0u);
#else
    EXPECT_FALSE(land->RequiresSupportForLegacyDisplayMode());
    EXPECT_FALSE(asHost->UpdateDisplay(Graphics::MaxContext(), ctx));
    EXPECT_EQ(land->renderItems.GetNumberOfRenderItems(), 0u);
#endif
}

TEST_F(LandDisplay, WithoutATerrainOnlyTheIconShowsAndTheBoxesAreItsSquare) {
    land->mesh.Init();
    GetIDisplayManager()->SetRetainedModeEnabled(false);
    gw()->clearScreen();
    land->Display(0, node, &vpt, 0);
    EXPECT_EQ(gw()->DrawnSegmentCount(), 224);
    // The camera still frames the former terrain, so local (40, 40), its centre, is on screen and
    // can be compared with the corner pixel.
    EXPECT_EQ(gw()->Pixel(ScreenOfLocal(Point3(40, 40, 0)).x, ScreenOfLocal(Point3(40, 40, 0)).y),
              gw()->Pixel(0, 0)); // where the terrain was: background
    Box3 local, deform, world;
    land->GetLocalBoundBox(0, node, &vpt, local);
    land->GetDeformBBox(0, deform);
    land->GetWorldBoundBox(0, node, &vpt, world);
    EXPECT_EQ(local.pmin, Point3(-10, -10, 0));
    EXPECT_EQ(local.pmax, Point3(10, 10, 0));
    EXPECT_EQ(deform.pmin, local.pmin);
    EXPECT_EQ(world.pmin, Point3(90, 40, 0));
    EXPECT_EQ(world.pmax, Point3(110, 60, 0));
}

TEST_F(LandDisplay, BoxesHoldTheIconAndTheMeshWorldThroughTheNodeAndDeformIgnoresItsArguments) {
    land->mesh.setVert(24, 60.0f, 60.0f, 7.0f);
    // The mesh keeps its bounding box cached, so after moving a vertex the cache must be dropped
    // for the new height of 7 to show.
    land->mesh.InvalidateGeomCache();
    // Points are row vectors, so the rotation on the left is applied first and the translation
    // after it.
    Matrix3 tm = RotateZMatrix(0.5f) * TransMatrix(Point3(100.0f, 50.0f, 3.0f));
    node->SetObjectTM(tm);
    Box3 local, world, worldMc, deform;
    land->GetLocalBoundBox(0, node, &vpt, local);
    EXPECT_EQ(local.pmin, Point3(-10, -10, 0));
    EXPECT_EQ(local.pmax, Point3(60, 60, 7));
    // A shift of 1000 would be plain to see in the box if the matrix were applied.
    Matrix3 other = TransMatrix(Point3(1000, 0, 0));
    land->GetDeformBBox(0, deform, &other, TRUE);
    EXPECT_EQ(deform.pmin, local.pmin);
    EXPECT_EQ(deform.pmax, local.pmax);
    land->GetWorldBoundBox(0, node, &vpt, world);
    land->GetWorldBoundBox(0, node, &vpt, worldMc, nullptr);
    Box3 expected;
    // The world box comes from the icon's corners and the mesh box's corners, transformed
    // separately. Transforming the merged local box would be looser: its corner (-10, 60), which
    // belongs to neither, turns to x of about -37.5, while the icon's own corners reach just -13.6
    // before the translation.
    for (Point3 p :
         {Point3(-10, -10, 0), Point3(10, -10, 0), Point3(-10, 10, 0), Point3(10, 10, 0)})
        expected += p * tm;
    Box3 meshBox = land->mesh.getBoundingBox();
    for (int i = 0; i < 8; ++i)
        expected += meshBox[i] * tm;
    EXPECT_EQ(world.pmin, expected.pmin);
    EXPECT_EQ(world.pmax, expected.pmax);
    EXPECT_EQ(worldMc.pmin, world.pmin);
    EXPECT_EQ(worldMc.pmax, world.pmax);
}

TEST_F(LandDisplay, PicksHitTheIconsSquareOrTheMeshAndMissEmptySpace) {
    const DWORD limits = GW_Z_BUFFER | GW_ILLUM | GW_POLY_EDGES;
    gw()->setRndLimits(limits);
    // Cleared after the limits are set, so the first SetRndLimits found later is the one made by
    // HitTest.
    gw()->ClearCalls();
    EXPECT_EQ(Hit(Point3(10.0f, 0.0f, 0.0f)), 1); // the square's right side
    EXPECT_EQ(vpt.GetClosestHit(), node);
    // Rounding the pick down to a whole pixel moves it by less than a pixel along each axis, so a
    // small distance is allowed.
    EXPECT_LE(vpt.GetClosestHitDistance(), 1u);
    EXPECT_EQ(FindCall(*gw(), GWCall::MeshSelect), nullptr); // the icon answered
    // While testing: the pick bit set and bit 0x2 cleared; afterwards all restored.
    const GWCall* set = FindCall(*gw(), GWCall::SetRndLimits);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(static_cast<DWORD>(set->value), (limits | 0x1000) & ~0x2u);
    EXPECT_EQ(gw()->getRndLimits(), limits);
    EXPECT_FALSE(gw()->checkHitCode());
    // The icon's segments were recorded as picking, so the pick leaves nothing drawn.
    EXPECT_EQ(gw()->DrawnSegmentCount(), 0);

    gw()->ClearCalls();
    EXPECT_EQ(Hit(Point3(45.0f, 35.0f, 0.0f)), 1); // on the terrain, far from the icon
    EXPECT_EQ(vpt.HitCount(), 0);                  // mesh hits log nothing
    EXPECT_NE(FindCall(*gw(), GWCall::MeshSelect), nullptr);
    // Left of the terrain, which starts at x = 20, and above the icon, which ends at y = 10.
    EXPECT_EQ(Hit(Point3(-5.0f, 40.0f, 0.0f)), 0); // empty space
    EXPECT_EQ(gw()->getRndLimits(), limits);

    land->iconSize = 0.05f; // no icon to hit; the terrain still answers
    EXPECT_EQ(Hit(Point3(0.05f, 0.0f, 0.0f)), 0);
    EXPECT_EQ(Hit(Point3(45.0f, 35.0f, 0.0f), HIT_ABORTONHIT), 1);
}

TEST_F(LandDisplay, TheDrawnIconLandsWhereItsCornersProject) {
    node->SetObjectTM(RotateZMatrix(0.3f) * TransMatrix(Point3(100.0f, 50.0f, 5.0f)));
    Box3 box;
    // The node has moved since SetUp framed its camera, so both cameras here are built from a
    // fresh box.
    land->GetWorldBoundBox(0, node, &vpt, box);
    for (const ViewCamera& cam :
         {ViewCamera::TopOrtho(box, 400, 300), ViewCamera::PerspectiveFromAbove(box, 400, 300)}) {
        gw()->setCamera(cam);
        // Without clearing, pixels left by the first camera could satisfy the checks for the
        // second.
        gw()->clearScreen();
        land->Display(0, node, &vpt, 0);
        const float s = land->iconSize;
        for (Point3 corner :
             {Point3(-s, -s, 0.0f), Point3(s, -s, 0.0f), Point3(-s, s, 0.0f), Point3(s, s, 0.0f),
              Point3(s, 0.97f * s, 0.0f)}) { // and the end of the first curve
            IPoint2 p = ScreenOfLocal(corner);
            EXPECT_EQ(gw()->Pixel(p.x, p.y), kWire) << corner.x << "," << corner.y;
        }
    }
}

TEST_F(LandDisplay, TheHostDrawsTheSamePictureFromRenderItemsAsFromDisplayAlone) {
    node->SetMtlIdPalette(true);
    gw()->setRndLimits(GW_Z_BUFFER | GW_ILLUM | GW_POLY_EDGES);
    RedrawViewport(&vpt, TheScene().GetRootNode());
    // The image is kept as a value, since the second redraw replaces the window's own picture.
    RgbaImage retained = gw()->GetImage();
    IPoint2 onMesh = ScreenOfLocal(Point3(45.0f, 35.0f, 0.0f));
    // Makes sure the terrain is visible at all; two pictures that both lacked it would also
    // compare equal.
    EXPECT_NE(retained.Pixel(onMesh.x, onMesh.y), retained.Pixel(0, 0));
    GetIDisplayManager()->SetRetainedModeEnabled(false);
    RedrawViewport(&vpt, TheScene().GetRootNode());
    EXPECT_EQ(gw()->GetImage().rgba, retained.rgba);
}

} // namespace
