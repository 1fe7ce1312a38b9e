// The node list driven as the user drives it: clicks with Shift and Ctrl through
// the window, the wheel and the scroll bar, adds, removals and moves on the land
// block, the row texts and the painted pixels.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "ListFixtures.h"

namespace listtest {
namespace {

using Selection = std::set<int>;

// Plain, Shift, Ctrl or Ctrl+Shift.
enum Keys { kPlain, kShift, kCtrl, kCtrlShift };

// A slot list (Insert unless a test says otherwise) on its window.
struct SlotList : ViewFixture {
    std::unique_ptr<SlotListBoxView> view;
    HWND list = nullptr;
    // The window keeps a raw pointer to its view, so an old window is destroyed before the view it
    // points to is replaced. The counter is cleared last, so a test counts only its own
    // notifications.
    void Open(NodeList kind = NodeList::Insert) {
        if (list) DestroyWindow(list);
        view = std::make_unique<SlotListBoxView>(kind);
        list = MakeList(kind);
        view->Attach(list, pb);
        PumpMessages();
        Notifications() = 0;
    }
    ParamID Table() const { return view->Family().nodeTable; }
    // Shape nodes (meshes for Platforms) in the given slots, named after them.
    std::vector<INode*> Fill(const std::vector<int>& slots) {
        // The nodes are written through the parameter block and not through AddNode. Nothing gets
        // selected, and a test that needs the scroll range has to call UpdateScrollRange itself.
        std::vector<INode*> nodes;
        for (int slot : slots) {
            const std::string name = Numbered("Node", slot);
            INode* n =
                view->List() == NodeList::Platforms ? Mesh(name.c_str()) : Shape(name.c_str());
            pb->SetValue(Table(), 0, n, slot);
            nodes.push_back(n);
        }
        return nodes;
    }
    // The user clicks inside a row of the list with keys held.
    void ClickRow(int shownRow, Keys keys = kPlain) {
        // shownRow counts from the top of the window. Insert row 2 is clicked at y = 2 + 2 * 15 +
        // 5 = 37, well inside the 15 pixels of that row.
        if (keys == kShift || keys == kCtrlShift) HoldKey(VK_SHIFT);
        if (keys == kCtrl || keys == kCtrlShift) HoldKey(VK_CONTROL);
        UserClick(list, 40, 2 + shownRow * view->Family().rowHeight + 5);
        ReleaseAllKeys();
    }
    // Goes through every slot and not just the rows, because an empty slot can be selected too.
    Selection Selected() const {
        Selection s;
        for (int slot = 0; slot < kListSlots; ++slot)
            if (view->IsSelected(slot)) s.insert(slot);
        return s;
    }
    int ScrollMax() const {
        int lo = 0, hi = 0;
        GetScrollRange(list, SB_VERT, &lo, &hi);
        return hi;
    }
};

// --- selection by clicks --------------------------------------------------------------

struct ClickStep {
    // A row as shown, whereas the expected selection and anchor are slot numbers.
    int row;
    Keys keys;
};
struct ClickCase {
    const char* name;
    std::vector<ClickStep> steps;
    Selection selected;
    int anchor;
    int notifications;
};

struct Clicks : SlotList, ::testing::WithParamInterface<ClickCase> {};

// Nodes in slots 0, 1, 3, 4 and 5 (slot 2 empty): rows 0..4 show slots 0, 1, 3, 4, 5.
TEST_P(Clicks, SelectAsTheUserExpects) {
    Open();
    Fill({0, 1, 3, 4, 5});
    for (const ClickStep& s : GetParam().steps)
        ClickRow(s.row, s.keys);
    EXPECT_EQ(Selected(), GetParam().selected);
    EXPECT_EQ(view->Anchor(), GetParam().anchor);
    EXPECT_EQ(Notifications(), GetParam().notifications);
}

// CtrlShiftTogglesTheRangeButTheCurrentEntry, step by step: row 4 selects slot 5; Ctrl on row 1
// adds slot 1; Ctrl on row 3 adds slot 4 and makes it current. Ctrl+Shift on row 0 then toggles
// slots 0 to 3 and leaves out 4: 1 goes off, 0, 2 and 3 come on, which gives 0, 2, 3, 4, 5. Shift
// clicks leave the anchor where it was. A Ctrl click moves it even when it deselects the entry.
INSTANTIATE_TEST_SUITE_P(
    Family, Clicks,
    ::testing::Values(
        ClickCase{"PlainSelectsAloneAndMakesCurrent", {{0, kPlain}, {2, kPlain}}, {3}, 3, 2},
        ClickCase{"ShiftSelectsTheRangeEmptySlotsIncluded",
                  {{2, kPlain}, {0, kShift}},
                  {0, 1, 2, 3},
                  3,
                  2},
        ClickCase{"ShiftReplacesTheSelection",
                  {{4, kPlain}, {3, kCtrl}, {1, kShift}},
                  {1, 2, 3, 4},
                  4,
                  3},
        ClickCase{"CtrlTogglesAndMakesCurrent", {{0, kPlain}, {2, kCtrl}}, {0, 3}, 3, 2},
        ClickCase{"CtrlTwiceDeselects", {{0, kPlain}, {2, kCtrl}, {2, kCtrl}}, {0}, 3, 3},
        ClickCase{"CtrlShiftTogglesTheRangeButTheCurrentEntry",
                  {{4, kPlain}, {1, kCtrl}, {3, kCtrl}, {0, kCtrlShift}},
                  {0, 2, 3, 4, 5},
                  4,
                  4},
        ClickCase{"PastTheLastRowChangesNothing", {{1, kPlain}, {7, kPlain}}, {1}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotList, ShiftClickWithoutCurrentEntryClearsTheSelectionAndStillNotifies) {
    Open();
    Fill({0, 1});
    // AddNode selects the new entry without making it current, so the anchor is still -1 and a
    // Shift range has no start.
    view->AddNode(Shape("Added")); // selected in slot 2, not current
    ASSERT_EQ(Selected(), Selection{2});
    Notifications() = 0;
    ClickRow(0, kShift);
    EXPECT_EQ(Selected(), Selection{});
    EXPECT_EQ(view->Anchor(), -1);
    EXPECT_EQ(Notifications(), 1);
    // A click on no slot is ignored altogether, unlike the Shift click above, which changed the
    // selection and notified.
    view->Click(-1, false, false);
    EXPECT_EQ(Notifications(), 1);
}

TEST_F(SlotList, AShiftPressedAndReleasedBeforeTheClickDoesNotCount) {
    Open();
    Fill({0, 1, 3});
    ClickRow(2);
    // What counts is whether Shift is down at the click. Were the earlier press taken into
    // account, the click on slot 0 would select the range from the current slot 3, giving 0 to 3.
    HoldKey(VK_SHIFT);
    ReleaseKey(VK_SHIFT);
    ClickRow(0);
    EXPECT_EQ(Selected(), Selection{0});
    EXPECT_EQ(view->Anchor(), 0);
}

TEST_F(SlotList, AnEmptyListPaintsOnlyItsFrameAndIgnoresClicks) {
    Open();
    EXPECT_EQ(ScrollMax(), 0);
    ClickRow(0);
    EXPECT_EQ(Notifications(), 0);
    RECT r;
    // Starts at 1 and stops one pixel short to leave out the one-pixel frame; a step of 7 samples
    // the inside without reading every pixel.
    GetClientRect(list, &r);
    for (int y = 1; y < r.bottom - 1; y += 7)
        for (int x = 1; x < r.right - 1; x += 7)
            ASSERT_EQ(WindowPixel(list, x, y), kListGrey);
}

// --- where a press lands -----------------------------------------------------------

struct HitCase {
    NodeList list;
    int scroll;
    int y;
    int slot; // of the row the press selects
};

struct Hits : SlotList, ::testing::WithParamInterface<HitCase> {};

// Seven entries in slots 0..6; row height 15 (Insert) or 30 (Platforms).
TEST_P(Hits, APressSelectsTheRowUnderIt) {
    const HitCase& c = GetParam();
    Open(c.list);
    Fill({0, 1, 2, 3, 4, 5, 6});
    // The range has to be set first, because SetScrollPos limits the position to the current
    // range.
    view->UpdateScrollRange();
    SetScrollPos(list, SB_VERT, c.scroll, TRUE);
    UserClick(list, 40, c.y);
    EXPECT_EQ(Selected(), Selection{c.slot});
}

// The slot is scroll + (y - 2) / rowHeight, and the two pixels above the first row count as part
// of it. For Insert, y = 16 gives 14 / 15 = 0 and y = 17 gives 15 / 15 = 1; scrolled by 2, the
// same 17 hits slot 3. For Platforms the step lies between 31 and 32.
INSTANTIATE_TEST_SUITE_P(
    RowHeights, Hits,
    ::testing::Values(HitCase{NodeList::Insert, 0, 0, 0}, HitCase{NodeList::Insert, 0, 16, 0},
                      HitCase{NodeList::Insert, 0, 17, 1}, HitCase{NodeList::Insert, 2, 17, 3},
                      HitCase{NodeList::Platforms, 0, 0, 0}, HitCase{NodeList::Platforms, 0, 31, 0},
                      HitCase{NodeList::Platforms, 0, 32, 1},
                      HitCase{NodeList::Platforms, 1, 0, 1}));

// --- wheel and scroll bar ------------------------------------------------------------

struct ScrollCase {
    const char* name;
    UINT msg;
    int code; // wheel: delta; scroll bar: code
    int thumb;
    int position; // from 5
};

struct Scrolls : SlotList, ::testing::WithParamInterface<ScrollCase> {};

// Twenty Insert entries: scroll range 0 to 15, starting at 5.
TEST_P(Scrolls, MoveThePositionWithinTheRangeAndRepaint) {
    Open();
    std::vector<int> slots;
    for (int i = 0; i < 20; ++i)
        slots.push_back(i);
    Fill(slots);
    view->UpdateScrollRange();
    ASSERT_EQ(ScrollMax(), 15);
    // The position is set without a redraw and the messages are pumped, so no update region is
    // left over and the check at the end sees only what the message caused.
    SetScrollPos(list, SB_VERT, 5, FALSE);
    PumpMessages();
    const ScrollCase& c = GetParam();
    // A wheel message carries its delta in the high word of wParam; the cast to WORD keeps the
    // bits of a negative delta. A scroll message has its code in the low word and the thumb
    // position in the high word.
    if (c.msg == WM_MOUSEWHEEL)
        SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.code)), 0);
    else
        SendMessageW(list, WM_VSCROLL, MAKEWPARAM(c.code, c.thumb), 0);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), c.position);
    // The wheel repaints even when the position stays at 5, as with the delta of 47. The scroll
    // bar repaints only when the position changes.
    EXPECT_EQ(GetUpdateRect(list, nullptr, FALSE) != 0, c.msg == WM_MOUSEWHEEL || c.position != 5);
}

// One notch moves two rows and a page moves eight: 5 + 8 = 13, while 5 - 8 stops at 0. The thumb
// moves the list while it is tracked, so the final SB_THUMBPOSITION is left without effect.
INSTANTIATE_TEST_SUITE_P(
    WheelAndBar, Scrolls,
    ::testing::Values(ScrollCase{"NotchAwayFromTheUserScrollsUpTwo", WM_MOUSEWHEEL, 120, 0, 3},
                      ScrollCase{"NotchTowardsTheUserScrollsDownTwo", WM_MOUSEWHEEL, -120, 0, 7},
                      ScrollCase{"SmallDeltaNothing", WM_MOUSEWHEEL, 47, 0, 5},
                      ScrollCase{"LineUp", WM_VSCROLL, SB_LINEUP, 0, 4},
                      ScrollCase{"LineDown", WM_VSCROLL, SB_LINEDOWN, 0, 6},
                      ScrollCase{"PageUpStopsAtTheTop", WM_VSCROLL, SB_PAGEUP, 0, 0},
                      ScrollCase{"PageDown", WM_VSCROLL, SB_PAGEDOWN, 0, 13},
                      ScrollCase{"ThumbTrack", WM_VSCROLL, SB_THUMBTRACK, 9, 9},
                      ScrollCase{"ThumbPastTheEndStopsThere", WM_VSCROLL, SB_THUMBTRACK, 40, 15},
                      ScrollCase{"ThumbPositionNothing", WM_VSCROLL, SB_THUMBPOSITION, 9, 5},
                      ScrollCase{"EndScrollNothing", WM_VSCROLL, SB_ENDSCROLL, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
    NodeList list;
    int rows;
    int max;
};

struct Ranges : SlotList, ::testing::WithParamInterface<RangeCase> {};

TEST_P(Ranges, FollowTheFamily) {
    const RangeCase& c = GetParam();
    std::vector<int> slots;
    for (int i = 0; i < c.rows; ++i)
        slots.push_back(2 * i);
    // The Splines list has a view class of its own, which the view member cannot hold, so this
    // branch builds its own window and view. RebuildRows also sets the scroll range there.
    if (c.list == NodeList::Splines) {
        HWND w = MakeList(c.list);
        SplineListBoxView splines;
        splines.Attach(w);
        for (int slot : slots)
            pb->SetValue(kSplineNode, 0, Shape("S"), slot);
        splines.RebuildRows(pb);
        int lo = 0, hi = 0;
        GetScrollRange(w, SB_VERT, &lo, &hi);
        EXPECT_EQ(hi, c.max);
        // The window goes before the local view that it points to.
        DestroyWindow(w);
        return;
    }
    Open(c.list);
    Fill(slots);
    view->UpdateScrollRange();
    EXPECT_EQ(ScrollMax(), c.max);
}

// The maximum is the row count less the rows that fit: 12 - 10 = 2 for Splines and 7 - 5 = 2 for
// Platforms and Insert, never below 0. UVWMap subtracts nothing, so three rows give 3.
INSTANTIATE_TEST_SUITE_P(
    Family, Ranges,
    ::testing::Values(RangeCase{NodeList::Splines, 12, 2}, RangeCase{NodeList::Splines, 3, 0},
                      RangeCase{NodeList::Platforms, 7, 2}, RangeCase{NodeList::Insert, 7, 2},
                      RangeCase{NodeList::Insert, 4, 0}, RangeCase{NodeList::UVWMap, 3, 3}));

TEST_F(SlotList, TheUvwMapListScrolledToItsEndShowsNoRow) {
    Open(NodeList::UVWMap);
    INode* n = Fill({0, 1, 2})[0];
    n->SetWireColor(RGB(200, 20, 20));
    view->UpdateScrollRange();
    view->Repaint();
    PumpMessages();
    // This point lies in the colour swatch of the top row, which shows the node's wire colour.
    EXPECT_EQ(WindowPixel(list, 5, 8), RGB(200, 20, 20));
    // Position 3 is one past the last of the rows 0 to 2, so the point that showed the swatch is
    // now plain background.
    SendMessageW(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 0);
    PumpMessages();
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 3);
    EXPECT_EQ(WindowPixel(list, 5, 8), kListGrey);
}

// --- add and remove ---------------------------------------------------------------------

TEST_F(SlotList, AddFillsTheFirstEmptySlotKeepsTheSelectionAndNeverListsTwice) {
    Open();
    // The gap at slots 2 to 4 shows which slot is taken: the first empty one, not the one after
    // the last node.
    std::vector<INode*> n = Fill({0, 1, 5});
    pb->SetValue(kInsertId, 0, 7, 2); // the emptied slot's value passes to the new node
    ClickRow(0);
    Notifications() = 0;
    // This node is already in slot 5, so nothing is written and nobody is notified.
    view->AddNode(n[2]);
    EXPECT_EQ(Slots(kInsertNode),
              (std::vector<INode*>{n[0], n[1], nullptr, nullptr, nullptr, n[2]}));
    EXPECT_EQ(Notifications(), 0);
    INode* added = Shape("Added");
    view->AddNode(added);
    EXPECT_EQ(pb->GetINode(kInsertNode, 0, 2), added);
    EXPECT_EQ(pb->GetInt(kInsertId, 0, 2), 7);
    // The added slot joins the selection and slot 0 stays selected; a plain click would have
    // replaced it.
    EXPECT_EQ(Selected(), (Selection{0, 2}));
    EXPECT_EQ(Notifications(), 1);
    EXPECT_EQ(ScrollMax(), 0);
    view->AddNode(nullptr);
    EXPECT_EQ(Notifications(), 1);
}

TEST_F(SlotList, AFullTableTakesNoMoreNodes) {
    Open(NodeList::UVWMap);
    for (int slot = 0; slot < kListSlots; ++slot)
        pb->SetValue(kUvwNode, 0, Shape("S"), slot);
    INode* extra = Shape("Extra");
    view->AddNode(extra);
    EXPECT_EQ(Notifications(), 0);
    // The table keeps its fixed size; adding to a full list neither extends it nor overwrites an
    // entry.
    EXPECT_EQ(pb->Count(kUvwNode), kListSlots);
    for (int slot = 0; slot < kListSlots; ++slot)
        ASSERT_NE(pb->GetINode(kUvwNode, 0, slot), extra);
}

struct AddCase {
    NodeList list;
    int kind; // 0 spline shape, 1 triangle object, 2 converts to a shape but is none
    bool added;
};

struct Adds : SlotList, ::testing::WithParamInterface<AddCase> {};

// The filters run before AddNode; AddNode itself refuses only what is not a shape
// in the Insert list.
TEST_P(Adds, TheInsertListWantsTheShapeClass) {
    const AddCase& c = GetParam();
    Open(c.list);
    INode* n = c.kind == 0 ? Shape("S") : c.kind == 1 ? Mesh("M") : ConvertibleShapeNode("C");
    view->AddNode(n);
    // The list starts empty, so an accepted node must be in slot 0 and a refused one leaves that
    // slot without it.
    EXPECT_EQ(pb->GetINode(Table(), 0, 0) == n, c.added);
    EXPECT_EQ(Notifications(), c.added ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Objects, Adds,
                         ::testing::Values(AddCase{NodeList::Insert, 0, true},
                                           AddCase{NodeList::Insert, 1, false},
                                           AddCase{NodeList::Insert, 2, false},
                                           AddCase{NodeList::UVWMap, 2, true},
                                           AddCase{NodeList::Platforms, 1, true}));

TEST_F(SlotList, RemovingSlotThreeOfFiveKeepsTheOthersAndTheirValues) {
    Open();
    std::vector<INode*> n = Fill({0, 1, 2, 3, 4});
    // One value sits on the removed slot and one on the slot behind it. Both have to be found at
    // the same index afterwards, because a removal clears only the node and shifts nothing.
    pb->SetValue(kInsertId, 0, 9, 4);
    pb->SetValue(kInsertType, 0, 2, 3);
    ClickRow(3);
    Notifications() = 0;
    view->RemoveSelected();
    EXPECT_EQ(Slots(kInsertNode), (std::vector<INode*>{n[0], n[1], n[2], nullptr, n[4]}));
    EXPECT_EQ(pb->Count(kInsertNode), kListSlots);
    EXPECT_EQ(pb->GetInt(kInsertId, 0, 4), 9);
    EXPECT_EQ(pb->GetInt(kInsertType, 0, 3), 2);
    EXPECT_EQ(Notifications(), 1);
    // Only slots that hold a node make rows, although the table still has its full length.
    EXPECT_EQ(view->RowCount(), 4);
    // The flag stays on the empty slot; a new node fills that slot again.
    EXPECT_EQ(Selected(), Selection{3});
    INode* added = Shape("Again");
    view->AddNode(added);
    EXPECT_EQ(pb->GetINode(kInsertNode, 0, 3), added);
    EXPECT_EQ(pb->GetInt(kInsertType, 0, 3), 2);
}

// --- UP and DW -----------------------------------------------------------------------------

struct MoveCase {
    const char* name;
    int clickRow;     // makes that row current
    bool emptyAnchor; // RemoveSelected before the move
    int step;
    std::vector<int> order; // the slot each original slot 0, 1, 3 ends in
    int selectedSlot;       // -1: selection unchanged
    int notifications;
};

struct Moves : SlotList, ::testing::WithParamInterface<MoveCase> {};

// Insert entries in slots 0, 1, 3 with ids 5, 6, 7, types 0, 1, 2, split on slot 3.
TEST_P(Moves, SwapTheCurrentEntryWithItsNeighbourRow) {
    const MoveCase& c = GetParam();
    Open();
    std::vector<INode*> n = Fill({0, 1, 3});
    const int slots[] = {0, 1, 3};
    for (int k = 0; k < 3; ++k) {
        pb->SetValue(kInsertId, 0, 5 + k, slots[k]);
        pb->SetValue(kInsertType, 0, k, slots[k]);
    }
    pb->SetValue(kInsertSplit, 0, 1, 3);
    ClickRow(c.clickRow);
    if (c.emptyAnchor) view->RemoveSelected();
    const Selection before = Selected();
    // Painting is finished before the move, so an update region found afterwards was caused by
    // MoveCurrent.
    PumpMessages();
    Notifications() = 0;
    view->MoveCurrent(c.step);
    for (int k = 0; k < 3; ++k) {
        // The emptied slot's node is no longer in the table, so there is nothing to look up for
        // it.
        if (c.emptyAnchor && k == c.clickRow) continue;
        SCOPED_TRACE(k);
        const int at = c.order[k];
        // Node, id, type and split must arrive together. Each original entry has its own id and
        // type, so a value left behind would show.
        EXPECT_EQ(pb->GetINode(kInsertNode, 0, at), n[k]);
        EXPECT_EQ(pb->GetInt(kInsertId, 0, at), 5 + k);
        EXPECT_EQ(pb->GetInt(kInsertType, 0, at), k);
        EXPECT_EQ(pb->GetInt(kInsertSplit, 0, at), k == 2 ? 1 : 0);
    }
    // The swap is between neighbouring rows, here slots 1 and 3; the empty slot between them stays
    // empty.
    EXPECT_EQ(pb->GetINode(kInsertNode, 0, 2), nullptr);
    if (c.selectedSlot >= 0) {
        EXPECT_EQ(Selected(), Selection{c.selectedSlot});
        EXPECT_EQ(view->Anchor(), c.selectedSlot);
        EXPECT_NE(GetUpdateRect(list, nullptr, FALSE), 0); // repainted at once
    } else {
        EXPECT_EQ(Selected(), before);
    }
    EXPECT_EQ(Notifications(), c.notifications);
}

// UpSkipsTheEmptySlot: row 2 is slot 3 and the row above it is slot 1, so these two trade places
// and slot 1 becomes the selected and current one. At the ends the two directions differ: Up on
// the first row selects it again and notifies, while Down on the last row does neither.
INSTANTIATE_TEST_SUITE_P(
    UpAndDown, Moves,
    ::testing::Values(MoveCase{"UpSkipsTheEmptySlot", 2, false, -1, {0, 3, 1}, 1, 1},
                      MoveCase{"DownSkipsTheEmptySlot", 1, false, +1, {0, 3, 1}, 3, 1},
                      MoveCase{"UpOnTheFirstRowOnlySelectsIt", 0, false, -1, {0, 1, 3}, 0, 1},
                      MoveCase{"DownOnTheLastRowChangesNothing", 2, false, +1, {0, 1, 3}, -1, 0},
                      MoveCase{"AnEmptiedCurrentSlotMovesNothing", 1, true, -1, {0, 1, 3}, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotList, UvwMapMovesSwapEveryPerEntryValueAndPlatformsDoNotMove) {
    Open(NodeList::UVWMap);
    std::vector<INode*> n = Fill({0, 1});
    // Only slot 1 gets values of its own. After the swap these are in slot 0, and slot 1 holds the
    // defaults that slot 0 had, such as channel 2 and width 1.0.
    pb->SetValue(kMapCh, 0, 7, 1);
    pb->SetValue(kUvwWidth, 0, 2.5f, 1);
    pb->SetValue(kUvwZone, 0, 3.5f, 1);
    pb->SetValue(kUvwAngle, 0, 90.0f, 1);
    ClickRow(1);
    view->MoveCurrent(-1);
    EXPECT_EQ(Slots(kUvwNode), (std::vector<INode*>{n[1], n[0]}));
    EXPECT_EQ(pb->GetInt(kMapCh, 0, 0), 7);
    EXPECT_EQ(pb->GetFloat(kUvwWidth, 0, 0), 2.5f);
    EXPECT_EQ(pb->GetFloat(kUvwZone, 0, 0), 3.5f);
    EXPECT_EQ(pb->GetFloat(kUvwAngle, 0, 0), 90.0f);
    EXPECT_EQ(pb->GetInt(kMapCh, 0, 1), 2);
    EXPECT_EQ(pb->GetFloat(kUvwWidth, 0, 1), 1.0f);

    // Open drops the first window and view; the second list works on the same parameter block but
    // on another table.
    Open(NodeList::Platforms);
    std::vector<INode*> p = Fill({0, 1});
    ClickRow(1);
    view->MoveCurrent(-1);
    EXPECT_EQ(Slots(kPlatformNode), p);
}

// --- the Splines rows -----------------------------------------------------------------------

struct SplineList : ViewFixture {
    // This view keeps rows of its own, each naming a slot, and its clicks take row numbers. Row
    // and slot agree after RebuildRows but can drift apart through adds and removals.
    SplineListBoxView view;
    HWND list = nullptr;
    std::vector<INode*> Open(int count) {
        std::vector<INode*> n;
        for (int i = 0; i < count; ++i) {
            n.push_back(Shape(Numbered("Spline", i).c_str()));
            pb->SetValue(kSplineNode, 0, n.back(), i);
        }
        list = MakeList(NodeList::Splines);
        view.Attach(list);
        // The nodes were written straight into the block, so the rows have to be rebuilt before
        // the view shows them.
        view.RebuildRows(pb);
        view.ClearSelection();
        PumpMessages();
        return n;
    }
    std::vector<int> RowSlots() const {
        std::vector<int> out;
        for (int r = 0; r < view.RowCount(); ++r)
            out.push_back(view.RowSlot(r));
        return out;
    }
    int ScrollMax() const {
        int lo = 0, hi = 0;
        GetScrollRange(list, SB_VERT, &lo, &hi);
        return hi;
    }
};

TEST_F(SplineList, ANodeAddedAfterARemovalShowsLastUntilTheRowsAreRebuilt) {
    std::vector<INode*> n = Open(12);
    EXPECT_EQ(ScrollMax(), 2);
    view.Click(1, false, false);
    view.RemoveSelected();
    EXPECT_EQ(pb->GetINode(kSplineNode, 0, 1), nullptr);
    EXPECT_EQ(view.RowCount(), 11);
    // Eleven rows need a range of 1 only, but a removal leaves the range alone.
    EXPECT_EQ(ScrollMax(), 2); // kept until the next add
    EXPECT_EQ(view.Anchor(), 1);
    INode* added = Shape("Added");
    view.AddNode(added);
    EXPECT_EQ(pb->GetINode(kSplineNode, 0, 1), added);
    // The node went into slot 1, the first empty one, but its row is appended as number 11. The
    // list is also scrolled to its end so that the new row is visible.
    EXPECT_EQ(view.RowSlot(11), 1);
    EXPECT_TRUE(view.RowSelected(11));
    EXPECT_EQ(ScrollMax(), 2);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 2);
    view.RebuildRows(pb);
    // Rebuilding puts the rows back in slot order, so slot 1 is shown as row 1 again.
    EXPECT_EQ(view.RowSlot(1), 1);
    EXPECT_TRUE(view.RowSelected(1)); // the flag follows its slot
    // Unlike the slot lists, the Splines list does not notify on a removal or an add.
    EXPECT_EQ(Notifications(), 1);    // the click only
}

TEST_F(SplineList, ClicksRunOverRowIndices) {
    Open(5);
    view.Click(3, false, false);
    // Shift selects from the current row 3 back to row 1 and leaves row 3 current.
    view.Click(1, true, false);
    EXPECT_EQ(RowSlots(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(view.RowSelected(r), r >= 1 && r <= 3) << r;
    // Ctrl+Shift toggles rows 0 to 2 and leaves out the current row 3: row 0 comes on, 1 and 2 go
    // off, and 3 stays selected.
    view.Click(0, true, true);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(view.RowSelected(r), r == 0 || r == 3) << r;
    // The anchor stays on row 3 while the removal leaves two rows; a Shift range
    // from it stops at the last row.
    view.Click(4, false, true);
    // The first of these two clicks deselects row 3 and the second selects it again. Together they
    // change only the anchor, which the click on row 4 had moved. Rows 0, 3 and 4 are then
    // removed.
    view.Click(3, false, true);
    view.Click(3, false, true);
    view.RemoveSelected();
    ASSERT_EQ(RowSlots(), (std::vector<int>{1, 2}));
    view.Click(0, true, false);
    EXPECT_TRUE(view.RowSelected(0));
    EXPECT_TRUE(view.RowSelected(1));
    // Row 2 no longer exists, so this click does not notify; the seven counted are the clicks
    // before it.
    view.Click(2, false, false);
    EXPECT_EQ(Notifications(), 7);
}

TEST_F(SplineList, ARowWhoseNodeLeftTheScenePaintsEmptyAndGivesWayToTheNextAdd) {
    std::vector<INode*> n = Open(3);
    for (INode* node : n)
        node->SetWireColor(RGB(10, 200, 10));
    // The node is deleted from the scene and not through the view, so the view still has its row,
    // now without a node to draw.
    enginetest::TheScene().DeleteNode(n[1]);
    view.Repaint();
    PumpMessages();
    EXPECT_EQ(WindowPixel(list, 5, 8), RGB(10, 200, 10));
    for (int y = 15; y < 30; ++y)
        for (int x = 2; x < 128; ++x)
            ASSERT_EQ(WindowPixel(list, x, y), kListGrey) << x << "," << y;
    // Row 2 starts at y = 30, so its swatch is read at 38: the empty row keeps its place and the
    // rows below do not move up.
    EXPECT_EQ(WindowPixel(list, 5, 38), RGB(10, 200, 10));
    // The empty row still answers its clicks.
    UserClick(list, 40, 20);
    EXPECT_TRUE(view.RowSelected(1));
    // A new node takes the deleted node's slot; the stale row goes, so no slot
    // shows twice.
    INode* added = Shape("Added");
    view.AddNode(added);
    // The row that stood for slot 1 is dropped and the new one is appended, so the order is 0, 2,
    // 1 until the rows are rebuilt.
    EXPECT_EQ(RowSlots(), (std::vector<int>{0, 2, 1}));
    view.RebuildRows(pb);
    EXPECT_EQ(RowSlots(), (std::vector<int>{0, 1, 2}));
}

// --- binding and the window class -------------------------------------------------------------

TEST_F(SlotList, TheWindowHoldsTheWholeAddressOfItsView) {
    Open();
    const auto address = reinterpret_cast<std::uintptr_t>(view.get());
    // Storing only 32 bits of the pointer would go unnoticed for an address that fits into them,
    // so the check needs one above that limit.
    ASSERT_GT(address, 0xFFFFFFFFull) << "the heap lies below 4 GiB: the test proves nothing";
    EXPECT_EQ(GetWindowLongPtrW(list, GWLP_USERDATA), static_cast<LONG_PTR>(address));
    // Before Attach the window is the default window's.
    HWND bare = MakeList(NodeList::Insert);
    SetWindowTextW(bare, u"bare");
    MCHAR text[8];
    GetWindowTextW(bare, text, 8);
    EXPECT_EQ(MSTR(text), u"bare");
    // No view is attached to this window, so the press has to be answered without using one.
    EXPECT_EQ(SendMessageW(bare, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10)), 0);
    EXPECT_EQ(Notifications(), 0);
}

TEST_F(ViewFixture, TheFourClassesAreRegisteredAsTheModuleRegistersThem) {
    const NodeList lists[] = {NodeList::Splines, NodeList::Platforms, NodeList::Insert,
                              NodeList::UVWMap};
    const char* names[] = {"SplinesListBoxView", "PlatformListBoxView", "InsertListBoxView",
                           "UVWMapListBoxView"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(MStrToUtf8(FamilyOf(lists[i]).className), names[i]);
        WNDCLASSEXW wc{};
        ASSERT_TRUE(GetClassInfoExW(Module(), FamilyOf(lists[i]).className, &wc));
        EXPECT_EQ(wc.style, 0u);
        EXPECT_EQ(wc.lpfnWndProc, &ListClassProc);
        EXPECT_EQ(wc.hInstance, Module());
        EXPECT_EQ(wc.hCursor, nullptr);
        // Without a background brush the system erases nothing, so the painting has to cover the
        // whole client area itself.
        EXPECT_EQ(wc.hbrBackground, nullptr);
        EXPECT_EQ(RegisterListClass(lists[i], Module()), 0); // already there
        // A class can be unregistered only while none of its windows exists. It is registered
        // again straight away, so later tests find it.
        EXPECT_TRUE(UnregisterListClass(lists[i], Module()));
        EXPECT_NE(RegisterListClass(lists[i], Module()), 0);
    }
}

// --- painting -------------------------------------------------------------------------------

// A pixel close to the colour (text is anti-aliased) exists in the rectangle.
bool Shows(HWND w, COLORREF c, int left, int top, int right, int bottom) {
    // Compares the three colour bytes one by one and allows a difference of up to 40 in each.
    auto near = [](COLORREF a, COLORREF b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d =
                static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d < -40 || d > 40) return false;
        }
        return true;
    };
    // The right and bottom limits are not part of the rectangle.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (near(WindowPixel(w, x, y), c)) return true;
    return false;
}

TEST_F(SlotList, RowsPaintWithTheFixedColoursAndLeakNothing) {
    Open();
    std::vector<INode*> n = Fill({0, 1, 2});
    n[0]->SetWireColor(RGB(250, 0, 0));
    ClickRow(1);
    ClickRow(2, kCtrl);
    // The counts are taken before the pending paint, so an object or device context that painting
    // fails to give back would raise them.
    const int live = GdiLiveObjectCount(), open = GdiOpenDCCount();
    PumpMessages();
    EXPECT_EQ(GdiLiveObjectCount(), live);
    EXPECT_EQ(GdiOpenDCCount(), open);
    RECT r;
    GetClientRect(list, &r);
    // Frame: grey left and top, white right and bottom; grey below the rows.
    EXPECT_EQ(WindowPixel(list, 0, 60), kListFrameGrey);
    EXPECT_EQ(WindowPixel(list, 60, 0), kListFrameGrey);
    EXPECT_EQ(WindowPixel(list, r.right - 1, 60), kListWhite);
    EXPECT_EQ(WindowPixel(list, 60, r.bottom - 1), kListWhite);
    EXPECT_EQ(WindowPixel(list, 60, 100), kListGrey);
    struct Row {
        int y;
        COLORREF fill, outline, text;
    };
    // The fill shows the selection and the outline shows the current entry. Row 1 is selected
    // only; row 2 was clicked last and is both.
    const Row rows[] = {{0, kListGrey, kListGrey, kListBlack},
                        {15, kListSelectionBlue, kListGrey, kListWhite},
                        {30, kListSelectionBlue, kListAnchorBlue, kListWhite}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.y);
        // x = 125 lies right of the names, so y + 8 reads the bare fill and y + 1 the outline.
        // Text is looked for only from x = 11 on, past the swatch, whose own black outline would
        // otherwise count as text.
        EXPECT_EQ(WindowPixel(list, 125, row.y + 8), row.fill);
        EXPECT_EQ(WindowPixel(list, 125, row.y + 1), row.outline);
        EXPECT_EQ(WindowPixel(list, 1, row.y + 8), row.outline);
        EXPECT_EQ(WindowPixel(list, 3, row.y + 8), kListBlack); // swatch outline
        EXPECT_TRUE(Shows(list, row.text, 11, row.y + 2, 60, row.y + 15));
    }
    EXPECT_EQ(WindowPixel(list, 5, 8), RGB(250, 0, 0));
}

TEST_F(SlotList, PlatformRowsShowTwoLines) {
    Open(NodeList::Platforms);
    Fill({0});
    view->Repaint();
    PumpMessages();
    EXPECT_TRUE(Shows(list, kListBlack, 11, 3, 100, 15));
    // The second line lies in the lower half of the 30-pixel row, with the slopes and ids below
    // the name.
    EXPECT_TRUE(Shows(list, kListBlack, 11, 16, 100, 29));
    EXPECT_EQ(WindowPixel(list, 5, 27), WindowPixel(list, 5, 4)); // one tall swatch
}

// --- row texts ---------------------------------------------------------------------------------

struct TextCase {
    const char* name;
    NodeList list;
    int line;
    int type, id, split;
    float zone, width;
    const char* text;
};

struct Texts : ListFixture, ::testing::WithParamInterface<TextCase> {};

TEST_P(Texts, ReadTheEntrysValues) {
    const TextCase& c = GetParam();
    INode* n = Shape("Line01");
    // All values are written whatever the list; the expected texts show which of them a list uses.
    pb->SetValue(kInsertType, 0, c.type, 0);
    pb->SetValue(kInsertId, 0, c.id, 0);
    pb->SetValue(kInsertSplit, 0, c.split, 0);
    pb->SetValue(kUvwZone, 0, c.zone, 0);
    pb->SetValue(kUvwWidth, 0, c.width, 0);
    MCHAR text[kRowTextUnits];
    const int units = FormatRowText(c.list, pb, 0, n, c.line, text);
    EXPECT_EQ(MStrToUtf8(text), c.text);
    // The returned length leaves out the terminating null.
    EXPECT_EQ(units, static_cast<int>(MStrLen(text)));
}

// The id appears only for type 1, so InsertConstrain prints no "id: 5" although 5 is stored, while
// "split" is added whatever the type. For UVWMap "o:" takes the zone and "w:" the width, each with
// two decimals: 2.5 and 0.25 become "o:2.50" and "w: 0.25".
INSTANTIATE_TEST_SUITE_P(
    Family, Texts,
    ::testing::Values(
        TextCase{"Splines", NodeList::Splines, 0, 0, 2, 0, 1.0f, 1.0f, "Line01"},
        TextCase{"PlatformName", NodeList::Platforms, 0, 0, 2, 0, 1.0f, 1.0f, "Line01"},
        TextCase{"PlatformValues", NodeList::Platforms, 1, 0, 2, 0, 1.0f, 1.0f,
                 "45.0/45.0   2/3/4"},
        TextCase{"InsertConstrain", NodeList::Insert, 0, 0, 5, 0, 1.0f, 1.0f, "Line01"},
        TextCase{"InsertConstrainSplit", NodeList::Insert, 0, 0, 5, 1, 1.0f, 1.0f,
                 "Line01 | split"},
        TextCase{"InsertSetId", NodeList::Insert, 0, 1, 5, 1, 1.0f, 1.0f, "Line01 | id: 5 | split"},
        TextCase{"InsertHole", NodeList::Insert, 0, 2, 5, 0, 1.0f, 1.0f, "Line01 | hole"},
        TextCase{"UvwMapDefaults", NodeList::UVWMap, 0, 0, 2, 0, 1.0f, 1.0f,
                 "Line01 | mc: 2 | o:1.00 | w: 1.00 | a:0.00"},
        TextCase{"UvwMapZoneBeforeWidth", NodeList::UVWMap, 0, 0, 2, 0, 2.5f, 0.25f,
                 "Line01 | mc: 2 | o:2.50 | w: 0.25 | a:0.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFixture, ALongNameIsCutWithinTheRowTextAndNeverSplitsASurrogatePair) {
    INode* n = Shape("x");
    // Eight extra units filled with '#' lie behind the row text and would be overwritten by a
    // write past its end.
    MCHAR text[kRowTextUnits + 8];
    for (MCHAR& u : text)
        u = u'#';
    // Gives the first kRowTextUnits units the exact array type that is passed to FormatRowText,
    // while the guard units stay readable through text.
    MCHAR(&row)[kRowTextUnits] = *reinterpret_cast<MCHAR(*)[kRowTextUnits]>(text);

    n->SetName(MSTR(1000, u'a').c_str());
    // The name alone fills the row, so the fields that normally follow it are cut off and the last
    // unit holds the terminating null.
    EXPECT_EQ(FormatRowText(NodeList::UVWMap, pb, 0, n, 0, row), kRowTextUnits - 1);
    EXPECT_EQ(text[kRowTextUnits - 1], 0);
    EXPECT_EQ(text[kRowTextUnits], u'#'); // nothing written past the row text

    // 254 units, then a pair that would straddle the cut.
    n->SetName((MSTR(254, u'a') + u"\U0001F600").c_str());
    // A cut by units alone would keep the first half of the pair as the 255th unit. Both halves
    // are dropped instead, which leaves the 254 letters.
    EXPECT_EQ(FormatRowText(NodeList::Splines, pb, 0, n, 0, row), 254);
    EXPECT_EQ(text[253], u'a');
}

} // namespace
} // namespace listtest
