// Spline sampling and the multigrid heightfield: the collector's segments, the
// sampler's positions, the domain square, grid refinement, relaxation, smoothing
// and the bilinear height query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "bench/fixtures/ContourLines.h"
#include "engine/EngineFixtures.h"
#include "engine/SplineCollector.h"
#include "engine/TerrainBuilder.h"
#include "engine/ThreadTeam.h"

namespace {

using enginetest::AddPolylineNode;
using enginetest::MakeLandBlock;
using enginetest::SetNodeList;

std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

template <class T, class A> bool SameBits(const std::vector<T, A>& a, const std::vector<T, A>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

constexpr int kThreads[] = {1, 2, 3, 5, 8, 15};

// ---- sampler ---------------------------------------------------------------

TEST(SplineSampler, OneSegmentSamplesFromItsFarEndBack) {
    SplineCollector sc;
    sc.AddSegment(Point3(0.0f, 0.0f, 0.0f), Point3(6.0f, 8.0f, 5.0f)); // XY length 10
    ASSERT_EQ(sc.CountSamples(1.0), 10);
    std::vector<Point3> out(10);
    ASSERT_EQ(sc.Sample(1.0, out.data(), 10), 10);
    // XY distances 10.5, 9.5, ... 1.5 from the start (0.5 is not taken); heights on
    // the segment's line, so the first lies on its extension.
    for (int i = 0; i < 10; ++i) {
        float t = 10.5f - static_cast<float>(i);
        EXPECT_FLOAT_EQ(out[i].x, 0.6f * t) << i;
        EXPECT_FLOAT_EQ(out[i].y, 0.8f * t) << i;
        EXPECT_FLOAT_EQ(out[i].z, 0.5f * t) << i;
    }
}

TEST(SplineSampler, RunningDistanceCarriesAcrossSegments) {
    SplineCollector sc;
    sc.AddSegment(Point3(0.0f, 0.0f, 0.0f), Point3(2.0f, 0.0f, 0.0f));
    sc.AddSegment(Point3(2.0f, 0.0f, 0.0f), Point3(2.0f, 3.0f, 3.0f));
    ASSERT_EQ(sc.CountSamples(1.0), 5); // (0.5 + 5) / 1
    std::vector<Point3> out(5);
    ASSERT_EQ(sc.Sample(1.0, out.data(), 5), 5);
    const Point3 expected[5] = {Point3(2.5f, 0.0f, 0.0f), Point3(1.5f, 0.0f, 0.0f),
                                Point3(0.5f, 0.0f, 0.0f), Point3(2.0f, 2.5f, 2.5f),
                                Point3(2.0f, 1.5f, 1.5f)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    // Without the cap the sequence would go on to (2, 0.5).
    std::vector<Point3> more(6);
    EXPECT_EQ(sc.Sample(1.0, more.data(), 6), 6);
    EXPECT_EQ(more[5], Point3(2.0f, 0.5f, 0.5f));
}

// A zero cap once wrote the first sample into an empty array: the cap is now
// tested before each store.
TEST(SplineSampler, ZeroCapWritesNothing) {
    SplineCollector sc;
    sc.AddSegment(Point3(0.0f, 0.0f, 0.0f), Point3(10.0f, 0.0f, 0.0f));
    Point3 guard(-7.0f, -7.0f, -7.0f);
    EXPECT_EQ(sc.Sample(1.0, &guard, 0), 0);
    EXPECT_EQ(guard, Point3(-7.0f, -7.0f, -7.0f));
    // Vertical lines only: count 0, and the sampler touches no memory.
    SplineCollector vertical;
    vertical.AddSegment(Point3(0.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 9.0f));
    vertical.AddSegment(Point3(5.0f, 5.0f, 0.0f), Point3(5.0f, 5.0f, 9.0f));
    ASSERT_EQ(vertical.CountSamples(1.0), 0);
    std::vector<Point3> none;
    EXPECT_EQ(vertical.Sample(1.0, none.data(), 0), 0);
    // Total length under half a spacing: count 0 as well.
    SplineCollector tiny;
    tiny.AddSegment(Point3(0.0f, 0.0f, 0.0f), Point3(0.4f, 0.0f, 0.0f));
    EXPECT_EQ(tiny.CountSamples(1.0), 0);
    EXPECT_EQ(tiny.Sample(1.0, none.data(), 0), 0);
}

// A first segment without XY length has no direction; it used to give the first
// sample a position of NaN. Segments of zero XY length now add nothing and keep
// the running distance, wherever they are.
TEST(SplineSampler, SegmentsWithoutXYLengthAreSkipped) {
    SplineCollector plain, withZeros;
    plain.AddSegment(Point3(0.0f, 0.0f, 0.0f), Point3(4.0f, 0.0f, 4.0f));
    plain.AddSegment(Point3(4.0f, 0.0f, 4.0f), Point3(4.0f, 3.0f, 1.0f));
    withZeros.AddSegment(Point3(0.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 8.0f)); // vertical first
    withZeros.AddSegment(Point3(0.0f, 0.0f, 0.0f), Point3(4.0f, 0.0f, 4.0f));
    withZeros.AddSegment(Point3(4.0f, 0.0f, 4.0f), Point3(4.0f, 0.0f, 4.0f)); // repeated point
    withZeros.AddSegment(Point3(4.0f, 0.0f, 4.0f), Point3(4.0f, 3.0f, 1.0f));
    ASSERT_EQ(plain.CountSamples(0.5), withZeros.CountSamples(0.5));
    int count = plain.CountSamples(0.5);
    std::vector<Point3> a(count), b(count);
    ASSERT_EQ(plain.Sample(0.5, a.data(), count), count);
    ASSERT_EQ(withZeros.Sample(0.5, b.data(), count), count);
    EXPECT_EQ(a, b);
    // The first sample lies 0.5 s beyond the end of the first segment with length.
    EXPECT_EQ(b[0], Point3(4.25f, 0.0f, 4.25f));
    for (const Point3& p : b)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

// The parallel sampler carries the running distance across segments with one
// subtraction per segment instead of one per sample; it must still give every
// sample of the serial loop, bit for bit, whatever the team and the cap.
struct SegmentSet {
    const char* name;
    double spacing;
    std::vector<SplineCollector::Segment> segments;
};

void PrintTo(const SegmentSet& set, std::ostream* os) {
    *os << set.name;
}

std::vector<SegmentSet> SegmentSets() {
    std::vector<SegmentSet> sets;
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    { // many segments of every length: zero, vertical, tiny, ordinary, long
        SegmentSet set{"ManyMixedSegments", 0.37f, {}};
        Point3 at(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 20000; ++i) {
            const float scale = (i % 7 == 0)    ? 1e-5f
                                : (i % 11 == 0) ? 0.0f
                                : (i % 13 == 0) ? 40.0f
                                                : 1.0f;
            Point3 next = at + Point3(u(rng) * scale, u(rng) * scale, u(rng) * 3.0f);
            if (i % 17 == 0) next = Point3(at.x, at.y, at.z + 5.0f); // vertical
            set.segments.push_back({at, next});
            at = next;
        }
        sets.push_back(std::move(set));
    }
    { // lengths of very different magnitudes, so that the distance carries fine bits
        SegmentSet set{"FineBitsInTheDistance", 0.1f, {}};
        for (int i = 0; i < 9000; ++i) {
            const float len = (i % 3 == 0) ? 1234.5678f : (i % 3 == 1) ? 3.3e-4f : 0.0999999f;
            set.segments.push_back({Point3(0.0f, 0.0f, 0.0f), Point3(len, 0.0f, 1.0f)});
        }
        sets.push_back(std::move(set));
    }
    { // one segment of a million samples
        SegmentSet set{"OneLongSegment", 1.0f / 3.0f, {}};
        set.segments.push_back({Point3(-2.0f, 1.0f, 0.0f), Point3(300000.0f, 5.0f, 7.0f)});
        sets.push_back(std::move(set));
    }
    { // a segment longer than 2^28 spacings (walked sample by sample up to the cap)
        SegmentSet set{"BeyondTheExactLimit", 1e-6f, {}};
        set.segments.push_back({Point3(0.0f, 0.0f, 0.0f), Point3(0.5f, 0.0f, 0.0f)});
        set.segments.push_back({Point3(0.0f, 0.0f, 0.0f), Point3(300.0f, 0.0f, 1.0f)});
        sets.push_back(std::move(set));
    }
    { // a spacing with more bits than a float: every segment walked
        SegmentSet set{"DoubleSpacing", 1.0 / 3.0, {}};
        for (int i = 0; i < 6000; ++i)
            set.segments.push_back(
                {Point3(0.0f, 0.0f, 0.0f), Point3(1.0f + 0.001f * i, 0.5f, 1.0f)});
        sets.push_back(std::move(set));
    }
    return sets;
}

class SampleEveryTest : public ::testing::TestWithParam<SegmentSet> {};

TEST_P(SampleEveryTest, EqualsTheSerialSamplerOnAnyTeam) {
    const SegmentSet& set = GetParam();
    SplineCollector sc;
    for (const auto& seg : set.segments)
        sc.AddSegment(seg.start, seg.end);
    const double s = set.spacing;
    const std::int32_t count = std::min<std::int32_t>(sc.CountSamples(s), 400000);
    for (std::int32_t max : {count, count + 1, count / 2 + 1, 1, 0}) {
        std::vector<Point3> all(static_cast<size_t>(max) + 1);
        const std::int32_t written = sc.Sample(s, all.data(), max);
        all.resize(static_cast<size_t>(written));
        for (std::int32_t step : {1, 2, 3}) {
            std::vector<Point3> expected;
            for (std::int32_t i = 0; i < written; i += step)
                expected.push_back(all[static_cast<size_t>(i)]);
            for (int threads : kThreads) {
                ThreadTeam team(threads);
                std::vector<Point3> got(expected.size() + 1, Point3(-7.0f, -7.0f, -7.0f));
                ASSERT_EQ(sc.SampleEvery(s, got.data(), max, step, &team), written)
                    << "max " << max << " step " << step << " threads " << threads;
                EXPECT_EQ(got.back(), Point3(-7.0f, -7.0f, -7.0f)); // nothing beyond
                got.pop_back();
                ASSERT_TRUE(SameBits(got, expected))
                    << "max " << max << " step " << step << " threads " << threads;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, SampleEveryTest, ::testing::ValuesIn(SegmentSets()),
                         [](const ::testing::TestParamInfo<SegmentSet>& info) {
                             return info.param.name;
                         });

TEST(SplineCollector, GrowsByHalfItsCapacityAndKeepsTheSegments) {
    SplineCollector sc;
    EXPECT_EQ(sc.capacity, 1000);
    std::vector<int> capacities;
    for (int i = 0; i < 3400; ++i) {
        sc.AddSegment(Point3(i, 0, 0), Point3(i, 1, 0));
        if (capacities.empty() || capacities.back() != sc.capacity)
            capacities.push_back(sc.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int>{1000, 1500, 2250, 3375, 5062}));
    EXPECT_EQ(sc.count, 3400);
    for (int i = 0; i < 3400; i += 97)
        EXPECT_EQ(sc.segments[i].start.x, static_cast<float>(i));
}

using SplineNodes = enginetest::SceneTest;

TEST_F(SplineNodes, LinesBecomeWorldSegmentsClosingOnlyClosedOnes) {
    auto pb = MakeLandBlock(1);
    INode* open = AddPolylineNode({Point3(0, 0, 1), Point3(1, 0, 2), Point3(1, 1, 3)}, false,
                                  enginetest::Translation(10.0f, 20.0f, 5.0f));
    INode* closed = AddPolylineNode({Point3(0, 0, 0), Point3(2, 0, 0), Point3(2, 2, 0)}, true);
    INode* single = AddPolylineNode({Point3(7, 7, 7)}, true); // one segment of length 0
    INode* lone = AddPolylineNode({Point3(8, 8, 8)}, false);  // no segment
    INode* mesh = enginetest::AddTriObjectNode({Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)},
                                               {{0, 1, 2}}); // not a shape
    // Slot order, empty slots skipped.
    SetNodeList(pb.get(), kSplineNode, {mesh, open}, 3);
    SetNodeList(pb.get(), kSplineNode, {closed, single, lone}, 150);
    SplineCollector sc;
    ASSERT_TRUE(sc.CollectSplineNodes(pb.get()));
    ASSERT_EQ(sc.count, 2 + 3 + 1);
    EXPECT_EQ(sc.segments[0].start, Point3(10, 20, 6));
    EXPECT_EQ(sc.segments[1].end, Point3(11, 21, 8));
    EXPECT_EQ(sc.segments[4].start, Point3(2, 2, 0)); // the closing segment
    EXPECT_EQ(sc.segments[4].end, Point3(0, 0, 0));
    EXPECT_EQ(sc.segments[5].start, sc.segments[5].end);

    auto empty = MakeLandBlock(1);
    SplineCollector none;
    EXPECT_FALSE(none.CollectSplineNodes(empty.get()));
}

// A coordinate that is not a number has no place in the domain or the samples.
TEST_F(SplineNodes, SegmentsWithNonFiniteEndsAreDropped) {
    auto pb = MakeLandBlock(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    INode* node = AddPolylineNode(
        {Point3(0, 0, 0), Point3(1.0f, 0.0f, nan), Point3(2, 0, 0), Point3(3, 0, 0)});
    // A closed line whose first point is not a number loses its closing segment too.
    INode* ring =
        AddPolylineNode({Point3(nan, 5.0f, 0.0f), Point3(5, 5, 0), Point3(6, 5, 0)}, true);
    SetNodeList(pb.get(), kSplineNode, {node, ring});
    SplineCollector sc;
    ASSERT_TRUE(sc.CollectSplineNodes(pb.get()));
    ASSERT_EQ(sc.count, 2);
    EXPECT_EQ(sc.segments[0].start, Point3(2, 0, 0));
    EXPECT_EQ(sc.segments[1].start, Point3(5, 5, 0));
    EXPECT_EQ(sc.segments[1].end, Point3(6, 5, 0));
}

TEST_F(SplineNodes, DomainIsASquareOfElevenTenthsTheLargerSideCentredOnTheLines) {
    auto pb = MakeLandBlock(2);
    INode* wide = AddPolylineNode({Point3(0, 0, 0), Point3(100, 0, 10)});
    INode* tall = AddPolylineNode({Point3(20, -10, 0), Point3(20, 30, 0)});
    SetNodeList(pb.get(), kSplineNode, {wide, tall});
    TerrainBuilder b;
    ASSERT_TRUE(b.SampleSplines(pb.get(), 2));
    // Box (0, -10) to (100, 30): side 100 * 1.1, centred on (50, 10).
    EXPECT_EQ(b.extent, 100.0f * 1.1f);
    EXPECT_EQ(b.origin.x, 50.0f - b.extent * 0.5f);
    EXPECT_EQ(b.origin.y, 10.0f - b.extent * 0.5f);
    // Spacing extent / 32 for it = 2; the even positions of the sequence are kept
    // (no level relaxes at stride 1).
    SplineCollector sc;
    sc.CollectSplineNodes(pb.get());
    double s = static_cast<float>(b.extent / 32.0f);
    const int count = sc.CountSamples(s);
    EXPECT_EQ(count, static_cast<int>((0.5 * s + 140.0) / s));
    std::vector<Point3> all(count);
    ASSERT_EQ(sc.Sample(s, all.data(), count), count);
    EXPECT_EQ(b.sampleStride, 2);
    ASSERT_EQ(b.sampleCount, (count + 1) / 2);
    for (int i = 0; i < b.sampleCount; ++i)
        EXPECT_EQ(b.samples[i], all[2 * i]) << i;
    for (int i = 0; i < b.sampleCount; ++i) {
        const Point3& p = b.samples[i];
        EXPECT_GT(p.x, b.origin.x);
        EXPECT_LT(p.x, b.origin.x + b.extent);
        EXPECT_GT(p.y, b.origin.y);
        EXPECT_LT(p.y, b.origin.y + b.extent);
    }
}

// Every segment end at one XY point (vertical lines at one place) gave a spacing
// of 0 and an undefined sample count; such a list now fails like an empty one.
TEST_F(SplineNodes, DomainOfZeroSizeFailsAndChangesNothing) {
    auto pb = MakeLandBlock(3);
    INode* v1 = AddPolylineNode({Point3(5, 5, 0), Point3(5, 5, 10)});
    INode* v2 = AddPolylineNode({Point3(5, 5, 20), Point3(5, 5, 30), Point3(5, 5, 10)}, true);
    SetNodeList(pb.get(), kSplineNode, {v1, v2});
    TerrainBuilder b;
    b.extent = 3.0f;
    b.origin = Point2(1.0f, 2.0f);
    b.sampleCount = 7;
    EXPECT_FALSE(b.SampleSplines(pb.get(), 3));
    EXPECT_EQ(b.extent, 3.0f);
    EXPECT_EQ(b.origin, Point2(1.0f, 2.0f));
    EXPECT_EQ(b.sampleCount, 7);
    EXPECT_TRUE(b.samples.empty());
    EXPECT_FALSE(b.BuildSurface(pb.get()));
    EXPECT_TRUE(GetCOREInterface()->ProgressCalls().empty());
    EXPECT_TRUE(b.heights.empty());
}

// Contour lines of a rough terrain, the kind of input the build is made for: the
// samples and the fitted grid (planned, threaded relaxation, banded smoothing and
// refinement) equal the plain serial steps bit for bit on every thread count, and
// the progress calls are the same.
TEST_F(SplineNodes, ContourHeightfieldIsTheSameOnEveryThreadCount) {
    constexpr int it = 7;
    auto pb = MakeLandBlock(it);
    ContourLinesOptions o;
    o.size = 1000.0f;
    o.raster = 70;
    o.relief = 150.0f;
    o.interval = 4.0f;
    const std::vector<ContourLine> lines = ContourLines(o);
    ASSERT_GT(lines.size(), 100u);
    std::vector<INode*> nodes;
    for (size_t k = 0; k < 20; ++k) {
        std::vector<enginetest::Polyline> part;
        for (size_t l = k; l < lines.size(); l += 20)
            part.push_back({lines[l].points, lines[l].closed});
        nodes.push_back(enginetest::AddSplineNode(part));
    }
    SetNodeList(pb.get(), kSplineNode, nodes);

    TerrainBuilder plain;
    ASSERT_TRUE(plain.SampleSplines(pb.get(), it));
    plain.InitGrid();
    for (int level = 0, stride = 1 << it; level < it; ++level, stride /= 2) {
        plain.RefineGrid();
        for (int sweep = 0; sweep < 10; ++sweep) {
            plain.RelaxGrid(stride);
            SmoothGrid(plain.heights.data(), plain.n);
        }
    }
    ASSERT_EQ(plain.n, 129);
    ASSERT_GT(plain.sampleCount, 30000);

    std::vector<ProgressCall> calls;
    for (int threads : kThreads) {
        GetCOREInterface()->ClearProgressCalls();
        TerrainBuilder b;
        b.threads = threads;
        ASSERT_TRUE(b.SampleSplines(pb.get(), it));
        ASSERT_TRUE(SameBits(b.samples, plain.samples)) << threads;
        b.FitHeightfield(it);
        ASSERT_TRUE(SameBits(b.heights, plain.heights)) << threads;
        const std::vector<ProgressCall> got = GetCOREInterface()->ProgressCalls();
        if (threads == 1) calls = got;
        ASSERT_EQ(got.size(), calls.size()) << threads;
        for (size_t c = 0; c < got.size(); ++c) {
            EXPECT_EQ(got[c].kind, calls[c].kind) << threads << " call " << c;
            EXPECT_EQ(got[c].percent, calls[c].percent) << threads << " call " << c;
        }
    }
}

// ---- grid ------------------------------------------------------------------

TEST(HeightGrid, InitGridIsTwoByTwoZerosOverTheDomain) {
    TerrainBuilder b;
    b.extent = 12.0f;
    b.InitGrid();
    EXPECT_EQ(b.n, 2);
    EXPECT_EQ(b.cell, 12.0f);
    EXPECT_EQ(b.heights, std::vector<float>(4, 0.0f));
}

TEST(HeightGrid, RefineKeepsOldNodesAndAveragesEdgesAndCentres) {
    TerrainBuilder b;
    b.n = 3;
    b.cell = 4.0f;
    // y = 0: 0 1 2; y = 1: 3 4 5; y = 2: 6 7 9
    b.heights = {0, 1, 2, 3, 4, 5, 6, 7, 9};
    b.RefineGrid();
    ASSERT_EQ(b.n, 5);
    EXPECT_EQ(b.cell, 2.0f);
    const std::vector<float> expected = {0.0f, 0.5f, 1.0f, 1.5f,  2.0f, //
                                         1.5f, 2.0f, 2.5f, 3.0f,  3.5f, //
                                         3.0f, 3.5f, 4.0f, 4.5f,  5.0f, //
                                         4.5f, 5.0f, 5.5f, 6.25f, 7.0f, //
                                         6.0f, 6.5f, 7.0f, 8.0f,  9.0f};
    EXPECT_EQ(b.heights, expected);
    // Centre of the last cell: mean of 4, 5, 7, 9.
    EXPECT_EQ(b.heights[3 * 5 + 3], 6.25f);
}

TEST(HeightGrid, RelaxPullsTheGridTowardsEachSampleFourTimes) {
    TerrainBuilder b;
    b.origin = Point2(0.0f, 0.0f);
    b.n = 3;
    b.cell = 1.0f;
    b.heights.assign(9, 0.0f);
    // A sample on node (1, 1): four corrections of 0.3 of the misfit.
    b.samples = {Point3(1.0f, 1.0f, 10.0f)};
    b.sampleCount = 1;
    b.RelaxGrid(1);
    float h = 0.0f;
    for (int pass = 0; pass < 4; ++pass)
        h += (10.0f - h) * 0.3f * 1.0f * 1.0f;
    EXPECT_EQ(b.heights[4], h);
    for (int i = 0; i < 9; ++i) {
        if (i != 4) {
            EXPECT_EQ(b.heights[i], 0.0f) << i;
        }
    }
}

TEST(HeightGrid, RelaxWithStrideVisitsEveryStrideThSampleOnly) {
    TerrainBuilder b;
    b.origin = Point2(0.0f, 0.0f);
    b.n = 5;
    b.cell = 1.0f;
    b.heights.assign(25, 0.0f);
    b.samples = {Point3(1.25f, 1.5f, 2.0f), Point3(3.0f, 3.0f, 1000.0f),
                 Point3(2.5f, 0.75f, -1.0f)};
    b.sampleCount = 3;
    b.RelaxGrid(2);
    EXPECT_EQ(b.heights[3 * 5 + 3], 0.0f); // sample 1 is skipped
    EXPECT_GT(b.heights[1 * 5 + 1], 0.0f);
    EXPECT_LT(b.heights[0 * 5 + 2], 0.0f);
    // Repeated relaxation fits the bilinear value at a lone sample.
    b.samples.resize(1);
    b.sampleCount = 1;
    for (int k = 0; k < 40; ++k)
        b.RelaxGrid(1);
    b.built = true;
    EXPECT_NEAR(b.GridHeight(Point2(1.25f, 1.5f)), 2.0f, 1e-4f);
}

// The smoother as four passes into a delta array, node by node in row order.
void SmoothReference(std::vector<float>& h, int n) {
    std::vector<float> D(static_cast<size_t>(n) * n, 0.0f);
    auto at = [n](int x, int y) { return static_cast<size_t>(y) * n + x; };
    auto add = [&](size_t m, size_t p, size_t q, float w) {
        float d = h[m] - (h[p] + h[q]) * 0.5f;
        d = d * w;
        D[p] += d;
        D[m] -= 2.0f * d;
        D[q] += d;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 1; x <= n - 2; ++x)
            add(at(x, y), at(x - 1, y), at(x + 1, y), 0.125f);
    for (int y = 1; y <= n - 2; ++y)
        for (int x = 0; x < n; ++x)
            add(at(x, y), at(x, y - 1), at(x, y + 1), 0.125f);
    for (int y = 1; y <= n - 2; ++y)
        for (int x = 1; x <= n - 2; ++x)
            add(at(x, y), at(x - 1, y - 1), at(x + 1, y + 1), 0.0625f);
    for (int y = 1; y <= n - 2; ++y)
        for (int x = 1; x <= n - 2; ++x)
            add(at(x, y), at(x - 1, y + 1), at(x + 1, y - 1), 0.0625f);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = h[i] + D[i] * 0.5f;
}

TEST(SmoothGrid, MatchesTheDeltaArrayFormulationBitForBit) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9, 16, 33, 70}) {
        std::vector<float> h(static_cast<size_t>(n) * n);
        for (float& v : h)
            v = value(rng);
        if (h.size() > 3) h[1] = -0.0f, h[2] = 0.0f; // signed zeros come out as accumulated
        std::vector<float> expected = h;
        for (int pass = 0; pass < 3; ++pass) {
            SmoothReference(expected, n);
            SmoothGrid(h.data(), n);
        }
        for (size_t i = 0; i < h.size(); ++i)
            ASSERT_EQ(Bits(h[i]), Bits(expected[i])) << "n " << n << " node " << i;
    }
}

// The banded smoother on a team reads the rows beside each band from copies; every
// node must get the one-thread smoother's bits, bands of any size and count.
TEST(SmoothGrid, OnATeamEqualsOneThreadBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (int n : {3, 64, 65, 97, 130, 257, 300}) {
        std::vector<float> start(static_cast<size_t>(n) * n);
        for (float& v : start)
            v = value(rng);
        std::vector<float> expected = start;
        for (int pass = 0; pass < 2; ++pass)
            SmoothGrid(expected.data(), n);
        for (int threads : kThreads) {
            ThreadTeam team(threads);
            std::vector<float> h = start;
            for (int pass = 0; pass < 2; ++pass)
                SmoothGrid(h.data(), n, &team);
            ASSERT_TRUE(SameBits(h, expected)) << "n " << n << " threads " << threads;
        }
    }
}

TEST(HeightGrid, RefineOnATeamEqualsOneThreadBitForBit) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (int n : {2, 3, 17, 40, 129}) {
        TerrainBuilder one;
        one.n = n;
        one.cell = 2.0f;
        one.heights.resize(static_cast<size_t>(n) * n);
        for (float& v : one.heights)
            v = value(rng);
        const std::vector<float> start = one.heights;
        one.RefineGrid();
        for (int threads : kThreads) {
            ThreadTeam team(threads);
            TerrainBuilder b;
            b.n = n;
            b.cell = 2.0f;
            b.heights = start;
            b.RefineGrid(&team);
            ASSERT_EQ(b.n, one.n);
            EXPECT_EQ(b.cell, one.cell);
            ASSERT_TRUE(SameBits(b.heights, one.heights)) << "n " << n << " threads " << threads;
        }
    }
}

TEST(SmoothGrid, LeavesAPlaneUnchanged) {
    const int n = 9;
    std::vector<float> h(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            h[y * n + x] = 2.0f * x - 3.0f * y + 7.0f;
    std::vector<float> before = h;
    SmoothGrid(h.data(), n);
    EXPECT_EQ(h, before);
}

TEST(SmoothGrid, LowersASpikeRaisesItsNeighboursAndKeepsTheSum) {
    const int n = 7;
    std::vector<float> h(n * n, 0.0f);
    h[3 * n + 3] = 16.0f;
    SmoothGrid(h.data(), n);
    EXPECT_LT(h[3 * n + 3], 16.0f);
    EXPECT_GT(h[3 * n + 3], 0.0f);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx || dy) {
                EXPECT_GT(h[(3 + dy) * n + 3 + dx], 0.0f) << dx << "," << dy;
            }
        }
    double sum = 0.0;
    for (float v : h)
        sum += v;
    EXPECT_NEAR(sum, 16.0, 1e-5);
}

// ---- height query ----------------------------------------------------------

TEST(GridHeight, ZeroUntilBuiltThenBilinearWithLinearExtrapolation) {
    TerrainBuilder b;
    b.origin = Point2(10.0f, 20.0f);
    b.n = 3;
    b.cell = 2.0f;
    b.extent = 4.0f;
    // y = 0: 0 1 2; y = 1: 0 1 2; y = 2: 0 1 4
    b.heights = {0, 1, 2, 0, 1, 2, 0, 1, 4};
    EXPECT_EQ(b.GridHeight(Point2(12.0f, 22.0f)), 0.0f); // not built
    b.built = true;
    EXPECT_EQ(b.GridHeight(Point2(12.0f, 22.0f)), 1.0f); // node (1, 1)
    EXPECT_EQ(b.GridHeight(Point2(13.0f, 21.0f)), 1.5f);
    // Half a cell beyond the right edge continues the last cell's slope.
    EXPECT_EQ(b.GridHeight(Point2(15.0f, 20.0f)), 2.5f);
    EXPECT_EQ(b.GridHeight(Point2(15.0f, 22.0f)), 2.5f);
    EXPECT_EQ(b.GridHeight(Point2(15.0f, 24.0f)), 5.5f);
    EXPECT_EQ(b.GridHeight(Point2(9.0f, 20.0f)), -0.5f);
    EXPECT_EQ(b.GridPoint(Point2(13.0f, 21.0f)), Point3(13.0f, 21.0f, 1.5f));
}

// Truncating a coordinate that is not a number, or one far outside int range, to
// a grid index was undefined; the index is now clamped in floating point first.
TEST(GridHeight, FarAndNonNumericPointsStayInsideTheGrid) {
    TerrainBuilder b;
    b.origin = Point2(0.0f, 0.0f);
    b.n = 3;
    b.cell = 1.0f;
    b.heights = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    b.built = true;
    EXPECT_EQ(b.GridHeight(Point2(1e30f, 1.0f)), 1e30f); // plane x continued
    EXPECT_EQ(b.GridHeight(Point2(-1e30f, 1.0f)), -1e30f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(b.GridHeight(Point2(nan, 1.0f))));
    EXPECT_TRUE(std::isfinite(b.GridHeight(Point2(1.5f, 1e30f))));

    b.samples = {Point3(nan, 0.5f, 1.0f), Point3(1e30f, -1e30f, 1.0f)};
    b.sampleCount = 2;
    b.RelaxGrid(1); // no out-of-range access (checked under the sanitizers)
}

} // namespace
