// Creating a land object by mouse: the first point places it, the distance to the
// second sets "Dummy_Size" (10 for two clicks on one point), free moves ask for a
// snap preview, and giving up deletes what was made.
#include "land/LandObjectCreateCallBack.h"

#include <gtest/gtest.h>

#include "engine/EngineFixtures.h"
#include "land/LandObject.h"
#include "RecordedRollouts.h"
#include "platform/base/CallLog.h"
#include "platform/core/CreateMode.h"
#include "platform/viewport/ViewExp.h"

namespace {

using namespace enginetest;

struct CreationCase {
    const char* name;
    std::vector<CreationEvent> events;
    float scale; // world units per pixel of the construction plane
    bool made;
    float dummySize; // when made
    Point3 origin;   // the node's translation, when made
};

void PrintTo(const CreationCase& c, std::ostream* os) {
    *os << c.name;
}

class LandCreation : public SceneTest, public ::testing::WithParamInterface<CreationCase> {
    RecordedRollouts recorded;
};

TEST_P(LandCreation, PlacesTheObjectAndSizesItsIcon) {
    const CreationCase& c = GetParam();
    ViewExp vpt;
    // The construction plane: x to the right, y up, `scale` units per pixel.
    vpt.SetSnapFunction([&](const IPoint2& in, IPoint2& out) {
        out = in;
        return Point3(in.x * c.scale, -in.y * c.scale, 0.0f);
    });
    auto* land = new LandObject;
    CallLog::Clear();
    INode* node = CreateByMouse(land, &vpt, c.events);
    ASSERT_EQ(node != nullptr, c.made);
    if (!c.made) {
        EXPECT_EQ(TheScene().NodeCount(), 0);
        return;
    }
    EXPECT_EQ(node->GetObjectRef(), land);
    EXPECT_EQ(land->pblock->GetFloat(kDummySize), c.dummySize);
    EXPECT_EQ(node->GetObjectTM(0).GetTrans(), c.origin);
    EXPECT_EQ(node->GetObjectTM(0).GetRow(0), Point3(1.0f, 0.0f, 0.0f));
    // The icon size follows at the next validity request.
    land->ObjectValidity(0);
    EXPECT_EQ(land->iconSize, c.dummySize);
    // The open rollouts were asked to show the size.
    EXPECT_GE(CallLog::Count("InvalidateUI"), 1);
    EXPECT_EQ(MStrToUtf8(node->GetName()).rfind("Orvelt_", 0), 0u);
}

using E = CreationEvent;
INSTANTIATE_TEST_SUITE_P(
    LandObject, LandCreation,
    ::testing::Values(
        CreationCase{"DragOf25",
                     {{E::FreeMove, {5, 5}},
                      {E::Press, {10, 10}},
                      {E::Move, {20, 10}},
                      {E::Release, {35, 10}}},
                     1.0f,
                     true,
                     25.0f,
                     Point3(10.0f, -10.0f, 0.0f)},
        CreationCase{"DragOf3D5",
                     {{E::Press, {0, 0}}, {E::Move, {3, 4}}, {E::Release, {3, 4}}},
                     1.0f,
                     true,
                     5.0f,
                     Point3(0.0f, 0.0f, 0.0f)},
        CreationCase{"TwoClicksOnOnePoint",
                     {{E::Press, {7, 9}}, {E::Release, {7, 9}}},
                     1.0f,
                     true,
                     10.0f,
                     Point3(7.0f, -9.0f, 0.0f)},
        CreationCase{"DragOfTheSmallestSize",
                     {{E::Press, {0, 0}}, {E::Release, {1, 0}}},
                     0.0001f,
                     true,
                     0.0001f,
                     Point3(0.0f, 0.0f, 0.0f)},
        CreationCase{"PressWithoutRelease",
                     {{E::Press, {1, 1}}, {E::Move, {30, 1}}},
                     1.0f,
                     false,
                     0.0f,
                     Point3()},
        CreationCase{"NothingButFreeMoves", {{E::FreeMove, {1, 1}}}, 1.0f, false, 0.0f, Point3()}),
    [](const ::testing::TestParamInfo<CreationCase>& i) { return std::string(i.param.name); });

TEST_F(SceneTest, CreationCallbackFollowsTheMouseStepByStep) {
    auto* land = new LandObject;
    auto* cb = static_cast<LandObjectCreateCallBack*>(land->GetCreateMouseCallBack());
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->ob, land);
    ViewExp vpt;
    Matrix3 mat;
    CallLog::Clear();
    EXPECT_EQ(cb->proc(&vpt, MOUSE_FREEMOVE, 0, 0, IPoint2(4, 2), mat), CREATE_CONTINUE);
    EXPECT_EQ(CallLog::Entries("SnapPreview").at(0).text, "4,2");
    EXPECT_EQ(cb->proc(&vpt, MOUSE_POINT, 0, 0, IPoint2(10, 0), mat), CREATE_CONTINUE);
    EXPECT_EQ(land->pblock->GetFloat(kDummySize), 0.0001f);
    EXPECT_EQ(mat.GetTrans(), Point3(10.0f, 0.0f, 0.0f));
    // While the second point moves the size follows; the origin stays.
    EXPECT_EQ(cb->proc(&vpt, MOUSE_MOVE, 1, 0, IPoint2(16, 0), mat), CREATE_CONTINUE);
    EXPECT_EQ(land->pblock->GetFloat(kDummySize), 6.0f);
    EXPECT_EQ(cb->proc(&vpt, MOUSE_MOVE, 1, 0, IPoint2(22, 0), mat), CREATE_CONTINUE);
    EXPECT_EQ(land->pblock->GetFloat(kDummySize), 12.0f);
    EXPECT_EQ(mat.GetTrans(), Point3(10.0f, 0.0f, 0.0f));
    // Other points and messages go on; an abort aborts; no viewport places nothing.
    EXPECT_EQ(cb->proc(&vpt, MOUSE_POINT, 2, 0, IPoint2(0, 0), mat), CREATE_CONTINUE);
    EXPECT_EQ(cb->proc(&vpt, 99, 0, 0, IPoint2(0, 0), mat), CREATE_CONTINUE);
    EXPECT_EQ(cb->proc(&vpt, MOUSE_ABORT, 1, 0, IPoint2(0, 0), mat), CREATE_ABORT);
    EXPECT_EQ(cb->proc(nullptr, MOUSE_POINT, 0, 0, IPoint2(0, 0), mat), CREATE_ABORT);
    EXPECT_EQ(cb->proc(nullptr, MOUSE_FREEMOVE, 0, 0, IPoint2(0, 0), mat), CREATE_CONTINUE);
    EXPECT_EQ(cb->proc(&vpt, MOUSE_POINT, 1, 0, IPoint2(10, 0), mat), CREATE_STOP);
    EXPECT_EQ(land->pblock->GetFloat(kDummySize), 10.0f);
    land->DeleteThis();
}

} // namespace
