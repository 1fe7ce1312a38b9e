// PointInPolygon, SegmentsCross, FindSelectedNode, MakePoint2.
#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineFixtures.h"
#include "engine/GeometryHelpers.h"

namespace {

const Point2 kSquare[4] = {Point2(0.0f, 0.0f), Point2(1.0f, 0.0f), Point2(1.0f, 1.0f),
                           Point2(0.0f, 1.0f)};

struct PipCase {
    const char* name;
    Point2 p;
    int inside;
};

class PointInPolygonTest : public ::testing::TestWithParam<PipCase> {};

TEST_P(PointInPolygonTest, UnitSquare) {
    EXPECT_EQ(PointInPolygon(GetParam().p, kSquare, 4), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointInPolygonTest,
                         ::testing::Values(PipCase{"Centre", Point2(0.5f, 0.5f), 1},
                                           // The right edge's crossing at x = 1 lies strictly
                                           // right; the left edge's at x = 0 does not count.
                                           PipCase{"CornerOrigin", Point2(0.0f, 0.0f), 1},
                                           PipCase{"OnLeftEdge", Point2(0.0f, 0.5f), 1},
                                           PipCase{"OnRightEdge", Point2(1.0f, 0.5f), 0},
                                           // Top edge horizontal, sides exclude y = 1.
                                           PipCase{"OnTopEdge", Point2(0.5f, 1.0f), 0},
                                           PipCase{"OnBottomEdge", Point2(0.5f, 0.0f), 1},
                                           PipCase{"Left", Point2(-0.5f, 0.5f), 0},
                                           PipCase{"Right", Point2(1.5f, 0.5f), 0},
                                           PipCase{"Above", Point2(0.5f, 1.5f), 0}),
                         [](const ::testing::TestParamInfo<PipCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PointInPolygon, ConcaveAndDegenerate) {
    // A U shape: the notch between the arms is outside.
    const Point2 u[8] = {Point2(0, 0), Point2(3, 0), Point2(3, 3), Point2(2, 3),
                         Point2(2, 1), Point2(1, 1), Point2(1, 3), Point2(0, 3)};
    EXPECT_EQ(PointInPolygon(Point2(0.5f, 2.0f), u, 8), 1);
    EXPECT_EQ(PointInPolygon(Point2(1.5f, 2.0f), u, 8), 0);
    EXPECT_EQ(PointInPolygon(Point2(2.5f, 2.0f), u, 8), 1);
    // Corners on p's level count for one of their edges only: (1.5, 1) lies on the
    // notch's horizontal bottom; the arms' edges starting at y = 1 count, so it is
    // outside, while a point just below is inside.
    EXPECT_EQ(PointInPolygon(Point2(1.5f, 1.0f), u, 8), 0);
    EXPECT_EQ(PointInPolygon(Point2(1.5f, 0.5f), u, 8), 1);
    EXPECT_EQ(PointInPolygon(Point2(0.5f, 0.5f), kSquare, 0), 0);
}

struct CrossCase {
    const char* name;
    Point2 a0, a1, b0, b1;
    bool cross;
};

class SegmentsCrossTest : public ::testing::TestWithParam<CrossCase> {};

TEST_P(SegmentsCrossTest, Cases) {
    const CrossCase& c = GetParam();
    EXPECT_EQ(SegmentsCross(c.a0, c.a1, c.b0, c.b1), c.cross);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentsCrossTest,
    ::testing::Values(
        CrossCase{"X", Point2(0, 0), Point2(2, 2), Point2(0, 2), Point2(2, 0), true},
        // Touching the first segment from its left side counts ...
        CrossCase{"TouchFromLeft", Point2(0, 0), Point2(2, 0), Point2(1, 0), Point2(1, 1), true},
        // ... from its right side it does not.
        CrossCase{"TouchFromRight", Point2(0, 0), Point2(2, 0), Point2(1, 0), Point2(1, -1), false},
        CrossCase{"CollinearOverlap", Point2(0, 0), Point2(2, 0), Point2(1, 0), Point2(3, 0),
                  false},
        CrossCase{"Parallel", Point2(0, 0), Point2(2, 0), Point2(0, 1), Point2(2, 1), false},
        CrossCase{"Apart", Point2(0, 0), Point2(1, 1), Point2(2, 0), Point2(3, -1), false},
        CrossCase{"LinesCrossBeyondEnds", Point2(0, 0), Point2(1, 0), Point2(2, -1), Point2(2, 1),
                  false}),
    [](const ::testing::TestParamInfo<CrossCase>& info) { return std::string(info.param.name); });

using FindSelectedNodeTest = enginetest::SceneTest;

TEST_F(FindSelectedNodeTest, FirstSelectedReferencingNodeInPreOrder) {
    Scene& scene = enginetest::TheScene();
    TriObject* obj = CreateNewTriObject();
    // root
    //  +- a (obj, not selected)
    //  |   +- a1 (obj, selected)   <- first in pre-order
    //  +- b (obj, selected)
    //  +- c (other, selected)
    INode* a = scene.CreateObjectNode(obj, u"a");
    INode* a1 = scene.CreateObjectNode(obj, u"a1");
    a->AttachChild(a1);
    INode* b = scene.CreateObjectNode(obj, u"b");
    INode* c = scene.CreateObjectNode(CreateNewTriObject(), u"c");
    a1->SetSelected(true);
    b->SetSelected(true);
    c->SetSelected(true);
    INode* root = scene.GetRootNode();
    EXPECT_EQ(FindSelectedNode(root, obj), a1);
    a1->SetSelected(false);
    EXPECT_EQ(FindSelectedNode(root, obj), b);
    b->SetSelected(false);
    EXPECT_EQ(FindSelectedNode(root, obj), nullptr);
    EXPECT_EQ(FindSelectedNode(nullptr, obj), nullptr);
    // The starting node itself counts.
    a->SetSelected(true);
    EXPECT_EQ(FindSelectedNode(a, obj), a);
}

TEST(MakePoint2, FromFloatsAndFromPoint3) {
    EXPECT_EQ(MakePoint2(1.5f, -2.0f), Point2(1.5f, -2.0f));
    EXPECT_EQ(MakePoint2(Point3(3.0f, 4.0f, 5.0f)), Point2(3.0f, 4.0f));
}

} // namespace
