// The renderer: what a sample shows (the nearest face, its node's map at the hit
// point in object space, the wire colour without a map, the background), hidden
// nodes, both cameras, refused settings, the scene evaluated before the threads
// start, one shading context per sample, and the same image for every thread
// count (run under ThreadSanitizer in CI).
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/core/Interface.h"
#include "platform/render/ShadeContext.h"
#include "platform/render/Texmap.h"
#include "platform/scene/Object.h"

namespace {

// Colours a point by its object-space x and y (a tenth of each); counts the
// calls that found the context's colour cache already holding it.
class ObjectSpaceMap : public Texmap {
  public:
    AColor EvalColor(ShadeContext& sc) override {
        AColor cached;
        if (sc.GetCache(this, cached)) cacheHits.fetch_add(1);
        const Point3 p = sc.PointTo(sc.P(), REF_OBJECT);
        const AColor c(p.x / 10.0f, p.y / 10.0f, 0.5f, 1.0f);
        sc.PutCache(this, c);
        calls.fetch_add(1);
        return c;
    }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(0, 0, 0); }
    void Update(TimeValue t, Interval& valid) override { updates.fetch_add(1); }
    std::atomic<int> cacheHits{0}, calls{0}, updates{0};
};

TriObject* Quad(float x0, float y0, float x1, float y1, float z) {
    TriObject* tri = CreateNewTriObject();
    Mesh& m = tri->mesh;
    m.setNumVerts(4);
    m.setNumFaces(2);
    m.setVert(0, x0, y0, z);
    m.setVert(1, x1, y0, z);
    m.setVert(2, x1, y1, z);
    m.setVert(3, x0, y1, z);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[1].setVerts(0, 2, 3);
    return tri;
}

class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Scene& scene = GetCOREInterface()->GetScene();
        ground = scene.CreateObjectNode(Quad(0, 0, 10, 10, 0), u"Ground");
        Matrix3 tm;
        tm.SetTrans(Point3(5, 0, 0)); // world x 5 .. 15
        ground->SetObjectTM(tm);
        map = new ObjectSpaceMap;
        ground->SetMtl(map);
        roof = scene.CreateObjectNode(Quad(7, 2, 9, 4, 1), u"Roof");
        roof->SetWireColor(RGB(255, 0, 0));
        scene.CreateObjectNode(nullptr, u"Empty"); // no object: skipped
        // A 20 x 10 image of world x 0 .. 20, y 0 .. 10: one unit per pixel.
        camera = ViewCamera::TopOrtho(Box3(Point3(0, 0, 0), Point3(20, 10, 1)), 20, 10, 0.0f);
        settings.lighting = false;
    }
    void TearDown() override { GetCOREInterface()->Reset(); }

    RgbaImage Render(const RenderSettings& s) {
        RgbaImage img;
        RenderStats stats;
        std::string error;
        EXPECT_TRUE(RenderScene(GetCOREInterface()->GetScene(), camera, s, img, stats, error))
            << error;
        EXPECT_EQ(stats.samples,
                  1LL * camera.Width() * camera.Height() * s.samplesPerSide * s.samplesPerSide);
        EXPECT_EQ(stats.threads, s.threads);
        return img;
    }
    // The pixel whose centre lies over world (x, y) of the 20 x 10 image.
    static COLORREF At(const RgbaImage& img, float x, float y) {
        return img.Pixel(static_cast<int>(x), static_cast<int>(9.5f - y + 0.5f));
    }

    INode* ground = nullptr;
    INode* roof = nullptr;
    ObjectSpaceMap* map = nullptr;
    ViewCamera camera;
    RenderSettings settings;
};

TEST_F(RendererTest, ASampleShowsTheNearestFaceThroughItsNodesMap) {
    const RgbaImage img = Render(settings);
    // Object point (7.5, 5.5): round(255 * 0.75, 0.55, 0.5).
    EXPECT_EQ(At(img, 12.5f, 5.5f), RGB(191, 140, 128));
    EXPECT_EQ(At(img, 8.5f, 2.5f), RGB(255, 0, 0));  // the roof lies above the ground
    EXPECT_EQ(At(img, 3.5f, 5.5f), RGB(41, 43, 48)); // nothing there: the background
    EXPECT_EQ(map->updates.load(), 1);               // the map was updated once, before shading
    EXPECT_EQ(map->cacheHits.load(), 0);             // a fresh context for every sample
    EXPECT_EQ(map->calls.load(), 10 * 10 - 4);       // the ground's pixels outside the roof

    roof->Hide(TRUE);
    EXPECT_EQ(At(Render(settings), 8.5f, 2.5f), RGB(89, 64, 128));
}

TEST_F(RendererTest, LightingDarkensFacesTurnedFromTheLight) {
    settings.lighting = true;
    const COLORREF lit = At(Render(settings), 8.5f, 2.5f);
    EXPECT_LT(GetRValue(lit), 255);
    EXPECT_GT(GetRValue(lit), 0.45 * 255);
    EXPECT_EQ(GetGValue(lit), 0);
}

TEST_F(RendererTest, ThePerspectiveViewSeesTheSameSurface) {
    roof->Hide(TRUE);
    camera = ViewCamera::PerspectiveFromAbove(RenderableBounds(GetCOREInterface()->GetScene(), 0),
                                              64, 48);
    Point3 s;
    ASSERT_TRUE(camera.WorldToScreen(Point3(10, 5, 0), s)); // object (5, 5)
    const COLORREF c = Render(settings).Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_NEAR(GetRValue(c), 128, 4);
    EXPECT_NEAR(GetGValue(c), 128, 4);
}

TEST_F(RendererTest, TheSceneIsEvaluatedBeforeTheThreadsStart) {
    settings.threads = 6;
    Render(settings);
    EXPECT_EQ(ground->EvalThreads(), std::vector<std::thread::id>{std::this_thread::get_id()});
    const Box3 box = RenderableBounds(GetCOREInterface()->GetScene(), 0);
    EXPECT_EQ(box.pmin, Point3(5, 0, 0));
    EXPECT_EQ(box.pmax, Point3(15, 10, 1));
}

TEST_F(RendererTest, EveryThreadCountGivesTheSameImage) {
    camera = ViewCamera::TopOrtho(RenderableBounds(GetCOREInterface()->GetScene(), 0), 96, 53);
    settings.lighting = true;
    for (int n : {1, 2}) {
        settings.samplesPerSide = n;
        settings.threads = 1;
        const RgbaImage one = Render(settings);
        for (int threads : {3, 8}) {
            settings.threads = threads;
            EXPECT_EQ(Render(settings).rgba, one.rgba) << threads << " threads, " << n << "x" << n;
        }
    }
}

TEST_F(RendererTest, UnusableSettingsAreRefused) {
    const struct {
        const char* what;
        int width, height, threads, samples;
    } cases[] = {
        {"too high", 10, 16385, 1, 1},
        {"no thread", 10, 10, 0, 1},
        {"too many threads", 10, 10, 257, 1},
        {"five samples", 10, 10, 1, 5},
    };
    for (const auto& c : cases) {
        RenderSettings s = settings;
        s.threads = c.threads;
        s.samplesPerSide = c.samples;
        const ViewCamera cam = ViewCamera::PixelTop(c.width, c.height);
        RgbaImage img;
        img.width = 7;
        RenderStats stats;
        std::string error;
        EXPECT_FALSE(RenderScene(GetCOREInterface()->GetScene(), cam, s, img, stats, error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(img.width, 7) << c.what;
    }
}

} // namespace
