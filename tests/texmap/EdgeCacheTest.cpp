// The entry list: find or build under the map's lock, one entry per node, clearing,
// the per-thread fast path against the locked one, entries kept alive across a
// clear, and two maps shading one node from eight threads each while the scene is
// evaluated under the module-wide lock (run under ThreadSanitizer in CI).
#include "texmap/EdgeCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "osmng/CMutex.h"
#include "platform/core/Interface.h"
#include "platform/scene/Object.h"
#include "tests/platform/MeshFixtures.h"

namespace {

class EdgeCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* tri = CreateNewTriObject();
        tri->mesh = meshtest::Grid(20, 20);
        node = GetCOREInterface()->GetScene().CreateObjectNode(tri);
        auto* other = CreateNewTriObject();
        other->mesh = meshtest::Grid(3, 3);
        otherNode = GetCOREInterface()->GetScene().CreateObjectNode(other);
        params.Store(EdgeParams{});
    }
    void TearDown() override { GetCOREInterface()->Reset(); }
    INode* node = nullptr;
    INode* otherNode = nullptr;
    EdgeParamCopies params;
};

TEST(EdgeParamCopies, StoreAndLoadEveryField) {
    const EdgeParams p{2.5f, 0.75f, true, true, true, 0, true, 0, true, 0, 7, true, 3, 4};
    EdgeParamCopies copies(p);
    const EdgeParams q = copies.Load();
    EXPECT_EQ(q.distance, 2.5f);
    EXPECT_EQ(q.angleRad, 0.75f);
    EXPECT_TRUE(q.selectionOnly && q.openEdges && q.smoothOn && q.matIdOn && q.complanarOn &&
                q.matIdRangeOn);
    EXPECT_EQ(q.smoothEq + q.matIdEq + q.combineMode, 0);
    EXPECT_EQ(q.cellMult, 7);
    EXPECT_EQ(q.rangeId1, 3);
    EXPECT_EQ(q.rangeId2, 4);
    copies.SetDistance(9.0f);
    EXPECT_EQ(copies.Distance(), 9.0f);
    EXPECT_EQ(EdgeParamCopies(copies).Load().rangeId2, 4);
    const EdgeParams d = EdgeParamCopies().Load(); // the parameter block's defaults
    EXPECT_EQ(d.distance, 0.1f);
    EXPECT_EQ(d.smoothEq + d.matIdEq + d.combineMode, 3);
    EXPECT_EQ(d.cellMult, 2);
}

TEST_F(EdgeCacheTest, FindsOrBuildsOneEntryPerNodeUntilCleared) {
    OsMng::CMutex lock;
    EdgeCache cache(lock);
    auto a = cache.Get(node->GetHandle(), 0, params);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache.Get(node->GetHandle(), 0, params), a);
    auto b = cache.Get(otherNode->GetHandle(), 0, params);
    EXPECT_NE(b, a);
    EXPECT_EQ(cache.Size(), 2);
    EXPECT_EQ(node->EvalCount(), 1);                  // built once
    EXPECT_EQ(cache.Get(0xBADu, 0, params), nullptr); // no node: no entry, tried again next time
    EXPECT_EQ(cache.Size(), 2);

    // The entry copies the parameters in force at its build.
    EdgeParams p;
    p.distance = 0.5f;
    params.Store(p);
    EXPECT_EQ(cache.Get(node->GetHandle(), 0, params)->params.distance, 0.1f);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_EQ(cache.Generation(), 1u);
    auto c = cache.Get(node->GetHandle(), 0, params);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->params.distance, 0.5f);
    EXPECT_EQ(a->segments.size(), c->segments.size()); // the old entry is still whole
}

// Threads asking for the same new node at once: one builds, the others wait for
// the lock and find its entry.
TEST_F(EdgeCacheTest, ConcurrentRequestsForANewNodeBuildOnce) {
    OsMng::CMutex lock;
    EdgeCache cache(lock);
    std::vector<const EdgeCacheEntry*> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { got[t] = cache.Get(node->GetHandle(), 0, params).get(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(cache.Size(), 1);
    EXPECT_EQ(node->EvalCount(), 1);
    for (const EdgeCacheEntry* e : got)
        EXPECT_EQ(e, got[0]);
}

TEST_F(EdgeCacheTest, FastPathAnswersTheLockedPathsEntry) {
    OsMng::CMutex lock;
    EdgeCache cache(lock), second(lock);
    const EdgeCacheEntry* fast = cache.Find(node->GetHandle(), 0, params).get();
    EXPECT_EQ(fast, cache.Get(node->GetHandle(), 0, params).get());
    EXPECT_EQ(cache.Find(node->GetHandle(), 0, params).get(), fast);
    EXPECT_EQ(cache.Find(otherNode->GetHandle(), 0, params).get(),
              cache.Get(otherNode->GetHandle(), 0, params).get());
    EXPECT_NE(second.Find(node->GetHandle(), 0, params).get(), fast); // another map, another entry
    EXPECT_FALSE(cache.Find(0xBADu, 0, params));

    cache.Clear();
    const EdgeCacheEntry* rebuilt = cache.Find(node->GetHandle(), 0, params).get();
    EXPECT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt, cache.Get(node->GetHandle(), 0, params).get());
    EXPECT_EQ(node->EvalCount(), 3); // first build, the second map's, after the clear
}

// A Ref pins its slot: nested lookups on the same thread (more nodes and maps than
// there are slots) never free what an outer Ref reads, even across a clear.
TEST_F(EdgeCacheTest, HeldRefsSurviveNestedLookupsAndClears) {
    OsMng::CMutex lock;
    EdgeCache cache(lock);
    EdgeEntryRef outer = cache.Find(node->GetHandle(), 0, params);
    ASSERT_TRUE(outer);
    const size_t segments = outer->segments.size();
    cache.Clear();
    std::vector<std::unique_ptr<EdgeCache>> others;
    std::vector<EdgeEntryRef> inner;
    for (int k = 0; k < 6; ++k) {
        others.push_back(std::make_unique<EdgeCache>(lock));
        inner.push_back(others.back()->Find(otherNode->GetHandle(), 0, params));
        ASSERT_TRUE(inner.back());
    }
    EXPECT_EQ(outer->segments.size(), segments);
    EdgeEntryRef again = cache.Find(node->GetHandle(), 0, params); // rebuilt after the clear
    EXPECT_NE(again.get(), outer.get());
    EXPECT_EQ(again->segments.size(), segments);
}

TEST_F(EdgeCacheTest, ClearingWhileAShadingCallMeasuresLeavesItsEntryIntact) {
    OsMng::CMutex lock;
    EdgeCache cache(lock);
    EdgeEntryRef held = cache.Find(node->GetHandle(), 0, params);
    ASSERT_TRUE(held);
    Point3 q;
    const float expected = held->NearestEdgeDistance(Point3(5.5f, 5.25f, 0.0f), q);
    std::atomic<bool> go{false};
    float distance = 0.0f;
    std::thread shading([&] {
        auto entry = cache.Get(node->GetHandle(), 0, params);
        go = true;
        Point3 q;
        for (int i = 0; i < 2000; ++i)
            distance = entry->NearestEdgeDistance(Point3(5.5f, 5.25f, 0.0f), q);
    });
    while (!go)
        std::this_thread::yield();
    cache.Clear();
    shading.join();
    EXPECT_EQ(distance, expected);
    EXPECT_EQ(held->NearestEdgeDistance(Point3(5.5f, 5.25f, 0.0f), q),
              expected); // the thread's slot holds it
}

// Two maps, each with its own lock, shade one node from eight threads each, while
// the user-interface thread clears both caches now and then. Every new entry
// evaluates the node on a render thread under the module-wide lock; the distances
// equal the serial ones.
TEST_F(EdgeCacheTest, TwoMapsOnEightThreadsEachShareTheSceneSafely) {
    OsMng::CMutex lockA, lockB;
    EdgeCache a(lockA), b(lockB);
    std::vector<Point3> points;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> unit(0.0f, 20.0f);
    for (int i = 0; i < 256; ++i)
        points.push_back(Point3(unit(rng), unit(rng), 0.0f));
    std::vector<float> serial;
    {
        auto e = EdgeCacheEntry::Build(node->GetHandle(), 0, params.Load());
        for (const Point3& p : points) {
            Point3 q;
            serial.push_back(e->NearestEdgeDistance(p, q));
        }
    }
    const int evalsBefore = node->EvalCount();
    std::atomic<int> mismatches{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            EdgeCache& cache = t % 2 ? b : a;
            for (int round = 0; round < 200; ++round)
                for (size_t i = t; i < points.size(); i += 16) {
                    const EdgeEntryRef e = cache.Find(node->GetHandle(), 0, params);
                    Point3 q;
                    if (!e || e->NearestEdgeDistance(points[i], q) != serial[i])
                        mismatches.fetch_add(1);
                }
        });
    std::thread ui([&] {
        for (int k = 0; k < 20 && !done; ++k) {
            a.Clear();
            b.Clear();
            std::this_thread::yield();
        }
    });
    for (std::thread& t : threads)
        t.join();
    done = true;
    ui.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GE(node->EvalCount() - evalsBefore, 2);
    const std::vector<std::thread::id> evalThreads = node->EvalThreads();
    EXPECT_GT(evalThreads.size(), 1u); // evaluated on render threads, not only here
}

// A triangle object that notes how many evaluations of the scene run at once.
class CountingTri : public TriObject {
  public:
    ObjectState Eval(TimeValue t) override {
        const int now = inFlight.fetch_add(1) + 1;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield(); // widen the window
        inFlight.fetch_sub(1);
        return ObjectState(this);
    }
    static std::atomic<int> inFlight, most;
};
std::atomic<int> CountingTri::inFlight{0}, CountingTri::most{0};

// Two maps shading two nodes at once never evaluate the scene at the same time:
// the builds take the module-wide lock around every host call.
TEST_F(EdgeCacheTest, SceneEvaluationsNeverOverlapAcrossMaps) {
    INode* nodes[2];
    for (INode*& n : nodes) {
        auto* tri = new CountingTri;
        tri->mesh = meshtest::Grid(4, 4);
        n = GetCOREInterface()->GetScene().CreateObjectNode(tri);
    }
    OsMng::CMutex lockA, lockB;
    EdgeCache cacheA(lockA), cacheB(lockB);
    EdgeCache* caches[2] = {&cacheA, &cacheB};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                EdgeCache& cache = *caches[t % 2];
                if (t < 2) cache.Clear();
                EXPECT_TRUE(cache.Find(nodes[t % 2]->GetHandle(), 0, params));
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(nodes[0]->EvalCount() + nodes[1]->EvalCount(), 2);
    EXPECT_EQ(CountingTri::most.load(), 1);
}

} // namespace
