// The edge-gradient map's rollout through the user's mouse and keys: what a new
// map shows, the marker controls following the ramp control, shapes, colours and
// map switches, positions in relative and world units with their refusals, the
// enabling rules, the map buttons (choose and drop), the ramp control's messages
// from elsewhere, moving the rollout to another map, and its end.
#include <cmath>
#include <string>

#include "RolloutFixtures.h"
#include "platform/render/ParamDlg.h"
#include "platform/render/TextureOutput.h"
#include "platform/ui/DADMgr.h"
#include "platform/ui/Png.h"
#include "texmap/GradientEdgeBlock.h"

namespace rollouttest {
namespace {

using Rollout = RolloutFixture;

TEST_F(Rollout, ANewMapShowsMarkerZeroInRelativeUnits) {
    EXPECT_EQ(ComboSelection(kIdcInShape), 0);
    EXPECT_EQ(ComboSelection(kIdcOutShape), 0);
    MCHAR text[32] = {};
    SendMessageW(Item(kIdcInShape), CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(MSTR(text), u"Gamma");
    EXPECT_EQ(SendMessageW(Item(kIdcOutShape), CB_GETCOUNT, 0, 0), 5);
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), 0.0f);
    EXPECT_EQ(Swatch(kIdcColorSwatch), AColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Swatch(kIdcTransparencySwatch), AColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Checked(kIdcColorMapOn));
    EXPECT_TRUE(Checked(kIdcTransparencyMapOn));
    EXPECT_FALSE(Checked(kIdcWorldUnits));
    EXPECT_EQ(ButtonText(kIdcColorMapButton), u"None");
    EXPECT_EQ(ButtonText(kIdcTransparencyMapButton), u"None");
    // The ramp control is bound to the map's ramp and painted: black at its left.
    IGradientRamp* control = RampFromWindow(Item(kIdcRamp));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ramp, &Ramp());
    EXPECT_EQ(WindowPixel(Item(kIdcRamp), 0, 20), RGB(0, 0, 0));
    // The first paint reloaded the dialog once.
    EXPECT_EQ(editor->ChangeCount(), 1);
    PumpMessages();
    InvalidateRect(panel, nullptr, TRUE);
    PumpMessages();
    EXPECT_EQ(editor->ChangeCount(), 1);
    EXPECT_NE(map->dlgProc, nullptr);
}

TEST_F(Rollout, TheMarkerControlsFollowTheMarkerTheUserChoosesOrDrags) {
    RampMarker* middle = Ramp().MutableMarker(1);
    middle->transparencyColor = AColor(0.25f, 0.25f, 0.25f, 0.0f);
    middle->outShape = RampSolid;
    middle->transparencyMapOn = 0;
    Ramp().SortAndMerge();

    ClickRamp(0.5f); // selects the middle marker and drops it where it was pressed
    const float at = Ramp().Markers()[1].position;
    EXPECT_EQ(SelectedIndex(), 1);
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), at);
    EXPECT_EQ(Swatch(kIdcColorSwatch), AColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(Swatch(kIdcTransparencySwatch), AColor(0.25f, 0.25f, 0.25f, 0.0f));
    EXPECT_EQ(ComboSelection(kIdcInShape), RampLinear);
    EXPECT_EQ(ComboSelection(kIdcOutShape), RampSolid);
    EXPECT_TRUE(Checked(kIdcColorMapOn));
    EXPECT_FALSE(Checked(kIdcTransparencyMapOn));
    // The marker keeps its settings (the swatches wrote the same colours back).
    EXPECT_EQ(Ramp().Markers()[1].color, AColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(Ramp().Markers()[1].transparencyColor, AColor(0.25f, 0.25f, 0.25f, 0.0f));

    // A drag: the position spinner follows every step.
    HWND ramp = Item(kIdcRamp);
    UserMouseDown(ramp, RampX(at), 20);
    UserMouseMove(ramp, RampX(0.75f), 20);
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), Ramp().Markers()[1].position);
    EXPECT_NEAR(Spinner(kIdcPositionSpin), 0.75f, 0.005f);
    UserMouseUp(ramp, RampX(0.75f), 20);
    EXPECT_NEAR(Ramp().Markers()[1].position, 0.75f, 0.005f);

    // A right click deletes it; the controls show marker 0, now selected.
    UserRightClick(ramp, RampX(Ramp().Markers()[1].position), 20);
    EXPECT_EQ(Ramp().MarkerCount(), 2);
    EXPECT_EQ(SelectedIndex(), 0);
    EXPECT_EQ(Swatch(kIdcColorSwatch), AColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), 0.0f);
    EXPECT_EQ(ComboSelection(kIdcOutShape), RampLinear);
}

TEST_F(Rollout, ShapesColoursAndMapSwitchesGoToTheSelectedMarker) {
    ClickRamp(1.0f);
    ASSERT_EQ(SelectedIndex(), 2);
    CallLog::Clear();
    UserChooseComboItem(Item(kIdcInShape), RampGamma);
    UserChooseComboItem(Item(kIdcOutShape), RampExponential);
    EXPECT_EQ(Ramp().Markers()[2].inShape, RampGamma);
    EXPECT_EQ(Ramp().Markers()[2].outShape, RampExponential);
    // The ramp control was told to repaint after each change.
    int repaints = 0;
    for (const LoggedCall& c : CallLog::Entries("PostMessage"))
        repaints += c.text.rfind("msg=0x400 ", 0) == 0;
    EXPECT_EQ(repaints, 2);
    // The renderer's snapshot has the shape too.
    EXPECT_EQ((*Ramp().Snapshot())[2].inShape, RampGamma);

    UserPickSwatchColor(Item(kIdcColorSwatch), AColor(0.9f, 0.2f, 0.1f));
    UserPickSwatchColor(Item(kIdcTransparencySwatch), AColor(0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(Ramp().Markers()[2].color.r, 0.9f);
    EXPECT_FLOAT_EQ(Ramp().Markers()[2].color.g, 0.2f);
    EXPECT_FLOAT_EQ(Ramp().Markers()[2].transparencyColor.b, 0.5f);
    EXPECT_FLOAT_EQ((*Ramp().Snapshot())[2].color.r, 0.9f);
    // The band's right end shows the new colour (half see-through over the base).
    PumpMessages();
    EXPECT_GT(GetRValue(WindowPixel(Item(kIdcRamp), BandWidth() + 6, 20)), 150);

    UserClickControl(Item(kIdcColorMapOn));
    UserClickControl(Item(kIdcTransparencyMapOn));
    EXPECT_EQ(Ramp().Markers()[2].colorMapOn, 0);
    EXPECT_EQ(Ramp().Markers()[2].transparencyMapOn, 0);
    EXPECT_EQ((*Ramp().Snapshot())[2].colorMapOn, 0);
    // The other markers kept theirs.
    EXPECT_EQ(Ramp().Markers()[0].inShape, RampLinear);
    EXPECT_EQ(Ramp().Markers()[0].colorMapOn, 1);
}

struct PositionCase {
    const char* name;
    const MCHAR* distance; // typed into 295 first (null: the default 0.1)
    bool world;
    const MCHAR* typed; // into 300, with the middle marker selected
    int count;          // markers afterwards (a marker typed onto the end merges)
    float position;     // the typed marker's position afterwards
    float shown;        // what spinner 309 shows afterwards
};

class RolloutPosition : public RolloutFixture,
                        public ::testing::WithParamInterface<PositionCase> {};

const PositionCase kPositions[] = {
    {"Relative", nullptr, false, u"0.3", 3, 0.3f, 0.3f},
    {"RelativeAboveOneIsHeldByTheSpinner", nullptr, false, u"7", 2, 1.0f, 1.0f},
    {"WorldUnits", u"2", true, u"1.5", 3, 0.75f, 1.5f},
    {"WorldUnitsPastTheEndAreHeldAtOne", u"2", true, u"3", 2, 1.0f, 2.0f},
};

TEST_P(RolloutPosition, ATypedPositionIsHeldOnTheRamp) {
    const PositionCase& c = GetParam();
    ClickRamp(0.5f);
    ASSERT_EQ(SelectedIndex(), 1);
    const float at = Ramp().Markers()[1].position;
    if (c.distance) TypeIn(kIdcDistanceEdit, c.distance);
    if (c.world) UserClickControl(Item(kIdcWorldUnits));
    ASSERT_EQ(Checked(kIdcWorldUnits), c.world);
    // Relative units show the position itself, world units it times Distance.
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), c.world ? map->Params().distance * at : at);
    TypeIn(kIdcPositionEdit, c.typed);
    ASSERT_EQ(Ramp().MarkerCount(), c.count);
    EXPECT_EQ(SelectedIndex(), 1);
    EXPECT_FLOAT_EQ(Ramp().Markers()[1].position, c.position);
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Positions, RolloutPosition, ::testing::ValuesIn(kPositions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rollout, InWorldUnitsWithoutADistanceATypedPositionIsIgnored) {
    ClickRamp(0.5f);
    const float at = Ramp().Markers()[1].position;
    TypeIn(kIdcDistanceEdit, u"0");
    UserClickControl(Item(kIdcWorldUnits));
    TypeIn(kIdcPositionEdit, u"1.5");
    EXPECT_FLOAT_EQ(Ramp().Markers()[1].position, at);
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), 0.0f); // 0 x the stored position
}

TEST(TypedRampPosition, HoldsTheValueOnTheRampOrRefusesIt) {
    const float inf = INFINITY, nan = std::nanf("");
    struct Case {
        float value;
        bool world;
        float distance;
        bool taken;
        float position;
    } cases[] = {
        {0.3f, false, 0.0f, true, 0.3f},  {7.0f, false, 0.1f, true, 1.0f},
        {-2.0f, false, 0.1f, true, 0.0f}, {1.5f, true, 2.0f, true, 0.75f},
        {3.0f, true, 2.0f, true, 1.0f},   {1e7f, true, 1e-5f, true, 1.0f},
        {1.5f, true, 0.0f, false, 0.0f},  {1.5f, true, 9e-6f, false, 0.0f},
        {1.5f, true, nan, false, 0.0f},   {1.5f, true, -inf, false, 0.0f},
        {nan, false, 0.1f, false, 0.0f},  {inf, false, 0.1f, false, 0.0f},
        {-inf, true, 2.0f, false, 0.0f},  {1.0f, true, inf, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << (c.world ? " world " : " relative ") << c.distance);
        float pos = -7.0f;
        EXPECT_EQ(TypedRampPosition(c.value, c.world, c.distance, pos), c.taken);
        EXPECT_FLOAT_EQ(pos, c.taken ? c.position : -7.0f);
    }
}

TEST_F(Rollout, ATypedPositionPastANeighbourReSortsAndTheMarkerKeepsItsSettings) {
    RampMarker* first = Ramp().MutableMarker(0);
    first->color = AColor(0.1f, 0.8f, 0.3f, 1.0f);
    first->inShape = RampNo;
    Ramp().SortAndMerge();
    TypeIn(kIdcPositionEdit, u"0.7");
    ASSERT_EQ(Ramp().MarkerCount(), 3);
    EXPECT_EQ(SelectedIndex(), 1);
    const RampMarker& moved = Ramp().Markers()[1];
    EXPECT_FLOAT_EQ(moved.position, 0.7f);
    EXPECT_EQ(moved.color, AColor(0.1f, 0.8f, 0.3f, 1.0f));
    EXPECT_EQ(moved.inShape, RampNo);
    EXPECT_FLOAT_EQ(Ramp().Markers()[0].position, 0.5f);
}

TEST_F(Rollout, ChangingDistanceShowsTheWorldPositionAgain) {
    Ramp().SelectMarker(1);
    UserClickControl(Item(kIdcWorldUnits));
    TypeIn(kIdcDistanceEdit, u"4");
    EXPECT_FLOAT_EQ(map->Params().distance, 4.0f);
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), 2.0f);
    UserClickControl(Item(kIdcWorldUnits)); // back to relative
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), 0.5f);
    EXPECT_FLOAT_EQ(Ramp().Markers()[1].position, 0.5f);
}

TEST_F(Rollout, ChecksEnableTheControlsTheyGovern) {
    // Everything the checks govern starts disabled: all checks are off.
    for (int id : {kIdcAngleSpin, kIdcSmoothEquals, kIdcSmoothDifference, kIdcMatIdRange,
                   kIdcMatIdEquals, kIdcMatIdDifference, kIdcMatId1Spin, kIdcMatId2Spin})
        EXPECT_FALSE(SpinnerEnabled(id)) << id;
    struct Step {
        int click;
        std::vector<int> enabled, disabled;
    } steps[] = {
        {kIdcComplanar, {kIdcAngleSpin}, {}},
        {kIdcSmooth, {kIdcSmoothEquals, kIdcSmoothDifference}, {}},
        {kIdcMatId,
         {kIdcMatIdRange, kIdcMatIdEquals, kIdcMatIdDifference},
         {kIdcMatId1Spin, kIdcMatId2Spin}},
        {kIdcMatIdRange, {kIdcMatId1Spin, kIdcMatId2Spin}, {}},
        {kIdcMatId, {}, {kIdcMatIdRange, kIdcMatIdEquals, kIdcMatId1Spin, kIdcMatId2Spin}},
        {kIdcComplanar, {}, {kIdcAngleSpin}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        UserClickControl(Item(s.click));
        for (int id : s.enabled)
            EXPECT_TRUE(SpinnerEnabled(id)) << id;
        for (int id : s.disabled)
            EXPECT_FALSE(SpinnerEnabled(id)) << id;
    }
    // The parameter map wrote the checks into the block.
    EXPECT_EQ(map->GetParamBlock(0)->GetInt(kEdgeMatIdRange, 0), 1);
    EXPECT_EQ(map->GetParamBlock(0)->GetInt(kEdgeMatId, 0), 0);
}

TEST_F(Rollout, MapButtonsAskTheMaterialEditorForTheSelectedMarkersSlot) {
    struct Case {
        int selected, button;
        WPARAM slot;
    } cases[] = {{2, kIdcTransparencyMapButton, 5},
                 {1, kIdcColorMapButton, 2},
                 {0, kIdcTransparencyMapButton, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        Ramp().SelectMarker(c.selected);
        editor->ClearReceived();
        UserClickControl(Item(c.button));
        int asked = 0;
        for (const ReceivedMessage& m : editor->Received()) {
            if (m.msg != kMtlEditChooseSubMap) continue;
            ++asked;
            EXPECT_EQ(m.wParam, c.slot);
            EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(static_cast<Texmap*>(map)));
        }
        EXPECT_EQ(asked, 1);
    }
}

TEST_F(Rollout, AMapDroppedOnAButtonBecomesTheSelectedMarkersMap) {
    CountedMap* stone = NewConstantMap(u"Stone", AColor(0.4f, 0.4f, 0.4f, 1.0f));
    CountedMap* mask = NewConstantMap(u"Mask", AColor(1.0f, 1.0f, 1.0f, 1.0f));
    ClickRamp(0.5f);
    ASSERT_EQ(SelectedIndex(), 1);
    EXPECT_TRUE(UserDropOnWindow(Item(kIdcColorMapButton), stone, TEXMAP_CLASS_ID));
    EXPECT_EQ(map->GetSubTexmap(2), stone); // marker 1's colour map is sub-map 2
    EXPECT_EQ(Ramp().Markers()[1].colorMap, stone);
    EXPECT_EQ(ButtonText(kIdcColorMapButton), stone->GetFullName());
    EXPECT_EQ(ButtonText(kIdcTransparencyMapButton), u"None");
    // A map set through the sub-map interface shows as well.
    map->SetSubTexmap(3, mask);
    EXPECT_EQ(ButtonText(kIdcTransparencyMapButton), mask->GetFullName());
    // The buttons follow the selection.
    ClickRamp(0.0f);
    EXPECT_EQ(ButtonText(kIdcColorMapButton), u"None");
    ClickRamp(Ramp().Markers()[1].position);
    EXPECT_EQ(ButtonText(kIdcColorMapButton), stone->GetFullName());
    // The ParamDlg side names the slots the buttons stand for.
    auto* dlg = dynamic_cast<ParamDlg*>(map->dlgProc);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->FindSubTexFromHWND(Item(kIdcColorMapButton)), 2);
    EXPECT_EQ(dlg->FindSubTexFromHWND(Item(kIdcTransparencyMapButton)), 3);
    EXPECT_EQ(dlg->FindSubTexFromHWND(Item(kIdcRamp)), -1);
    EXPECT_EQ(dlg->FindSubMtlFromHWND(Item(kIdcColorMapButton)), -1);
    EXPECT_EQ(dlg->GetThing(), map);
    EXPECT_EQ(dlg->ClassID(), map->ClassID());
}

TEST_F(Rollout, MarkerMessagesFromAnotherWindowChangeNothing) {
    ClickRamp(0.5f);
    // The marker changes behind the rollout's back: a message the rollout took
    // would show the new colour.
    Ramp().MutableMarker(1)->color = AColor(0.0f, 1.0f, 1.0f, 1.0f);
    Ramp().SortAndMerge();
    const RampMarkers before = Ramp().Markers();
    // A foreign sender with an address that names nothing.
    PostMessageW(panel, kRampMarkerChosen, reinterpret_cast<WPARAM>(panel), 0xDEADBEEF);
    PostMessageW(panel, kRampMarkerMoved, 0, 0xDEADBEEF);
    PumpMessages();
    ASSERT_EQ(Ramp().MarkerCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Ramp().Markers()[i].position, before[i].position);
        EXPECT_EQ(Ramp().Markers()[i].color, before[i].color);
    }
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), before[1].position);
    EXPECT_EQ(Swatch(kIdcColorSwatch), AColor(0.5f, 0.5f, 0.5f, 1.0f));
}

// A marker address posted by the control goes stale when the list grows before
// the message is pumped; the rollout shows the ramp's selected marker instead of
// following it (under AddressSanitizer a read of the old address would fail).
TEST_F(Rollout, AMarkerMessageAfterTheListMovedShowsTheSelectedMarker) {
    Ramp().SelectMarker(2);
    PostMessageW(panel, kRampMarkerChosen, reinterpret_cast<WPARAM>(Item(kIdcRamp)),
                 reinterpret_cast<LPARAM>(&Ramp().Markers()[2]));
    for (int i = 1; i <= 50; ++i)
        map->InsertMarker(0.5f + 0.009f * static_cast<float>(i), AColor(0.0f, 0.0f, 1.0f, 1.0f));
    RampMarker* last = Ramp().MutableMarker(Ramp().MarkerCount() - 1);
    ASSERT_NE(last->flags & MarkerSelected, 0u);
    last->color = AColor(1.0f, 0.5f, 0.0f, 1.0f);
    Ramp().SortAndMerge();
    PumpMessages();
    EXPECT_EQ(Swatch(kIdcColorSwatch), AColor(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), 1.0f);
}

TEST_F(Rollout, ShowingAnotherMapMovesTheRolloutThere) {
    GradientEdge* other = gradienttest::NewMap();
    ASSERT_NE(other, nullptr);
    others.emplace_back();
    others.back().ReplaceReference(0, other);
    other->Ramp().SelectMarker(1);
    ParamDlg* dlg = editor->Dialog();
    editor->ShowMaterial(other);
    PumpMessages();
    EXPECT_EQ(editor->Dialog(), dlg); // the same dialog, pointed at the other map
    EXPECT_EQ(map->dlgProc, nullptr);
    ASSERT_NE(other->dlgProc, nullptr);
    EXPECT_EQ(RampFromWindow(Item(kIdcRamp))->ramp, &other->Ramp());
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), 0.5f);
    EXPECT_EQ(Swatch(kIdcColorSwatch), AColor(0.5f, 0.5f, 0.5f, 1.0f));
    // The output filter's rollout went along (the map re-targets it itself).
    auto* master = dynamic_cast<IAutoMParamDlg*>(dlg);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master->NumDlgs(), 1);
    EXPECT_EQ(master->GetDlg(0)->GetThing(), other->GetReference(2));
    // Edits now reach the other map only.
    ClickRamp(0.0f);
    UserChooseComboItem(Item(kIdcInShape), RampSolid);
    EXPECT_EQ(other->Ramp().Markers()[0].inShape, RampSolid);
    EXPECT_EQ(map->Ramp().Markers()[0].inShape, RampLinear);
    EXPECT_EQ(map->Ramp().SelectedIndex(MarkerSelected), 0);
}

TEST_F(Rollout, TimeAndReloadUpdateTheMapAndClosingEndsEverything) {
    auto* dlg = dynamic_cast<ParamDlg*>(map->dlgProc);
    ASSERT_NE(dlg, nullptr);
    map->GetParamBlock(0)->SetValue(kEdgeDistance, 0, 3.0f);
    dlg->SetTime(0);
    EXPECT_FLOAT_EQ(map->Params().distance, 3.0f);
    const int changes = editor->ChangeCount();
    map->GetParamBlock(0)->SetValue(kEdgeDistance, 0, 5.0f);
    dlg->ReloadDialog();
    EXPECT_FLOAT_EQ(map->Params().distance, 5.0f);
    EXPECT_EQ(editor->ChangeCount(), changes + 1);

    HWND ramp = Item(kIdcRamp);
    editor->Close();
    EXPECT_EQ(map->dlgProc, nullptr);
    EXPECT_FALSE(IsWindow(ramp));
    EXPECT_EQ(GetGradientEdgeBlockDesc()->GetUserDlgProc(kGradientEdgeMapId), nullptr);
    EXPECT_EQ(LiveCustomControlHandles(), handlesAtStart);
    // A new rollout starts in relative units with the selected marker.
    Ramp().SelectMarker(1);
    editor->ShowMaterial(map);
    PumpMessages();
    RolloutPanel* p = editor->GetRolloutPanel();
    panel = p->GetRolloutWindow(p->FindRollout(u"Parameters"));
    EXPECT_FALSE(Checked(kIdcWorldUnits));
    EXPECT_FLOAT_EQ(Spinner(kIdcPositionSpin), 0.5f);
}

// Pictures of the rollout with the default ramp and with one the user edited: the
// middle marker dragged to 0.75 and coloured red, a marker inserted at 0.25.
TEST_F(Rollout, ScreenshotsOfTheDefaultAndAnEditedRamp) {
    const std::string dir = ::testing::TempDir();
    const HWND ramp = Item(kIdcRamp);
    RECT r;
    GetWindowRect(ramp, &r);
    POINT o{0, 0};
    ClientToScreen(panel, &o);
    const int left = r.left - o.x, top = r.top - o.y, right = r.right - o.x - 1;
    const int mid = top + 20;
    RgbaImage img;
    ASSERT_TRUE(SaveWindowPng(panel, dir + "kestrum_rollout_default.png"));
    ASSERT_TRUE(ReadPng(dir + "kestrum_rollout_default.png", img));
    EXPECT_EQ(img.Pixel(left, mid), RGB(0, 0, 0));
    EXPECT_EQ(img.Pixel(right, mid), RGB(255, 255, 255));
    EXPECT_EQ(img.Pixel(left + 4, top + 1), RGB(255, 0, 0)); // marker 0, selected
    EXPECT_EQ(img.Pixel(left + RampX(1.0f), top + 1), RGB(0, 255, 0));

    UserDrag(ramp, {{RampX(0.5f), 20}, {RampX(0.75f), 20}});
    UserPickSwatchColor(Item(kIdcColorSwatch), AColor(1.0f, 0.0f, 0.0f));
    ClickRamp(0.25f);
    ASSERT_EQ(Ramp().MarkerCount(), 4);
    PumpMessages();
    ASSERT_TRUE(SaveWindowPng(panel, dir + "kestrum_rollout_edited.png"));
    ASSERT_TRUE(ReadPng(dir + "kestrum_rollout_edited.png", img));
    EXPECT_EQ(img.Pixel(left, mid), RGB(0, 0, 0));
    EXPECT_EQ(img.Pixel(right, mid), RGB(255, 255, 255));
    const int red = left + RampX(Ramp().Markers()[2].position);
    EXPECT_EQ(img.Pixel(red, top + 1), RGB(0, 255, 0));
    EXPECT_GT(GetRValue(img.Pixel(red - 1, mid)), 200); // the band is red there
    EXPECT_LT(GetGValue(img.Pixel(red - 1, mid)), 80);
    EXPECT_EQ(img.Pixel(left + RampX(Ramp().Markers()[1].position), top + 1), RGB(255, 0, 0));
}

} // namespace
} // namespace rollouttest
