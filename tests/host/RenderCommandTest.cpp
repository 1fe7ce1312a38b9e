// Pictures through the host: a scene description and its saved scene file give
// the same picture (the material reopens identically) for any thread count, the
// statistics say what was drawn, bad materials are refused with their place, and
// the render command's arguments are checked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "host/Commands.h"
#include "host/DemoScene.h"

namespace fs = std::filesystem;

namespace {

// Runs the host's command line inside the test process and judges it by exit status, stream text
// and the files it leaves. Each test makes a Folder, writes scene JSON into it, hands an argument
// list to Host and looks at what came back; ReadAll fetches written files for comparison.
// DemoWithMaterial makes the scene variants by swapping only the land's material, so a different
// outcome can be put down to that material. A Folder has to outlive the runs that use it, because
// its destructor deletes the whole tree.
struct Folder {
    // The process id keeps test processes running side by side apart, and the counter keeps two
    // folders of one process apart.
    fs::path path = fs::temp_directory_path() / ("kestrum-render-" + std::to_string(::getpid()) +
                                                 "-" + std::to_string(counter++));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        // With an error code the removal reports failure without throwing; an exception leaving a
        // destructor would end the test process.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    static inline int counter = 0;
};

// A file that cannot be opened reads as an empty string, so two missing files compare equal.
// Callers check for emptiness before they compare. Binary mode keeps the PNG bytes unchanged.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Ran {
    int status;
    std::string out, err;
};

// The arguments are taken by value because the program name goes in front. The pointers are
// collected only after that insertion, which may move the strings, and they stay valid until the
// call returns.
Ran Host(std::vector<std::string> args) {
    args.insert(args.begin(), "kestrum");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = RunCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

// The demo scene with its land material replaced (or removed for null).
std::string DemoWithMaterial(const nlohmann::json& material) {
    // The ordered variant keeps the keys in the order of the demo text, so apart from the material
    // the dumped scene reads like the original.
    nlohmann::ordered_json scene = nlohmann::ordered_json::parse(DemoSceneJson());
    if (material.is_null())
        scene["land"].erase("material");
    else
        scene["land"]["material"] = material;
    return scene.dump();
}

TEST(RenderCommand, TheDescriptionAndItsSavedSceneGiveOnePicture) {
    Folder f;
    const fs::path scene = f.path / "scene.json";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // host opens the file.
    std::ofstream(scene) << DemoSceneJson();
    ASSERT_EQ(Host({"build", scene.string(), "--out", (f.path / "built").string()}).status, 0);
    // This run starts from the saved scene with 5 threads and the later one from the description
    // with 1, so a single comparison covers both the save and the thread count.
    const Ran fromFile = Host({"render", (f.path / "built" / "scene.kscene").string(), "--out",
                               (f.path / "a").string(), "--size", "160", "120", "--threads", "5"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_NE(fromFile.out.find("rendered 160x120"), std::string::npos) << fromFile.out;
    const Ran fromText = Host({"render", scene.string(), "--out", (f.path / "b").string(), "--size",
                               "160", "120", "--threads", "1"});
    ASSERT_EQ(fromText.status, 0) << fromText.err;
    const std::string png = ReadAll(f.path / "a" / "render.png");
    // Guards the next comparison, which two absent pictures would pass.
    EXPECT_FALSE(png.empty());
    EXPECT_EQ(png, ReadAll(f.path / "b" / "render.png"));
    const std::string view = ReadAll(f.path / "a" / "render_view.png");
    EXPECT_FALSE(view.empty());
    // The two pictures of one run must differ, which catches the same image being written under
    // both names.
    EXPECT_NE(view, png);
    EXPECT_EQ(view, ReadAll(f.path / "b" / "render_view.png"));

    const auto stats = nlohmann::json::parse(ReadAll(f.path / "a" / "render_stats.json"));
    EXPECT_EQ(stats["width"], 160);
    EXPECT_EQ(stats["height"], 120);
    // One sample per pixel: 160 * 120 = 19200.
    EXPECT_EQ(stats["samples"], 160 * 120);
    EXPECT_EQ(stats["threads"], 5);
    EXPECT_GT(stats["faces"].get<int>(), 1000);
    EXPECT_GT(stats["samples_per_second"].get<double>(), 0.0);

    // Without the material the terrain shows its plain wire colour: another picture.
    std::ofstream(f.path / "plain.json") << DemoWithMaterial(nullptr);
    ASSERT_EQ(Host({"render", (f.path / "plain.json").string(), "--out", (f.path / "c").string(),
                    "--size", "160", "120"})
                  .status,
              0);
    EXPECT_NE(ReadAll(f.path / "c" / "render.png"), png);
}

TEST(RenderCommand, BadMaterialsAreRefusedWithTheirPlace) {
    using nlohmann::json;
    const json markers = json::array({{{"position", 0}, {"color", {0, 0, 0}}}});
    // Each row pairs a material with the text its refusal must contain, starting with the path to
    // the offending key. In these nested braces a list of pairs that each start with a string
    // becomes a JSON object. The first row needs an explicit empty array, since a null would make
    // DemoWithMaterial erase the material instead.
    const struct {
        json material;
        const char* message;
    } cases[] = {
        {json::array(), "land.material: expected an object"},
        {{{"class", "Checker"}},
         "land.material.class: the module has no texture map class named \"Checker\""},
        {{{"class", "OrveltBorder"}, {"colour", 1}}, "land.material.colour: unknown key"},
        {{{"class", "OrveltBorder"}, {"params", {{"Dist", 1}}}},
         "land.material.params.Dist: unknown parameter"},
        {{{"class", "OrveltBorder"}, {"params", {{"Distance", "far"}}}},
         "land.material.params.Distance: expected a number"},
        {{{"class", "OrveltBorder"}, {"params", {{"matid", 3}}}},
         "land.material.params.matid: expected true or false"},
        {{{"class", "OrveltBorder"}, {"params", {{"c_mult", 1.5}}}},
         "land.material.params.c_mult: expected a whole number"},
        {{{"class", "OrveltBorder"}, {"params", {{"coords", 0}}}},
         "land.material.params.coords: not a value parameter"},
        {{{"class", "OrveltBorder"}, {"markers", json::array()}},
         "land.material.markers: expected a list of markers"},
        {{{"class", "OrveltBorder"}, {"markers", {{{"position", 1.5}, {"color", {0, 0, 0}}}}}},
         "land.material.markers[0].position: expected a position from 0 to 1"},
        {{{"class", "OrveltBorder"}, {"markers", {{{"position", 0}, {"color", {0, 0}}}}}},
         "land.material.markers[0].color: expected three numbers"},
        {{{"class", "OrveltBorder"}, {"markers", {{{"position", 0}}}}},
         "land.material.markers[0]: missing \"color\""},
        {{{"class", "OrveltBorder"},
          {"markers", {{{"position", 0}, {"color", {0, 0, 0}}, {"shape", 1}}}}},
         "land.material.markers[0].shape: unknown key"},
    };
    // The cases share one output folder, which works because a refused build must not leave a
    // scene file there; one written by an earlier row would fail the later rows too.
    Folder f;
    for (const auto& c : cases) {
        const fs::path scene = f.path / "scene.json";
        std::ofstream(scene, std::ios::trunc) << DemoWithMaterial(c.material);
        const Ran r = Host({"build", scene.string(), "--out", (f.path / "out").string()});
        // Status 2 means the input was refused; the message is looked for in the error stream, not
        // in the normal output.
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(f.path / "out" / "scene.kscene")) << c.message;
    }
    // A node's material is read as the land's is.
    nlohmann::ordered_json scene = nlohmann::ordered_json::parse(DemoWithMaterial(nullptr));
    // The land's material was removed above, so the refusal can only come from the node. Angle is
    // given true, which must not be taken as the number 1.
    scene["nodes"][0]["material"] = {{"class", "OrveltBorder"}, {"params", {{"Angle", true}}}};
    std::ofstream(f.path / "node.json") << scene.dump();
    // This one goes through render where the rows above use build, so both commands are seen to
    // refuse a bad material.
    const Ran r =
        Host({"render", (f.path / "node.json").string(), "--out", (f.path / "out").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("nodes[0].material.params.Angle: expected a number"), std::string::npos)
        << r.err;
}

// In order the rows have no output folder, no scene, a zero width, a size without its height, a
// height of 20000, and a size given to build. The last argument labels a failing row.
TEST(RenderCommand, ArgumentsAreChecked) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"render", "scene.json"},
             {"render", "--out", "x"},
             {"render", "scene.json", "--out", "x", "--size", "0", "10"},
             {"render", "scene.json", "--out", "x", "--size", "10"},
             {"render", "scene.json", "--out", "x", "--size", "10", "20000"},
             {"build", "scene.json", "--out", "x", "--size", "10", "10"},
         })
        EXPECT_EQ(Host(args).status, 2) << args.back();
    Folder f;
    const Ran missing =
        Host({"render", (f.path / "none.kscene").string(), "--out", f.path.string()});
    // An absent scene file ends with the same status as a bad argument, so the message is checked
    // to tell them apart, and no picture may appear in the output folder.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(f.path / "render.png"));
}

} // namespace
