// The user-interface stand-in: a ramp-like control painting 200 columns with a
// pen each (as the gradient ramp repaints), one list row of text, and a whole
// dialog repainted and composed into an image (what a screenshot costs).
//
//   UiBench
#include <benchmark/benchmark.h>

#include "platform/ui/ColorSwatch.h"
#include "platform/ui/Spinner.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"
#include "platform/win32/user/WindowImage.h"

namespace {

// Paints only on WM_ERASEBKGND, one vertical line per client column. Every other message, WM_PAINT
// included, goes to DefWindowProcW.
LRESULT BandProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_ERASEBKGND) return DefWindowProcW(hwnd, msg, wParam, lParam);
    HDC dc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    for (int x = 0; x < r.right; ++x) {
        // Green falls as red rises: column 0 is (0, 255, 128) and column 199 is (199, 56, 128).
        // Past column 255 the components would leave the byte range.
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(x, 255 - x, 128));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x, r.bottom, nullptr);
        // LineTo leaves out its end point, so aiming one row above r.top is what gets the top row
        // painted.
        LineTo(dc, x, r.top - 1);
        // The old pen goes back first, because GDI does not delete a pen that is still selected
        // into a DC.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    ReleaseDC(hwnd, dc);
    return 0;
}

void BM_RampBandPaint(benchmark::State& state) {
    WNDCLASSW wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    wc.lpfnWndProc = BandProc;
    wc.hbrBackground = GetStockObject(HOLLOW_BRUSH);
    wc.lpszClassName = u"BenchRamp";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"BenchRamp", u"", WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr,
                             nullptr, nullptr);
    for (auto _ : state) {
        // TRUE requests the erase; the band is drawn in WM_ERASEBKGND, so with FALSE the loop
        // would time a repaint without it.
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
    }
    // 200 is the window width created above; the two must change together for the rate to hold.
    state.counters["columns/s"] =
        benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
    DestroyWindow(w);
}
BENCHMARK(BM_RampBandPaint);

void BM_ListRowText(benchmark::State& state) {
    HWND w = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 140, 20, nullptr, nullptr,
                             nullptr, nullptr);
    // The DC is fetched once outside the loop, so the timing covers the text call alone.
    HDC dc = GetDC(w);
    const MCHAR* row = u"Line01 | mc: 2 | o:1.00 | w: 1.00 | a:0.00";
    for (auto _ : state)
        benchmark::DoNotOptimize(TextOutW(dc, 11, 2, row, -1));
    ReleaseDC(w, dc);
    DestroyWindow(w);
}
BENCHMARK(BM_ListRowText);

const DialogItemResource kItems[] = {
    {u"Static", -1, u"Iteration:", 6, 19, 32, 8, SS_LEFT},
    {u"CustEdit", 1088, nullptr, 54, 19, 39, 11, 0},
    {u"SpinnerControl", 1089, nullptr, 94, 19, 8, 11, 0},
    {u"CustButton", 253, u"Generate Surface", 6, 55, 96, 16, 0},
    {u"Button", 1124, u"Split", 6, 76, 45, 10, BS_AUTOCHECKBOX},
    {u"ColorSwatch", 284, u"Color", 6, 90, 32, 12, 0},
};
// The last number is the length of kItems and must follow it. WS_CHILD means the dialog needs a
// parent window.
const DialogResource kDialog = {1, 108, 110, WS_CHILD, u"MS Shell Dlg", 8, 400, 1, kItems, 6};

// FALSE for every message leaves all handling to the dialog default.
INT_PTR Quiet(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// The result doubles as the enumeration's continue flag: EnumChildWindows stops at the first
// FALSE.
BOOL InvalidateAll(HWND hwnd, LPARAM) {
    return InvalidateRect(hwnd, nullptr, TRUE);
}

void BM_DialogRepaintAndCompose(benchmark::State& state) {
    HWND host = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
    HWND dlg = CreateDialogIndirectParamW(nullptr, &kDialog, host, Quiet, 0);
    ShowWindow(dlg, SW_SHOW);
    ISpinnerControl* s = GetISpinner(GetDlgItem(dlg, 1089));
    s->LinkToEdit(GetDlgItem(dlg, 1088), EDITTYPE_INT);
    s->SetValue(10, FALSE);
    for (auto _ : state) {
        InvalidateRect(dlg, nullptr, TRUE);
        // Children have update regions of their own, so they are invalidated separately from the
        // dialog.
        EnumChildWindows(dlg, InvalidateAll, 0);
        benchmark::DoNotOptimize(RenderWindowImage(dlg));
    }
    ReleaseISpinner(s);
    // Destroying the host takes its child dialog and the controls with it.
    DestroyWindow(host);
}
BENCHMARK(BM_DialogRepaintAndCompose);

} // namespace

BENCHMARK_MAIN();
