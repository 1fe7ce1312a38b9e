// The ramp control's repaint: the whole band one pen per column, evaluating the
// ramp's plain colour once per column, then every marker's two triangles, on a
// 306-pixel control (dialog 101's 204 units) with the default three markers and
// with 64 markers; and one drag step (move, re-sort, repaint, post).
//
//   RampControlBench
#include <benchmark/benchmark.h>

#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Window.h"
#include "texmap/GradientRampControl.h"

namespace {

struct Control {
    explicit Control(int markers) {
        static const bool registered = RegisterGradientRampClass(nullptr) != 0;
        (void)registered;
        ramp.Reset();
        for (int i = 3; i < markers; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(markers);
            ramp.InsertMarker(t, AColor(t, 1.0f - t, 0.5f, 1.0f));
        }
        window = CreateWindowExW(0, kGradientRampClass, u"", WS_VISIBLE, 0, 0, 306, 38, nullptr,
                                 nullptr, nullptr, nullptr);
        control = BindGradientRamp(window, &ramp);
    }
    ~Control() {
        delete control;
        DiscardPendingMessages();
    }
    GradientRamp ramp;
    HWND window = nullptr;
    IGradientRamp* control = nullptr;
};

void BM_RampControlPaint(benchmark::State& state) {
    Control c(static_cast<int>(state.range(0)));
    for (auto _ : state)
        SendMessageW(c.window, kRampRepaint, 0, 0);
    state.counters["columns/s"] =
        benchmark::Counter(307.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RampControlPaint)->Arg(3)->Arg(64);

void BM_RampControlDragStep(benchmark::State& state) {
    Control c(3);
    SendMessageW(c.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(155, 10));
    int x = 100;
    for (auto _ : state) {
        x = x == 100 ? 200 : 100;
        SendMessageW(c.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 10));
        DiscardPendingMessages();
    }
}
BENCHMARK(BM_RampControlDragStep);

} // namespace

BENCHMARK_MAIN();
