// The scheduled relaxation sweep equals the plain serial loop (TerrainBuilder::
// RelaxGrid) bit for bit on 1, 2, 3, 5, 8 and 15 threads, sweep after sweep, on
// sample layouts chosen to break a schedule: every sample in one cell, two lines
// crossing, lines along a grid row and along a tile border, a line that changes
// tile at every sample, samples outside the grid or not numbers, and contour lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bench/fixtures/ContourLines.h"
#include "engine/RelaxSchedule.h"
#include "engine/SplineCollector.h"
#include "engine/TerrainBuilder.h"
#include "engine/ThreadTeam.h"

namespace {

constexpr int kThreads[] = {1, 2, 3, 5, 8, 15};

// A grid of n x n nodes, unit cells, origin (0, 0); samples in grid units.
struct Layout {
    std::string name;
    std::function<std::vector<Point3>(int n)> samples;
};

// Samples every quarter cell along the polyline pts (grid units), heights on it.
void AddLine(std::vector<Point3>& out, const std::vector<Point3>& pts, float spacing = 0.25f) {
    for (size_t i = 1; i < pts.size(); ++i) {
        const Point3 a = pts[i - 1], d = pts[i] - a;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        for (float t = 0.0f; t < len; t += spacing)
            out.push_back(a + d * (t / len));
    }
}

std::vector<Point3> Jitter(std::vector<Point3> s, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> z(-30.0f, 30.0f);
    for (Point3& p : s)
        p.z += z(rng);
    return s;
}

const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        {"AllInOneCell",
         [](int n) {
             std::mt19937 rng(1);
             std::uniform_real_distribution<float> f(0.0f, 1.0f);
             std::vector<Point3> s;
             const float c = static_cast<float>(n / 2);
             for (int i = 0; i < 6000; ++i)
                 s.push_back(Point3(c + f(rng), c + f(rng), 100.0f * f(rng)));
             return s;
         }},
        {"TwoCrossingLines",
         [](int n) {
             const float e = static_cast<float>(n - 1);
             std::vector<Point3> s;
             for (int k = 0; k < 3; ++k) { // each line walked three times, back and forth
                 AddLine(s, {Point3(0.5f, 0.5f, 0.0f), Point3(e - 0.5f, e - 0.5f, 50.0f)});
                 AddLine(s, {Point3(e - 0.5f, 0.5f, 20.0f), Point3(0.5f, e - 0.5f, -20.0f)});
                 AddLine(s, {Point3(e - 0.7f, e - 0.6f, 50.0f), Point3(0.3f, 0.4f, 0.0f)});
             }
             return Jitter(s, 2);
         }},
        {"AlongAGridRowAndATileBorder",
         [](int n) {
             const float e = static_cast<float>(n - 1);
             std::vector<Point3> s;
             // Exactly on node row 10 and on node column n / 2 (a tile border), then
             // a hair either side of that column.
             AddLine(s, {Point3(0.0f, 10.0f, 5.0f), Point3(e - 0.01f, 10.0f, 25.0f)});
             const float x = static_cast<float>((n - 1) / 2);
             AddLine(s, {Point3(x, 0.0f, 0.0f), Point3(x, e - 0.01f, 40.0f)});
             AddLine(s, {Point3(x - 1e-3f, e - 0.01f, 40.0f), Point3(x + 1e-3f, 0.0f, 0.0f)});
             return Jitter(s, 3);
         }},
        {"ZigzagAcrossATileBorder",
         [](int n) {
             // Samples in the other tile of a border by turns (a run each), then a
             // line that touches the border now and then.
             const float x = static_cast<float>((n - 1) / 2);
             const float e = static_cast<float>(n - 1);
             std::vector<Point3> s;
             for (int i = 0; i < 200; ++i)
                 s.push_back(Point3(x + (i % 2 ? 0.3f : -0.3f), 1.0f + 0.01f * i, 0.1f * (i % 97)));
             for (int i = 0; i < 12000; ++i)
                 s.push_back(Point3(x + 0.4f * std::sin(0.05f * i) + 0.45f,
                                    std::fmod(2.0f + 0.012f * i, e), 3.0f));
             return s;
         }},
        {"TileChangeAtEverySample",
         [](int n) {
             // Too many runs for a plan: the level runs the plain loop.
             const float x = static_cast<float>((n - 1) / 2);
             std::vector<Point3> s;
             for (int i = 0; i < 4000; ++i)
                 s.push_back(Point3(x + (i % 2 ? 0.3f : -0.3f), 1.0f + 0.01f * i, 0.1f * (i % 97)));
             return s;
         }},
        {"OutsideTheGridAndNotNumbers",
         [](int n) {
             const float e = static_cast<float>(n - 1);
             const float nan = std::numeric_limits<float>::quiet_NaN();
             std::vector<Point3> s;
             AddLine(s, {Point3(-5.0f, 3.0f, 1.0f), Point3(e + 5.0f, e - 3.0f, 9.0f)});
             for (int i = 0; i < 200; ++i) {
                 s.push_back(Point3(nan, 5.0f, 1.0f));
                 s.push_back(Point3(1e30f, -1e30f, 2.0f));
                 s.push_back(Point3(e * 0.5f, nan, 3.0f));
             }
             AddLine(s, {Point3(e + 9.0f, -9.0f, 4.0f), Point3(-9.0f, e + 9.0f, -4.0f)});
             return Jitter(s, 4);
         }},
        {"ContourLines",
         [](int n) {
             ContourLinesOptions o;
             o.size = static_cast<float>(n - 1);
             o.raster = 60;
             o.relief = 2500.0f;
             o.interval = 60.0f;
             SplineCollector sc;
             for (const ContourLine& line : ContourLines(o)) {
                 for (size_t i = 1; i < line.points.size(); ++i)
                     sc.AddSegment(line.points[i - 1], line.points[i]);
                 if (line.closed) sc.AddSegment(line.points.back(), line.points.front());
             }
             const double spacing = 0.25;
             const int count = sc.CountSamples(spacing);
             std::vector<Point3> s(static_cast<size_t>(count));
             s.resize(static_cast<size_t>(sc.Sample(spacing, s.data(), count)));
             return s;
         }},
    };
    return layouts;
}

void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.name;
}

class RelaxScheduleTest : public ::testing::TestWithParam<Layout> {};

// A starting grid that is not flat, so that every update changes bits.
std::vector<float> StartGrid(int n) {
    std::vector<float> h(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            h[static_cast<size_t>(y) * n + x] = 0.37f * x - 0.21f * y + std::sin(0.3f * x * y);
    return h;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The same bits at every node that holds a number, and a NaN wherever the other
// grid has one. Which NaN an operation on two NaNs gives depends on the operand
// order the compiler picks for a commutative operation, and the build refuses a
// grid holding any NaN, so only where NaNs are matters.
bool SameValues(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::isnan(a[i]) ? !std::isnan(b[i]) : std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return false;
    return true;
}

TEST_P(RelaxScheduleTest, EqualsThePlainLoopOnEveryThreadCount) {
    for (int n : {17, 33, 65, 129, 257}) {
        const std::vector<Point3> samples = GetParam().samples(n);
        ASSERT_FALSE(samples.empty());
        // Every sample, and every third (the plan copies strided samples).
        for (int step : {1, 3}) {
            TerrainBuilder plain;
            plain.origin = Point2(0.0f, 0.0f);
            plain.cell = 1.0f;
            plain.n = n;
            plain.samples.assign(samples.begin(), samples.end());
            plain.sampleCount = static_cast<int>(samples.size());
            plain.heights = StartGrid(n);
            std::vector<std::vector<float>> expected;
            for (int sweep = 0; sweep < 3; ++sweep) {
                plain.RelaxGrid(step);
                expected.push_back(plain.heights);
            }
            for (int threads : kThreads) {
                ThreadTeam team(threads);
                RelaxSchedule schedule;
                schedule.Plan(samples.data(), static_cast<std::int64_t>(samples.size()), step,
                              Point2(0.0f, 0.0f), 1.0f, n, &team);
                std::vector<float> h = StartGrid(n);
                for (int sweep = 0; sweep < 3; ++sweep) {
                    schedule.Run(h.data(), &team);
                    ASSERT_TRUE(SameValues(h, expected[static_cast<size_t>(sweep)]))
                        << "n " << n << " step " << step << " threads " << threads << " sweep "
                        << sweep;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RelaxScheduleTest, ::testing::ValuesIn(Layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return info.param.name;
                         });

// A cleared or empty plan changes nothing.
TEST(RelaxSchedule, EmptyPlansLeaveTheGrid) {
    ThreadTeam team(3);
    std::vector<float> h = StartGrid(65);
    const std::vector<float> before = h;
    RelaxSchedule schedule;
    schedule.Run(h.data(), &team);
    schedule.Plan(nullptr, 10, 1, Point2(0.0f, 0.0f), 1.0f, 65, &team);
    schedule.Run(h.data(), &team);
    const Point3 p(3.0f, 3.0f, 9.0f);
    schedule.Plan(&p, 1, 1, Point2(0.0f, 0.0f), 1.0f, 65, &team);
    schedule.Clear();
    schedule.Run(h.data(), &team);
    EXPECT_TRUE(SameBits(h, before));
}

} // namespace
