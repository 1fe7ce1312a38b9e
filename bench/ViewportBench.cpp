// The viewport: a terrain-like mesh of about a million faces drawn into a 1024 by
// 1024 image on one thread, from the top and in perspective, shaded with its
// material ids, with and without its edges; and the same mesh hit tested.
//
//   ViewportBench
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/mesh/Mesh.h"
#include "platform/viewport/GraphicsWindow.h"
#include "platform/viewport/HitRegion.h"

namespace {

// cells x cells quads (two faces each) over 1000 x 1000 units of rolling ground,
// material ids in bands.
Mesh Terrain(int cells) {
    Mesh m;
    const int n = cells + 1;
    m.setNumVerts(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float fx = 1000.0f * x / cells, fy = 1000.0f * y / cells;
            m.setVert(y * n + x, fx, fy, 40.0f * std::sin(fx * 0.01f) * std::cos(fy * 0.013f));
        }
    m.setNumFaces(2 * cells * cells);
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
            DWORD a = y * n + x, b = a + 1, c = a + n + 1, d = a + n;
            int f = 2 * (y * cells + x);
            m.faces[f].setVerts(a, b, c);
            m.faces[f + 1].setVerts(a, c, d);
            for (int k = f; k <= f + 1; ++k) {
                m.faces[k].setEdgeVisFlags(1, 1, 0);
                m.faces[k].setMatID(static_cast<MtlID>((x / 40 + y / 60) % 5));
            }
        }
    return m;
}

const Mesh& MillionFaces() {
    static const Mesh m = Terrain(708); // 1,002,528 faces
    return m;
}

void Draw(benchmark::State& state, bool perspective, DWORD limits) {
    Mesh mesh = MillionFaces();
    Box3 box = mesh.getBoundingBox();
    GraphicsWindow gw(1024, 1024);
    gw.setCamera(perspective ? ViewCamera::PerspectiveFromAbove(box, 1024, 1024)
                             : ViewCamera::TopOrtho(box, 1024, 1024));
    gw.SetRecording(false);
    Material mtls[5] = {Material(Point3(0.6f, 0.7f, 0.4f)), Material(Point3(0.8f, 0.6f, 0.4f)),
                        Material(Point3(0.5f, 0.5f, 0.6f)), Material(Point3(0.4f, 0.6f, 0.8f)),
                        Material(Point3(0.9f, 0.4f, 0.3f))};
    gw.setRndLimits(limits);
    for (auto _ : state) {
        gw.clearScreen();
        mesh.render(&gw, mtls, nullptr, COMP_ALL, 5);
        benchmark::DoNotOptimize(gw.Pixel(512, 512));
    }
    state.counters["faces"] = mesh.getNumFaces();
}

void BM_TopShaded(benchmark::State& state) {
    Draw(state, false, GW_Z_BUFFER | GW_ILLUM);
}
void BM_TopShadedWithEdges(benchmark::State& state) {
    Draw(state, false, GW_Z_BUFFER | GW_ILLUM | GW_POLY_EDGES);
}
void BM_PerspectiveShaded(benchmark::State& state) {
    Draw(state, true, GW_Z_BUFFER | GW_ILLUM);
}
void BM_PerspectiveWireframe(benchmark::State& state) {
    Draw(state, true, GW_Z_BUFFER | GW_WIREFRAME);
}

void BM_PointHitTest(benchmark::State& state) {
    Mesh mesh = MillionFaces();
    GraphicsWindow gw(1024, 1024);
    gw.setCamera(ViewCamera::TopOrtho(mesh.getBoundingBox(), 1024, 1024));
    gw.SetRecording(false);
    HitRegion hr;
    IPoint2 at(1000, 1000); // near a corner: the whole mesh is tested before the hit
    MakeHitRegion(hr, HITTYPE_POINT, TRUE, 4, &at);
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh.select(&gw, gw.getMaterial(), &hr, FALSE, 1));
}

} // namespace

BENCHMARK(BM_TopShaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopShadedWithEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerspectiveShaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerspectiveWireframe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointHitTest)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
