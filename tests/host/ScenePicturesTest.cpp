// The host's pictures of a scene: sizes, what each node shows as, and refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/Commands.h"
#include "host/ScenePictures.h"
#include "platform/core/Interface.h"
#include "platform/scene/INode.h"
#include "platform/ui/Png.h"
#include "platform/viewport/ViewCamera.h"

namespace fs = std::filesystem;

namespace {

// Draws a small known scene to PNG files and checks their sizes and single pixels. SetUp builds a
// flat ground and a red line in the scene held by the Interface, which is reset before and after
// each test so that nothing carries over. The tests draw either directly with WriteScenePictures
// or through the command line with Kestrum, then load the result with Read. To know which pixel to
// look at, they set up a ViewCamera with the scene's box and the picture's size and project world
// points through it.
struct Pictures : ::testing::Test {
    Interface* ip = GetCOREInterface();
    // The process id alone is enough here: the tests of one process run one after another, and
    // TearDown removes the folder before the next SetUp.
    fs::path dir = fs::temp_directory_path() / ("kestrum-pictures-" + std::to_string(::getpid()));
    INode* ground = nullptr; // two faces over 0..200 x 0..100, material ids 0 and 1
    INode* line = nullptr;   // along y = 50 at height 10
    void SetUp() override {
        ip->Reset();
        fs::create_directories(dir);
        auto* tri = CreateNewTriObject();
        Mesh& m = tri->mesh;
        m.setNumVerts(4);
        m.setVert(0, 0, 0, 0), m.setVert(1, 200, 0, 0), m.setVert(2, 200, 100, 0),
            m.setVert(3, 0, 100, 0);
        m.setNumFaces(2);
        // Both faces share the diagonal from vertex 0 to vertex 2, the line y = x / 2, and run
        // counterclockwise seen from above, so both face up.
        m.faces[0].setVerts(0, 1, 2);
        m.faces[1].setVerts(0, 2, 3);
        m.faces[1].setMatID(1);
        ground = ip->GetScene().CreateObjectNode(tri, u"Ground");
        auto* shape = new SplineShape;
        PolyLine l;
        l.Append(PolyPt(Point3(20.0f, 50.0f, 10.0f)));
        l.Append(PolyPt(Point3(180.0f, 50.0f, 10.0f)));
        shape->shape.Append(l);
        line = ip->GetScene().CreateObjectNode(shape, u"Line");
        // Pure red makes the line easy to recognise in a pixel and gives simple numbers when it is
        // blended.
        line->SetWireColor(RGB(255, 0, 0));
    }
    void TearDown() override {
        ip->Reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A gtest ASSERT cannot be used in a function that returns a value, so a failed read is
    // recorded and the test goes on with whatever the image holds.
    RgbaImage Read(const fs::path& file) {
        RgbaImage img;
        EXPECT_TRUE(ReadPng((dir / file).string(), img)) << file;
        return img;
    }
    // The host's command line; answers the exit status, the error text in *err.
    int Kestrum(std::vector<std::string> args, std::string* err = nullptr) {
        args.insert(args.begin(), "kestrum");
        std::vector<const char*> argv;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        std::ostringstream out, errors;
        int status = RunCommand(static_cast<int>(argv.size()), argv.data(), out, errors);
        if (err) *err = errors.str();
        return status;
    }
};

TEST_F(Pictures, TopAndPerspectiveViewsOfTheGivenWidthShowTheTerrainShadedAndTheRestAsWires) {
    std::string error;
    ASSERT_TRUE(WriteScenePictures(dir, ip->GetRootNode(), ground, 200, error)) << error;
    RgbaImage top = Read("top.png"), view = Read("view.png");
    EXPECT_EQ(top.width, 200);
    // The ground is 200 by 100, so a width of 200 gives a height of 200 * 100 / 200 = 100.
    EXPECT_EQ(top.height, 100); // the box's aspect
    EXPECT_EQ(view.width, 200);
    // The perspective view has a fixed 4:3 shape whatever the scene's box: 200 * 3 / 4 = 150.
    EXPECT_EQ(view.height, 150);
    // Where the camera puts the two faces and the line.
    ViewCamera cam = ViewCamera::TopOrtho(Box3(Point3(0, 0, 0), Point3(200, 100, 10)), 200, 100);
    // Gives the colour at the pixel a world point lands on. It holds only while the camera above
    // has the same box and size as the drawn picture; the box reaches z = 10 because of the line.
    auto at = [&](float x, float y, float z) {
        Point3 s;
        cam.WorldToScreen(Point3(x, y, z), s);
        return top.Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    // At x = 150 the diagonal is at y = 75, so y = 20 lies on face 0; at x = 50 it is at y = 25,
    // so y = 80 lies on face 1.
    COLORREF lower = at(150, 20, 0), upper = at(50, 80, 0);
    EXPECT_NE(lower, upper); // material ids 0 and 1 in palette colours
    EXPECT_NE(lower, top.Pixel(0, 0));
    // The middle of the line, 10 above the ground, so nothing covers it and the red is unmixed.
    EXPECT_EQ(at(100, 50, 10), RGB(255, 0, 0));
    EXPECT_FALSE(ground->MtlIdPalette()); // the scene is left as it was
}

TEST_F(Pictures, LinesUnderTheSeeThroughTerrainShowAtHalfStrength) {
    // Both ends move from z = 10 to z = -10, which puts the line under the ground and changes the
    // scene's box to z from -10 to 0. The camera below uses that new box.
    static_cast<SplineShape*>(line->GetObjectRef())->shape.lines[0].pts[0].p.z = -10.0f;
    static_cast<SplineShape*>(line->GetObjectRef())->shape.lines[0].pts[1].p.z = -10.0f;
    std::string error;
    ASSERT_TRUE(WriteScenePictures(dir, ip->GetRootNode(), ground, 200, error)) << error;
    RgbaImage top = Read("top.png");
    ViewCamera cam = ViewCamera::TopOrtho(Box3(Point3(0, 0, -10), Point3(200, 100, 0)), 200, 100);
    Point3 onLine, beside;
    cam.WorldToScreen(Point3(60.0f, 50.0f, -10.0f), onLine); // under face 1
    // Six units to the side but still on face 1, where the diagonal is at y = 30. The face is
    // flat, so this pixel gives its shade without the line.
    cam.WorldToScreen(Point3(60.0f, 56.0f, 0.0f), beside);
    COLORREF face = top.Pixel(int(beside.x), int(beside.y)),
             mixed = top.Pixel(int(onLine.x), int(onLine.y));
    // The mean of face and line, with halves rounded up. A face red of 100 gives (100 + 255 + 1) /
    // 2 = 178. The line has no green, so a face green of 101 gives (101 + 1) / 2 = 51.
    EXPECT_EQ(GetRValue(mixed), (GetRValue(face) + 255 + 1) / 2);
    EXPECT_EQ(GetGValue(mixed), (GetGValue(face) + 1) / 2);
}

TEST_F(Pictures, BuildAndOpenWriteThePicturesOfTheGivenSize) {
    // Two lines at different heights, which the land refers to by node name.
    std::ofstream(dir / "scene.json") << R"({"nodes": [
        {"name": "Low", "shape": {"lines": [{"points": [[0,0,0],[100,0,0]]}]}},
        {"name": "High", "shape": {"lines": [{"points": [[0,100,20],[100,100,25]]}]}}],
      "land": {"params": {"Interations": 4}, "Spline_Node": ["Low", "High"]}})";
    const std::string built = (dir / "built").string(), opened = (dir / "opened").string();
    ASSERT_EQ(
        Kestrum({"build", (dir / "scene.json").string(), "--out", built, "--image-size", "96"}), 0);
    EXPECT_EQ(Read("built/top.png").width, 96);
    // The 4:3 shape again: 96 * 3 / 4 = 72.
    EXPECT_EQ(Read("built/view.png").height, 72);
    // No image size is given here, so the default width must apply, not the 96 used for the build.
    ASSERT_EQ(Kestrum({"open", (dir / "built" / "scene.kscene").string(), "--out", opened}), 0);
    EXPECT_EQ(Read("opened/top.png").width, kPictureDefaultWidth);
    // The values just outside both limits, a word and an empty argument. The test creates no
    // x.kscene, so the expected message has to come from checking the argument, not from reading
    // the scene.
    for (const char* bad : {"15", "8193", "wide", ""}) {
        std::string err;
        EXPECT_EQ(Kestrum({"open", "x.kscene", "--out", opened, "--image-size", bad}, &err), 2)
            << bad;
        EXPECT_NE(err.find("--image-size takes a whole number from 16 to 8192"), std::string::npos)
            << err;
    }
}

TEST_F(Pictures, BadWidthsAndUnwritableFoldersAreRefusedWithTheReason) {
    std::string error;
    EXPECT_FALSE(WriteScenePictures(dir, ip->GetRootNode(), ground, 8, error));
    EXPECT_NE(error.find("from 16 to 8192"), std::string::npos) << error;
    // Cleared so that the next check cannot match text from the first refusal.
    error.clear();
    EXPECT_FALSE(
        WriteScenePictures(dir / "missing" / "folder", ip->GetRootNode(), ground, 64, error));
    // Width and scene are valid here, so only the absent folder can fail; the reason names the
    // picture that could not be written.
    EXPECT_NE(error.find("top.png"), std::string::npos) << error;
    // A scene without a terrain node still draws its wires.
    EXPECT_TRUE(WriteScenePictures(dir, ip->GetRootNode(), nullptr, 64, error)) << error;
}

} // namespace
