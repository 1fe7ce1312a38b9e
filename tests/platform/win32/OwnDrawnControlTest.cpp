// A control drawn the way the module's ramp and lists draw: a CS_OWNDC class
// with the hollow brush that paints only when the default paint erases, one pen
// per column, capture during a drag, posted notifications, and a list-like
// window that keeps an address in its user data.
#include <gtest/gtest.h>

#include "Win32Fixtures.h"

namespace {

constexpr UINT kDragStep = 0x405, kDropped = 0x404;

struct Band {
    int paints = 0;
};

// Paints a band: column x in red x * 40, blue 255 - x * 40.
void PaintBand(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    for (int x = 0; x < r.right; ++x) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(x * 40, 0, 255 - x * 40));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x, r.bottom, nullptr);
        LineTo(dc, x, r.top - 1);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    ReleaseDC(hwnd, dc);
    reinterpret_cast<Band*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))->paints++;
}

LRESULT BandProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!GetWindowLongPtrW(hwnd, GWLP_USERDATA)) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_ERASEBKGND:
        PaintBand(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (wParam == MK_LBUTTON)
            PostMessageW(GetParent(hwnd), kDragStep, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        PostMessageW(GetParent(hwnd), kDropped, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

struct OwnDrawn : RecorderFixture {
    Band band;
    HWND parent = nullptr, ramp = nullptr;
    void SetUp() override {
        RecorderFixture::SetUp();
        WNDCLASSEXW wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
        wc.lpfnWndProc = BandProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
        wc.lpszClassName = u"TestRamp";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        EXPECT_NE(wc.hCursor, nullptr);
        parent = Make(nullptr, 0, 0, 100, 60);
        ramp = Make(parent, 10, 10, 6, 4, 259, u"TestRamp");
        SetWindowLongPtrW(ramp, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&band));
    }
    void TearDown() override {
        RecorderFixture::TearDown();
        UnregisterClassW(u"TestRamp", nullptr);
    }
};

TEST_F(OwnDrawn, PaintsOnlyThroughTheDefaultEraseWithoutLeakingPens) {
    const int live = GdiLiveObjectCount(), open = GdiOpenDCCount();
    InvalidateRect(ramp, nullptr, TRUE);
    PumpMessages();
    EXPECT_EQ(band.paints, 1);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(WindowPixel(ramp, x, y), RGB(x * 40, 0, 255 - x * 40)) << x << "," << y;
    InvalidateRect(ramp, nullptr, FALSE); // no erase asked: the default paint draws nothing
    PumpMessages();
    EXPECT_EQ(band.paints, 1);
    EXPECT_EQ(GdiLiveObjectCount(), live);
    EXPECT_EQ(GdiOpenDCCount(), open);
}

TEST_F(OwnDrawn, ADragKeepsTheMouseAndPostsStepsThatArriveWithThePump) {
    UserMouseDown(ramp, 2, 2);
    EXPECT_EQ(GetCapture(), ramp);
    UserMouseMove(parent, 80, 30); // far outside: the capture still gets it
    UserMouseMove(ramp, -20, 2);
    HoldKey(VK_SHIFT);
    UserMouseMove(ramp, 3, 2); // Shift held: wParam is no longer MK_LBUTTON alone
    ReleaseKey(VK_SHIFT);
    UserMouseUp(parent, 80, 30);
    EXPECT_EQ(GetCapture(), nullptr);
    auto steps = Of(kDragStep);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(GET_X_LPARAM(steps[0].lParam), 70);
    EXPECT_EQ(GET_X_LPARAM(steps[1].lParam), -20);
    EXPECT_EQ(steps[0].wParam, reinterpret_cast<WPARAM>(ramp));
    ASSERT_EQ(Of(kDropped).size(), 1u);
    // Posted by the control itself: nothing arrives until the pump.
    HeardMessages().clear();
    SendMessageW(ramp, WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(Of(kDropped).empty());
    PumpMessages();
    EXPECT_EQ(Of(kDropped).size(), 1u);
}

} // namespace
