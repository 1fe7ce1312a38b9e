// The UVWMap rollout on a built land object: its spinners' own limits, the
// outline rebuilt after a width or outline change only, and "Update" mapping the
// stored mesh again with a change notification and no redraw.
#include <gtest/gtest.h>

#include <string>

#include "ListFixtures.h"
#include "engine/Mapping.h"
#include "land/LandObject.h"
#include "land/UVWMapListDlgProc.h"
#include "platform/base/CallLog.h"
#include "platform/ui/CustEdit.h"
#include "platform/ui/ParamMap2.h"
#include "platform/ui/Spinner.h"

namespace listtest {
namespace {

// Each test gets a land object that already has a mesh and one mapping strip, with the rollout
// open on it. The dialog proc comes from a getter and is not owned here, so what SetThing stores
// in it is shared with the code under test.
struct UvwMapRollout : ListFixture {
    LandObject* land = nullptr;
    INode* landNode = nullptr;
    INode* strip = nullptr;
    IParamMap2* map = nullptr;
    void SetUp() override {
        ListFixture::SetUp();
        land = new LandObject;
        landNode = enginetest::TheScene().CreateObjectNode(land);
        IParamBlock2* lb = land->pblock;
        enginetest::SetNodeList(
            lb, kSplineNode,
            {enginetest::AddPolylineNode({{0, 0, 0}, {100, 0, 0}, {100, 10, 2}}),
             enginetest::AddPolylineNode({{0, 100, 20}, {100, 100, 25}})});
        lb->SetValue(kInterations, 0, 5);
        strip = enginetest::AddPolylineNode({{0, 50, 0}, {100, 55, 0}}, false, Matrix3(), "Road");
        lb->SetValue(kUvwNode, 0, strip, 0);
        // Row 0's outline is set to 10 so that it differs from the 1 a spinner reset gives; width,
        // angle and map channel are left as they are.
        lb->SetValue(kUvwZone, 0, 10.0f, 0);
        // The mesh has to exist before the rollout is used, because "Update" maps the stored mesh.
        // The face count check stops the fixture if the two splines gave no surface.
        land->GenerateSurface();
        ASSERT_GT(land->mesh.getNumFaces(), 0);
        // The proc is pointed at the land object before the map is created with it, so the dialog
        // opens with its object and block in place.
        GetUVWMapListDlgProc()->SetThing(land);
        map = CreateParamMap2(GetCommandPanel(), kMapUvwMap, lb, Module(), kDlgUvwMap, u"UVWMap",
                              GetUVWMapListDlgProc());
        ASSERT_NE(map, nullptr);
        PumpMessages();
    }
    void TearDown() override {
        // The map goes first, while the scene and land object set up on top of the base fixture
        // still exist.
        DestroyParamMap2(map);
        ListFixture::TearDown();
    }
    HWND Item(int id) const { return GetDlgItem(map->GetHWnd(), id); }
    float Value(int spinner) const {
        ISpinnerControl* s = GetISpinner(Item(spinner));
        const float v = s->GetFVal();
        ReleaseISpinner(s);
        return v;
    }
    // Rows are 15 high and start at 2, so y = 8 falls in the first one; the spinners show the
    // values of the selected row.
    void SelectFirstRow() { UserClick(Item(kCtlNodeList), 40, 8); }
};

TEST_F(UvwMapRollout, PointsAtTheLandObjectAndShowsTheStrip) {
    EXPECT_EQ(GetUVWMapListDlgProc()->object, land);
    EXPECT_EQ(GetUVWMapListDlgProc()->block, land->pblock);
    SelectFirstRow();
    // Of these four values only the 10 was written by SetUp; 2, 1 and 0 are what a row holds when
    // nothing else is set.
    EXPECT_EQ(Value(1126), 2.0f);
    EXPECT_EQ(Value(1128), 1.0f);
    EXPECT_EQ(Value(1138), 10.0f);
    EXPECT_EQ(Value(1130), 0.0f);
    GetUVWMapListDlgProc()->SetThing(land->pblock); // no land object: nothing to edit
    EXPECT_EQ(GetUVWMapListDlgProc()->object, nullptr);
    EXPECT_EQ(GetUVWMapListDlgProc()->block, nullptr);
    GetUVWMapListDlgProc()->SetThing(land);
}

// The text goes into the edit control and the result is read from the spinner beside it, whose id
// is one higher, as with 1125 and 1126.
struct LimitCase {
    const char* name;
    int edit, spinner;
    const MCHAR* typed;
    float value;
};

struct UvwLimits : UvwMapRollout, ::testing::WithParamInterface<LimitCase> {};

TEST_P(UvwLimits, AreTheRolloutsOwn) {
    SelectFirstRow();
    UserTypeInEdit(Item(GetParam().edit), GetParam().typed);
    EXPECT_EQ(Value(GetParam().spinner), GetParam().value);
}

// The two width cases pin the lower limit from both sides: 0.001 is accepted as typed, and 0 is
// raised to 0.001.
INSTANTIATE_TEST_SUITE_P(Spinners, UvwLimits,
                         ::testing::Values(LimitCase{"MapChannelFromTwo", 1125, 1126, u"1", 2.0f},
                                           LimitCase{"MapChannelUpTo99", 1125, 1126, u"150", 99.0f},
                                           LimitCase{"WidthTakesAThousandth", 1127, 1128, u"0.001",
                                                     0.001f},
                                           LimitCase{"WidthNotZero", 1127, 1128, u"0", 0.001f},
                                           LimitCase{"OutlineNotZero", 1137, 1138, u"0", 0.001f},
                                           LimitCase{"AngleUpTo360", 1129, 1130, u"400", 360.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UvwMapRollout, ARightClickResetsWidthAndOutlineToOne) {
    SelectFirstRow();
    for (int spinner : {1128, 1138}) {
        SCOPED_TRACE(spinner);
        UserRightClickSpinner(Item(spinner));
        EXPECT_EQ(Value(spinner), 1.0f);
    }
    // The block is read as well as the spinners, so a reset that changed only the display would
    // fail. The outline has to go from 10 to 1.
    EXPECT_EQ(land->pblock->GetFloat(kUvwWidth, 0, 0), 1.0f);
    EXPECT_EQ(land->pblock->GetFloat(kUvwZone, 0, 0), 1.0f);
}

struct OutlineCase {
    const char* name;
    int edit;
    const MCHAR* typed;
    bool rebuilds;
};

struct Outlines : UvwMapRollout, ::testing::WithParamInterface<OutlineCase> {};

TEST_P(Outlines, FollowWidthAndOutlineChangesOnly) {
    SelectFirstRow();
    // Emptying the outline first makes a rebuild visible: any line found after the edit was put
    // there by it, and a count still at 0 means none took place.
    land->outline.NewShape();
    UserTypeInEdit(Item(GetParam().edit), GetParam().typed);
    if (!GetParam().rebuilds) {
        EXPECT_EQ(land->outline.numLines, 0);
        return;
    }
    PolyShape expected;
    // Built after the edit, so the expected shape already uses the new value, such as a width of
    // 3.
    BuildOutlineShape(land->pblock, expected, land);
    // Without this check two empty outlines would count as a match. The line counts are then
    // asserted, since the loop indexes both shapes; it compares points per line, not positions.
    EXPECT_GT(expected.numLines, 0);
    ASSERT_EQ(land->outline.numLines, expected.numLines);
    for (int i = 0; i < expected.numLines; ++i)
        EXPECT_EQ(land->outline.lines[i].numPts, expected.lines[i].numPts);
}

INSTANTIATE_TEST_SUITE_P(UvwMap, Outlines,
                         ::testing::Values(OutlineCase{"Width", 1127, u"3", true},
                                           OutlineCase{"Outline", 1137, u"12", true},
                                           OutlineCase{"MapChannel", 1125, u"3", false},
                                           OutlineCase{"Angle", 1129, u"30", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UvwMapRollout, UpdateMapsTheStoredMeshAgainAndNotifiesWithoutRedrawing) {
    landNode->SetSelected(true);
    landNode->SetObjectTM(enginetest::Translation(3, 4, 0));
    GetCOREInterface()->SetTime(160);
    ::Mesh expected = land->mesh;
    PolyShape outline;
    // The expected mesh is a copy taken before the click and mapped with the node's own
    // translation, so the button has to use that transform to match. The local outline keeps the
    // land object's untouched.
    ApplyMapping(expected, land->pblock, enginetest::Translation(3, 4, 0), outline);
    // Calls logged during setup are dropped, so the redraw count of 0 covers the click alone.
    CallLog::Clear();
    UserClickControl(Item(kCtlUpdateMapping));
    ASSERT_EQ(land->mesh.getNumMaps(), expected.getNumMaps());
    // Channel 2 is the strip's map channel; this shows the strip was really mapped, which equal
    // but unmapped meshes would not.
    EXPECT_TRUE(land->mesh.mapSupport(2));
    for (int ch = 0; ch < expected.getNumMaps(); ++ch)
        EXPECT_TRUE(land->mesh.Map(ch) == expected.Map(ch)) << ch;
    // Other notifications may be logged too; one entry with this exact text is enough.
    bool changed = false;
    for (const LoggedCall& c : CallLog::Entries("NotifyDependents"))
        changed |= c.text == "msg=0x50 part=0x800037FF";
    EXPECT_TRUE(changed);
    EXPECT_EQ(CallLog::Count("RedrawViews"), 0);
}

TEST_F(UvwMapRollout, UpAndDownMoveTheStripsWithTheirValues) {
    INode* second =
        enginetest::AddPolylineNode({{0, 20, 0}, {100, 25, 0}}, false, Matrix3(), "Path");
    land->pblock->SetValue(kUvwNode, 0, second, 1);
    land->pblock->SetValue(kUvwAngle, 0, 90.0f, 1);
    // The second row was written straight to the block, so the list view is brought up to date by
    // hand before it is clicked.
    GetUVWMapListDlgProc()->view.UpdateScrollRange();
    // y = 2 + 15 + 5 = 22 is five units into the second row.
    UserClick(Item(kCtlNodeList), 40, 2 + 15 + 5);
    UserClickControl(Item(kCtlUp));
    // Angle 90 marks the second strip and outline 10 the first, so the checks show that each value
    // travelled with its node.
    EXPECT_EQ(land->pblock->GetINode(kUvwNode, 0, 0), second);
    EXPECT_EQ(land->pblock->GetFloat(kUvwAngle, 0, 0), 90.0f);
    EXPECT_EQ(land->pblock->GetFloat(kUvwZone, 0, 1), 10.0f);
    // No row is clicked again, so Down relies on the selection having followed the moved strip to
    // row 0.
    UserClickControl(Item(kCtlDown));
    EXPECT_EQ(land->pblock->GetINode(kUvwNode, 0, 0), strip);
}

} // namespace
} // namespace listtest
