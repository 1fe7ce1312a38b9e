// Hostile scenes through the reader and the whole build: every reproducer of
// tests/data/repro/ ends as it should (refused with its place, answered false
// with its cause, or built) and nothing it produces holds a NaN or an infinity;
// every scene of tests/data/fuzz/ (the fuzz program's seeds and the cases it
// found) builds soundly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/BuildCheck.h"
#include "platform/geom/Matrix3.h"

namespace fs = std::filesystem;

namespace {

fs::path DataDir() {
    const char* d = std::getenv("KESTRUM_TEST_DATA");
    return d ? fs::path(d) : fs::path("tests/data");
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The scene with every node transform applied to its points, in floats as the
// build applies it, and the transforms dropped: the same geometry behind the
// reader, which refuses singular transforms.
std::string BakeTransforms(const std::string& text) {
    nlohmann::json scene = nlohmann::json::parse(text);
    for (nlohmann::json& node : scene["nodes"]) {
        if (!node.contains("transform")) continue;
        Matrix3 tm;
        for (int r = 0; r < 4; ++r)
            tm.SetRow(r, Point3(node["transform"][r][0].get<float>(),
                                node["transform"][r][1].get<float>(),
                                node["transform"][r][2].get<float>()));
        auto bake = [&](nlohmann::json& pts) {
            for (nlohmann::json& p : pts) {
                const Point3 w =
                    Point3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>()) * tm;
                p = {w.x, w.y, w.z};
            }
        };
        if (node.contains("shape"))
            for (nlohmann::json& line : node["shape"]["lines"])
                bake(line["points"]);
        if (node.contains("mesh") && node["mesh"].contains("vertices"))
            bake(node["mesh"]["vertices"]);
        node.erase("transform");
    }
    return scene.dump();
}

struct Repro {
    const char* file;
    BuildVerdict::Kind kind;
    const char* message;          // part of the refusal or the cause; "" when built
    const char* fallback;         // part of why Triangle's mesh was not taken; nullptr: it was or
                                  // no contour had a point
    bool bake = false;            // the node transforms baked into the points (see BakeTransforms)
    int interations = 0;          // "Interations" set to this first (0: as the file has it)
    bool slowHeightQuery = false; // HeightQuery::Build takes long on it under sanitizers
    int vertices = 0;             // the terrain's vertex count when it is pinned (0: not)
};

class ReproTest : public ::testing::TestWithParam<Repro> {};

TEST_P(ReproTest, EndsAsItShouldWithSoundOutputs) {
    const Repro& r = GetParam();
    if (r.slowHeightQuery && kSanitized) GTEST_SKIP() << "the height query's build is slow here";
    const fs::path path = DataDir() / "repro" / r.file;
    std::string text = ReadText(path);
    ASSERT_FALSE(text.empty()) << path;
    if (r.bake) text = BakeTransforms(text);
    if (r.interations) {
        nlohmann::json scene = nlohmann::json::parse(text);
        scene["land"]["params"]["Interations"] = r.interations;
        text = scene.dump();
    }
    const BuildVerdict v = CheckScene(text, path, 2);
    EXPECT_EQ(v.kind, r.kind) << v.message;
    EXPECT_NE(v.message.find(r.message), std::string::npos) << v.message;
    for (const std::string& p : v.problems)
        ADD_FAILURE() << p;
    if (r.kind != BuildVerdict::Built) return;
    if (r.fallback) {
        EXPECT_FALSE(v.triangulated);
        EXPECT_NE(v.triangleFallback.find(r.fallback), std::string::npos) << v.triangleFallback;
    }
    EXPECT_GT(v.faces, 0);
    if (r.vertices) {
        EXPECT_EQ(v.vertices, r.vertices);
    }
}

using K = BuildVerdict::Kind;
const char* const kCrossing = "cross too often";
const char* const kCrashed = "Triangle crashed";
// gtest shows a case by its file, not as raw bytes.
void PrintTo(const Repro& r, std::ostream* os) { *os << r.file << (r.bake ? " (baked)" : ""); }
const char* const kTimeLimit = "time limit";
const char* const kSingular = "cannot be inverted";

INSTANTIATE_TEST_SUITE_P(
    Repro, ReproTest,
    ::testing::Values(
        // Triangle crashed or looped: the build goes on with the generator's mesh.
        Repro{"segv_triangle_min2.json", K::Built, "", kCrashed},
        Repro{"segv_triangle_trifuzz2.json", K::Built, "", kCrashed},
        Repro{"triangle-segv-split-inserts.json", K::Refused, kSingular, nullptr},
        Repro{"triangle-segv-split-inserts.json", K::Built, "", nullptr, true},
        Repro{"segv_triangle_clean.json", K::Refused, kSingular, nullptr},
        Repro{"segv_triangle_clean.json", K::Built, "", nullptr, true},
        Repro{"segv_triangle_fuzz.json", K::Refused, kSingular, nullptr},
        Repro{"segv_triangle_fuzz.json", K::Built, "", nullptr, true},
        Repro{"segv_triangle_min.json", K::Refused, kSingular, nullptr},
        Repro{"segv_triangle_min.json", K::Built, "", nullptr, true},
        Repro{"hang_triangle_min.json", K::Built, "", kTimeLimit},
        Repro{"hang_triangle_normal_domain.json", K::Built, "", kTimeLimit},
        // The insert lies 1e20 cells beyond the tiny domain: its height is no number.
        Repro{"hang_triangle_tiny_domain.json", K::Built, "", nullptr},
        // Crossing contours: the cutting's budget stops them at once.
        Repro{"crossing_inserts_200.json", K::Built, "", kCrossing},
        Repro{"crossing_inserts_500.json", K::Built, "", kCrossing},
        Repro{"crossing_inserts_1000.json", K::Built, "", kCrossing},
        // NaN sources: refused at the door, or answered false with the cause.
        Repro{"nan-terrain-singular-land-transform.json", K::Refused,
              "land.transform: the transform cannot", nullptr},
        Repro{"nan-terrain-platforms.json", K::Refused, "land.transform: the transform cannot",
              nullptr},
        Repro{"nan_land_tm_zero.json", K::Refused, "land.transform: the transform cannot", nullptr},
        Repro{"nan_land_tm_1e30.json", K::Refused, "land.transform: the transform cannot", nullptr},
        Repro{"nan_fuzz_insert_1e20_min.json", K::Refused,
              "nodes[1].transform: the transform cannot", nullptr},
        Repro{"nan_fuzz_insert_1e20_min.json", K::Built, "", nullptr, true},
        Repro{"nan_fuzz_outline_min.json", K::Refused,
              "points[0]: number 3.5e+38 is beyond float range", nullptr},
        Repro{"nan-terrain-height-float-max.json", K::Failed,
              "heights leave float range in the heightfield", nullptr},
        Repro{"nan_z_fltmax.json", K::Failed, "heights leave float range in the heightfield",
              nullptr},
        Repro{"nan_platform_z_fltmax.json", K::Failed, "platforms leave float range", nullptr},
        Repro{"exit1_long_segment_1e20.json", K::Failed, "too long for float arithmetic", nullptr},
        // The host's door.
        Repro{"obj_devzero.json", K::Refused, "nodes[1].mesh.obj: /dev/zero is a device", nullptr},
        Repro{"interations_uint64max.json", K::Refused,
              "Interations: number 18446744073709551615 is out of range", nullptr},
        Repro{"interations_14.json", K::Failed, "more memory than its budget", nullptr},
        // Builds as specified: the front stops where its least priority falls below
        // two thirds of the last one (the size field's frame at the centre is
        // stretched 12:1); lines20000 at a level that builds in a moment.
        Repro{"tiny_mesh_dense_lines_it8.json", K::Built, "", nullptr, false, 0, false, 11},
        Repro{"lines20000_it12.json", K::Built, "", nullptr, false, 4},
        // Large meshes from degenerate inserts.
        // A point at -1e308, beyond float range (the build used to drop its segment
        // and build 161,000 faces on the rest).
        Repro{"slow-height-query-build.json", K::Refused,
              "points[76]: number -1e+308 is beyond float range", nullptr},
        Repro{"slow_insert_160k_vertices.json", K::Built, "", nullptr, false, 0, true}),
    [](const ::testing::TestParamInfo<Repro>& i) {
        std::string name = fs::path(i.param.file).stem().string() + (i.param.bake ? "_baked" : "");
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The reproducers of the issue, each in the table above.
TEST(ReproTest, EveryReproducerIsInTheTable) {
    int files = 0;
    for (const auto& e : fs::directory_iterator(DataDir() / "repro"))
        files += e.path().extension() == ".json";
    EXPECT_EQ(files, 29);
}

// The fuzz program's seeds and every case it found: sound outputs, and the seeds
// build.
TEST(FuzzCases, BuildSoundly) {
    int cases = 0;
    for (const auto& e : fs::directory_iterator(DataDir() / "fuzz")) {
        if (e.path().extension() != ".json") continue;
        ++cases;
        const BuildVerdict v = CheckScene(ReadText(e.path()), e.path(), 2);
        for (const std::string& p : v.problems)
            ADD_FAILURE() << e.path().filename() << ": " << p;
        if (e.path().filename().string().rfind("seed-", 0) == 0) {
            EXPECT_EQ(v.kind, BuildVerdict::Built) << e.path().filename() << ": " << v.message;
        }
    }
    EXPECT_GE(cases, 4);
}

} // namespace
