// The Splines, Platforms and Insert rollouts opened in the command panel with the
// land block and driven as the user drives them: selections shown in spinners,
// radio buttons and the check box, edits written into the selected entries, the
// "Add" buttons with their pick modes, "Remove", "UP" and "DW".
#include <gtest/gtest.h>

#include <string>

#include "ListFixtures.h"
#include "land/ListRollouts.h"
#include "land/PickModes.h"
#include "land/SelectedEntries.h"
#include "platform/ui/CustButton.h"
#include "platform/ui/CustEdit.h"
#include "platform/ui/ParamMap2.h"
#include "platform/ui/Spinner.h"

namespace listtest {
namespace {

// A copy of what a spinner shows, taken while its interface is held, so the assertions can use it
// after the interface has been released.
struct SpinnerState {
    bool indeterminate;
    float value;
    bool enabled;
};

// map and proc stand for the rollout opened last, and the helpers find controls and rows through
// them. Open overwrites both without closing anything, so a test that shows two rollouts at once
// has to keep the first map and destroy it itself.
struct Rollout : ListFixture {
    IParamMap2* map = nullptr;
    ListRolloutDlgProc* proc = nullptr;

    // The parameter block reaches the procedure before the map is created, so it is in place when
    // the dialog starts up. Pending messages are handled before the test goes on.
    void Open(ListRolloutDlgProc* p, MapID mapId, int dialog) {
        proc = p;
        proc->SetThing(pb);
        map = CreateParamMap2(GetCommandPanel(), mapId, pb, Module(), dialog, u"List", proc);
        ASSERT_NE(map, nullptr);
        PumpMessages();
    }
    void OpenSplines() { Open(GetSplineListDlgProc(), kMapSplines, kDlgSplines); }
    void OpenPlatforms() { Open(GetPlatformListDlgProc(), kMapPlatforms, kDlgPlatforms); }
    void OpenInsert() { Open(GetInsertListDlgProc(), kMapInsert, kDlgInsert); }
    // The null map tells TearDown that nothing is left to destroy, and tells a test that loops
    // over several endings whether the rollout is still open.
    void Close() {
        DestroyParamMap2(map);
        map = nullptr;
    }
    // An open rollout is destroyed first, so that it does not outlive what ListFixture takes down.
    void TearDown() override {
        if (map) Close();
        ListFixture::TearDown();
    }
    HWND Item(int id) const { return GetDlgItem(map->GetHWnd(), id); }
    HWND List() const { return Item(kCtlNodeList); }
    // The cast is not checked at run time, so proc must really be an EntryListDlgProc; the tests
    // here call this only with the Insert rollout open.
    SlotListBoxView& SlotView() { return static_cast<EntryListDlgProc*>(proc)->view; }

    // The row is counted from the top of the window, not from the scroll position. The click lands
    // 7 pixels below the row's start: with rows 15 high, row 2 is clicked at y = 2 + 30 + 5 = 37.
    // The keys are released at once so that the next click is plain again.
    void ClickRow(int row, bool ctrl = false) {
        if (ctrl) HoldKey(VK_CONTROL);
        UserClick(List(), 40, 2 + row * proc->View().Family().rowHeight + 5);
        ReleaseAllKeys();
    }
    SpinnerState Spinner(int id) const {
        ISpinnerControl* s = GetISpinner(Item(id));
        SpinnerState st{s->IsIndeterminate() != 0, s->GetFVal(), s->IsEnabled() != 0};
        ReleaseISpinner(s);
        return st;
    }
    bool Checked(int id) const { return IsDlgButtonChecked(map->GetHWnd(), id) == BST_CHECKED; }
    // Tells whether the check button is held down, which is how the rollout shows that its pick
    // mode is running.
    bool AddPressed() const {
        ICustButton* b = GetICustButton(Item(kCtlAdd));
        const bool on = b->IsChecked() != 0;
        ReleaseICustButton(b);
        return on;
    }
    // Nodes written straight into a table, one per slot from 0.
    std::vector<INode*> Put(ParamID table, int count, bool meshes = false) {
        // Writing through the parameter block goes round the view's AddNode, so no entry becomes
        // selected. Per-entry values stay at their defaults unless the test sets them.
        std::vector<INode*> out;
        for (int i = 0; i < count; ++i) {
            const std::string name = Numbered("N", i);
            out.push_back(meshes ? Mesh(name.c_str()) : Shape(name.c_str()));
            pb->SetValue(table, 0, out.back(), i);
        }
        return out;
    }
};

// --- showing the selection ---------------------------------------------------------------

TEST_F(Rollout, APlatformsRolloutWithoutPlatformsShowsFiveIndeterminateSpinnersAtTheDefaults) {
    OpenPlatforms();
    EXPECT_EQ(proc->View().RowCount(), 0);
    // The even ids are the spinners; the edit field belonging to each has the id one lower, such
    // as 1115 for 1116.
    const int spinners[] = {1116, 1118, 1120, 1122, 1124};
    const float defaults[] = {45.0f, 45.0f, 2.0f, 3.0f, 4.0f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(spinners[i]);
        EXPECT_TRUE(Spinner(spinners[i]).indeterminate);
        EXPECT_EQ(Spinner(spinners[i]).value, defaults[i]);
    }
    ICustButton* add = GetICustButton(Item(kCtlAdd));
    // A check button stays down after a click, which lets it show a running pick mode.
    EXPECT_EQ(add->GetType(), CBT_CHECK);
    ReleaseICustButton(add);
}

TEST_F(Rollout, DraggingAMixedSpinnerWritesEverySelectedEntryAtEachStepAndAtRelease) {
    // Three entries, of which two get selected; the third must come through the drag untouched.
    Put(kPlatformNode, 3, true);
    // The up slopes become 30 and the default 45, so they differ, while both down slopes are 60.
    // One selection thus yields an indeterminate spinner beside a determinate one.
    pb->SetValue(kSlopeUp, 0, 30.0f, 0);
    pb->SetValue(kSlopeDown, 0, 60.0f, 0);
    pb->SetValue(kSlopeDown, 0, 60.0f, 1);
    OpenPlatforms();
    ClickRow(0);
    ClickRow(1, true);
    EXPECT_TRUE(Spinner(1116).indeterminate);
    EXPECT_EQ(Spinner(1116).value, 30.0f); // the first entry's
    EXPECT_FALSE(Spinner(1118).indeterminate);
    EXPECT_EQ(Spinner(1118).value, 60.0f);
    // Both records are cleared just before the drag: the repaint mark, and the writes counted
    // while the values were set up. What is read afterwards comes from the drag alone.
    MarkUnpainted(List());
    TakeWrites(kSlopeUp);
    UserDragSpinner(Item(1116), {2, 3});
    EXPECT_EQ(TakeWrites(kSlopeUp), 2 * 3); // two steps and the release, two entries
    // The drag starts at the 30.0 that the spinner showed and ends at 30.5. Entry 1 receives that
    // same number; its own 45.0 is replaced, not shifted by the same distance.
    EXPECT_FLOAT_EQ(pb->GetFloat(kSlopeUp, 0, 0), 30.5f);
    EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, 1), pb->GetFloat(kSlopeUp, 0, 0));
    EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, 2), 45.0f);
    EXPECT_FALSE(Spinner(1116).indeterminate);
    EXPECT_TRUE(Repainted(List())); // the rows show the new value
}

TEST_F(Rollout, EditsWithNothingSelectedWriteNothing) {
    Put(kPlatformNode, 2, true);
    OpenPlatforms();
    // Drops the count left by the setup. No row is clicked in this test, so the drag and the
    // typing below have no entry to write to.
    TakeWrites(kSlopeUp);
    UserDragSpinner(Item(1116), {4});
    UserTypeInEdit(Item(1119), u"9");
    EXPECT_EQ(TakeWrites(kSlopeUp), 0);
    // 2 is the default base id; the typed 9 did not reach the entry.
    EXPECT_EQ(pb->GetInt(kPlatformId, 0, 0), 2);
}

TEST_F(Rollout, AValueTypedIntoAnEmptiedSlotPassesToTheNodeAddedThere) {
    std::vector<INode*> n = Put(kPlatformNode, 2, true);
    OpenPlatforms();
    ClickRow(1);
    // Remove clears the node but leaves the slot selected. That is why the typed value can still
    // be written there, although the spinner has no entry to show.
    UserClickControl(Item(kCtlRemove));
    EXPECT_EQ(pb->GetINode(kPlatformNode, 0, 1), nullptr);
    EXPECT_TRUE(Spinner(1116).indeterminate); // the selected slot is empty
    UserTypeInEdit(Item(1115), u"30");
    EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, 1), 30.0f);
    EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, 0), 45.0f);
    INode* added = Mesh("Added");
    // The first empty slot is 1, so the new node takes over the 30.0 typed before it came. The
    // spinner becomes determinate because the selected slot has a node again.
    proc->View().AddNode(added);
    EXPECT_EQ(pb->GetINode(kPlatformNode, 0, 1), added);
    EXPECT_FALSE(Spinner(1116).indeterminate);
    EXPECT_EQ(Spinner(1116).value, 30.0f);
}

// The text goes into the edit field and the held value is read from the spinner beside it. In
// UpSlopeUpTo85, "90" is typed into 1115 and 1116 must then read 85.
struct LimitCase {
    const char* name;
    int rollout; // 1 Platforms, 2 Insert
    int edit, spinner;
    const MCHAR* typed;
    float value;
};

struct Limits : Rollout, ::testing::WithParamInterface<LimitCase> {};

// The rollouts' own limits, not the block's ranges.
TEST_P(Limits, HoldTypedValues) {
    const LimitCase& c = GetParam();
    if (c.rollout == 1) {
        Put(kPlatformNode, 1, true);
        OpenPlatforms();
    } else {
        Put(kInsertNode, 1);
        OpenInsert();
        // The id spinner is enabled only for type 1, so the entry gets that type before its row is
        // clicked and the controls are filled.
        pb->SetValue(kInsertType, 0, 1, 0);
    }
    // Without a selected entry the typed value would be written nowhere.
    ClickRow(0);
    UserTypeInEdit(Item(c.edit), c.typed);
    EXPECT_EQ(Spinner(c.spinner).value, c.value);
}

// The case names become part of the test names, so googletest needs them unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rollouts, Limits,
    ::testing::Values(LimitCase{"PlatformBaseIdFromTwo", 1, 1119, 1120, u"1", 2.0f},
                      LimitCase{"UpSlopeIdFromTwo", 1, 1121, 1122, u"0", 2.0f},
                      LimitCase{"DownSlopeIdUpTo256", 1, 1123, 1124, u"300", 256.0f},
                      LimitCase{"UpSlopeUpTo85", 1, 1115, 1116, u"90", 85.0f},
                      LimitCase{"DownSlopeFrom5", 1, 1117, 1118, u"1", 5.0f},
                      LimitCase{"InsertIdFromTwo", 2, 1119, 1120, u"1", 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the Insert rollout's radio buttons and check box ------------------------------------------

TEST_F(Rollout, InsertTypesShowInTheRadioButtonsAndTheIdSpinner) {
    Put(kInsertNode, 3);
    // Slot 0 keeps the default type 0; with 1 and 2 set here the three rows cover every radio
    // button.
    pb->SetValue(kInsertType, 0, 1, 1);
    pb->SetValue(kInsertType, 0, 2, 2);
    OpenInsert();
    struct Case {
        int row;
        bool doNotChange, setId, hole, idEnabled;
    };
    // Type 0 checks "do not change", 1 "set id" and 2 "hole". The id matters only for type 1, so
    // row 1 alone enables the spinner.
    const Case cases[] = {{0, true, false, false, false},
                          {1, false, true, false, true},
                          {2, false, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ClickRow(c.row);
        EXPECT_EQ(Checked(kCtlDoNotChange), c.doNotChange);
        EXPECT_EQ(Checked(kCtlSetId), c.setId);
        EXPECT_EQ(Checked(kCtlHole), c.hole);
        EXPECT_EQ(Spinner(1120).enabled, c.idEnabled);
    }
}

TEST_F(Rollout, MixedTypesClearTheRadioButtonsAndTheButtonsWriteEverySelectedEntry) {
    Put(kInsertNode, 2);
    // Both the types (1 and 2) and the ids (5 and 6) differ, so neither the radio buttons nor the
    // id spinner has a common value to show.
    pb->SetValue(kInsertType, 0, 1, 0);
    pb->SetValue(kInsertId, 0, 5, 0);
    pb->SetValue(kInsertType, 0, 2, 1);
    pb->SetValue(kInsertId, 0, 6, 1);
    OpenInsert();
    ClickRow(0);
    ClickRow(1, true);
    EXPECT_FALSE(Checked(kCtlDoNotChange) || Checked(kCtlSetId) || Checked(kCtlHole));
    // One of the two entries does have type 1, but the spinner stays disabled until the whole
    // selection agrees on it.
    EXPECT_FALSE(Spinner(1120).enabled);
    EXPECT_TRUE(Spinner(1120).indeterminate);

    // A click settles the mixed state: entry 0 goes from type 1 to 2, and entry 1, already 2, is
    // written the same value.
    UserClickControl(Item(kCtlHole));
    EXPECT_EQ(pb->GetInt(kInsertType, 0, 0), 2);
    EXPECT_EQ(pb->GetInt(kInsertType, 0, 1), 2);
    EXPECT_FALSE(Spinner(1120).enabled);

    UserClickControl(Item(kCtlSetId));
    EXPECT_EQ(pb->GetInt(kInsertType, 0, 0), 1);
    EXPECT_EQ(pb->GetInt(kInsertType, 0, 1), 1);
    EXPECT_TRUE(Spinner(1120).enabled);
    EXPECT_EQ(pb->GetInt(kInsertId, 0, 0), 5); // the id spinner's value is not written
    EXPECT_EQ(pb->GetInt(kInsertId, 0, 1), 6);

    UserClickControl(Item(kCtlDoNotChange));
    EXPECT_EQ(pb->GetInt(kInsertType, 0, 1), 0);
    EXPECT_FALSE(Spinner(1120).enabled);
}

TEST_F(Rollout, MixedSplitValuesLeaveTheCheckBoxAndItsClickWritesBoth) {
    Put(kInsertNode, 2);
    // Entry 0 is split and entry 1 keeps the default 0, so selecting both gives a mixed state.
    pb->SetValue(kInsertSplit, 0, 1, 0);
    OpenInsert();
    ClickRow(0);
    EXPECT_TRUE(Checked(kCtlSplit));
    ClickRow(1, true);
    EXPECT_TRUE(Checked(kCtlSplit)); // as it was
    // The click toggles what the box shows, not each entry's own value. The box is checked, so
    // both entries get 0, and entry 1 is not flipped to 1.
    UserClickControl(Item(kCtlSplit));
    EXPECT_FALSE(Checked(kCtlSplit));
    EXPECT_EQ(pb->GetInt(kInsertSplit, 0, 0), 0);
    EXPECT_EQ(pb->GetInt(kInsertSplit, 0, 1), 0);
    MarkUnpainted(List());
    UserClickControl(Item(kCtlSplit));
    EXPECT_EQ(pb->GetInt(kInsertSplit, 0, 0), 1);
    EXPECT_EQ(pb->GetInt(kInsertSplit, 0, 1), 1);
    EXPECT_TRUE(Repainted(List()));
}

TEST_F(Rollout, UpDownAndRemoveButtonsActOnTheInsertList) {
    std::vector<INode*> n = Put(kInsertNode, 3);
    OpenInsert();
    ClickRow(2);
    // The selection has to travel with the moved entry; otherwise the Down click would not bring
    // n[2] back to slot 2, and Remove would clear another node.
    UserClickControl(Item(kCtlUp));
    EXPECT_EQ(Slots(kInsertNode), (std::vector<INode*>{n[0], n[2], n[1]}));
    UserClickControl(Item(kCtlDown));
    EXPECT_EQ(Slots(kInsertNode), n);
    EXPECT_TRUE(SlotView().IsSelected(2));
    UserClickControl(Item(kCtlRemove));
    // Slots ends at the last node, so clearing slot 2 leaves a list of two and no trailing null.
    EXPECT_EQ(Slots(kInsertNode), (std::vector<INode*>{n[0], n[1]}));
}

TEST_F(Rollout, ReopeningClearsTheSelectionButKeepsTheCurrentEntry) {
    Put(kInsertNode, 3);
    OpenInsert();
    ClickRow(1);
    Close();
    OpenInsert();
    EXPECT_FALSE(SlotView().IsSelected(1));
    EXPECT_EQ(proc->View().Anchor(), 1);
    // Row 1 covers y from 15 to 29. Its outline, read at 16, still has the colour of the current
    // entry, while its fill, read at 23, is the grey of an unselected row.
    EXPECT_EQ(WindowPixel(List(), 125, 16), kListAnchorBlue);
    EXPECT_EQ(WindowPixel(List(), 125, 23), kListGrey);
}

// --- Add and the pick modes
// ------------------------------------------------------------------------

TEST_F(Rollout, AddPicksShapesIntoTheSplinesListUntilARightClick) {
    OpenSplines();
    INode* shapes[] = {Shape("A"), Shape("B"), Shape("C")};
    INode* mesh = Mesh("M");
    UserClickControl(Item(kCtlAdd));
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), GetPickSplineObjectNode());
    EXPECT_TRUE(AddPressed());
    // The list is disabled for as long as the mode runs, so the selection cannot be changed by
    // clicks between picks.
    EXPECT_FALSE(IsWindowEnabled(List()));
    for (INode* s : shapes)
        UserClickNode(s);
    UserClickNode(shapes[0]); // listed already
    UserClickNode(mesh);      // refused by the filter
    EXPECT_EQ(Slots(kSplineNode), (std::vector<INode*>{shapes[0], shapes[1], shapes[2]}));
    EXPECT_EQ(proc->View().RowCount(), 3);
    // Neither a pick, nor a repeated node, nor a refused one ends the mode; only the right click
    // below does.
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), GetPickSplineObjectNode());
    UserRightClickViewport();
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), nullptr);
    EXPECT_FALSE(AddPressed());
    EXPECT_TRUE(IsWindowEnabled(List()));
}

TEST_F(Rollout, PressingAddAgainOrClosingTheRolloutEndsTheMode) {
    OpenInsert();
    UserClickControl(Item(kCtlAdd));
    ASSERT_EQ(GetCOREInterface()->GetCurPickMode(), GetPickInsertObjectNode());
    UserClickControl(Item(kCtlAdd));
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), nullptr);
    EXPECT_FALSE(AddPressed());
    EXPECT_TRUE(IsWindowEnabled(List()));
    UserClickControl(Item(kCtlAdd));
    Close(); // the mode ends while the button and the list still exist
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), nullptr);
    // Once the rollout is closed, a click on a node that the Insert list would accept must no
    // longer reach the table.
    INode* s = Shape("Late");
    UserClickNode(s);
    EXPECT_EQ(Slots(kInsertNode), std::vector<INode*>{});
}

TEST_F(Rollout, AddInAnotherRolloutEndsTheFirstMode) {
    OpenSplines();
    // Open is about to replace map, so the Splines map is kept here for the checks and for its own
    // destruction.
    IParamMap2* splines = map;
    Open(GetInsertListDlgProc(), kMapInsert, kDlgInsert);
    UserClickControl(GetDlgItem(splines->GetHWnd(), kCtlAdd));
    UserClickControl(Item(kCtlAdd));
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), GetPickInsertObjectNode());
    EXPECT_TRUE(AddPressed());
    EXPECT_FALSE(IsWindowEnabled(List()));
    // Starting the second mode has to run the first one's exit in full: the Splines list is
    // enabled and its button comes up without a click on it.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(splines->GetHWnd(), kCtlNodeList)));
    ICustButton* b = GetICustButton(GetDlgItem(splines->GetHWnd(), kCtlAdd));
    EXPECT_FALSE(b->IsChecked());
    ReleaseICustButton(b);
    // A closing rollout may end only its own pick mode; the one started from the Insert rollout
    // keeps running.
    DestroyParamMap2(splines);
    EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), GetPickInsertObjectNode());
}

// A Splines procedure whose pick mode counts its entries and exits.
class CountingMode : public PickSplineObjectNode {
  public:
    // The base class is still called, so the button and the list behave as usual while the calls
    // are counted.
    void EnterMode(IObjParam* ip) override {
        ++enters;
        PickSplineObjectNode::EnterMode(ip);
    }
    void ExitMode(IObjParam* ip) override {
        ++exits;
        PickSplineObjectNode::ExitMode(ip);
    }
    int enters = 0, exits = 0;
};
// The mode is a member and not a shared object, so each new procedure starts with both counts at
// 0.
class CountingSplineProc : public SplineListDlgProc {
  public:
    NodeListPickMode& PickMode() override { return mode; }
    CountingMode mode;
};

TEST_F(Rollout, EveryEntryIntoAPickModeHasExactlyOneExit) {
    const char* endings[] = {"AddAgain", "RightClick", "CloseTheRollout", "EndEditing"};
    for (const char* ending : endings) {
        SCOPED_TRACE(ending);
        // The map refers to this local object, so the rollout has to be closed before the loop
        // body ends.
        CountingSplineProc counting;
        Open(&counting, kMapSplines, kDlgSplines);
        INode* s = Shape("S");
        UserClickControl(Item(kCtlAdd));
        UserClickNode(s); // a pick keeps the mode
        const std::string e = ending;
        if (e == "AddAgain") UserClickControl(Item(kCtlAdd));
        if (e == "RightClick") UserRightClickViewport();
        if (e == "CloseTheRollout") Close();
        if (e == "EndEditing") GetCOREInterface()->ClearPickMode();
        EXPECT_EQ(counting.mode.enters, 1);
        EXPECT_EQ(counting.mode.exits, 1);
        EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), nullptr);
        if (map) Close();
        // Closing after the mode has already ended must not run ExitMode a second time.
        EXPECT_EQ(counting.mode.exits, 1);
        EXPECT_EQ(Slots(kSplineNode), std::vector<INode*>{s});
        // Empties slot 0, so that the next ending starts from an empty list and its own node lands
        // there.
        pb->SetValue(kSplineNode, 0, static_cast<INode*>(nullptr), 0);
    }
}

struct FilterCase {
    const char* name;
    int mode; // 0 Splines, 1 Platforms, 2 Insert, 3 UVWMap
    int kind; // 0 spline shape, 1 triangle object, 2 converts to a shape but is none
    bool accepted;
};

struct Filters : Rollout, ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, AcceptWhatTheirListTakes) {
    const FilterCase& c = GetParam();
    // The order must match the numbers in FilterCase::mode, which index this array.
    NodeListPickMode* modes[] = {GetPickSplineObjectNode(), GetPickPlatformObjectNode(),
                                 GetPickInsertObjectNode(), GetPickUVWMapObjectNode()};
    INode* n = c.kind == 0 ? Shape("S") : c.kind == 1 ? Mesh("M") : ConvertibleShapeNode("C");
    EXPECT_EQ(modes[c.mode]->Filter(n) != 0, c.accepted);
    // Each mode serves as its own pick filter, so the Filter calls checked here are the ones that
    // a pick goes through.
    EXPECT_EQ(modes[c.mode]->GetFilter(), modes[c.mode]);
    EXPECT_FALSE(modes[c.mode]->Filter(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Modes, Filters,
                         ::testing::Values(FilterCase{"SplinesShape", 0, 0, true},
                                           FilterCase{"SplinesMesh", 0, 1, false},
                                           FilterCase{"SplinesConvertible", 0, 2, true},
                                           FilterCase{"PlatformsMesh", 1, 1, true},
                                           FilterCase{"PlatformsShape", 1, 0, false},
                                           FilterCase{"PlatformsConvertible", 1, 2, false},
                                           FilterCase{"InsertShape", 2, 0, true},
                                           FilterCase{"InsertConvertible", 2, 2, true},
                                           FilterCase{"InsertMesh", 2, 1, false},
                                           FilterCase{"UvwMapShape", 3, 0, true},
                                           FilterCase{"UvwMapMesh", 3, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The filter accepts whatever converts to a shape, but AddNode wants the shape class itself. The
// refused node uses up no slot, so "S" lands in slot 0 and the mode is still running to take it.
TEST_F(Rollout, AnInsertPickOfANodeThatIsNoShapePassesTheFilterButIsNotAdded) {
    OpenInsert();
    INode* c = ConvertibleShapeNode("C");
    INode* s = Shape("S");
    UserClickControl(Item(kCtlAdd));
    UserClickNode(c);
    UserClickNode(s);
    EXPECT_EQ(Slots(kInsertNode), std::vector<INode*>{s});
    EXPECT_TRUE(SlotView().IsSelected(0));
}

// --- CommonValue --------------------------------------------------------------------------------

struct CommonCase {
    const char* name;
    std::vector<float> slopes; // per slot, slots 0..n-1 with nodes
    std::vector<int> selected;
    int emptied; // slot whose node is removed, -1 none
    bool common;
    float value;
};

// These cases need no window: the view is attached to the parameter block with a null window
// handle.
struct Commons : ListFixture, ::testing::WithParamInterface<CommonCase> {};

TEST_P(Commons, LookOnlyAtSelectedEntriesWithANode) {
    const CommonCase& c = GetParam();
    SlotListBoxView view(NodeList::Platforms);
    view.Attach(nullptr, pb);
    for (size_t i = 0; i < c.slopes.size(); ++i) {
        pb->SetValue(kPlatformNode, 0, Mesh("M"), static_cast<int>(i));
        pb->SetValue(kSlopeUp, 0, c.slopes[i], static_cast<int>(i));
    }
    // Ctrl clicks add to the selection one slot at a time. A slot listed twice in a case would be
    // switched off again.
    for (int slot : c.selected)
        view.Click(slot, false, true);
    // The node is cleared after the clicks, so its slot stays selected but empty.
    if (c.emptied >= 0) pb->SetValue(kPlatformNode, 0, static_cast<INode*>(nullptr), c.emptied);
    // No case expects -1, so a result that was never written would show up.
    float out = -1.0f;
    EXPECT_EQ(CommonValue(view, kSlopeUp, out), c.common);
    EXPECT_EQ(out, c.value);
}

// "First" means the lowest slot, not the first click: with 2 and 0 selected the result is slot 0's
// 30, not 40. The comparison has no tolerance; 30.000002f is the next float above 30 and already
// counts as different. When no selected slot has a node, the result is the parameter's default 45.
INSTANTIATE_TEST_SUITE_P(
    Selections, Commons,
    ::testing::Values(CommonCase{"NoneGivesTheDefault", {30, 40}, {}, -1, false, 45.0f},
                      CommonCase{"OneEntry", {30, 40}, {1}, -1, true, 40.0f},
                      CommonCase{"Agreeing", {30, 30, 40}, {0, 1}, -1, true, 30.0f},
                      CommonCase{"DifferingKeepsTheFirst", {30, 30, 40}, {2, 0}, -1, false, 30.0f},
                      CommonCase{"ExactComparison", {30, 30.000002f}, {0, 1}, -1, false, 30.0f},
                      CommonCase{"EmptySlotsDoNotCount", {30, 40}, {0, 1}, 1, true, 30.0f},
                      CommonCase{"OnlyEmptySlotsGiveTheDefault", {30}, {0}, 0, false, 45.0f}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace listtest
