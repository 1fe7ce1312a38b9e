// The Triangle adapter: a good triangulation keeps its input and its segments; a
// fatal error of Triangle returns to the caller with nothing held and the
// process alive; input that would crash Triangle never reaches it.
#include "engine/TriangleAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.points[i], in.points[i]) << i;

    // Counter-clockwise, non-degenerate triangles whose area fills the square.
    ASSERT_GT(out.TriangleCount(), 0);
    double area = 0;
    for (int t = 0; t < out.TriangleCount(); ++t) {
        const double c = Cross(out, out.triangles[3 * t], out.triangles[3 * t + 1], out.triangles[3 * t + 2]);
        EXPECT_GT(c, 0.0) << "triangle " << t;
        area += 0.5 * c;
    }
    EXPECT_NEAR(area, 100.0, 1e-6);

    // Every output segment is a piece of an input segment (with its marker) or of
    // the hull (marker 1); together the pieces of each input segment cover it.
    double interior = 0, left = 0, hull = 0;
    for (int s = 0; s < out.SegmentCount(); ++s) {
        const int a = out.segments[2 * s], b = out.segments[2 * s + 1];
        const double len = std::hypot(out.points[2 * a] - out.points[2 * b], out.points[2 * a + 1] - out.points[2 * b + 1]);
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
    EXPECT_NEAR(hull, 35.0, 1e-9);  // the hull less the left segment
}

// Triangle's fatal errors, and the input refused because Triangle would crash.
struct FailureCase {
    const char* name;
    std::vector<float> points;
    std::size_t memoryLimit;     // 0: none
    bool entersTriangle;         // Triangle runs (and exits) rather than being refused
    const char* message;         // part of the kept message
};

class TriangleFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TriangleFailure, ReturnsFalseHoldsNothingAndRecovers) {
    const FailureCase& c = GetParam();
    TriangleInput in;
    in.points = c.points;
    const TriangleDiagnostics before = GetTriangleDiagnostics();
    SetTriangleMemoryLimit(c.memoryLimit);
    TriangleOutput out;
    out.points = {1, 2};  // stale content must go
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
        FailureCase{"ThreeEqualPoints", {2, 3, 2, 3, 2, 3}, 0, false, "all identical"},
        FailureCase{"ManyEqualPoints", {-1, 5, -1, 5, -1, 5, -1, 5, -1, 5}, 0, false, "all identical"},
        FailureCase{"MemoryExhausted", {0, 0, 10, 0, 10, 10, 0, 10, 5, 5}, 4096, true, "Out of memory"},
        FailureCase{"NotANumber", {0, 0, 1, 0, std::numeric_limits<float>::quiet_NaN(), 1}, 0, false,
                    "not finite"},
        FailureCase{"Infinite", {0, 0, 1, 0, 1, std::numeric_limits<float>::infinity()}, 0, false,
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
    in.points.insert(in.points.end(), {3.25f, 4.5f});  // 8 duplicates point 4
    in.segments.insert(in.segments.end(), {0, 99, 2, 2, 8, 1});
    in.segmentMarkers.insert(in.segmentMarkers.end(), {1, 1, 3});
    TriangleOutput out;
    ASSERT_TRUE(TriangulateInserts(in, out));
    EXPECT_GE(out.PointCount(), 9);
    std::set<int> used(out.triangles.begin(), out.triangles.end());
    EXPECT_EQ(used.count(8), 0u);  // the duplicate is no corner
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
                if (t % 2 == 0 && (!ok || out.points != expected.points || out.triangles != expected.triangles))
                    ++mismatches[t];
                if (t % 2 == 1 && ok) ++mismatches[t];
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    EXPECT_EQ(GetTriangleDiagnostics().liveBlocks, 0u);
}

}  // namespace
