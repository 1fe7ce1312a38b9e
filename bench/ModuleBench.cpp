// Loading the module the way the host does (open, attach, queries) and making a
// land object through its class descriptor; unloading is not timed. Target: under
// 50 ms together.
//
//   ModuleBench
#include <benchmark/benchmark.h>

#include <string>

#include "platform/loader/PluginModule.h"
#include "platform/params/ClassDesc2.h"
#include "platform/scene/Reference.h"

namespace {

void BM_LoadModuleAndCreateLandObject(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto module = PluginModule::Load(KESTRUM_MODULE_FILE, error);
        if (!module) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto* land = static_cast<Animatable*>(module->ClassAt(1)->Create(FALSE));
        benchmark::DoNotOptimize(land);
        state.PauseTiming();
        land->DeleteThis();
        module->Unload();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_LoadModuleAndCreateLandObject)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
