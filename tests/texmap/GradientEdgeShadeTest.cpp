// The edge-gradient map's shading: a fresh map on a grid (every visible edge
// qualifies; the ramp's colour at 0 on an edge, at 1 from "Distance" on), the
// thresholds around "Distance", the map switched off, missing nodes and the
// material editor, the colour cache first, the G-buffer id, the output filter, the
// perturbation away from the nearest edge (zero on the edge and without a
// segment), and renders through the map that are the same for every thread count
// (run under ThreadSanitizer in CI).
#include <gtest/gtest.h>

#include "GradientEdgeFixtures.h"
#include "platform/params/ParamBlock2.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextureOutput.h"
#include "texmap/GradientEdgeBlock.h"

namespace {

using namespace gradienttest;

const AColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const AColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const AColor kNone(0.0f, 0.0f, 0.0f, 0.0f);

class ShadeTest : public MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        node = GridNode(4, 4);
    }
    AColor Color(const Point3& p) {
        ShadeContext sc = At(node, p);
        return map->EvalColor(sc);
    }
    Point3 Perturb(const Point3& p) {
        ShadeContext sc = At(node, p);
        return map->EvalNormalPerturb(sc);
    }
    INode* node = nullptr;
};

TEST_F(ShadeTest, AFreshMapShadesByTheDistanceToEveryVisibleEdge) {
    // Within 0.0001 of a marker the ramp answers the marker itself, so "just below
    // Distance" is taken 0.001 below it.
    const float below = 0.999f * 0.1f;
    const struct {
        const char* what;
        Point3 p;
        AColor expected;
    } cases[] = {
        {"on an edge", Point3(1.0f, 0.5f, 0.0f), kBlack},
        {"on a diagonal", Point3(0.5f, 0.5f, 0.0f), kBlack},
        {"at Distance", Point3(-0.1f, 2.5f, 0.0f), kWhite},
        {"beyond Distance", Point3(0.25f, 0.5f, 0.0f), kWhite},
        {"outside the grid", Point3(100.0f, 100.0f, 0.0f), kWhite},
        {"half way", Point3(1.05f, 0.5f, 0.0f), AColor(0.5f, 0.5f, 0.5f, 1.0f)},
    };
    for (const auto& c : cases) {
        const AColor got = Color(c.p);
        EXPECT_NEAR(got.r, c.expected.r, 1e-6f) << c.what;
        EXPECT_EQ(got.a, c.expected.a) << c.what;
    }
    const AColor justBelow = Color(Point3(-below, 2.5f, 0.0f));
    EXPECT_LT(justBelow.r, 1.0f);
    EXPECT_GT(justBelow.r, 0.99f);
    EXPECT_EQ(map->EdgeCacheSize(), 1);
}

TEST_F(ShadeTest, DefaultColourAndZeroPerturbationWhereTheMapCannotShade) {
    auto none = [](const Point3& v) { return v == Point3(0.0f, 0.0f, 0.0f); };
    ShadeContext noNode;
    noNode.SetPoint(Point3(1, 1, 0));
    EXPECT_EQ(map->EvalColor(noNode), kNone);
    EXPECT_TRUE(none(map->EvalNormalPerturb(noNode)));
    ShadeContext editor = At(node, Point3(1, 1, 0));
    editor.SetInMtlEditor(TRUE);
    EXPECT_EQ(map->EvalColor(editor), kNone);
    INode* empty = GetCOREInterface()->GetScene().CreateObjectNode(nullptr);
    ShadeContext noObject = At(empty, Point3(1, 1, 0));
    EXPECT_EQ(map->EvalColor(noObject), kNone);
    ShadeContext nan = At(node, Point3(NAN, 1.0f, 0.0f));
    EXPECT_EQ(map->EvalColor(nan), kNone);

    map->GetParamBlock(0)->SetValue(kEdgeDistance, 0, 0.0f);
    Interval valid = FOREVER;
    map->Update(0, valid);
    EXPECT_EQ(Color(Point3(1.0f, 0.5f, 0.0f)), kNone);
    EXPECT_TRUE(none(Perturb(Point3(1.05f, 0.5f, 0.0f))));
}

TEST_F(ShadeTest, TheColourCacheComesFirstAndTheOutputFilterLast) {
    ShadeContext sc = At(node, Point3(1.0f, 0.5f, 0.0f));
    sc.PutCache(map, AColor(0.3f, 0.3f, 0.3f, 0.3f));
    EXPECT_EQ(map->EvalColor(sc), AColor(0.3f, 0.3f, 0.3f, 0.3f));
    EXPECT_EQ(map->EdgeCacheSize(), 0); // nothing measured

    map->SetGBufID(5);
    static_cast<StdTexoutGen*>(map->GetReference(2))->SetInvert(TRUE);
    sc.SetPoint(Point3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(map->EvalColor(sc), AColor(1.0f, 1.0f, 1.0f, 1.0f)); // black, inverted
    EXPECT_EQ(sc.GBufferID(), 5);
    AColor cached;
    ASSERT_TRUE(sc.GetCache(map, cached));
    EXPECT_EQ(cached, AColor(1.0f, 1.0f, 1.0f, 1.0f));
    sc.SetPoint(Point3(1.05f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(map->EvalMono(sc), 0.5f);
}

TEST_F(ShadeTest, ThePerturbationPointsAwayFromTheNearestEdge) {
    // Half way to "Distance" beside the edge x = 1: marker 1's value, its colour's
    // mean (0.5) along the direction and up.
    EXPECT_EQ(Perturb(Point3(1.05f, 0.5f, 0.0f)), Point3(0.5f, 0.0f, 0.5f));
    const Point3 left = Perturb(Point3(0.95f, 0.5f, 0.0f));
    EXPECT_LT(left.x, 0.0f);
    EXPECT_EQ(left.y, 0.0f);
    EXPECT_EQ(left.z, -left.x);
    // On the edge, and where no segment is near: no direction, no perturbation.
    EXPECT_EQ(Perturb(Point3(1.0f, 0.5f, 0.0f)), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Perturb(Point3(100.0f, 100.0f, 0.0f)), Point3(0.0f, 0.0f, 0.0f));
    ShadeContext sc = At(node, Point3(1.05f, 0.5f, 0.0f));
    sc.doMaps = FALSE;
    EXPECT_EQ(map->EvalNormalPerturb(sc), Point3(0.0f, 0.0f, 0.0f));
}

TEST_F(ShadeTest, DistancesAreMeasuredInTheNodesObjectSpace) {
    Matrix3 tm;
    tm.SetTrans(Point3(10.0f, 0.0f, 0.0f));
    node->SetObjectTM(tm);
    EXPECT_EQ(Color(Point3(11.0f, 0.5f, 0.0f)), kBlack);
    EXPECT_EQ(Color(Point3(1.0f, 0.5f, 0.0f)), kWhite); // outside the grid now
}

TEST_F(ShadeTest, RendersThroughTheMapAreTheSameForEveryThreadCount) {
    node->SetMtl(map);
    map->GetParamBlock(0)->SetValue(kEdgeDistance, 0, 0.15f);
    RenderSettings settings;
    const ViewCamera camera =
        ViewCamera::TopOrtho(RenderableBounds(GetCOREInterface()->GetScene(), 0), 80, 64);
    RgbaImage one;
    for (int threads : {1, 4, 8}) {
        settings.threads = threads;
        RgbaImage img;
        RenderStats stats;
        std::string error;
        ASSERT_TRUE(
            RenderScene(GetCOREInterface()->GetScene(), camera, settings, img, stats, error))
            << error;
        if (threads == 1)
            one = img;
        else
            EXPECT_EQ(img.rgba, one.rgba) << threads << " threads";
        EXPECT_EQ(map->Params().distance, 0.15f); // the render updated the map first
    }
    // Beside the corner (2, 2) dark, inside the triangle (1, 1) (2, 1) (2, 2) light.
    EXPECT_LT(GetRValue(one.Pixel(40, 32)), 80);
    EXPECT_GT(GetRValue(one.Pixel(34, 41)), 200);
}

} // namespace
