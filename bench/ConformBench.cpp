// The conform modifier: 10^6 vertices draped onto a land object on one thread,
// scattered over the whole terrain and in scanline order (rows of the land
// object's frame), on jittered grid terrains of about 10^5 and 10^6 faces. BM_ModifyObject runs the
// modifier on a triangle object in place (the vertex loop: three point-by-matrix products into
// world space, into the land object's space and back, one for the height's world z, and one height
// query); BM_Pipeline evaluates the modified node's world state as the host does (the pipeline's
// copy of the object, then the modifier). The modified node is turned and scaled and the land node
// turned and moved, so no product is an identity.
//
//   ConformBench --benchmark_counters_tabular=true
//
// Counters: vertices per second (items) and faces of the terrain.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/fixtures/GridTerrain.h"
#include "land/ConformModifier.h"
#include "land/KestrumParamBlock.h"
#include "land/LandObject.h"
#include "platform/core/Interface.h"
#include "platform/scene/INode.h"

namespace {

constexpr int kVertices = 1000000;

// A land node over a terrain of about `faces` faces, a modified node holding 10^6
// vertices over it (scattered or in rows), and the conform modifier on it.
struct Scene {
    INode* landNode = nullptr;
    INode* node = nullptr;
    TriObject* input = nullptr; // the modified node's base object
    Kestrum* mod = nullptr;
    int faces = 0;
};

Scene& GetScene(int faces, bool scanline) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Scene>> cache;
    auto& slot = cache[{faces, scanline}];
    if (slot) return *slot;
    slot = std::make_unique<Scene>();
    Scene& s = *slot;
    Interface* ip = GetCOREInterface();
    const int n = GridCellsFor(faces);
    auto* land = new LandObject;
    land->mesh = *MakeGridTerrain(n);
    land->mesh.buildNormals();
    land->heightQuery.Build(land->mesh);
    s.faces = land->mesh.numFaces;
    s.landNode = ip->GetScene().CreateObjectNode(land);
    Matrix3 landTM = RotateZMatrix(0.3f);
    landTM.Translate(Point3(4.0f, -3.0f, 10.0f));
    s.landNode->SetObjectTM(landTM);

    // The vertices cover the whole terrain, scattered or in rows of its own frame,
    // and are handed to the modified node in its space.
    Matrix3 modTM = ScaleMatrix(Point3(0.8f, 0.8f, 1.0f));
    modTM.RotateZ(-0.2f);
    modTM.Translate(Point3(n * 0.1f, n * 0.3f, 2.0f));
    const Matrix3 toMod = landTM * Inverse(modTM);
    s.input = CreateNewTriObject();
    Mesh& m = s.input->GetMesh();
    m.setNumVerts(kVertices);
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> in(0.0f, float(n));
    const int side = static_cast<int>(std::sqrt(double(kVertices)));
    for (int k = 0; k < kVertices; ++k) {
        const Point3 local =
            scanline ? Point3((k % side + 0.5f) * n / side, (k / side + 0.5f) * n / side, 0.0f)
                     : Point3(in(rng), in(rng), 0.0f);
        m.verts[k] = local * toMod;
    }
    s.node = ip->GetScene().CreateObjectNode(s.input);
    s.node->SetObjectTM(modTM);
    s.mod = new Kestrum;
    s.mod->pblock->SetValue(kLandObject, 0, s.landNode);
    ip->AddModifier(*s.node, *s.mod);
    return s;
}

void BM_ModifyObject(benchmark::State& state) {
    Scene& s = GetScene(static_cast<int>(state.range(0)), state.range(1) != 0);
    TriObject* tri = CreateNewTriObject();
    tri->GetMesh() = s.input->GetMesh();
    ModContext mc;
    for (auto _ : state) {
        ObjectState os(tri);
        s.mod->ModifyObject(0, mc, &os, s.node);
        benchmark::DoNotOptimize(tri->GetMesh().verts.data());
    }
    tri->DeleteThis();
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.counters["faces"] = s.faces;
}

void BM_Pipeline(benchmark::State& state) {
    Scene& s = GetScene(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        // A change reaches the node, as when the user picks again.
        s.mod->pblock->SetValue(kLandObject, 0, s.landNode);
        benchmark::DoNotOptimize(s.node->EvalWorldState(0).obj);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.counters["faces"] = s.faces;
}

// Terrain faces, then 0 scattered / 1 scanline vertices.
void Args(benchmark::internal::Benchmark* b) {
    for (int faces : {100000, 1000000})
        for (int scanline : {0, 1})
            b->Args({faces, scanline});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ModifyObject)->Apply(Args);
BENCHMARK(BM_Pipeline)->Apply(Args);

} // namespace

BENCHMARK_MAIN();
