// The command-line host end to end: bad scenes are refused with a message that
// names the place, good scenes build and write their three files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/fixtures/ContourLines.h"
#include "engine/LandParams.h"
#include "engine/Mapping.h"
#include "engine/TerrainBuilder.h"
#include "land/LandParamBlock.h"
#include "HostFixtures.h"
#include "host/Commands.h"
#include "host/DemoScene.h"
#include "host/ObjIO.h"
#include "host/SceneFile.h"
#include "module/HostRelease.h"
#include "platform/core/Interface.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/PolyShape.h"
#include "platform/params/ParamBlock2.h"

namespace fs = std::filesystem;

namespace {

// A small valid scene: two sloped height lines and a pad, few levels.
const char* kSmallScene = R"({
  "nodes": [
    {"name": "Low", "shape": {"lines": [{"closed": false, "points": [[0,0,0],[100,0,0],[100,10,2]]}]}},
    {"name": "High", "shape": {"lines": [{"closed": false, "points": [[0,100,20],[100,100,25]]}]}},
    {"name": "Pad", "mesh": {"vertices": [[40,40,12],[60,40,12],[60,60,12],[40,60,12]],
                             "faces": [[0,1,2],[0,2,3]]}}
  ],
  "land": {
    "name": "Site",
    "params": {"Interations": 5},
    "Spline_Node": ["Low", "High"],
    "Platform_Node": [{"node": "Pad", "Slope_Up": 45, "Slope_Down": 30}]
  }
})";

}  // namespace

// Several cases build their scene by joining strings around kLine, so json owns its text, while
// the other two fields point at literals. The name becomes the test's suffix through the lambda at
// the end of the instantiation, and gtest accepts only letters, digits and underscores there, with
// no duplicates.
struct BadScene {
    const char* name;
    std::string json;
    // Matched with find, so a fragment is enough. Most cases give the JSON path together with the
    // reason, which pins the place as well as the kind of refusal.
    const char* message;   // must appear in the error text
};

class BadSceneTest : public ::testing::TestWithParam<BadScene> {};

// A refusal is told from a build that answers false in two ways: the status is 2 and not 1, and
// stats.json is absent, whereas a build that answers false does write its statistics. Checking
// terrain.obj alone would not separate the two.
TEST_P(BadSceneTest, IsRefusedWithItsPlaceAndStatusTwo) {
    TempDir dir;
    const fs::path scene = dir.path / "scene.json";
    writeFile(scene, GetParam().json);
    RunResult r = run({"build", scene.string(), "--out", (dir.path / "out").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "out" / "terrain.obj"));
    EXPECT_FALSE(fs::exists(dir.path / "out" / "stats.json"));
}

// A complete node object without a trailing comma, so that cases can join copies of it.
// DuplicateName puts it in twice, and the second copy, nodes[1], is the one that must be blamed.
const std::string kLine = R"({"name": "L", "shape": {"lines": [{"points": [[0,0,0],[10,0,1]]}]}})";
// A mesh node without its closing brace, for keys to follow.
const std::string kMeshNode = R"({"name": "M", "mesh": {"vertices": [[0,0,0]], "faces": []})";

// Each scene keeps the rest of its text valid, so that the named defect is what stops it. The
// numbers sit just past a limit: 4294967296 is 2^32 and would wrap to 0 in 32 bits, and
// -2147483649 is one below the smallest int. 1e999 overflows even a double, while 3.5e38 fits a
// double but not a float, hence two different messages. The 1e30 scaling is regular on paper, but
// its determinant of 1e90 does not fit a float.
INSTANTIATE_TEST_SUITE_P(
    Scenes, BadSceneTest,
    ::testing::Values(
        BadScene{"NotJson", "{nodes: ", "not valid JSON"},
        BadScene{"UnknownTopKey", R"({"nodes": [], "land": {}, "extra": 1})", "extra: unknown key"},
        BadScene{"MissingLand", R"({"nodes": []})", "missing \"land\""},
        BadScene{
            "TwoNumbers",
            R"({"nodes": [{"name": "A", "shape": {"lines": [{"points": [[0,0,0],[1,2]]}]}}], "land": {}})",
            "nodes[0].shape.lines[0].points[1]: expected three numbers"},
        BadScene{"WrongType",
                 R"({"nodes": [{"name": "A", "hidden": 3, "shape": {"lines": []}}], "land": {}})",
                 "nodes[0].hidden: expected true or false"},
        BadScene{"DuplicateName", R"({"nodes": [)" + kLine + "," + kLine + R"(], "land": {}})",
                 "nodes[1].name: duplicate node name"},
        BadScene{"UnknownNode",
                 R"({"nodes": [)" + kLine + R"(], "land": {"Spline_Node": ["Nope"]}})",
                 "land.Spline_Node[0]: no node is named \"Nope\""},
        BadScene{"NonFinite",
                 "{\"nodes\": [{\"name\": \"A\",\n \"shape\": {\"lines\": [{\"points\": "
                 "[[0,0,1e999]]}]}}], \"land\": {}}",
                 "line 2: number 1e999 is not finite"},
        BadScene{"UnreadableObj",
                 R"({"nodes": [{"name": "A", "mesh": {"obj": "missing.obj"}}], "land": {}})",
                 "nodes[0].mesh.obj: cannot read"},
        BadScene{"UnknownParam", R"({"nodes": [], "land": {"params": {"Iterations": 5}}})",
                 "land.params.Iterations: unknown parameter"},
        BadScene{"FractionalInt", R"({"nodes": [], "land": {"params": {"Interations": 2.5}}})",
                 "land.params.Interations: expected a whole number"},
        BadScene{"UnknownEntryKey",
                 R"({"nodes": [)" + kLine +
                     R"(], "land": {"Platform_Node": [{"node": "L", "Slope": 3}]}})",
                 "land.Platform_Node[0].Slope: unknown key"},
        BadScene{
            "FaceOutOfRange",
            R"({"nodes": [{"name": "M", "mesh": {"vertices": [[0,0,0]], "faces": [[0,1,2]]}}], "land": {}})",
            "nodes[0].mesh.faces[0]: vertex index out of range"},
        // Whole numbers beyond int range are refused, never wrapped.
        BadScene{"BeyondUnsigned64",
                 R"({"nodes": [], "land": {"params": {"Interations": 18446744073709551615}}})",
                 "land.params.Interations: number 18446744073709551615 is out of range"},
        BadScene{"BeyondInt32", R"({"nodes": [], "land": {"params": {"Spline_ID": 4294967296}}})",
                 "land.params.Spline_ID: number 4294967296 is out of range"},
        BadScene{"BelowInt32", R"({"nodes": [], "land": {"params": {"Spline_ID": -2147483649}}})",
                 "number -2147483649 is out of range"},
        // Floats the build holds as floats must be finite as floats.
        BadScene{
            "PointBeyondFloat",
            R"({"nodes": [{"name": "A", "shape": {"lines": [{"points": [[0,0,3.5e38]]}]}}], "land": {}})",
            "nodes[0].shape.lines[0].points[0]: number 3.5e+38 is beyond float range"},
        BadScene{"ParameterBeyondFloat",
                 R"({"nodes": [], "land": {"params": {"Dummy_Size": 1e39}}})",
                 "land.params.Dummy_Size: number 1e+39 is beyond float range"},
        // Transforms the build cannot invert.
        BadScene{"SingularLandTransform",
                 R"({"nodes": [], "land": {"transform": [[1,0,0],[0,1,0],[0,0,0],[0,0,0]]}})",
                 "land.transform: the transform cannot be inverted"},
        BadScene{"SingularNodeTransform",
                 R"({"nodes": [{"name": "A", "transform": [[0,0,0],[0,1,0],[0,0,1],[5,5,0]],
                                "shape": {"lines": []}}], "land": {}})",
                 "nodes[0].transform: the transform cannot be inverted"},
        BadScene{
            "NoInverseInFloats",
            R"({"nodes": [], "land": {"transform": [[1e30,0,0],[0,1e30,0],[0,0,1e30],[0,0,0]]}})",
            "land.transform: the transform cannot be inverted"},
        // OBJ files that are no files.
        BadScene{"EmptyObjPath", R"({"nodes": [{"name": "A", "mesh": {"obj": ""}}], "land": {}})",
                 "nodes[0].mesh.obj: expected a file path"},
        BadScene{"ObjIsAFolder", R"({"nodes": [{"name": "A", "mesh": {"obj": "."}}], "land": {}})",
                 "is a folder, not a file to read"},
        BadScene{"ObjIsADevice",
                 R"({"nodes": [{"name": "A", "mesh": {"obj": "/dev/zero"}}], "land": {}})",
                 "/dev/zero is a device, not a file to read"}),
    [](const ::testing::TestParamInfo<BadScene>& i) { return std::string(i.param.name); });

// A pipe is refused at once, not waited for; so are a scene that is no file, an
// OBJ file beyond the size limit (sparse, so nothing is written), a binary file
// and an OBJ statement that does not exist.
TEST(CommandsTest, FilesThatAreNoTextFilesAreRefused) {
    TempDir dir;
    const fs::path pipe = dir.path / "pipe.obj";
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
    // A reader that opened the path before looking at its type would hang this test instead of
    // failing it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    { std::ofstream big(dir.path / "big.obj"); }
    // resize_file needs an existing file, which is why an empty one is created and closed first.
    // 513 << 20 is 537,919,488 bytes, one megabyte over the limit of 512.
    fs::resize_file(dir.path / "big.obj", std::uintmax_t(513) << 20);
    // The length is given because construction from a plain literal would end at the zero byte: 8
    // characters for the first line, then the zero, 0x7f and three letters make 13. The literal is
    // split after \x7f because a hex escape takes every hex digit that follows, and E is one. The
    // zero byte lies on the second line, which the expected message names.
    writeFile(dir.path / "binary.obj", std::string("v 0 0 0\n\0\x7f"
                                                   "ELF",
                                                   13));
    // The unknown statement stands between valid vertices and a valid face, so a reader that
    // skipped it would accept the whole file.
    writeFile(dir.path / "unknown.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nfrobnicate 1 2\nf 1 2 3\n");
    // The same limit as in the PointBeyondFloat scene, but met by the OBJ reader, which gives the
    // place as file and line.
    writeFile(dir.path / "huge.obj", "v 0 0 3.5e38\n");
    struct Case {
        const char* obj;
        const char* message;
    };
    for (const Case& c :
         {Case{"pipe.obj", "pipe.obj is a pipe"}, Case{"big.obj", "larger than 512 MB"},
          Case{"binary.obj", "binary.obj:2: binary data"},
          Case{"unknown.obj", "unknown.obj:4: unknown statement 'frobnicate'"},
          Case{"huge.obj", "huge.obj:1: vertex is beyond float range"}}) {
        // scene.json is overwritten for each case and names the OBJ file without a folder, since
        // both lie side by side. A scene with an empty land ends with status 1 when nothing else
        // is wrong (see AFailedBuildLeavesNoOtherBuildsMeshes), so status 2 here points at the OBJ
        // file.
        writeFile(dir.path / "scene.json",
                  std::string(R"({"nodes": [{"name": "P", "mesh": {"obj": ")") + c.obj +
                      R"("}}], "land": {}})");
        RunResult r = run(
            {"build", (dir.path / "scene.json").string(), "--out", (dir.path / "out").string()});
        EXPECT_EQ(r.status, 2) << c.obj;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The rule also holds for the path given on the command line. The pipe made above and the
    // temporary folder itself stand in for a scene file, and both messages share the same ending.
    for (const fs::path& scene : {pipe, dir.path}) {
        RunResult r = run({"build", scene.string(), "--out", (dir.path / "out").string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("not a file to read"), std::string::npos) << r.err;
    }
}

// Every exit-1 message names the build's real cause.
TEST(CommandsTest, ABuildThatAnswersFalseNamesItsCause) {
    struct Case {
        const char* scene;
        const char* message;
    };
    // The percent sign marks the place of the last point's height. It must stay the only one in
    // the text, because the lambda below replaces the first it finds.
    const std::string line =
        R"({"name": "L", "shape": {"lines": [{"points": [[0,0,0],[100,0,1],[100,100,%]]}]}})";
    // The height is passed as text so that the digits reach the reader exactly as written in the
    // call. The template is copied before the replacement, so each call starts from an unfilled
    // one.
    auto scene = [&](const char* z, int it) {
        std::string l = line;
        l.replace(l.find('%'), 1, z);
        return R"({"nodes": [)" + l + R"(], "land": {"params": {"Interations": )" +
               std::to_string(it) + R"(}, "Spline_Node": ["L"]}})";
    };
    // Both strings must outlive the loop, because each Case holds only a pointer into them. Each
    // scene has a single cause: level 16 with a harmless height runs out of budget, while level 4
    // is small and carries 3.4028234e38. That number rounds to the largest finite float, so the
    // reader lets it pass and the arithmetic of the heightfield is what overflows.
    const std::string budget = scene("2", 16), range = scene("3.4028234e38", 4);
    for (const Case& c :
         {Case{budget.c_str(), "at \"Interations\" 16 the build needs more memory than its budget"},
          Case{range.c_str(), "heights leave float range in the heightfield"}}) {
        TempDir dir;
        writeFile(dir.path / "scene.json", c.scene);
        RunResult r = run(
            {"build", (dir.path / "scene.json").string(), "--out", (dir.path / "out").string()});
        // Status 1, not 2: the scene itself is valid and was read, and it is the build that gave
        // up.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was built"), std::string::npos) << r.err;
        // The statistics are written for a failed build too. Parsing throws when the file is
        // missing or empty, so this line also checks that it is there.
        auto stats = nlohmann::json::parse(readFile(dir.path / "out" / "stats.json"));
        EXPECT_NE(stats["failure"].get<std::string>(), "");
    }
}

// A build that answers false after one that built replaces the whole set: its
// statistics alone, no meshes of the earlier build beside them.
TEST(CommandsTest, AFailedBuildLeavesNoOtherBuildsMeshes) {
    TempDir dir;
    const fs::path out = dir.path / "out";
    writeFile(dir.path / "good.json", kSmallScene);
    // Both required keys are present, so the reader accepts this scene and the build is what
    // answers false. A scene refused with status 2 would not reach the step that replaces the
    // output set.
    writeFile(dir.path / "bad.json", R"({"nodes": [], "land": {}})");
    ASSERT_EQ(run({"build", (dir.path / "good.json").string(), "--out", out.string()}).status, 0);
    // Without this precondition the checks below for absent meshes would pass even if nothing had
    // ever been written.
    ASSERT_TRUE(fs::exists(out / "terrain.obj"));
    EXPECT_EQ(run({"build", (dir.path / "bad.json").string(), "--out", out.string()}).status, 1);
    EXPECT_FALSE(fs::exists(out / "terrain.obj"));
    EXPECT_FALSE(fs::exists(out / "outline.obj"));
    auto stats = nlohmann::json::parse(readFile(out / "stats.json"));
    EXPECT_FALSE(stats["result"].get<bool>());
    EXPECT_EQ(stats["vertices"].get<int>(), 0);
    // The way back: a folder that holds only the statistics of a failed build must take a full set
    // again.
    ASSERT_EQ(run({"build", (dir.path / "good.json").string(), "--out", out.string()}).status, 0);
    EXPECT_TRUE(fs::exists(out / "terrain.obj") && fs::exists(out / "outline.obj"));
    EXPECT_TRUE(nlohmann::json::parse(readFile(out / "stats.json"))["result"].get<bool>());
}

// Inserts that Triangle cannot take: the summary and the statistics say that the
// generator's mesh was kept, and why.
TEST(CommandsTest, TheSummarySaysWhenTheGeneratorsMeshWasKept) {
    TempDir dir;
    // Without the variable the path is relative, so the test then has to run from the folder that
    // contains tests/data.
    const char* data = std::getenv("KESTRUM_TEST_DATA");
    const fs::path scene =
        fs::path(data ? data : "tests/data") / "repro" / "crossing_inserts_200.json";
    RunResult r = run({"build", scene.string(), "--out", (dir.path / "out").string()});
    // Keeping the generator's mesh is not a failure: the terrain is built and the status stays 0.
    // Only the summary and the statistics tell the difference.
    ASSERT_EQ(r.status, 0) << r.err;
    // The parentheses matter. The fallback text contains "not re-triangulated", so a search for
    // the bare word would find it and fail although the summary is right.
    EXPECT_EQ(r.out.find("(re-triangulated)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not re-triangulated: the insert contours cross too often"),
              std::string::npos)
        << r.out;
    auto stats = nlohmann::json::parse(readFile(dir.path / "out" / "stats.json"));
    EXPECT_FALSE(stats["triangle_ran"].get<bool>());
    EXPECT_NE(stats["triangle_fallback"].get<std::string>().find("cross too often"),
              std::string::npos);
}

TEST(CommandsTest, BadObjFileNamesItsLine) {
    TempDir dir;
    writeFile(dir.path / "pad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 7\n");
    writeFile(dir.path / "scene.json", R"({"nodes": [{"name": "P", "mesh": {"obj": "pad.obj"}}], "land": {}})");
    RunResult r = run({"build", (dir.path / "scene.json").string(), "--out", (dir.path / "out").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("pad.obj:3"), std::string::npos) << r.err;
}

// No command, an unknown command, a missing output folder and a thread count of zero share their
// status with refused scenes. Status 1 stands for a build that ran and answered false, so a
// calling script can tell the two apart.
TEST(CommandsTest, UsageErrorsGiveStatusTwo) {
    EXPECT_EQ(run({}).status, 2);
    EXPECT_EQ(run({"frobnicate"}).status, 2);
    EXPECT_EQ(run({"build", "scene.json"}).status, 2);
    EXPECT_EQ(run({"build", "scene.json", "--out", "x", "--threads", "0"}).status, 2);
}

// Here a shape is picked and has a line, so the empty result comes from the segments and not from
// an empty node list. The outcome must still be the ordinary one of a failed build: status 1 and
// statistics, but no mesh.
TEST(CommandsTest, SceneWithoutSegmentsAnswersOne) {
    // Only a vertical line: no segment has an XY extent, so the build answers false.
    TempDir dir;
    writeFile(dir.path / "scene.json", R"({"nodes": [{"name": "V", "shape": {"lines": [{"points": [[5,5,0],[5,5,10]]}]}}],
                                           "land": {"Spline_Node": ["V"]}})");
    RunResult r = run({"build", (dir.path / "scene.json").string(), "--out", (dir.path / "out").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing was built"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path / "out" / "terrain.obj"));
    auto stats = nlohmann::json::parse(readFile(dir.path / "out" / "stats.json"));
    EXPECT_FALSE(stats["result"].get<bool>());
}

TEST(CommandsTest, SmallSceneBuildsAndReportsItsPhases) {
    TempDir dir;
    writeFile(dir.path / "scene.json", kSmallScene);
    RunResult r = run({"build", (dir.path / "scene.json").string(), "--out", (dir.path / "out").string(),
                       "--threads", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The summary line begins with the land's name from the scene.
    EXPECT_NE(r.out.find("Site:"), std::string::npos);

    const std::string obj = readFile(dir.path / "out" / "terrain.obj");
    auto stats = nlohmann::json::parse(readFile(dir.path / "out" / "stats.json"));
    EXPECT_TRUE(stats["result"].get<bool>());

    int v = 0, f = 0;
    std::istringstream lines(obj);
    for (std::string l; std::getline(lines, l);) {
        // rfind with position 0 matches only at the start of the line. The blank after the letter
        // keeps lines such as "vt" and "vn" out of the count, which would otherwise exceed the
        // number of vertices.
        v += l.rfind("v ", 0) == 0;
        f += l.rfind("f ", 0) == 0;
    }
    EXPECT_GT(f, 0);
    EXPECT_EQ(v, stats["vertices"].get<int>());
    EXPECT_EQ(f, stats["faces"].get<int>());
    EXPECT_NE(obj.find("usemtl mtl_1"), std::string::npos);
    EXPECT_NE(obj.find("usemtl mtl_2"), std::string::npos);   // the pad's own id

    // Phases in the order the build opens them, with the platform node's name.
    std::vector<std::string> starts;
    // The progress array holds entries of more than one kind, and only those with a "start" key
    // open a phase. An array keeps its order, so the titles can be compared as a sequence.
    for (const auto& c : stats["progress"])
        if (c.contains("start")) starts.push_back(c["start"].get<std::string>());
    const std::vector<std::string> expected = {"Surface Building", "Platform Building: Pad", "Slope Building: Pad",
                                               "Mesh Distortion Building", "Mesh Building"};
    EXPECT_EQ(starts, expected);
    // These seconds are an object keyed by title, and nlohmann::json sorts object keys. Only
    // presence can be checked here; the order comes from the progress array above.
    for (const auto& title : expected) EXPECT_TRUE(stats["phase_seconds"].contains(title)) << title;
    // The small scene names no Insert_Node, in contrast to the demo, where the same field must be
    // true.
    EXPECT_FALSE(stats["triangle_ran"].get<bool>());
}

TEST(CommandsTest, DemoSceneReadsAndNamesEveryList) {
    auto scene = nlohmann::json::parse(DemoSceneJson());
    // On a json value that is not const, operator[] adds a missing key as null, and null counts as
    // empty. A list that is absent therefore fails the check just as an empty one does.
    for (const char* list : {"Spline_Node", "Platform_Node", "Insert_Node", "UVW_Node"})
        EXPECT_FALSE(scene["land"][list].empty()) << list;
}

TEST(CommandsTest, DemoBuildsWithItsHoleAndRoad) {
    TempDir dir;
    // The demo command writes its own scene.json beside the outputs, which is why that file is
    // among those expected below.
    RunResult r = run({"demo", "--out", dir.path.string(), "--threads", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* f : {"scene.json", "terrain.obj", "outline.obj", "stats.json"})
        EXPECT_TRUE(fs::exists(dir.path / f)) << f;
    auto stats = nlohmann::json::parse(readFile(dir.path / "stats.json"));
    EXPECT_EQ(stats["insert_contours"].get<int>(), 2);
    EXPECT_TRUE(stats["triangle_ran"].get<bool>());
    // Four outline polylines for the one strip-mapped road.
    const std::string outline = readFile(dir.path / "outline.obj");
    int lines = 0;
    std::istringstream in(outline);
    // Each polyline is one line of the OBJ text that starts with "l", so the count of such lines
    // is the count of polylines.
    for (std::string l; std::getline(in, l);) lines += l.rfind("l ", 0) == 0;
    EXPECT_EQ(lines, 4);
    // No leftovers of the temporary names.
    for (const auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// The build's result does not depend on its thread count: terrain.obj and
// outline.obj are the same bytes on 1 and on 15 threads, for the demo and for the
// contour lines of a rough terrain (the benchmarks' fixture, at fewer levels).
TEST(CommandsTest, OutputIsTheSameBytesOnOneAndFifteenThreads) {
    TempDir dir;
    {
        nlohmann::json scene;
        scene["nodes"] = nlohmann::json::array();
        nlohmann::json names = nlohmann::json::array();
        const std::vector<ContourLine> lines = ContourLines();
        const size_t nodes = 200;
        for (size_t k = 0; k < nodes; ++k) {
            nlohmann::json shape;
            shape["lines"] = nlohmann::json::array();
            for (size_t l = k * lines.size() / nodes; l < (k + 1) * lines.size() / nodes; ++l) {
                nlohmann::json points = nlohmann::json::array();
                // A float widens to a double without loss, and the JSON text of a double reads
                // back to the same value, so the scene file carries the exact coordinates of the
                // fixture.
                for (const Point3& p : lines[l].points)
                    points.push_back({p.x, p.y, p.z});
                shape["lines"].push_back({{"closed", lines[l].closed}, {"points", points}});
            }
            const std::string name = "Contours" + std::to_string(k);
            scene["nodes"].push_back({{"name", name}, {"shape", shape}});
            names.push_back(name);
        }
        scene["land"] = {
            {"name", "Contours"}, {"params", {{"Interations", 8}}}, {"Spline_Node", names}};
        // Written once and read by both runs, so the thread count is the only difference between
        // them.
        writeFile(dir.path / "contours.json", scene.dump());
    }
    for (const char* which : {"demo", "contours"}) {
        std::string obj[2], outline[2];
        for (int t = 0; t < 2; ++t) {
            const std::string threads = t == 0 ? "1" : "15";
            // Each run gets its own folder, such as demo1 and demo15, so files left by the first
            // cannot pass for the output of the second.
            const fs::path out = dir.path / (std::string(which) + threads);
            RunResult r = std::string(which) == "demo"
                              ? run({"demo", "--out", out.string(), "--threads", threads})
                              : run({"build", (dir.path / "contours.json").string(), "--out",
                                     out.string(), "--threads", threads});
            ASSERT_EQ(r.status, 0) << which << " " << r.err;
            obj[t] = readFile(out / "terrain.obj");
            outline[t] = readFile(out / "outline.obj");
        }
        // Two empty or nearly empty files would also be equal, so the comparison below means
        // something only once the mesh is known to have content.
        EXPECT_GT(obj[0].size(), 1000u) << which;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole files on a
        // mismatch.
        EXPECT_TRUE(obj[0] == obj[1]) << which;
        EXPECT_TRUE(outline[0] == outline[1]) << which;
    }
}

// ---- the road through the module ----

namespace {

// The outputs of the road "Generate Surface" runs, taken directly on the engine
// with the scene description's own block: what the host wrote before it went
// through the module.
struct EngineOutputs {
    std::string terrain, outline;
    int vertices = 0, faces = 0, contours = 0;
};

// Makes the reference by calling the engine step by step: surface, inserts, final mesh, mapping,
// normals, release. The order is part of what is compared, since the module's step_seconds must
// list the same calls in the same sequence. When BuildSurface answers false, the mesh and the
// outline stay as constructed and are still written out, as an empty result.
EngineOutputs EngineRoad(const fs::path& scenePath) {
    Interface* ip = GetCOREInterface();
    // The interface is shared by the whole process, so a scene left there by earlier code has to
    // go before this one is read into it.
    ip->Reset();
    LoadedScene scene = ReadSceneFile(scenePath, ip->GetScene(), landParamBlockDesc);
    Mesh mesh;
    PolyShape outline;
    TerrainBuilder builder;
    EngineOutputs out;
    if (builder.BuildSurface(scene.landBlock)) {
        // One matrix serves both the final mesh and the mapping, so the two work with the same
        // placement of the land node.
        const Matrix3 tm = scene.landNode->GetObjectTM(0);
        builder.CollectInserts(scene.landBlock);
        // Copied while the builder still holds what CollectInserts gathered, before ReleaseArrays
        // ends its work.
        out.contours = builder.contourCount;
        builder.BuildFinalMesh(mesh, tm);
        // The only call that receives the outline, so without mapping WriteObjShape below gets an
        // empty shape.
        ApplyMapping(mesh, scene.landBlock, tm, outline);
        mesh.buildNormals();
        builder.ReleaseArrays();
    }
    std::ostringstream t, o;
    // The map channel comes from the parameter block, so the writing has to happen before the
    // block is deleted below.
    WriteObjMesh(t, mesh, scene.landBlock->GetInt(kGlobalMapCh, 0));
    WriteObjShape(o, outline);
    out.terrain = t.str();
    out.outline = o.str();
    out.vertices = mesh.numVerts;
    out.faces = mesh.numFaces;
    // The block is deleted explicitly, after its last use, and then the shared scene is cleared so
    // that whatever uses the interface next starts empty.
    scene.landBlock->DeleteThis();
    ip->Reset();
    return out;
}

// The folder is a string fixed at compile time. Fixture("good") gives that folder followed by
// /fixture_good.so.
std::string Fixture(const char* name) { return std::string(KESTRUM_FIXTURE_DIR) + "/fixture_" + name + ".so"; }

}  // namespace

TEST(CommandsTest, BuildThroughTheModuleWritesWhatTheEngineRoadWrites) {
    const std::pair<const char*, std::string> scenes[] = {{"demo", DemoSceneJson()}, {"small", kSmallScene}};
    for (const auto& [name, json] : scenes) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path scene = dir.path / "scene.json";
        writeFile(scene, json);
        // Both roads read the same scene file, so any difference in the bytes comes from the road
        // and not from the input.
        const EngineOutputs expected = EngineRoad(scene);
        RunResult r = run({"build", scene.string(), "--out", (dir.path / "out").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(dir.path / "out" / "terrain.obj"), expected.terrain);
        EXPECT_EQ(readFile(dir.path / "out" / "outline.obj"), expected.outline);
        auto stats = nlohmann::json::parse(readFile(dir.path / "out" / "stats.json"));
        EXPECT_EQ(stats["vertices"].get<int>(), expected.vertices);
        EXPECT_EQ(stats["faces"].get<int>(), expected.faces);
        EXPECT_EQ(stats["insert_contours"].get<int>(), expected.contours);
        std::vector<std::string> steps;
        // Parsed a second time as ordered_json because plain json sorts its keys: ApplyMapping
        // would come first and the sequence of the steps would be lost.
        const auto ordered = nlohmann::ordered_json::parse(readFile(dir.path / "out" / "stats.json"));
        for (auto it = ordered["step_seconds"].begin(); it != ordered["step_seconds"].end(); ++it)
            steps.push_back(it.key());
        // The calls of EngineRoad in their order, followed by the height query, which that
        // function does not build. A step added to either road has to be added here as well.
        EXPECT_EQ(steps, (std::vector<std::string>{"BuildSurface", "CollectInserts", "BuildFinalMesh", "ApplyMapping",
                                                   "buildNormals", "ReleaseArrays", "HeightQuery::Build"}));
        // The build also saves the scene itself; this is the file that the open command reads in
        // the tests below.
        EXPECT_TRUE(fs::exists(dir.path / "out" / "scene.kscene"));
    }
}

// The OBJ file's vertices.
std::vector<Point3> objVertices(const std::string& text) {
    // The vertices keep the order of the file, so callers can compare them by index with the
    // corners they put into a scene.
    std::vector<Point3> out;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("v ", 0) == 0) {
            Point3 p;
            std::istringstream(l.substr(2)) >> p.x >> p.y >> p.z;
            out.push_back(p);
        }
    return out;
}

TEST(CommandsTest, NodesWithModifiersAreWrittenDrapedInWorldSpace) {
    // A sheet draped onto the land object, one whose modifier picks a mesh (it stays
    // as it is), both moved by their transforms.
    auto scene = nlohmann::json::parse(kSmallScene);
    // A flat square of 40 by 40 at height 0. Its corners 0 and 3 lie at x = 30, the other two at x
    // = 70, which the check on x below relies on.
    const nlohmann::json sheet = {{"vertices", {{30, 30, 0}, {70, 30, 0}, {70, 70, 0}, {30, 70, 0}}},
                                  {"faces", {{0, 1, 2}, {0, 2, 3}}}};
    // The slash in the name cannot stand in a file name and becomes an underscore there, while the
    // statistics keep the name as the scene has it. The last row of the transform moves the sheet
    // by 5 in x and by 100 in z.
    scene["nodes"].push_back({{"name", "Sheet/1"},
                              {"transform", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 100}}},
                              {"mesh", sheet},
                              {"modifiers", {{{"class", "conform"}, {"Land_Object", "Site"}}}}});
    // The pick is the pad, a mesh and not the land object, so the modifier has nothing to drape
    // onto and the node must come out with its transform alone.
    scene["nodes"].push_back({{"name", "Flat"},
                              {"transform", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 100}}},
                              {"mesh", sheet},
                              {"modifiers", {{{"class", "conform"}, {"Land_Object", "Pad"}}}}});
    TempDir dir;
    writeFile(dir.path / "scene.json", scene.dump());
    RunResult r = run({"build", (dir.path / "scene.json").string(), "--out", (dir.path / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Sheet/1: 4 vertices"), std::string::npos) << r.out;

    const std::vector<Point3> draped = objVertices(readFile(dir.path / "out" / "nodes" / "Sheet_1.obj"));
    const std::vector<Point3> flat = objVertices(readFile(dir.path / "out" / "nodes" / "Flat.obj"));
    ASSERT_EQ(draped.size(), 4u);
    ASSERT_EQ(flat.size(), 4u);
    // Both start far outside the terrain's heights, on the wrong side, so the first vertex
    // replaces them both.
    float low = 1e30f, high = -1e30f;
    for (const Point3& t : objVertices(readFile(dir.path / "out" / "terrain.obj"))) {
        low = std::min(low, t.z);
        high = std::max(high, t.z);
    }
    for (int i = 0; i < 4; ++i) {
        // Draping changes only the height, so x must be the local corner plus the node's shift: 35
        // for corners 0 and 3, 75 for the others. Output in local space would give 30, and a
        // transform applied twice would give 40. Such small whole numbers are exact in floats, so
        // equality is the right test.
        EXPECT_EQ(draped[i].x, (i == 0 || i == 3 ? 30.0f : 70.0f) + 5.0f);
        // Left undraped, the sheet would lie at z = 100, far above the scene's highest input point
        // at 25. A height strictly between the terrain's lowest and highest shows that it came
        // down onto the surface.
        EXPECT_GT(draped[i].z, low);
        EXPECT_LT(draped[i].z, high);
        EXPECT_EQ(flat[i].z, 100.0f);
    }
    auto stats = nlohmann::json::parse(readFile(dir.path / "out" / "stats.json"));
    // Both nodes are listed, also the one that its modifier left flat: carrying a modifier is what
    // counts, not being changed by it.
    ASSERT_EQ(stats["modified_nodes"].size(), 2u);
    EXPECT_EQ(stats["modified_nodes"][0]["name"], "Sheet/1");
    EXPECT_EQ(stats["modified_nodes"][0]["file"], "nodes/Sheet_1.obj");
    EXPECT_EQ(stats["modified_nodes"][0]["vertices"], 4);
    EXPECT_GE(stats["modified_nodes"][0]["modifier_seconds"].get<double>(), 0.0);

    // The nodes' folder belongs to the output set: a scene without modifiers built
    // into the same folder leaves none of them.
    writeFile(dir.path / "plain.json", kSmallScene);
    ASSERT_EQ(run({"build", (dir.path / "plain.json").string(), "--out", (dir.path / "out").string()}).status, 0);
    EXPECT_FALSE(fs::exists(dir.path / "out" / "nodes"));
    EXPECT_TRUE(nlohmann::json::parse(readFile(dir.path / "out" / "stats.json"))["modified_nodes"].empty());
}

TEST(CommandsTest, OpenWritesTheSavedTerrainWithAnEmptyOutline) {
    TempDir dir;
    const fs::path scene = dir.path / "scene.json";
    writeFile(scene, DemoSceneJson());
    ASSERT_EQ(run({"build", scene.string(), "--out", (dir.path / "built").string()}).status, 0);
    RunResult r = run({"open", (dir.path / "built" / "scene.kscene").string(), "--out", (dir.path / "opened").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The saved scene carries the finished mesh, which must come back byte for byte. The outline
    // is not restored, so its file is written without a polyline and the summary says so.
    EXPECT_EQ(readFile(dir.path / "opened" / "terrain.obj"), readFile(dir.path / "built" / "terrain.obj"));
    EXPECT_NE(r.out.find("the outline is empty until the next build"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Orvelt_01: "), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir.path / "opened" / "outline.obj").find("\nl "), std::string::npos);
    auto stats = nlohmann::json::parse(readFile(dir.path / "opened" / "stats.json"));
    auto built = nlohmann::json::parse(readFile(dir.path / "built" / "stats.json"));
    EXPECT_EQ(stats["faces"], built["faces"]);
    EXPECT_EQ(stats["vertices"], built["vertices"]);
    // The demo's path keeps its modifier and its pick.
    EXPECT_EQ(stats["modified_nodes"][0]["name"], "Path");
    // The draped path is compared as well, because it depends on two things surviving the file:
    // the modifier and the land object it picks.
    EXPECT_EQ(readFile(dir.path / "opened" / "nodes" / "Path.obj"),
              readFile(dir.path / "built" / "nodes" / "Path.obj"));
}

TEST(CommandsTest, OpenRefusesWhatIsNoUsableSceneFile) {
    TempDir dir;
    const fs::path scene = dir.path / "scene.json";
    writeFile(scene, kSmallScene);
    ASSERT_EQ(run({"build", scene.string(), "--out", dir.path.string()}).status, 0);
    const std::string saved = readFile(dir.path / "scene.kscene");
    // Half of a valid file still begins like a scene file, so it gets past the check that stops
    // text.kscene and has to be caught by its length.
    writeFile(dir.path / "cut.kscene", saved.substr(0, saved.size() / 2));
    writeFile(dir.path / "text.kscene", "hello");
    struct Case {
        std::string file, message;
    };
    const Case cases[] = {{(dir.path / "missing.kscene").string(), "cannot read"},
                          {(dir.path / "cut.kscene").string(), "truncated"},
                          {(dir.path / "text.kscene").string(), "not a scene file"}};
    for (const Case& c : cases) {
        RunResult r = run({"open", c.file, "--out", (dir.path / "o").string()});
        EXPECT_EQ(r.status, 2) << c.file;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path / "o" / "terrain.obj"));
    }
    EXPECT_EQ(run({"open", "x.kscene"}).status, 2);
}

TEST(CommandsTest, InfoTellsWhatTheHostLearnsFromTheModule) {
    RunResult r = run({"info"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text needs at most 51 characters even with an 11-character release: 16 up to and
    // including "0x", 8 hex digits, 15 for the words between, the release and a comma. With the
    // closing zero that leaves room in 64.
    char word[64];
    // Built from the same release constant as the host, so the expectation follows it. The text
    // stops at the comma, so the rest of that line is left unchecked. The class lines below are
    // spelled out in full, and a change to an id, a name or the order of the classes fails the
    // test.
    std::snprintf(word, sizeof word, "version word: 0x%08X (host release %d,", VersionWord(KESTRUM_HOST_RELEASE),
                  KESTRUM_HOST_RELEASE);
    for (const std::string& line : {std::string("description: Kestrum\n"), std::string(word), std::string("classes: 3\n"),
                                    std::string("  0: \"Orvelt\", super class 0x00000820, class id (0x14292E5E, "
                                                "0x16395A25), category \"\"\n"),
                                    std::string("  1: \"Orvelt\", super class 0x00000010, class id (0x14EC440D, "
                                                "0x700C139B), category \"Orvelt\"\n"),
                                    std::string("  2: \"OrveltBorder\", super class 0x00000C10, class id (0x51DC051A, "
                                                "0x866D966F), category \"Standard Primitives\"\n")})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

TEST(CommandsTest, BadModulesExitWithStatusTwoAndAMessage) {
    TempDir dir;
    writeFile(dir.path / "text.so", "text");
    writeFile(dir.path / "scene.json", kSmallScene);
    struct Case {
        std::string module, message;
    };
    // The cases get further and further into loading: no file, a file that is no library, a
    // library without the needed export, a module whose version is refused, and one that loads but
    // offers no land object.
    const Case cases[] = {{(dir.path / "missing.so").string(), "no such module file"},
                          {(dir.path / "text.so").string(), "not a module"},
                          {KESTRUM_NO_EXPORTS_LIBRARY, "does not export DllMain"},
                          {Fixture("bad_version"), "which this host does not accept"},
                          {Fixture("good"), "has no land object class"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        RunResult info = run({"info", "--module", c.module});
        RunResult build = run({"build", (dir.path / "scene.json").string(), "--out", (dir.path / "out").string(),
                               "--module", c.module});
        // The last fixture is a module that loads, and only a build needs a land object class, so
        // nothing is asked of info there. The case is recognised by its message, so the text here
        // and the one in the table must change together.
        if (c.message != "has no land object class") {
            EXPECT_EQ(info.status, 2);
            EXPECT_NE(info.err.find(c.message), std::string::npos) << info.err;
        }
        EXPECT_EQ(build.status, 2);
        EXPECT_NE(build.err.find(c.message), std::string::npos) << build.err;
        EXPECT_FALSE(fs::exists(dir.path / "out" / "terrain.obj"));
    }
}

// A write that fails (here a file size limit that the new terrain passes) ends with
// status 2 and leaves the previous set, every file of it, as it was.
TEST(CommandsTest, AFailedWriteExitsNonZeroAndKeepsTheOldSet) {
    TempDir dir;
    writeFile(dir.path / "scene.json", kSmallScene);
    ASSERT_EQ(run({"build", (dir.path / "scene.json").string(), "--out", dir.path.string()}).status, 0);
    // The bytes of the whole set are kept in memory, since the files themselves are what the
    // second build tries to replace.
    std::map<std::string, std::string> old;
    for (const char* f : {"terrain.obj", "outline.obj", "stats.json", "scene.kscene", "top.png", "view.png"})
        old[f] = readFile(dir.path / f);
    // The land's name, six characters with its quotes, is exchanged so that the second build does
    // not merely repeat the first. The offset is found in one copy of the text and used in
    // another, which is fine because both copies are identical.
    writeFile(dir.path / "scene.json",
              std::string(kSmallScene).replace(std::string(kSmallScene).find("\"Site\""), 6, "\"Other\""));
    // The limit must stay inside a child process. Lowering the hard limit cannot be undone by an
    // ordinary process, so in the test program itself it would hit the file writes of all later
    // tests. The signal setting stays in the child for the same reason.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        // The soft and the hard limit, both 4096 bytes, and they apply to each file rather than to
        // the set as a whole.
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        RunResult r = run({"build", (dir.path / "scene.json").string(), "--out", dir.path.string()});
        // The exit code is the child's only way to report, 0 when the run behaved as expected.
        // _exit skips the exit handlers, the flushing of buffers inherited from the parent and all
        // destructors, so the child neither returns into gtest nor tears down dir while the parent
        // still needs the folder.
        _exit(r.status == 2 && r.err.find("cannot write") != std::string::npos ? 0 : 1);
    }
    // If fork or waitpid fails, the value stays -1, which does not count as a normal exit, so the
    // check below fails instead of passing by accident.
    int status = -1;
    // The child must have ended before the files are read, or the comparison could run ahead of
    // its writes.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const auto& [name, content] : old) EXPECT_EQ(readFile(dir.path / name), content) << name;
}
