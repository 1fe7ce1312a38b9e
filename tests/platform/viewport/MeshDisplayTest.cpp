// Meshes and shapes in a graphics window: faces by material, edges, light, damage
// rectangle, broken faces, selection and render items.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "ViewportFixtures.h"
#include "platform/MeshFixtures.h"
#include "platform/mesh/PolyShape.h"
#include "platform/scene/RenderItemHandleArray.h"
#include "platform/viewport/DisplayContexts.h"
#include "platform/viewport/MeshRenderItem.h"

namespace {

using vptest::Dump;
using vptest::P;

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// A 2 x 2 grid of unit quads (material id = row) shown 4 pixels per unit: grid
// (x, y) lands on screen (4x, 4y) with the default camera.
struct MeshView : ::testing::Test {
    GraphicsWindow gw{10, 10};
    Mesh grid = meshtest::Grid(2, 2);
    Material mtls[2] = {Material(P(1, 0, 0)), Material(P(0, 0, 1))};
    void SetUp() override {
        gw.setTransform(Matrix3(P(4, 0, 0), P(0, -4, 0), P(0, 0, 1), P(0, 0, 0)));
        gw.setColor(LINE_COLOR, 1.0f, 1.0f, 1.0f);
        gw.setRndLimits(GW_Z_BUFFER); // flat, unlit: exact colours
    }
    std::string Pixels() { return Dump(gw, {{'R', kRed}, {'B', kBlue}, {'W', kWhite}}); }
    bool Select(IPoint2 p, int type = HITTYPE_POINT, int crossing = TRUE, IPoint2 q = IPoint2()) {
        IPoint2 pts[2] = {p, q};
        HitRegion hr;
        MakeHitRegion(hr, type, crossing, 4, pts);
        return grid.select(&gw, gw.getMaterial(), &hr, FALSE, 1) != 0;
    }
};

TEST_F(MeshView, FacesTakeTheirMaterialsColourByIdWrappingAtTheCount) {
    grid.faces[7].setMatID(3); // 3 % 2: the second material
    grid.render(&gw, mtls, nullptr, COMP_ALL, 2);
    EXPECT_EQ(Pixels(), "RRRRRRRR..\n"
                        "RRRRRRRR..\n"
                        "RRRRRRRR..\n"
                        "RRRRRRRR..\n"
                        "BBBBBBBB..\n"
                        "BBBBBBBB..\n"
                        "BBBBBBBB..\n"
                        "BBBBBBBB..\n"
                        "..........\n"
                        "..........\n");
    ASSERT_EQ(gw.Calls().back().kind, GWCall::MeshRender);
    EXPECT_EQ(gw.Calls().back().value, 8);
    EXPECT_EQ(gw.Calls().back().count, 2);
    // Without materials the window's own material colours every face.
    gw.clearScreen();
    gw.setMaterial(Material(P(1, 1, 1)));
    grid.render(&gw, nullptr, nullptr, COMP_ALL, 2);
    EXPECT_EQ(gw.Pixel(7, 7), kWhite);
}

TEST_F(MeshView, WireframeDrawsOnlyVisibleEdgesAndPolyEdgesLieOverTheFaces) {
    // Hide the diagonals: edge c -> a of the even faces, a -> c of the odd ones.
    for (int f = 0; f < grid.numFaces; ++f)
        grid.faces[f].setEdgeVis(f % 2 ? 0 : 2, 0);
    gw.setRndLimits(GW_Z_BUFFER | GW_WIREFRAME);
    grid.render(&gw, mtls, nullptr, COMP_ALL, 2);
    EXPECT_EQ(Pixels(), "WWWWWWWWW.\n"
                        "W...W...W.\n"
                        "W...W...W.\n"
                        "W...W...W.\n"
                        "WWWWWWWWW.\n"
                        "W...W...W.\n"
                        "W...W...W.\n"
                        "W...W...W.\n"
                        "WWWWWWWWW.\n"
                        "..........\n");
    gw.clearScreen();
    gw.setRndLimits(GW_Z_BUFFER | GW_POLY_EDGES);
    grid.render(&gw, mtls, nullptr, COMP_ALL, 2);
    EXPECT_EQ(Pixels(), "WWWWWWWWW.\n"
                        "WRRRWRRRW.\n"
                        "WRRRWRRRW.\n"
                        "WRRRWRRRW.\n"
                        "WWWWWWWWW.\n"
                        "WBBBWBBBW.\n"
                        "WBBBWBBBW.\n"
                        "WBBBWBBBW.\n"
                        "WWWWWWWWW.\n"
                        "..........\n");
}

TEST_F(MeshView, TheLightShadesFacesByTheirSlopeAndTheDamageRectangleClips) {
    // Two faces tilted the opposite ways about the y axis: the one facing +x
    // faces the fixed light, the other turns from it.
    Mesh roof;
    roof.setNumVerts(6);
    const Point3 v[6] = {P(0, 0, 0), P(1, 0, 1), P(1, 2, 1), P(0, 2, 0), P(2, 0, 0), P(2, 2, 0)};
    for (int i = 0; i < 6; ++i)
        roof.setVert(i, v[i]);
    roof.setNumFaces(2);
    roof.faces[0].setVerts(0, 1, 2); // rising to +x: faces -x
    roof.faces[1].setVerts(1, 4, 5); // falling to +x: faces +x
    gw.setRndLimits(GW_Z_BUFFER | GW_ILLUM);
    Material white(P(1, 1, 1));
    roof.render(&gw, &white, nullptr, COMP_ALL, 1);
    COLORREF away = gw.Pixel(3, 2), toward = gw.Pixel(7, 2);
    EXPECT_LT(GetRValue(away), GetRValue(toward));
    EXPECT_EQ(GetRValue(toward), GetBValue(toward)); // white stays grey
    gw.clearScreen();
    gw.setRndLimits(GW_Z_BUFFER);
    RECT damage{2, 2, 5, 6};
    grid.render(&gw, mtls, &damage, COMP_ALL, 2);
    EXPECT_EQ(Pixels(), "..........\n"
                        "..........\n"
                        "..RRR.....\n"
                        "..RRR.....\n"
                        "..BBB.....\n"
                        "..BBB.....\n"
                        "..........\n"
                        "..........\n"
                        "..........\n"
                        "..........\n");
    EXPECT_TRUE(gw.Calls().back().damage);
}

TEST_F(MeshView, FacesWithBrokenCornersAreSkipped) {
    grid.faces[0].v[1] = 999;                                       // out of range
    grid.setVert(8, std::numeric_limits<float>::quiet_NaN(), 0, 0); // a corner of faces 6 and 7
    grid.render(&gw, mtls, nullptr, COMP_ALL, 2);
    EXPECT_EQ(Pixels(),
              "....RRRR..\n" // face 0, the first quad's upper right, is gone
              "R...RRRR..\n"
              "RR..RRRR..\n"
              "RRR.RRRR..\n"
              "BBBB......\n" // both faces at the corner that is not finite are gone
              "BBBB......\n"
              "BBBB......\n"
              "BBBB......\n"
              "..........\n"
              "..........\n");
    grid.setNumFaces(1, TRUE); // only the broken face: nothing to hit
    EXPECT_FALSE(Select(IPoint2(3, 1)));
}

TEST_F(MeshView, SelectAnswersFacesAndEdgesUnderTheRegion) {
    EXPECT_TRUE(Select(IPoint2(3, 3)));
    EXPECT_EQ(gw.getHitDistance(), 0u);
    EXPECT_TRUE(Select(IPoint2(10, 4)));  // 1.5 pixels beside the right edge
    EXPECT_FALSE(Select(IPoint2(14, 4))); // 5.5 pixels beside it
    EXPECT_TRUE(Select(IPoint2(0, 0), HITTYPE_BOX, FALSE, IPoint2(8, 8)));  // every face inside
    EXPECT_FALSE(Select(IPoint2(0, 0), HITTYPE_BOX, FALSE, IPoint2(5, 8))); // some reach out
    EXPECT_TRUE(Select(IPoint2(0, 0), HITTYPE_BOX, TRUE, IPoint2(1, 1)));
    EXPECT_EQ(Pixels().find_first_not_of(".\n"), std::string::npos); // nothing drawn
    // Rendering while picking tests the faces too.
    HitRegion hr;
    IPoint2 at(5, 5);
    MakeHitRegion(hr, HITTYPE_POINT, TRUE, 4, &at);
    gw.setHitRegion(&hr);
    gw.setRndLimits(GW_PICK);
    gw.clearHitCode();
    grid.render(&gw, mtls, nullptr, COMP_ALL, 2);
    EXPECT_TRUE(gw.checkHitCode());
    EXPECT_TRUE(gw.Calls().back().picking);
    EXPECT_EQ(Pixels().find_first_not_of(".\n"), std::string::npos);
}

TEST_F(MeshView, RenderItemsHoldACopyThatDrawsLikeTheMesh) {
    Graphics::RenderItemHandleArray items;
    Graphics::GenerateMeshRenderItemsContext ctx;
    Graphics::MaterialRequiredStreams streams;
    streams.mapChannels = {1, 7};
    ctx.GenerateDefaultContext(Graphics::UpdateDisplayContext(0, streams));
    EXPECT_EQ(ctx.RequiredStreams, streams);
    grid.setMapSupport(1);
    ASSERT_TRUE(grid.GenerateRenderItems(items, ctx));
    ASSERT_TRUE(grid.GenerateRenderItems(items, ctx)); // replaces, never piles up
    ASSERT_EQ(items.GetNumberOfRenderItems(), 1u);
    auto item = std::dynamic_pointer_cast<const Graphics::MeshRenderItem>(items.GetRenderItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetMesh().mapSupport(1));
    EXPECT_FALSE(item->GetMesh().mapSupport(7)); // the mesh has no channel 7
    grid.render(&gw, mtls, nullptr, COMP_ALL, 2);
    std::string direct = Pixels();
    grid.setVert(0, 9, 9, 0); // the item keeps its own copy
    gw.clearScreen();
    item->Display(&gw, mtls, 2);
    EXPECT_EQ(Pixels(), direct);
    EXPECT_EQ(items.GetRenderItem(1), nullptr);
    items.ClearAllRenderItems();
    EXPECT_EQ(items.GetNumberOfRenderItems(), 0u);
}

TEST_F(MeshView, ShapesDrawEveryLineAndAreTestedWhilePicking) {
    PolyShape shape;
    PolyLine open, closed;
    open.Append(PolyPt(P(0.125, -0.125, 0)));
    open.Append(PolyPt(P(2.125, -0.125, 0)));
    closed.Append(PolyPt(P(0.625, -1.125, 0)));
    closed.Append(PolyPt(P(1.625, -1.125, 0)));
    closed.Append(PolyPt(P(1.625, -1.875, 0)));
    closed.Close();
    shape.Append(open);
    shape.Append(closed);
    shape.Append(PolyLine()); // empty: nothing
    gw.setTransform(Matrix3(P(4, 0, 0), P(0, 4, 0), P(0, 0, 1), P(0, 0, 0)));
    shape.Render(&gw, nullptr, nullptr, COMP_ALL, 1);
    EXPECT_EQ(Pixels(), "WWWWWWWWW.\n"
                        "..........\n"
                        "..........\n"
                        "..........\n"
                        "..WWWWW...\n"
                        "...W..W...\n"
                        "....WWW...\n"
                        "......W...\n"
                        "..........\n"
                        "..........\n");
    const auto& calls = gw.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3].kind, GWCall::ShapeRender);
    EXPECT_EQ(calls[calls.size() - 3].value, 3);
    EXPECT_EQ(calls.back().kind, GWCall::Polyline);
    EXPECT_EQ(calls.back().value, 1);
    HitRegion hr;
    IPoint2 at(6, 9); // 2 pixels below the closed line's last point
    MakeHitRegion(hr, HITTYPE_POINT, TRUE, 4, &at);
    gw.setHitRegion(&hr);
    gw.setRndLimits(GW_PICK);
    gw.clearHitCode();
    shape.Render(&gw, nullptr, nullptr, COMP_ALL, 1);
    EXPECT_TRUE(gw.checkHitCode());
    EXPECT_EQ(gw.getHitDistance(), 2u);
}

} // namespace
