// The Triangle adapter: a good triangulation keeps its input and its segments; a
// fatal error of Triangle returns to the caller with nothing held and the
// process alive; input that would crash Triangle never reaches it.
#include "engine/TriangleAdapter.h"
#include "engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A 10 x 10 square with an interior segment (marker 0) and a segment on its
// left side (marker 2):
//
//   3 --------- 2
//   6           |
//   |     4 --- 5
//   7           |
//   0 --------- 1
TriangleInput SquareWithSegments() {
    TriangleInput in;
    in.points = {0, 0, 10, 0, 10, 10, 0, 10, 3.25f, 4.5f, 10, 4.5f, 0, 7, 0, 2};
    in.segments = {4, 5, 6, 7};
    in.segmentMarkers = {0, 2};
    return in;
}

double Cross(const TriangleOutput& out, int a, int b, int c) {
    const double ax = out.points[2 * a], ay = out.points[2 * a + 1];
    const double bx = out.points[2 * b], by = out.points[2 * b + 1];
    const double cx = out.points[2 * c], cy = out.points[2 * c + 1];
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether output point k lies on the input segment from a to b (exactly collinear
// in double and between the ends).
bool OnSegment(const TriangleOutput& out, int k, float ax, float ay, float bx, float by) {
    const double px = out.points[2 * k], py = out.points[2 * k + 1];
    const double cross = (double(bx) - ax) * (py - ay) - (double(by) - ay) * (px - ax);
    const double dot = (px - ax) * (double(bx) - ax) + (py - ay) * (double(by) - ay);
    const double len2 = (double(bx) - ax) * (bx - ax) + (double(by) - ay) * (by - ay);
    return std::fabs(cross) <= 1e-9 && dot >= 0 && dot <= len2;
}

TEST(TriangleAdapter, KeepsInputPointsSegmentsAndMarkers) {
    const TriangleInput in = SquareWithSegments();
    TriangleOutput out;
    ASSERT_TRUE(TriangulateInserts(in, out));
    EXPECT_EQ(GetTriangleDiagnostics().liveBlocks, 0u);

    // Input points come back first, bit for bit.
    ASSERT_GE(out.PointCount(), 8);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out.points[i], in.points[i]) << i;

    // Counter-clockwise, non-degenerate triangles whose area fills the square.
    ASSERT_GT(out.TriangleCount(), 0);
    double area = 0;
    for (int t = 0; t < out.TriangleCount(); ++t) {
        const double c =
            Cross(out, out.triangles[3 * t], out.triangles[3 * t + 1], out.triangles[3 * t + 2]);
        EXPECT_GT(c, 0.0) << "triangle " << t;
        area += 0.5 * c;
    }
    EXPECT_NEAR(area, 100.0, 1e-6);

    // Every output segment is a piece of an input segment (with its marker) or of
    // the hull (marker 1); together the pieces of each input segment cover it.
    double interior = 0, left = 0, hull = 0;
    for (int s = 0; s < out.SegmentCount(); ++s) {
        const int a = out.segments[2 * s], b = out.segments[2 * s + 1];
        const double len = std::hypot(out.points[2 * a] - out.points[2 * b],
                                      out.points[2 * a + 1] - out.points[2 * b + 1]);
        if (OnSegment(out, a, 3.25f, 4.5f, 10, 4.5f) && OnSegment(out, b, 3.25f, 4.5f, 10, 4.5f)) {
            EXPECT_EQ(out.segmentMarkers[s], 0);
            interior += len;
        } else if (OnSegment(out, a, 0, 2, 0, 7) && OnSegment(out, b, 0, 2, 0, 7)) {
            EXPECT_EQ(out.segmentMarkers[s], 2);
            left += len;
        } else {
            EXPECT_EQ(out.segmentMarkers[s], 1);
            hull += len;
        }
    }
    EXPECT_NEAR(interior, 6.75, 1e-9);
    EXPECT_NEAR(left, 5.0, 1e-9);
    EXPECT_NEAR(hull, 35.0, 1e-9); // the hull less the left segment
}

// Triangle's fatal errors, and the input refused because Triangle would crash.
struct FailureCase {
    const char* name;
    std::vector<float> points;
    std::size_t memoryLimit; // 0: none
    bool entersTriangle;     // Triangle runs (and exits) rather than being refused
    const char* message;     // part of the kept message
};

class TriangleFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TriangleFailure, ReturnsFalseHoldsNothingAndRecovers) {
    const FailureCase& c = GetParam();
    TriangleInput in;
    in.points = c.points;
    const TriangleDiagnostics before = GetTriangleDiagnostics();
    SetTriangleMemoryLimit(c.memoryLimit);
    TriangleOutput out;
    out.points = {1, 2}; // stale content must go
    const bool ok = TriangulateInserts(in, out);
    SetTriangleMemoryLimit(0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out.points.empty() && out.triangles.empty() && out.segments.empty());

    const TriangleDiagnostics after = GetTriangleDiagnostics();
    EXPECT_EQ(after.liveBlocks, 0u);
    EXPECT_NE(after.lastMessage.find(c.message), std::string::npos) << after.lastMessage;
    EXPECT_EQ(after.calls - before.calls, c.entersTriangle ? 1 : 0);
    EXPECT_EQ(after.failures - before.failures, c.entersTriangle ? 1 : 0);
    if (c.entersTriangle) {
        EXPECT_EQ(after.lastExitStatus, 1);
    }

    // The next triangulation works as if nothing had happened.
    TriangleOutput good;
    ASSERT_TRUE(TriangulateInserts(SquareWithSegments(), good));
    EXPECT_GT(good.TriangleCount(), 0);
    EXPECT_EQ(GetTriangleDiagnostics().lastMessage, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleFailure,
    ::testing::Values(
        FailureCase{"NoPoint", {}, 0, true, "at least three input vertices"},
        FailureCase{"OnePoint", {1, 1}, 0, true, "at least three input vertices"},
        FailureCase{"TwoPoints", {0, 0, 1, 0}, 0, true, "at least three input vertices"},
        // Copies count once: Triangle gets one point (its own road on copies is an
        // endless recursion).
        FailureCase{
            "ThreeEqualPoints", {2, 3, 2, 3, 2, 3}, 0, true, "at least three input vertices"},
        FailureCase{"ManyEqualPoints",
                    {-1, 5, -1, 5, -1, 5, -1, 5, -1, 5},
                    0,
                    true,
                    "at least three input vertices"},
        FailureCase{"TwoDistinctPoints",
                    {0, 0, 0, 0, 1, 1, -0.0f, 0},
                    0,
                    true,
                    "at least three input vertices"},
        FailureCase{
            "MemoryExhausted", {0, 0, 10, 0, 10, 10, 0, 10, 5, 5}, 4096, true, "Out of memory"},
        FailureCase{"NotANumber",
                    {0, 0, 1, 0, std::numeric_limits<float>::quiet_NaN(), 1},
                    0,
                    false,
                    "not finite"},
        FailureCase{"Infinite",
                    {0, 0, 1, 0, 1, std::numeric_limits<float>::infinity()},
                    0,
                    false,
                    "not finite"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(TriangleAdapter, RefusesMalformedArrays) {
    TriangleInput odd;
    odd.points = {0, 0, 1, 0, 0};
    TriangleInput unmarked = SquareWithSegments();
    unmarked.segmentMarkers.pop_back();
    const long calls = GetTriangleDiagnostics().calls;
    TriangleOutput out;
    EXPECT_FALSE(TriangulateInserts(odd, out));
    EXPECT_FALSE(TriangulateInserts(unmarked, out));
    EXPECT_EQ(GetTriangleDiagnostics().calls, calls);
}

// Triangle's own warnings are not failures: a segment to a missing point and a
// segment of two equal points are ignored, duplicate points are dropped.
// Regression: a segment starting at a dropped duplicate made Triangle follow a
// pointer it never set; on reused heap memory that crashed the process. The heap
// is dirtied first so that the old fault shows in every build.
TEST(TriangleAdapter, IgnoresWhatTriangleIgnores) {
    for (std::size_t size = 16; size <= (1u << 20); size *= 2) {
        std::vector<unsigned char> dirt(size, 0xA5);
        dirt.assign(size, 0x5A);
    }
    TriangleInput in = SquareWithSegments();
    in.points.insert(in.points.end(), {3.25f, 4.5f}); // 8 duplicates point 4
    in.segments.insert(in.segments.end(), {0, 99, 2, 2, 8, 1});
    in.segmentMarkers.insert(in.segmentMarkers.end(), {1, 1, 3});
    TriangleOutput out;
    ASSERT_TRUE(TriangulateInserts(in, out));
    EXPECT_GE(out.PointCount(), 9);
    std::set<int> used(out.triangles.begin(), out.triangles.end());
    EXPECT_EQ(used.count(8), 0u); // the duplicate is no corner
    EXPECT_EQ(GetTriangleDiagnostics().liveBlocks, 0u);
}

// What a good output must be: input points first and unchanged, every triangle
// counter-clockwise with positive area, every index a point, and every input
// segment a chain of output segments running along it from end to end.
void ExpectSoundOutput(const TriangleInput& in, const TriangleOutput& out) {
    const int n = static_cast<int>(in.points.size() / 2);
    ASSERT_GE(out.PointCount(), n);
    for (int i = 0; i < 2 * n; ++i)
        ASSERT_EQ(out.points[i], in.points[i]);
    ASSERT_GT(out.TriangleCount(), 0);
    for (int t = 0; t < out.TriangleCount(); ++t) {
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(out.triangles[3 * t + k] >= 0 &&
                        out.triangles[3 * t + k] < out.PointCount());
        EXPECT_GT(
            Cross(out, out.triangles[3 * t], out.triangles[3 * t + 1], out.triangles[3 * t + 2]),
            0.0)
            << t;
    }
    for (int v : out.segments)
        ASSERT_TRUE(v >= 0 && v < out.PointCount());
    auto near = [&](int k, int a, int b) { // output point k within 1e-4 of input segment a-b
        const double ax = in.points[2 * a], ay = in.points[2 * a + 1], bx = in.points[2 * b],
                     by = in.points[2 * b + 1];
        const double px = out.points[2 * k], py = out.points[2 * k + 1];
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
        return std::hypot(px - (ax + t * dx), py - (ay + t * dy)) <= 1e-4;
    };
    for (size_t s = 0; s < in.segmentMarkers.size(); ++s) {
        const int a = in.segments[2 * s], b = in.segments[2 * s + 1];
        if (a < 0 || b < 0 || a >= n || b >= n ||
            (in.points[2 * a] == in.points[2 * b] && in.points[2 * a + 1] == in.points[2 * b + 1]))
            continue;
        // Walk the output segments along a-b from a; copies of a point are one.
        auto same = [&](int u, int v) {
            return out.points[2 * u] == out.points[2 * v] &&
                   out.points[2 * u + 1] == out.points[2 * v + 1];
        };
        std::vector<char> seen(out.PointCount(), 0);
        std::vector<int> stack = {a};
        bool reached = false;
        while (!stack.empty() && !reached) {
            const int u = stack.back();
            stack.pop_back();
            if (seen[u]) continue;
            seen[u] = 1;
            if (same(u, b)) reached = true;
            for (int e = 0; e < out.SegmentCount(); ++e)
                for (int end = 0; end < 2; ++end) {
                    const int p = out.segments[2 * e + end], q = out.segments[2 * e + 1 - end];
                    if (same(p, u) && !seen[q] && near(q, a, b)) stack.push_back(q);
                }
        }
        EXPECT_TRUE(reached) << "input segment " << s << " is not kept";
    }
}

// Input that made Triangle crash the process or never return, each now triangulated.
struct HazardCase {
    const char* name;
    std::vector<float> points;
    std::vector<int> segments;
};

class TriangleHazard : public ::testing::TestWithParam<HazardCase> {};

TEST_P(TriangleHazard, IsTriangulated) {
    TriangleInput in;
    in.points = GetParam().points;
    in.segments = GetParam().segments;
    in.segmentMarkers.assign(in.segments.size() / 2, 1);
    TriangleOutput out;
    ASSERT_TRUE(TriangulateInserts(in, out)) << GetTriangleDiagnostics().lastMessage;
    ExpectSoundOutput(in, out);
    EXPECT_EQ(GetTriangleDiagnostics().liveBlocks, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleHazard,
    ::testing::Values(
        // A segment given twice, crossed by a third: a crash in the quality queue.
        HazardCase{"RepeatedSegmentCrossed", {3, 1, 2, 0, 1, 1, 1, 0}, {0, 3, 1, 2, 2, 1}},
        // The same, both in one direction: endless refinement.
        HazardCase{"RepeatedSegmentSameWay", {3, 1, 2, 0, 1, 1, 1, 0}, {0, 3, 1, 2, 1, 2}},
        // Three segments through (4/3, 2/3): a second point on top of the first.
        HazardCase{
            "ThreeCrossAtOnePoint", {1, 0, 2, 0, 2, 1, 0, 0, 2, 2, 1, 1}, {2, 3, 5, 1, 0, 4}},
        // Two crossings and a third segment at (1, 2.5): zero-area triangles.
        HazardCase{"CrossingOnACrossing",
                   {3, 1, 2, 3, 1, 1, 0, 3, 1, 3, 0, 2, 2, 2},
                   {3, 6, 0, 3, 2, 4, 5, 1}},
        // A segment through a point, overlapped from it, and crossed: refined forever.
        HazardCase{"OverlapThroughAPoint", {0, 0, 1, 2, 0, 4, 2, 0, 2, 2}, {4, 0, 3, 2, 1, 2}}),
    [](const ::testing::TestParamInfo<HazardCase>& info) { return std::string(info.param.name); });

// Shapes snapped to a grid meet every degenerate case at once: points on segments,
// overlaps, shared crossings, repeated points and segments. A fixed set of them,
// drawn over a generator-like lattice of points, each triangulates soundly.
TEST(TriangleAdapter, SnappedShapesTriangulateSoundly) {
    std::mt19937 rng(20240601);
    for (int c = 0; c < 150; ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        TriangleInput in;
        for (int y = 0; y <= 4; ++y)
            for (int x = 0; x <= 4; ++x)
                in.points.insert(in.points.end(), {x * 2.5f, y * 2.5f});
        const int lines = 2 + static_cast<int>(rng() % 5);
        for (int l = 0; l < lines; ++l) {
            const int count = 2 + static_cast<int>(rng() % 5),
                      base = static_cast<int>(in.points.size() / 2);
            for (int k = 0; k < count; ++k)
                in.points.insert(in.points.end(),
                                 {static_cast<float>(rng() % 11), static_cast<float>(rng() % 11)});
            const bool closed = rng() % 2;
            for (int k = 0; k + 1 < count || (closed && k < count); ++k) {
                in.segments.insert(in.segments.end(), {base + k, base + (k + 1) % count});
                in.segmentMarkers.push_back(static_cast<int>(rng() % 2));
            }
        }
        TriangleOutput out;
        ASSERT_TRUE(TriangulateInserts(in, out)) << GetTriangleDiagnostics().lastMessage;
        ExpectSoundOutput(in, out);
    }
    EXPECT_EQ(GetTriangleDiagnostics().liveBlocks, 0u);
}

// Triangle keeps module-wide state: calls from several threads are serialised and
// give the result of a lone call.
TEST(TriangleAdapter, CallsFromSeveralThreadsMatchALoneCall) {
    TriangleOutput expected;
    ASSERT_TRUE(TriangulateInserts(SquareWithSegments(), expected));
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                TriangleOutput out;
                TriangleInput in = t % 2 ? TriangleInput{{1, 1}, {}, {}} : SquareWithSegments();
                const bool ok = TriangulateInserts(in, out);
                if (t % 2 == 0 &&
                    (!ok || out.points != expected.points || out.triangles != expected.triangles))
                    ++mismatches[t];
                if (t % 2 == 1 && ok) ++mismatches[t];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    EXPECT_EQ(GetTriangleDiagnostics().liveBlocks, 0u);
}

// --- Triangle in its own program ------------------------------------------------------

// A stand-in for the Triangle program: a shell script in a folder of its own.
struct FakeProgram : enginetest::ShellScript {
    explicit FakeProgram(const std::string& body) : ShellScript(body, "kestrum-triangle") {}
};

struct ProgramCase {
    const char* name;
    const char* body; // empty: a program that does not exist
    TriangulationFailure failure;
    const char* message;
};

class TriangleProgramFailure : public ::testing::TestWithParam<ProgramCase> {};

// Whatever the program does, the call fails with its cause, the caller's process
// lives on, and the real program serves the next call.
TEST_P(TriangleProgramFailure, FailsTheCallAndTheNextCallWorks) {
    const ProgramCase& c = GetParam();
    FakeProgram fake(c.body);
    SetTriangleProgram(*c.body ? fake.path.string() : (fake.dir / "missing").string());
    SetTriangleTimeLimit(0.3);
    TriangleOutput out;
    TriangulationFailure why = TriangulationFailure::None;
    EXPECT_FALSE(TriangulateInserts(SquareWithSegments(), out, &why));
    SetTriangleTimeLimit(0);
    SetTriangleProgram("");
    EXPECT_EQ(why, c.failure);
    EXPECT_TRUE(out.points.empty() && out.triangles.empty());
    const TriangleDiagnostics d = GetTriangleDiagnostics();
    EXPECT_EQ(d.lastFailure, c.failure);
    EXPECT_NE(d.lastMessage.find(c.message), std::string::npos) << d.lastMessage;
    EXPECT_STRNE(DescribeTriangulationFailure(why), "");

    TriangleOutput good;
    ASSERT_TRUE(TriangulateInserts(SquareWithSegments(), good));
    EXPECT_GT(good.TriangleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleProgramFailure,
    ::testing::Values(
        ProgramCase{"Crashes", "kill -SEGV $$", TriangulationFailure::Crashed, "signal 11"},
        ProgramCase{"Exits", "exit 3", TriangulationFailure::Crashed, "status 3"},
        ProgramCase{"Loops", "exec sleep 30", TriangulationFailure::TimeLimit, "did not finish"},
        ProgramCase{"AnswersGarbage",
                    "head -c 8 >/dev/null; printf '\\004\\000\\000\\000\\000\\000\\000\\000abcd'; "
                    "exec sleep 30",
                    TriangulationFailure::Malformed, "malformed"},
        ProgramCase{"AnswersTooMuch",
                    "head -c 8 >/dev/null; printf '\\377\\377\\377\\377\\377\\377\\377\\177'; exec "
                    "sleep 30",
                    TriangulationFailure::Malformed, "longer than"},
        ProgramCase{"IsMissing", "", TriangulationFailure::NoProcess, "cannot be started"}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// Hundreds of long segments that all cross each other near one place: finding
// their crossings stops at its budget, and the call fails with that cause instead
// of taking memory and time that grow with the square of their number.
TEST(TriangleAdapter, CrossingsBeyondTheBudgetFailTheCall) {
    TriangleInput in;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(0.0f, 3.14159f);
    for (int k = 0; k < 400; ++k) {
        const float a = angle(rng), b = a + 1.5f + 0.3f * angle(rng);
        const int base = static_cast<int>(in.points.size() / 2);
        in.points.insert(in.points.end(), {100 * std::cos(a), 100 * std::sin(a), 100 * std::cos(b),
                                           100 * std::sin(b)});
        in.segments.insert(in.segments.end(), {base, base + 1});
        in.segmentMarkers.push_back(1);
    }
    const long calls = GetTriangleDiagnostics().calls;
    TriangleOutput out;
    TriangulationFailure why = TriangulationFailure::None;
    EXPECT_FALSE(TriangulateInserts(in, out, &why));
    EXPECT_EQ(why, TriangulationFailure::NotPlanar);
    EXPECT_NE(GetTriangleDiagnostics().lastMessage.find("budget"), std::string::npos);
    EXPECT_EQ(GetTriangleDiagnostics().calls, calls); // Triangle was not asked
}

} // namespace
