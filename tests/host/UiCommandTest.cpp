// `kestrum ui`: a user fills the four lists of an empty land object by picking the
// demo's nodes and editing the entries in the rollouts, presses "Generate
// Surface", and gets the terrain that the scene description naming the same lists
// builds; the rollouts' pictures show the selections in the lists' colours; bad
// script lines name their place.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "HostFixtures.h"
#include "host/DemoScene.h"
#include "land/NodeListBoxView.h"
#include "platform/ui/Png.h"
#include "platform/win32/user/Dialog.h"

namespace {

// The demo scene without its four lists.
std::string EmptyListsScene() {
    nlohmann::ordered_json scene = nlohmann::ordered_json::parse(DemoSceneJson());
    for (const char* list : {"Spline_Node", "Platform_Node", "Insert_Node", "UVW_Node"})
        scene["land"].erase(list);
    return scene.dump(1);
}

// The demo's lists as a user fills them: every pick, then the per-entry values
// typed and chosen in the rollouts; then a selection in every list.
const char* kFillScript = R"(# the demo's lists, picked
click Splines 1022
pick Ring_0
pick Ring_1
pick Ring_2
pick Ring_3
pick Ring_4
pick Ring_5
pick Line_0
pick Line_1
pick Line_2
pick Line_3
pick Line_4
rightclick viewport

click Platforms 1022
pick Pad
rightclick viewport
row Platforms 0
type Platforms 1115 40
type Platforms 1117 30

click Insert 1022
pick Pond
pick Road
rightclick viewport
row Insert 0
click Insert 1121      # "Set ID", so that the id can be typed
type Insert 1119 5
click Insert 1123      # "Hole"
row Insert 1
click Insert 1121
type Insert 1119 6
click Insert 1122      # "Do not change"
click Insert 1124      # "Split"

click UVWMap 1022
pick Road
rightclick viewport
row UVWMap 0
type UVWMap 1127 6
type UVWMap 1137 10

click Parameters 253
row Splines 1
row Splines 3 ctrl
row Insert 0
row Insert 1 ctrl
)";

struct UiSession : ::testing::Test {
    TempDir dir;
    fs::path scene = dir.path / "empty.json";
    fs::path script = dir.path / "fill.ui";
    fs::path out = dir.path / "ui";
    void SetUp() override { writeFile(scene, EmptyListsScene()); }
    RunResult Ui(const std::string& text) {
        writeFile(script, text);
        return run({"ui", scene.string(), "--out", out.string(), "--script", script.string()});
    }
};

TEST_F(UiSession, ListsFilledByPicksBuildTheTerrainOfTheSceneNamingThem) {
    RunResult r = Ui(kFillScript);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Orvelt_01: 43 actions, 1100 vertices, 2000 faces"), std::string::npos)
        << r.out;
    auto stats = nlohmann::json::parse(readFile(out / "stats.json"));
    EXPECT_TRUE(stats["result"].get<bool>());
    EXPECT_EQ(stats["insert_contours"], 2);

    const fs::path demo = dir.path / "demo.json";
    writeFile(demo, DemoSceneJson());
    ASSERT_EQ(run({"build", demo.string(), "--out", (dir.path / "built").string()}).status, 0);
    RunResult opened =
        run({"open", (out / "scene.kscene").string(), "--out", (dir.path / "opened").string()});
    ASSERT_EQ(opened.status, 0) << opened.err;
    const std::string built = readFile(dir.path / "built" / "terrain.obj");
    EXPECT_FALSE(built.empty());
    EXPECT_TRUE(readFile(dir.path / "opened" / "terrain.obj") == built);
}

// Where each rollout's list lies in its picture, and the rows the script left
// selected and current.
struct ListShot {
    const char* rollout;
    int listY; // dialog units
    int rowHeight;
    int selected[2]; // shown rows, -1 none
    int current;     // shown row
    int plain;       // a shown row neither selected nor current, -1 none
};

TEST_F(UiSession, TheRolloutsPicturesShowTheSelectionsInTheListsColours) {
    ASSERT_EQ(Ui(kFillScript).status, 0);
    // Splines scrolled to its end by the picks: shown row 1 is row 2.
    const ListShot shots[] = {{"Splines", 2, 15, {1, 3}, 3, 0},
                              {"Platforms", 2, 30, {0, -1}, 0, -1},
                              {"Insert", 2, 15, {0, 1}, 1, -1},
                              {"UVWMap", 49, 15, {0, -1}, 0, -1}};
    for (const ListShot& s : shots) {
        SCOPED_TRACE(s.rollout);
        RgbaImage img;
        std::string error;
        ASSERT_TRUE(
            ReadPng((out / (std::string("rollout_") + s.rollout + ".png")).string(), img, &error))
            << error;
        const int x0 = DialogUnitsToPixelsX(2), y0 = DialogUnitsToPixelsY(s.listY);
        auto at = [&](int x, int y) { return img.Pixel(x0 + x, y0 + y); };
        EXPECT_EQ(at(0, 60), kListFrameGrey);
        EXPECT_EQ(at(5, 0), kListFrameGrey);
        EXPECT_EQ(at(125, 153), kListGrey); // below the rows
        // A row's fill between its swatch and its text, and its box's left edge.
        for (int row : s.selected) {
            if (row < 0) continue;
            EXPECT_EQ(at(10, row * s.rowHeight + 8), kListSelectionBlue) << row;
            EXPECT_EQ(at(1, row * s.rowHeight + 8), row == s.current ? kListAnchorBlue : kListGrey)
                << row;
        }
        if (s.plain >= 0) {
            EXPECT_EQ(at(10, s.plain * s.rowHeight + 8), kListGrey);
            EXPECT_EQ(at(1, s.plain * s.rowHeight + 8), kListGrey);
        }
    }
}

TEST_F(UiSession, WithoutAScriptTheRolloutsAndTheSceneAreWritten) {
    RunResult r = run({"ui", scene.string(), "--out", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* title : {"Splines", "Platforms", "Insert", "UVWMap", "Parameters"})
        EXPECT_TRUE(fs::exists(out / (std::string("rollout_") + title + ".png"))) << title;
    EXPECT_TRUE(fs::exists(out / "scene.kscene"));
    EXPECT_FALSE(fs::exists(out / "stats.json"));
    // Generate Surface on the empty lists builds nothing: status 1, as for build.
    r = Ui("click Parameters 253\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(nlohmann::json::parse(readFile(out / "stats.json"))["result"].get<bool>());
}

struct BadScript {
    const char* name;
    const char* text;
    const char* error; // after "FILE:"
};

struct BadScripts : UiSession, ::testing::WithParamInterface<BadScript> {};

TEST_P(BadScripts, NameTheirLineAndWriteNothing) {
    RunResult r = Ui(GetParam().text);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, script.string() + ":" + GetParam().error + "\n");
    EXPECT_FALSE(fs::exists(out / "scene.kscene"));
    EXPECT_FALSE(fs::exists(out / "rollout_Splines.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Ui, BadScripts,
    ::testing::Values(BadScript{"Malformed", "click Splines 1022\nclick Splines\n",
                                "2: click needs a rollout and a control id"},
                      BadScript{"NoSuchNode", "click Splines 1022\npick Nowhere\n",
                                "2: no node named \"Nowhere\" in the scene"},
                      BadScript{"PickWithoutMode", "pick Ring_0\n",
                                "1: no pick mode is active (press a list's \"Add\" first)"},
                      BadScript{"RowBelowTheList", "row Splines 10\n",
                                "1: row 10 lies below the list of \"Splines\" (it shows 10 rows)"},
                      BadScript{"NoSuchRollout", "click Nowhere 1\n",
                                "1: no rollout \"Nowhere\" is open"},
                      BadScript{"NoSuchControl", "click Splines 4242\n",
                                "1: the rollout \"Splines\" has no control 4242"},
                      BadScript{"NoList", "row Parameters 0\n",
                                "1: the rollout \"Parameters\" has no node list"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiSession, AScriptThatCannotBeReadOrAMissingOutFolderIsRefused) {
    RunResult r = run(
        {"ui", scene.string(), "--out", out.string(), "--script", (dir.path / "none.ui").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot read the script " + (dir.path / "none.ui").string() + "\n");
    EXPECT_EQ(run({"ui", scene.string()}).status, 2);
    EXPECT_EQ(run({"ui", scene.string(), "--out", out.string(), "--threads", "2"}).status, 2);
}

} // namespace
