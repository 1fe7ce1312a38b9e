// Texture mapping: ApplyMapping on a jittered grid terrain of about 10^5 faces with
// three material regions and ten strip splines of a hundred segments each (wavy
// open lines across the site, zone 24 and width 10 units, four channels, one of them
// the global projection's), and BuildOutlineShape on the same list.
//
//   MappingBench --benchmark_counters_tabular=true
//
// Counters: faces of the terrain, segments of all strips, claimed (faces that a
// strip segment mapped, the face selection after the pass).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/LandParams.h"
#include "engine/Mapping.h"
#include "land/LandParamBlock.h"
#include "platform/core/Interface.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/PolyShape.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {

constexpr int kCells = 224;          // 2 * 224^2 = 100,352 faces
constexpr float kSite = 1000.0f;     // side of the square site, world units
constexpr int kStrips = 10;
constexpr int kSegments = 100;

Mesh MakeTerrain() {
    const int n = kCells;
    const float cell = kSite / n;
    Mesh mesh;
    mesh.setNumVerts((n + 1) * (n + 1));
    mesh.setNumFaces(2 * n * n);
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> jit(-0.3f, 0.3f);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float x = i * cell, y = j * cell;
            if (i > 0 && i < n && j > 0 && j < n) {
                x += jit(rng) * cell;
                y += jit(rng) * cell;
            }
            mesh.setVert(j * (n + 1) + i, x, y, 15.0f * std::sin(x / 90.0f) * std::cos(y / 70.0f));
        }
    int f = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const DWORD a = DWORD(j * (n + 1) + i), b = a + 1, d = a + DWORD(n + 1), c = d + 1;
            // Three material regions: two borders cross the site.
            const MtlID id = MtlID(i * 3 / n == 1 ? 1 : (j > n * 2 / 3 ? 2 : 0));
            mesh.faces[f].setVerts(a, b, c);
            mesh.faces[f + 1].setVerts(a, c, d);
            for (int t = 0; t < 2; ++t) {
                mesh.faces[f + t].setEdgeVisFlags(1, 1, 1);
                mesh.faces[f + t].setMatID(id);
            }
            f += 2;
        }
    return mesh;
}

// The scene's ten strip nodes in UVW_Node slots 0..9 of a new land block.
IParamBlock2* MakeStrips() {
    GetCOREInterface()->Reset();
    IParamBlock2* pb = CreateParameterBlock2(&landParamBlockDesc, nullptr);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int s = 0; s < kStrips; ++s) {
        auto* shape = new SplineShape();
        PolyLine& line = shape->shape.NewLine();
        const float y0 = kSite * (s + 0.5f) / kStrips;
        const float amp = 20.0f + 30.0f * u(rng), phase = 6.2831855f * u(rng);
        for (int k = 0; k <= kSegments; ++k) {
            const float x = kSite * k / kSegments;
            line.Append(PolyPt(Point3(x, y0 + amp * std::sin(x / 60.0f + phase), 0.0f)));
        }
        INode* node = GetCOREInterface()->GetScene().CreateObjectNode(shape);
        pb->SetValue(kUvwNode, 0, node, s);
        pb->SetValue(kMapCh, 0, 1 + s % 4, s);
        pb->SetValue(kUvwWidth, 0, 10.0f, s);
        pb->SetValue(kUvwZone, 0, 24.0f, s);
        pb->SetValue(kUvwAngle, 0, 15.0f * s, s);
    }
    return pb;
}

void BM_ApplyMapping(benchmark::State& state) {
    IParamBlock2* pb = MakeStrips();
    const Mesh base = MakeTerrain();
    PolyShape outline;
    Mesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh = base;
        state.ResumeTiming();
        ApplyMapping(mesh, pb, Matrix3(), outline);
        benchmark::DoNotOptimize(mesh.faces.data());
    }
    state.counters["faces"] = base.numFaces;
    state.counters["segments"] = kStrips * kSegments;
    state.counters["claimed"] = mesh.faceSel.NumberSet();
    pb->DeleteThis();
    GetCOREInterface()->Reset();
}
BENCHMARK(BM_ApplyMapping)->Unit(benchmark::kMillisecond);

void BM_BuildOutlineShape(benchmark::State& state) {
    IParamBlock2* pb = MakeStrips();
    PolyShape outline;
    for (auto _ : state) {
        BuildOutlineShape(pb, outline, nullptr);
        benchmark::DoNotOptimize(outline.lines.data());
    }
    state.counters["segments"] = kStrips * kSegments;
    pb->DeleteThis();
    GetCOREInterface()->Reset();
}
BENCHMARK(BM_BuildOutlineShape)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
