// The ramp control through the user's mouse and keys: hits and inserts on the
// 200-pixel band, drags with their clamping and merging, Shift copies, Control
// colour dialogs, right-click deletion, the posts to the parent, and what the
// band and the markers look like.
#include <cmath>
#include <string>

#include "RampControlFixtures.h"
#include "platform/ui/Png.h"

namespace texmaptest {
namespace {

constexpr float kW = 193.0f; // band width of the 200-pixel client

// The ramp position of a press at x on the band (mirrored at 0, held in [0, 1]).
float PressAt(int x) {
    float pos = std::fabs(static_cast<float>(x - 4) / kW);
    return pos > 1.0f ? 1.0f : pos;
}

TEST_F(RampControlFixture, BandGeometryOfATwoHundredPixelClient) {
    RECT r = RampClientRect(window, ramp.markerSize);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.right, 196);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, kHeight);
    ramp.markerSize = 7; // integer halves: 3 on each side
    r = RampClientRect(window, ramp.markerSize);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.right, 197);
}

struct ClickCase {
    const char* name;
    int x;
    int count;      // markers after the click
    float grey;     // grey level of the marker hit; below 0 when one was inserted
    float position; // where the release left the selected marker
};

class RampClick : public RampControlFixture, public ::testing::WithParamInterface<ClickCase> {};

// Tolerance 8/193: a press within it (strictly) hits, farther off inserts. The
// release then puts the marker at the release position.
const ClickCase kClicks[] = {
    {"AtTheBandStartHitsMarkerZero", 4, 3, 0.0f, 0.0f},
    {"LeftOfTheBandMirrorsAndHitsMarkerZero", 0, 3, 0.0f, 0.0f},
    {"SevenPixelsInStillHits", 11, 3, 0.0f, 7.0f / kW},
    {"ExactlyTheToleranceAwayInserts", 12, 4, -1.0f, 8.0f / kW},
    {"BetweenMarkersInserts", 52, 4, -1.0f, 48.0f / kW},
    {"NearTheMiddleHitsTheMiddleMarker", 100, 3, 0.5f, 96.0f / kW},
    {"AtTheBandEndHitsMarkerOne", 196, 3, 1.0f, 192.0f / kW},
    {"RightOfTheBandHitsMarkerOne", 199, 3, 1.0f, 1.0f},
};

TEST_P(RampClick, SelectsOrInsertsAndReportsTheMarkerOnRelease) {
    const ClickCase& c = GetParam();
    const AColor bandColour = ramp.PlainColorAt(PressAt(c.x));
    Click(c.x);
    ASSERT_EQ(ramp.MarkerCount(), c.count);
    const int s = Selected();
    ASSERT_GE(s, 0);
    const RampMarker& m = ramp.Markers()[s];
    EXPECT_FLOAT_EQ(m.position, c.position);
    EXPECT_EQ(m.flags, MarkerSelected); // the drop ended the drag
    if (c.grey < 0.0f) {
        // The new marker takes the colour the band showed there.
        EXPECT_EQ(m.color, bandColour);
        EXPECT_EQ(m.transparencyColor, AColor(0.0f, 0.0f, 0.0f, 0.0f));
    } else {
        EXPECT_EQ(m.color, AColor(c.grey, c.grey, c.grey, 1.0f));
    }
    EXPECT_TRUE(Posts(kRampMarkerMoved).empty());
    ASSERT_EQ(Posts(kRampMarkerChosen).size(), 1u);
    EXPECT_EQ(Posts(kRampMarkerChosen)[0].wParam, reinterpret_cast<WPARAM>(window));
    EXPECT_EQ(Posts(kRampMarkerChosen)[0].lParam, MarkerParam(s));
    EXPECT_EQ(GetCapture(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Clicks, RampClick, ::testing::ValuesIn(kClicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RampControlFixture, APressCapturesAndStartsADragWithoutPosting) {
    struct Case {
        int x;
        int dragged;
    } cases[] = {{0, 0}, {100, 1}, {199, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ramp.Reset();
        UserMouseDown(window, c.x, kMid);
        EXPECT_EQ(GetCapture(), window);
        EXPECT_EQ(ramp.MarkerCount(), 3);
        EXPECT_EQ(ramp.Markers()[c.dragged].flags, MarkerSelected | MarkerDragging);
        EXPECT_EQ(Selected(), c.dragged);
        EXPECT_TRUE(RampPosts().empty());
        ramp.SetFlags(MarkerDragging, false);
        UserMouseUp(window, c.x, kMid);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

struct DragCase {
    const char* name;
    std::vector<int> xs; // press, then moves; released at the last
    std::vector<float> positions;
    int selected; // index after the drop, -1 when the merge erased the dragged marker
    float grey;   // grey level of the dragged marker
};

class RampDrag : public RampControlFixture, public ::testing::WithParamInterface<DragCase> {};

const DragCase kDrags[] = {
    {"WithinTheBand", {100, 120, 150}, {0.0f, 146.0f / kW, 1.0f}, 1, 0.5f},
    {"PastTheLeftEndIsErasedByMarkerZero", {100, 50, -40}, {0.0f, 1.0f}, -1, 0.5f},
    {"PastTheRightEndTakesTheEndsPlace", {100, 150, 260}, {0.0f, 1.0f}, 1, 0.5f},
    {"PastANeighbourReSorts", {4, 60, 150}, {0.5f, 146.0f / kW, 1.0f}, 1, 0.0f},
};

TEST_P(RampDrag, MovesClampsMergesAndReportsEveryStep) {
    const DragCase& c = GetParam();
    Drag(c.xs);
    EXPECT_EQ(Positions(), c.positions);
    EXPECT_EQ(Selected(), c.selected);
    const size_t moves = c.xs.size() - 1; // UserDrag moves to the release point too
    EXPECT_EQ(Posts(kRampMarkerMoved).size(), moves);
    for (const RampPost& p : RampPosts())
        EXPECT_EQ(p.wParam, reinterpret_cast<WPARAM>(window));
    // The step that merged the dragged marker away ended the drag: its move
    // reported null and the release reports nothing.
    ASSERT_FALSE(RampPosts().empty());
    EXPECT_EQ(RampPosts().back().msg, c.selected >= 0 ? kRampMarkerChosen : kRampMarkerMoved);
    EXPECT_EQ(RampPosts().back().lParam, MarkerParam(c.selected));
    if (c.selected >= 0) {
        EXPECT_EQ(ramp.Markers()[c.selected].color, AColor(c.grey, c.grey, c.grey, 1.0f));
    }
    for (const RampMarker& m : ramp.Markers())
        EXPECT_EQ(m.flags & MarkerDragging, 0u);
}

INSTANTIATE_TEST_SUITE_P(Drags, RampDrag, ::testing::ValuesIn(kDrags),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RampControlFixture, AMoveWithAKeyOrAnotherButtonHeldDoesNotDrag) {
    struct Case {
        const char* name;
        int key; // held during the move (0: none)
        bool rightButton;
    } cases[] = {{"Shift", VK_SHIFT, false}, {"Control", VK_CONTROL, false}, {"Right", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ramp.Reset();
        RampPosts().clear();
        UserMouseDown(window, 100, kMid);
        if (c.key) HoldKey(c.key);
        if (c.rightButton) UserMouseDown(window, 100, kMid, MouseButton::Right);
        UserMouseMove(window, 150, kMid);
        EXPECT_FLOAT_EQ(ramp.Markers()[1].position, 0.5f);
        EXPECT_TRUE(Posts(kRampMarkerMoved).empty());
        ReleaseAllKeys();
        // Released away from every marker, the right button deletes nothing.
        if (c.rightButton) UserMouseUp(window, 52, kMid, MouseButton::Right);
        UserMouseUp(window, 100, kMid);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(RampControlFixture, AMoveWithoutADraggedMarkerChangesNothing) {
    UserMouseMove(window, 150, kMid);
    ramp.SetFlags(MarkerDragging, false);
    EXPECT_EQ(Positions(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_TRUE(RampPosts().empty());
}

TEST_F(RampControlFixture, AShiftPressCopiesTheSelectedMarkerWithItsMaps) {
    ramp.SelectMarker(1);
    RampMarker* middle = ramp.MutableMarker(1);
    Texmap* map = reinterpret_cast<Texmap*>(static_cast<std::uintptr_t>(0x1000));
    middle->color = AColor(0.2f, 0.6f, 0.9f, 1.0f);
    middle->colorMap = map;
    middle->inShape = RampGamma;
    ramp.SortAndMerge();
    RampPosts().clear();

    HoldKey(VK_SHIFT);
    UserMouseDown(window, 52, kMid);
    UserMouseMove(window, 150, kMid); // Shift held: no drag
    UserMouseUp(window, 52, kMid);
    ReleaseAllKeys();

    ASSERT_EQ(Positions(), (std::vector<float>{0.0f, 48.0f / kW, 0.5f, 1.0f}));
    const RampMarker& copy = ramp.Markers()[1];
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(copy.color, AColor(0.2f, 0.6f, 0.9f, 1.0f));
    EXPECT_EQ(copy.colorMap, map);
    EXPECT_EQ(copy.inShape, RampGamma);
    EXPECT_EQ(ramp.Markers()[2].colorMap, map); // shared, not moved
    EXPECT_TRUE(Posts(kRampMarkerMoved).empty());
    ASSERT_EQ(Posts(kRampMarkerChosen).size(), 1u);
    EXPECT_EQ(Posts(kRampMarkerChosen)[0].lParam, MarkerParam(1));
    ramp.MutableMarker(1)->colorMap = nullptr;
    ramp.MutableMarker(2)->colorMap = nullptr;
}

TEST_F(RampControlFixture, AShiftPressWithoutASelectedMarkerOnlyCapturesAndReleases) {
    // A drag onto marker 0 erases the dragged marker and leaves none selected.
    Drag({100, 4});
    ASSERT_EQ(Selected(), -1);
    const std::vector<float> before = Positions();
    RampPosts().clear();
    HoldKey(VK_SHIFT);
    UserMouseDown(window, 52, kMid);
    EXPECT_EQ(GetCapture(), window);
    UserMouseUp(window, 52, kMid);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Positions(), before);
    EXPECT_EQ(Selected(), -1);
    EXPECT_TRUE(RampPosts().empty());
}

TEST_F(RampControlFixture, AControlClickEditsADisplayColourOfEveryMarker) {
    struct Case {
        const char* name;
        int x;
        const char16_t* title; // null: no dialog
        bool active;
    } cases[] = {{"SelectedMarker", 4, u"Setup active marker color", true},
                 {"OtherMarker", 100, u"Setup reactive marker color", false},
                 {"NoMarker", 52, nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ramp.Reset();
        ClearColorDialogTitles();
        RampPosts().clear();
        const AColor blue(0.0f, 0.0f, 1.0f, 0.0f);
        ScriptColorDialog(blue);
        HoldKey(VK_CONTROL);
        Click(c.x);
        ReleaseAllKeys();
        ClearColorDialogScript();
        if (!c.title) {
            EXPECT_TRUE(ColorDialogTitles().empty());
        } else {
            ASSERT_EQ(ColorDialogTitles().size(), 1u);
            EXPECT_EQ(ColorDialogTitles()[0], c.title);
        }
        for (const RampMarker& m : ramp.Markers()) {
            EXPECT_EQ(m.activeColor, c.title && c.active ? blue : AColor(1.0f, 0.0f, 0.0f, 0.0f));
            EXPECT_EQ(m.inactiveColor,
                      c.title && !c.active ? blue : AColor(0.0f, 1.0f, 0.0f, 0.0f));
        }
        EXPECT_EQ(Selected(), 0); // the selection stays
        EXPECT_EQ(ramp.MarkerCount(), 3);
        EXPECT_TRUE(RampPosts().empty());
        // The repaint shows the new colour on the marker's triangles at once.
        const COLORREF tip = WindowPixel(window, 4, 1);
        EXPECT_EQ(tip, c.title && c.active ? RGB(0, 0, 255) : RGB(255, 0, 0));
    }
}

struct RightClickCase {
    const char* name;
    int markers; // 2 or 3 (the default ramp less its middle marker, or whole)
    int selectBefore;
    int x;
    std::vector<float> positions;
    int selected;
};

class RampRightClick : public RampControlFixture,
                       public ::testing::WithParamInterface<RightClickCase> {};

const RightClickCase kRightClicks[] = {
    {"DeletesTheMarkerAndSelectsTheOneBefore", 3, 2, 100, {0.0f, 1.0f}, 0},
    {"DeletingMarkerZeroSelectsTheNewMarkerZero", 3, 1, 4, {0.5f, 1.0f}, 0},
    {"FarFromEveryMarkerDeletesNothing", 3, 2, 52, {0.0f, 0.5f, 1.0f}, 2},
    {"TwoMarkersStay", 2, 1, 196, {0.0f, 1.0f}, 1},
};

TEST_P(RampRightClick, DeletesWhileMoreThanTwoRemainAndReportsTheSelection) {
    const RightClickCase& c = GetParam();
    if (c.markers == 2) ramp.DeleteMarkerAt(0.5f, 0.001f);
    ramp.SelectMarker(c.selectBefore);
    PostMessageW(window, kRampRepaint, 0, 0);
    PumpMessages();
    UserRightClick(window, c.x, kMid);
    EXPECT_EQ(Positions(), c.positions);
    EXPECT_EQ(Selected(), c.selected);
    ASSERT_EQ(Posts(kRampMarkerChosen).size(), 1u);
    EXPECT_EQ(Posts(kRampMarkerChosen)[0].lParam, MarkerParam(c.selected));
    // Repainted: the selected marker's triangles are the active colour.
    const int tip = 4 + static_cast<int>(kW * ramp.Markers()[c.selected].position);
    EXPECT_EQ(WindowPixel(window, tip, 1), RGB(255, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(RightClicks, RampRightClick, ::testing::ValuesIn(kRightClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// Band columns at the middle row: the margins show the ramp below 0 and above 1,
// column x the ramp at (x - 3.5) / 193.
TEST_F(RampControlFixture, TheBandShowsTheRampColumnByColumn) {
    EXPECT_EQ(Pixel(0), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(3), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(4), RGB(1, 1, 1));
    EXPECT_EQ(Pixel(100), RGB(125, 125, 125)); // 0.5: the segment from the middle at u = 0
    EXPECT_EQ(Pixel(196), RGB(254, 254, 254));
    EXPECT_EQ(Pixel(197), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(199), RGB(255, 255, 255));
    // Every column is one colour from top to bottom between the triangles.
    for (int x : {20, 60, 140, 180})
        for (int y = 0; y < kHeight; ++y)
            EXPECT_EQ(Pixel(x, y), Pixel(x)) << x << "," << y;
}

// Marker triangles: base on the band's edge, markerSize wide, tip markerSize in.
TEST_F(RampControlFixture, MarkersAreTrianglesOnBothEdgesInTheirDisplayColours) {
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    struct Probe {
        int x, y;
        COLORREF colour;
    } probes[] = {
        {4, 1, red},     {4, 23, red},     {1, 0, red},     {1, 24, red},     // marker 0, selected
        {100, 1, green}, {100, 23, green}, {97, 0, green},  {103, 24, green}, // 0.5
        {197, 1, green}, {197, 23, green}, {199, 0, green},                   // 1
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    // The tips end markerSize from the edge; outside the triangles the band shows.
    EXPECT_NE(Pixel(100, 8), green);
    EXPECT_NE(Pixel(100, 16), green);
    EXPECT_NE(Pixel(96, 6), green);
    EXPECT_EQ(Pixel(100, kMid), RGB(125, 125, 125));
}

TEST_F(RampControlFixture, ColoursReachTheScreenHeldInZeroToOne) {
    RampMarker m(0.0f, AColor(1.2f, -0.1f, 0.5f, 1.0f), AColor(0.0f, 0.0f, 0.0f, 0.0f), 1, 1, 0, 0);
    m.activeColor = AColor(1.2f, -0.1f, 0.5f, 0.0f);
    m.flags = MarkerSelected;
    ramp.ReplaceMarkers({m});
    PostMessageW(window, kRampRepaint, 0, 0);
    PumpMessages();
    EXPECT_EQ(Pixel(150), RGB(255, 0, 128));
    EXPECT_EQ(Pixel(4, 1), RGB(255, 0, 128));
}

TEST_F(RampControlFixture, PaintingLeavesNoPenBrushRegionOrContextBehind) {
    const int objects = GdiLiveObjectCount();
    const int contexts = GdiOpenDCCount();
    InvalidateRect(window, nullptr, TRUE);
    PumpMessages(); // WM_PAINT, whose erase paints the ramp
    Drag({100, 120, 150});
    HoldKey(VK_CONTROL);
    Click(4);
    ReleaseAllKeys();
    UserRightClick(window, 4, kMid);
    EXPECT_EQ(GdiLiveObjectCount(), objects);
    EXPECT_EQ(GdiOpenDCCount(), contexts);
}

TEST_F(RampControlFixture, AnUnboundWindowGetsTheDefaultProcessing) {
    HWND loose = CreateWindowExW(0, kGradientRampClass, u"", WS_CHILD | WS_VISIBLE, 10, 40, 200, 10,
                                 parent, nullptr, RampModule(), nullptr);
    EXPECT_EQ(RampFromWindow(loose), nullptr);
    UserClick(loose, 52, 5);
    UserRightClick(loose, 52, 5);
    PostMessageW(loose, kRampRepaint, 0, 0);
    PumpMessages();
    EXPECT_EQ(WindowPixel(loose, 52, 5), CLR_INVALID); // nothing drawn
    EXPECT_TRUE(RampPosts().empty());
    EXPECT_EQ(ramp.MarkerCount(), 3);

    // An interface object and its window end together.
    IGradientRamp* bound = BindGradientRamp(loose, &ramp);
    EXPECT_EQ(RampFromWindow(loose), bound);
    EXPECT_EQ(bound->GetHwnd(), loose);
    EXPECT_TRUE(bound->IsEnabled());
    bound->Disable();
    EXPECT_TRUE(bound->IsEnabled());
    EXPECT_EQ(bound->Execute(1, 2, 3), 0);
    delete bound;
    EXPECT_FALSE(IsWindow(loose));
    EXPECT_EQ(BindGradientRamp(loose, &ramp), nullptr);
}

TEST_F(RampControlFixture, TheClassIsRegisteredWithTheControlsSettings) {
    WNDCLASSEXW wc{};
    ASSERT_TRUE(GetClassInfoExW(RampModule(), kGradientRampClass, &wc));
    EXPECT_EQ(wc.style, 0x23u);
    EXPECT_EQ(wc.lpfnWndProc, &GradientRampWndProc);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_EQ(wc.hInstance, RampModule());
    EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hbrBackground, GetStockObject(HOLLOW_BRUSH));
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(RegisterGradientRampClass(RampModule()), 0); // the name is taken
}

// An owner's editor that makes the list-changing edits on the ramp and logs them.
class LoggingEditor : public RampEditor {
  public:
    explicit LoggingEditor(GradientRamp& ramp) : ramp_(ramp) {}
    RampMarker* InsertMarker(float position, const AColor& color) override {
        log.push_back("insert");
        return ramp_.InsertMarker(position, color);
    }
    RampMarker* DuplicateSelected(float position) override {
        log.push_back("duplicate");
        return ramp_.DuplicateSelected(position);
    }
    void DeleteMarkerAt(float position, float tolerance) override {
        log.push_back("delete");
        ramp_.DeleteMarkerAt(position, tolerance);
    }
    RampMarker* MoveMarker(int index, float position) override {
        log.push_back("move " + std::to_string(index));
        return ramp_.MoveMarker(index, position);
    }
    std::vector<std::string> log;

  private:
    GradientRamp& ramp_;
};

TEST_F(RampControlFixture, ListChangingEditsGoThroughTheOwnersEditor) {
    LoggingEditor editor(ramp);
    control->editor = &editor;
    Drag({52, 60}); // insert, then move and drop the new marker (index 1)
    HoldKey(VK_SHIFT);
    Click(150); // duplicate, then drop the copy (index 3)
    ReleaseAllKeys();
    UserRightClick(window, 150, kMid); // delete the copy
    EXPECT_EQ(editor.log, (std::vector<std::string>{"insert", "move 1", "move 1", "duplicate",
                                                    "move 3", "delete"}));
    EXPECT_EQ(Positions(), (std::vector<float>{0.0f, 56.0f / kW, 0.5f, 1.0f}));
    control->editor = nullptr;
}

// Pictures of the default ramp and of one the user edited: a marker dragged, one
// inserted and recoloured (through the ramp), a display colour changed.
TEST_F(RampControlFixture, ScreenshotsOfTheDefaultAndAnEditedRamp) {
    const std::string dir = ::testing::TempDir();
    ASSERT_TRUE(SaveWindowPng(window, dir + "kestrum_ramp_default.png"));
    RgbaImage image;
    ASSERT_TRUE(ReadPng(dir + "kestrum_ramp_default.png", image));
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    EXPECT_EQ(image.Pixel(0, kMid), RGB(0, 0, 0));
    EXPECT_EQ(image.Pixel(199, kMid), RGB(255, 255, 255));
    EXPECT_EQ(image.Pixel(4, 1), RGB(255, 0, 0));

    Drag({100, 150}); // middle marker to 146/193
    Click(52);        // a new marker at 48/193
    ramp.MutableMarker(1)->color = AColor(0.9f, 0.1f, 0.1f, 1.0f);
    ramp.SortAndMerge();
    ScriptColorDialog(AColor(1.0f, 1.0f, 0.0f));
    HoldKey(VK_CONTROL);
    Click(52); // the selected marker's active colour becomes yellow
    ReleaseAllKeys();
    ASSERT_TRUE(SaveWindowPng(window, dir + "kestrum_ramp_edited.png"));
    ASSERT_TRUE(ReadPng(dir + "kestrum_ramp_edited.png", image));
    EXPECT_EQ(image.Pixel(0, kMid), RGB(0, 0, 0));
    EXPECT_EQ(image.Pixel(199, kMid), RGB(255, 255, 255));
    const int newTip = 4 + static_cast<int>(kW * (48.0f / kW));
    EXPECT_EQ(image.Pixel(newTip, 1), RGB(255, 255, 0));
    EXPECT_EQ(image.Pixel(newTip, 23), RGB(255, 255, 0));
    EXPECT_EQ(image.Pixel(150, 1), RGB(0, 255, 0)); // the dragged marker, not selected
    EXPECT_EQ(image.Pixel(4, 1), RGB(0, 255, 0));
    // The band is red at the new marker and darker again towards the moved one.
    const COLORREF atNew = image.Pixel(newTip + 1, kMid);
    EXPECT_GT(GetRValue(atNew), 200);
    EXPECT_LT(GetGValue(atNew), 60);
}

} // namespace
} // namespace texmaptest
