// Gradient ramp: ColorAt on the default ramp (three markers, no maps) at t spread
// over 0..1, through GradientRamp::ColorAt (the thread's snapshot view per call)
// and on one view held for the whole loop; PlainColorAt for comparison.
//
//   GradientRampBench
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/render/ShadeContext.h"
#include "texmap/GradientRamp.h"

namespace {

constexpr int kSamples = 4096;

std::vector<float> Ts() {
    std::vector<float> t;
    for (int i = 0; i < kSamples; ++i)
        t.push_back(float(i) / float(kSamples - 1));
    return t;
}

GradientRamp& DefaultRamp() {
    static GradientRamp* r = [] {
        auto* ramp = new GradientRamp();
        ramp->Reset();
        return ramp;
    }();
    return *r;
}

void BM_ColorAt(benchmark::State& state) {
    const std::vector<float> ts = Ts();
    const GradientRamp& r = DefaultRamp();
    ShadeContext sc;
    float sum = 0.0f;
    for (auto _ : state)
        for (float t : ts)
            sum += r.ColorAt(t, sc).r;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ColorAt)->Threads(1)->Threads(15)->UseRealTime();

void BM_ColorAtOnHeldView(benchmark::State& state) {
    const std::vector<float> ts = Ts();
    const RampView view = DefaultRamp().View();
    ShadeContext sc;
    float sum = 0.0f;
    for (auto _ : state)
        for (float t : ts)
            sum += RampColorAt(*view, t, sc).r;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ColorAtOnHeldView);

void BM_PlainColorAt(benchmark::State& state) {
    const std::vector<float> ts = Ts();
    const GradientRamp& r = DefaultRamp();
    float sum = 0.0f;
    for (auto _ : state)
        for (float t : ts)
            sum += r.PlainColorAt(t).r;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_PlainColorAt);

} // namespace

BENCHMARK_MAIN();
