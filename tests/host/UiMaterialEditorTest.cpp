// `kestrum ui` with the scene's texture map open in the material editor: the map's
// rollout is pictured beside the land object's; a script that drags a ramp marker
// and recolours it, or drops another node's map on a marker, changes the picture
// that `kestrum render` draws of the saved scene; the new actions read as they
// should and bad lines name their place.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "HostFixtures.h"
#include "host/DemoScene.h"
#include "host/UiScript.h"
#include "platform/ui/Png.h"
#include "platform/win32/user/Dialog.h"

namespace {

// The demo scene, with a material on a node besides the land's, or without the
// land's material.
std::string Demo(bool landMaterial, const char* padMaterialColour = nullptr) {
    nlohmann::ordered_json scene = nlohmann::ordered_json::parse(DemoSceneJson());
    if (!landMaterial) scene["land"].erase("material");
    if (padMaterialColour) {
        for (auto& node : scene["nodes"])
            if (node["name"] == "Pad")
                node["material"] = nlohmann::ordered_json::parse(
                    std::string(
                        R"({"class": "OrveltBorder", "markers": [{"position": 0, "color": )") +
                    padMaterialColour + R"(}, {"position": 1, "color": )" + padMaterialColour +
                    "}]}");
    }
    return scene.dump(1);
}

// The ramp control of dialog 101 in a picture of the rollout: its client origin.
struct RampInPicture {
    int x0 = DialogUnitsToPixelsX(7), y0 = DialogUnitsToPixelsY(24);
};

// In the ramp control (306 pixels, band 4 to 302, W 299) marker t's tip column.
int Tip(float t) {
    return 4 + static_cast<int>(299.0f * t);
}

struct MaterialEditorSession : ::testing::Test {
    TempDir dir;
    fs::path scene = dir.path / "demo.json";
    fs::path script = dir.path / "edit.ui";
    fs::path out = dir.path / "ui";
    RunResult Ui(const std::string& sceneText, const std::string& scriptText) {
        writeFile(scene, sceneText);
        writeFile(script, scriptText);
        return run({"ui", scene.string(), "--out", out.string(), "--script", script.string()});
    }
    RgbaImage Picture(const fs::path& png) {
        RgbaImage img;
        std::string error;
        EXPECT_TRUE(ReadPng(png.string(), img, &error)) << error;
        return img;
    }
    // Pixels of a render whose colour the test asks about.
    template <class Pred> int Count(const fs::path& png, Pred pred) {
        const RgbaImage img = Picture(png);
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                n += pred(img.Pixel(x, y));
        return n;
    }
    RunResult Render(const fs::path& sceneFile, const fs::path& to) {
        return run({"render", sceneFile.string(), "--out", to.string(), "--size", "240", "240",
                    "--threads", "3"});
    }
};

TEST_F(MaterialEditorSession, TheMapsRolloutOpensBesideTheLandObjects) {
    ASSERT_EQ(Ui(Demo(true), "").status, 0);
    const RgbaImage img = Picture(out / "rollout_OrveltBorder.png");
    const RampInPicture r;
    // The band's end columns: the demo's first marker (0.35, 0.08, 0.05) and its
    // last (0.42, 0.58, 0.34); marker 0 selected (red), the others green.
    EXPECT_EQ(img.Pixel(r.x0, r.y0 + 20), RGB(89, 20, 13));
    EXPECT_EQ(img.Pixel(r.x0 + 305, r.y0 + 20), RGB(107, 148, 87));
    EXPECT_EQ(img.Pixel(r.x0 + Tip(0.0f), r.y0 + 1), RGB(255, 0, 0));
    EXPECT_EQ(img.Pixel(r.x0 + Tip(0.45f), r.y0 + 1), RGB(0, 255, 0));
    EXPECT_EQ(img.Pixel(r.x0 + Tip(0.45f), r.y0 + 38), RGB(0, 255, 0));
    EXPECT_EQ(img.Pixel(r.x0 + Tip(1.0f), r.y0 + 1), RGB(0, 255, 0));
    EXPECT_TRUE(fs::exists(out / "rollout_Parameters.png"));

    // Without a texture map nothing opens, and a script cannot name it.
    RunResult none = Ui(Demo(false), "click OrveltBorder 284\n");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, script.string() + ":1: no rollout \"OrveltBorder\" is open\n");
    out = dir.path / "ui-plain";
    ASSERT_EQ(Ui(Demo(false), "").status, 0);
    EXPECT_TRUE(fs::exists(out / "rollout_Parameters.png"));
    EXPECT_FALSE(fs::exists(out / "rollout_OrveltBorder.png"));
}

// Orange-brown lines of the demo's map against the green ground.
bool Orange(COLORREF c) {
    return GetRValue(c) > 150 && GetRValue(c) > GetGValue(c) + 30 && GetBValue(c) < 110;
}
bool Blue(COLORREF c) {
    return GetBValue(c) > 120 && GetBValue(c) > GetRValue(c) + 40 &&
           GetBValue(c) > GetGValue(c) + 20;
}

TEST_F(MaterialEditorSession, ADraggedAndRecolouredMarkerShowsInTheRender) {
    const std::string edit = "click Parameters 253            # Generate Surface\n"
                             "press OrveltBorder 259 138 20   # the marker at 0.45\n"
                             "move OrveltBorder 259 190 20\n"
                             "move OrveltBorder 259 244 20\n"
                             "release OrveltBorder 259 244 20 # now at 240/299\n"
                             "color 0.1 0.3 0.9\n"
                             "click OrveltBorder 284          # its colour, in the dialog\n";
    RunResult r = Ui(Demo(true), edit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("7 actions, 1100 vertices"), std::string::npos) << r.out;
    const RgbaImage img = Picture(out / "rollout_OrveltBorder.png");
    const RampInPicture p;
    EXPECT_EQ(img.Pixel(p.x0 + 244, p.y0 + 1), RGB(255, 0, 0)); // selected, at its new place
    EXPECT_EQ(img.Pixel(p.x0 + Tip(0.0f), p.y0 + 1), RGB(0, 255, 0));
    const COLORREF band = img.Pixel(p.x0 + 243, p.y0 + 20); // just before the marker
    EXPECT_GT(GetBValue(band), 220);
    EXPECT_LT(GetRValue(band), 40);

    // The saved scene draws with the edited ramp: blue lines instead of orange.
    const fs::path demo = dir.path / "demo-built";
    ASSERT_EQ(run({"build", scene.string(), "--out", demo.string()}).status, 0);
    ASSERT_EQ(Render(demo / "scene.kscene", dir.path / "before").status, 0);
    RunResult drawn = Render(out / "scene.kscene", dir.path / "after");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const fs::path before = dir.path / "before" / "render.png";
    const fs::path after = dir.path / "after" / "render.png";
    EXPECT_GT(Count(before, Orange), 100);
    EXPECT_EQ(Count(before, Blue), 0);
    EXPECT_GT(Count(after, Blue), 100);
    EXPECT_LT(Count(after, Orange), Count(before, Orange) / 4);
}

TEST_F(MaterialEditorSession, AMapDroppedOnAMarkerButtonShowsInTheRender) {
    // Pad's map is blue everywhere; dropped as marker 0's colour map it draws
    // the lines where marker 0's colour showed.
    const std::string padScene = Demo(true, "[0, 0, 1]");
    ASSERT_EQ(Ui(padScene, "click Parameters 253\n").status, 0);
    ASSERT_EQ(Render(out / "scene.kscene", dir.path / "plain").status, 0);
    RunResult r = Ui(padScene, "click Parameters 253\ndrop OrveltBorder 289 Pad\n"
                               "choose OrveltBorder 275 3\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Render(out / "scene.kscene", dir.path / "dropped").status, 0);
    EXPECT_GT(Count(dir.path / "dropped" / "render.png", Blue),
              Count(dir.path / "plain" / "render.png", Blue) + 50);
    // A Shift-press copies the selected marker, a right click deletes one.
    r = Ui(Demo(true), "press OrveltBorder 259 70 20 shift\nrelease OrveltBorder 259 70 20\n"
                       "rightclick OrveltBorder 259 138 20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbaImage img = Picture(out / "rollout_OrveltBorder.png");
    const RampInPicture p;
    EXPECT_EQ(img.Pixel(p.x0 + 70, p.y0 + 1), RGB(255, 0, 0));         // the copy, selected
    EXPECT_NE(img.Pixel(p.x0 + Tip(0.45f), p.y0 + 1), RGB(0, 255, 0)); // deleted
    EXPECT_EQ(img.Pixel(p.x0 + 4, p.y0 + 1), RGB(0, 255, 0));
}

TEST(MaterialEditorScript, ReadsTheNewActions) {
    const std::string text = "press OrveltBorder 259 10 20 shift\n"
                             "move OrveltBorder 259 30 20 ctrl\n"
                             "release OrveltBorder 259 30 21\n"
                             "rightclick OrveltBorder 259 4 5\n"
                             "color 0.5 0 1\n"
                             "color cancel\n"
                             "drop OrveltBorder 289 \"Pad 2\"\n"
                             "choose OrveltBorder 277 4\n";
    UiScript s;
    std::string error;
    ASSERT_TRUE(ParseUiScript("s.ui", text, s, error)) << error;
    ASSERT_EQ(s.actions.size(), 8u);
    const UiAction& press = s.actions[0];
    EXPECT_EQ(press.kind, UiAction::Press);
    EXPECT_EQ(press.rollout, "OrveltBorder");
    EXPECT_EQ(press.control, 259);
    EXPECT_EQ(press.x, 10);
    EXPECT_EQ(press.y, 20);
    EXPECT_TRUE(press.shift && !press.ctrl);
    EXPECT_EQ(s.actions[1].kind, UiAction::Move);
    EXPECT_TRUE(s.actions[1].ctrl);
    EXPECT_EQ(s.actions[2].kind, UiAction::Release);
    EXPECT_EQ(s.actions[2].y, 21);
    EXPECT_EQ(s.actions[3].kind, UiAction::RightClick);
    EXPECT_EQ(s.actions[3].x, 4);
    EXPECT_EQ(s.actions[4].kind, UiAction::Color);
    EXPECT_FLOAT_EQ(s.actions[4].rgb[0], 0.5f);
    EXPECT_FLOAT_EQ(s.actions[4].rgb[2], 1.0f);
    EXPECT_FALSE(s.actions[4].cancel);
    EXPECT_TRUE(s.actions[5].cancel);
    EXPECT_EQ(s.actions[6].kind, UiAction::Drop);
    EXPECT_EQ(s.actions[6].text, "Pad 2");
    EXPECT_EQ(s.actions[7].kind, UiAction::Choose);
    EXPECT_EQ(s.actions[7].number, 4);
}

TEST(MaterialEditorScript, MalformedLinesNameTheirPlace) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"press OrveltBorder 259 10", "press needs a rollout, a control id and a pixel (x y)"},
        {"move OrveltBorder 259 10 x", "'10 x' is not a pixel (two numbers, 0 to 4095)"},
        {"release OrveltBorder 259 10 4096", "'10 4096' is not a pixel (two numbers, 0 to 4095)"},
        {"press OrveltBorder 259 1 2 alt", "unexpected 'alt' after the pixel (shift or ctrl)"},
        {"rightclick OrveltBorder 259 -1 3", "'-1 3' is not a pixel (two numbers, 0 to 4095)"},
        {"press OrveltBorder x 1 2", "'x' is not a control id"},
        {"color 1.5 0 0", "color needs red, green and blue in 0..1, or the word cancel"},
        {"color 0 0", "color needs red, green and blue in 0..1, or the word cancel"},
        {"color nan 0 0", "color needs red, green and blue in 0..1, or the word cancel"},
        {"drop OrveltBorder 289", "drop needs a rollout, a control id and a node name"},
        {"choose OrveltBorder 275",
         "choose needs a rollout, a list's control id and an entry number"},
        {"choose OrveltBorder 275 -1", "'-1' is not an entry number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        UiScript s;
        std::string error;
        EXPECT_FALSE(ParseUiScript("s.ui", std::string("key Return\n") + c.line + "\n", s, error));
        EXPECT_EQ(error, std::string("s.ui:2: ") + c.error);
    }
}

TEST_F(MaterialEditorSession, DroppingANodeWithoutAMapNamesTheLine) {
    RunResult r = Ui(Demo(true), "color 1 0 0\ndrop OrveltBorder 289 Pond\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, script.string() + ":2: the node \"Pond\" has no texture map\n");
    EXPECT_FALSE(fs::exists(out / "scene.kscene"));
}

} // namespace
