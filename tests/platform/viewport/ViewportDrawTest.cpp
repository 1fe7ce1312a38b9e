// The host's viewport over a scene: redraw through render items or Display, the
// built-in objects' display and hit tests, scene boxes, the display manager, the
// user-interface colours and snapping through the camera.
#include <gtest/gtest.h>

#include "ViewportFixtures.h"
#include "platform/MeshFixtures.h"
#include "platform/core/Interface.h"
#include "platform/scene/INode.h"
#include "platform/viewport/DisplayManager.h"
#include "platform/viewport/UIColors.h"
#include "platform/viewport/ViewportDraw.h"

namespace {

using vptest::P;

// Builds a small scene through the core interface and checks what a 60 by 50 viewport draws,
// measures and picks from it. The fixture frames the shown nodes from above, and the tests turn
// world points into pixels through that same camera. Redrawing goes through stored render items or
// through Display, depending on a switch in the display manager, and both ways must give the same
// picture. The scene and the switch are shared between tests, so the fixture resets them. The
// closing tests cover the manager, the interface colours and snapping on their own.
constexpr COLORREF kWire = RGB(0, 200, 0);

struct SceneView : ::testing::Test {
    Interface* ip = GetCOREInterface();
    INode* grid = nullptr; // 2 x 2 quads, 10 units each, at the origin
    INode* line = nullptr; // a spline along y = 30
    INode* hidden = nullptr;
    ViewExp vpt{nullptr, 60, 50};
    void SetUp() override {
        // Empties the scene first, so nodes from an earlier test cannot enter the box or the
        // picture.
        ip->Reset();
        GetIDisplayManager()->SetRetainedModeEnabled(true);
        auto* tri = CreateNewTriObject();
        tri->mesh = meshtest::Grid(2, 2);
        grid = ip->GetScene().CreateObjectNode(tri, u"Grid");
        grid->SetObjectTM(ScaleMatrix(P(10, 10, 1)));
        grid->SetWireColor(kWire);
        grid->SetMtlIdPalette(true);
        auto* shape = new SplineShape;
        PolyLine l;
        l.Append(PolyPt(P(0, 30, 0)));
        l.Append(PolyPt(P(20, 30, 0)));
        shape->shape.Append(l);
        line = ip->GetScene().CreateObjectNode(shape, u"Line");
        line->SetWireColor(RGB(255, 0, 0));
        auto* far = CreateNewTriObject();
        far->mesh = meshtest::Grid(1, 1);
        hidden = ip->GetScene().CreateObjectNode(far, u"Hidden");
        // Far away on purpose: if the hidden node were counted, the scene box would stretch past
        // 500 and the other nodes would shrink to a few pixels.
        hidden->SetObjectTM(TransMatrix(P(500, 500, 0)));
        hidden->Hide(TRUE);
        // This must come after the nodes are placed and hidden, as the camera is fitted to the
        // scene box of this moment. The box is 20 by 30 units, so the height decides: 45 / 30 =
        // 1.5 pixels per unit inside the 5 percent margins.
        vpt.getGW()->setCamera(ViewCamera::TopOrtho(SceneWorldBox(&vpt, Root()), 60, 50));
        vpt.getGW()->setRndLimits(GW_Z_BUFFER | GW_POLY_EDGES);
    }
    // Runs after a failed assertion too, so a test that turned the switch off does not affect the
    // next one.
    void TearDown() override { GetIDisplayManager()->SetRetainedModeEnabled(true); }
    INode* Root() { return ip->GetRootNode(); }
    // Truncates to the pixel that holds the point. World (0, 10, 0) is 10 units left of the box's
    // centre and 5 below it, so it lands at (30 - 15, 25 + 7.5), which is pixel (15, 32).
    IPoint2 ScreenOf(Point3 world) {
        Point3 s;
        vpt.getGW()->wTransPoint(&world, &s);
        return IPoint2(int(s.x), int(s.y));
    }
    // Hands over the address of a single point, so it suits point picking; a box pick needs an
    // array of two.
    INode* PickAt(IPoint2 p) { return HitTestViewport(&vpt, Root(), &p); }
};

TEST_F(SceneView, TheSceneBoxHoldsWhatIsShownAndNotTheHiddenNode) {
    Box3 box = SceneWorldBox(&vpt, Root());
    EXPECT_EQ(box.pmin, P(0, 0, 0));
    EXPECT_EQ(box.pmax, P(20, 30, 0));
    Box3 local;
    grid->GetObjectRef()->GetLocalBoundBox(0, grid, &vpt, local);
    EXPECT_EQ(local.pmax, P(2, 2, 0));
    Box3 world;
    grid->GetObjectRef()->GetWorldBoundBox(0, grid, &vpt, world, nullptr);
    EXPECT_EQ(world.pmax, P(20, 20, 0));
}

TEST_F(SceneView, RetainedModeDrawsMeshesFromRenderItemsAndTheSamePicture) {
    RedrawViewport(&vpt, Root());
    RgbaImage retained = vpt.getGW()->GetImage();
    // The redraw itself fills the mesh's items, while the spline offers none and takes the other
    // path.
    EXPECT_EQ(grid->GetObjectRef()->renderItems.GetNumberOfRenderItems(), 1u);
    EXPECT_EQ(line->GetObjectRef()->renderItems.GetNumberOfRenderItems(), 0u);
    // The mesh came from its item (no Mesh::render through Display of the node
    // with its transform set by the object), the shape through Display.
    int shapes = 0;
    for (const GWCall& c : vpt.getGW()->Calls())
        shapes += c.kind == GWCall::ShapeRender;
    EXPECT_EQ(shapes, 1);
    GetIDisplayManager()->SetRetainedModeEnabled(false);
    // Dropped by hand, so that the 0 below shows that the second redraw built no items.
    grid->GetObjectRef()->renderItems.ClearAllRenderItems();
    RedrawViewport(&vpt, Root());
    EXPECT_EQ(grid->GetObjectRef()->renderItems.GetNumberOfRenderItems(), 0u);
    EXPECT_EQ(vpt.getGW()->GetImage().rgba, retained.rgba);
    // What the picture shows: palette faces with wire-coloured edges, the red line.
    EXPECT_EQ(vpt.getGW()->Pixel(ScreenOf(P(5, 2, 0)).x, ScreenOf(P(5, 2, 0)).y),
              RGB(158, 189, 107)); // palette colour 0, unlit
    // This point is on the grid's left border, where edges lie over the faces, so the wire colour
    // shows and not the palette.
    EXPECT_EQ(vpt.getGW()->Pixel(ScreenOf(P(0, 10, 0)).x, ScreenOf(P(0, 10, 0)).y), kWire);
    EXPECT_EQ(vpt.getGW()->Pixel(ScreenOf(P(10, 30, 0)).x, ScreenOf(P(10, 30, 0)).y),
              RGB(255, 0, 0));
}

TEST_F(SceneView, SelectedNodesShowInTheSelectionColour) {
    grid->SetSelected(true);
    RedrawViewport(&vpt, Root());
    IPoint2 edge = ScreenOf(P(0, 10, 0));
    EXPECT_EQ(vpt.getGW()->Pixel(edge.x, edge.y), RGB(255, 255, 255));
    EXPECT_EQ(NodeLineColor(grid), GetUIColor(UI_COLOR_SELECTION));
    EXPECT_EQ(NodeLineColor(line), P(1, 0, 0));
}

TEST_F(SceneView, HitTestsPickTheNodeUnderThePointAndMissEmptySpace) {
    RedrawViewport(&vpt, Root());
    EXPECT_EQ(PickAt(ScreenOf(P(7, 13, 0))), grid);
    EXPECT_EQ(vpt.GetClosestHit(), grid);
    EXPECT_EQ(PickAt(ScreenOf(P(15, 30.5, 0))), line);
    // The point is 5 units from each node, or 7.5 pixels, which is beyond the pick distance. The
    // miss must also clear the closest hit kept from the pick before.
    EXPECT_EQ(PickAt(ScreenOf(P(15, 25, 0))), nullptr); // between them
    EXPECT_EQ(vpt.GetClosestHit(), nullptr);
    // The render limits are what they were; nothing was drawn while testing.
    EXPECT_EQ(vpt.getGW()->getRndLimits(), GW_Z_BUFFER | GW_POLY_EDGES);
    // Two units of room on each side keep both nodes wholly inside, which crossing FALSE requires.
    IPoint2 box[2] = {ScreenOf(P(-2, 32, 0)), ScreenOf(P(22, -2, 0))};
    EXPECT_EQ(HitTestViewport(&vpt, Root(), box, 0, HITTYPE_BOX, FALSE),
              grid); // both inside: the first
}

TEST(DisplayManager, ReachedThroughTheCoreInterfaceAndSwitchable) {
    IDisplayManager* dm = GetIDisplayManager();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(GetCOREInterface(IDISPLAYMANAGER_INTERFACE_ID), dm);
    EXPECT_EQ(GetCOREInterface(Interface_ID(1, 2)), nullptr);
    EXPECT_TRUE(dm->IsRetainedModeEnabled());
    dm->SetRetainedModeEnabled(false);
    EXPECT_FALSE(GetIDisplayManager()->IsRetainedModeEnabled());
    // Switched back on for the tests that follow, since they reach the same manager.
    dm->SetRetainedModeEnabled(true);
}

TEST(UIColors, SelectionAndSelectedGizmoColoursDifferAndOutOfRangeIsBlack) {
    EXPECT_EQ(GetUIColor(0), P(1, 1, 1));
    EXPECT_NE(GetUIColor(25), GetUIColor(0));
    EXPECT_EQ(GetUIColor(-1), P(0, 0, 0));
    EXPECT_EQ(GetUIColor(UI_COLOR_COUNT), P(0, 0, 0));
}

TEST(ViewExpSnap, TheMousePointSnapsToWhereItsRayMeetsTheConstructionPlane) {
    const Box3 box(P(-40, -10, 0), P(60, 90, 30));
    for (const ViewCamera& cam :
         {ViewCamera::TopOrtho(box, 200, 150), ViewCamera::PerspectiveFromAbove(box, 200, 150)}) {
        ViewExp vpt(nullptr, 200, 150);
        vpt.getGW()->setCamera(cam);
        const Point3 ground(12.5f, 40.0f, 0.0f);
        Point3 s;
        cam.WorldToScreen(ground, s);
        // Truncating to whole pixels shifts the point by up to one pixel on each axis, about 0.74
        // units in the top view (100 units over 135 pixels), which the tolerance of 2 covers.
        IPoint2 in(static_cast<int>(s.x), static_cast<int>(s.y)), out;
        Point3 snapped = vpt.SnapPoint(in, out);
        EXPECT_EQ(out, in);
        EXPECT_EQ(snapped.z, 0.0f);
        EXPECT_NEAR(snapped.x, ground.x, 2.0f);
        EXPECT_NEAR(snapped.y, ground.y, 2.0f);
        // Onto a lifted plane, answered in its own space.
        Matrix3 lifted = TransMatrix(P(0, 0, 30));
        // The plane is 30 units up but its own z is 0, so a result left in world space would show
        // 30 here.
        Point3 onLifted = vpt.SnapPoint(in, out, &lifted);
        EXPECT_EQ(onLifted.z, 0.0f);
    }
    // Above the horizon of a perspective view the ray never meets the plane.
    ViewExp vpt(nullptr, 200, 150);
    vpt.getGW()->setCamera(ViewCamera::PerspectiveFromAbove(box, 200, 150, 5.0f, 0.0f, 90.0f));
    IPoint2 sky(100, 0), out;
    // There is no meeting point to compare with, so the answer is just required to be finite.
    Point3 p = vpt.SnapPoint(sky, out);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_EQ(vpt.GetDamageRect()->right, 200);
}

} // namespace
