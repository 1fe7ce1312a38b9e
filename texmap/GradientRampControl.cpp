// The ramp control's class, window procedure, mouse editing and painting.
#include "GradientRampControl.h"

#include <cmath>
#include <cstdint>

#include "platform/ui/HSVDlg.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

namespace {

// The band's width in pixels: |right - left| + 1 of the band rectangle.
int BandWidth(const RECT& band) {
    // Positions are divided by this width, so it must not be 0: a client 4 pixels wide with
    // markerSize 8 gives left 4 and right 0, hence 5.
    return std::abs(band.right - band.left) + 1;
}

// The ramp position that a mouse message's x stands for (not held in [0, 1]).
float MousePosition(HWND hwnd, int markerSize, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int width = BandWidth(RampClientRect(hwnd, markerSize));
    // In a 200-pixel client with markerSize 8, x 100 gives 96 / 193, about 0.497, and x 0 gives
    // about -0.021.
    return static_cast<float>(x - markerSize / 2) / static_cast<float>(width);
}

// Expressed in ramp units to compare with marker positions; it reaches a whole markerSize to
// either side, twice the half-width of a drawn triangle.
float HitTolerance(HWND hwnd, int markerSize) {
    return static_cast<float>(markerSize) /
           static_cast<float>(BandWidth(RampClientRect(hwnd, markerSize)));
}

// Below 0.0001 becomes 0, above 1 becomes 1 (strict tests).
float HoldOnBand(float pos) {
    if (pos < 0.0001f) pos = 0.0f;
    if (pos > 1.0f) pos = 1.0f;
    return pos;
}

bool KeyHeld(int vk) {
    // The high bit means the key is down and makes the result negative; the low bit is only the
    // toggle state.
    return GetKeyState(vk) < 0;
}

// The control's list-changing edits, through its editor when it has one.
class Edits {
  public:
    explicit Edits(IGradientRamp& c) : ramp_(*c.ramp), editor_(c.editor) {}
    RampMarker* InsertMarker(float position, const AColor& color) {
        return editor_ ? editor_->InsertMarker(position, color)
                       : ramp_.InsertMarker(position, color);
    }
    RampMarker* DuplicateSelected(float position) {
        return editor_ ? editor_->DuplicateSelected(position) : ramp_.DuplicateSelected(position);
    }
    void DeleteMarkerAt(float position, float tolerance) {
        if (editor_)
            editor_->DeleteMarkerAt(position, tolerance);
        else
            ramp_.DeleteMarkerAt(position, tolerance);
    }
    RampMarker* MoveMarker(int index, float position) {
        return editor_ ? editor_->MoveMarker(index, position) : ramp_.MoveMarker(index, position);
    }

  private:
    GradientRamp& ramp_;
    RampEditor* editor_;
};

void PostToParent(HWND hwnd, UINT msg, GradientRamp& ramp) {
    // Posted rather than sent, so the parent handles it later. Callers post after their edit, so
    // the search sees the list in its new order.
    PostMessageW(GetParent(hwnd), msg, reinterpret_cast<WPARAM>(hwnd),
                 reinterpret_cast<LPARAM>(ramp.FirstWithFlags(MarkerSelected)));
}

void LeftButtonDown(HWND hwnd, GradientRamp& ramp, Edits edits, LPARAM lParam) {
    SetCapture(hwnd);
    // Drops a drag mark left from an earlier press, since DragTo takes the first marker that
    // carries one.
    ramp.SetFlags(MarkerDragging, false);
    // A press left of the band lands at the mirrored position right of 0.
    const float pos = HoldOnBand(std::fabs(MousePosition(hwnd, ramp.markerSize, lParam)));
    const float tolerance = HitTolerance(hwnd, ramp.markerSize);
    if (KeyHeld(VK_SHIFT)) {
        // Without a selected marker there is nothing to copy: the press only
        // captures the mouse, and the release lets it go.
        RampMarker* m = edits.DuplicateSelected(pos);
        if (!m) return;
        // Only after the copy: DuplicateSelected needs the old selection, and clearing it leaves
        // the copy as the one selected marker.
        ramp.ClearSelection();
        m->flags |= MarkerSelected | MarkerDragging;
        return;
    }
    if (KeyHeld(VK_CONTROL)) {
        if (RampMarker* m = ramp.FindMarker(pos, tolerance)) {
            const bool selected = (m->flags & MarkerSelected) != 0;
            // Both colours start from the marker hit and the dialog gets only one of them, so
            // SetDisplayColors receives the other as it was.
            AColor active = m->activeColor;
            AColor inactive = m->inactiveColor;
            if (selected)
                HSVDlg_Do(hwnd, &active, nullptr, nullptr, u"Setup active marker color");
            else
                HSVDlg_Do(hwnd, &inactive, nullptr, nullptr, u"Setup reactive marker color");
            ramp.SetDisplayColors(active, inactive);
        }
        PaintGradientRamp(hwnd);
        return;
    }
    ramp.ClearSelection();
    RampMarker* m = ramp.FindMarker(pos, tolerance);
    // A new marker takes the colour the band already shows there.
    if (!m) m = edits.InsertMarker(pos, ramp.PlainColorAt(pos));
    // The press itself neither repaints nor posts here; the release does both through DragTo, even
    // when the mouse has not moved.
    if (m) m->flags |= MarkerSelected | MarkerDragging;
}

// Moves the first dragged marker to the mouse, re-sorts, repaints and posts msg;
// false when no marker is dragged.
bool DragTo(HWND hwnd, GradientRamp& ramp, Edits edits, LPARAM lParam, UINT msg, bool drop) {
    RampMarker* m = ramp.FirstWithFlags(MarkerDragging);
    if (!m) return false;
    // Cleared before the move, because re-sorting may leave m pointing at a different marker.
    if (drop) m->flags &= ~MarkerDragging;
    edits.MoveMarker(ramp.IndexOf(m), HoldOnBand(MousePosition(hwnd, ramp.markerSize, lParam)));
    PaintGradientRamp(hwnd);
    PostToParent(hwnd, msg, ramp);
    return true;
}

} // namespace

IGradientRamp::~IGradientRamp() {
    if (window) {
        // Cleared first, so that the messages DestroyWindow sends find no control and get default
        // processing instead of reaching an object under destruction.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    window = nullptr;
    ramp = nullptr;
}

ATOM RegisterGradientRampClass(HINSTANCE module) {
    WNDCLASSW wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    wc.lpfnWndProc = GradientRampWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = module;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kGradientRampClass;
    return RegisterClassW(&wc);
}

IGradientRamp* BindGradientRamp(HWND window, GradientRamp* ramp, RampEditor* editor) {
    if (!IsWindow(window)) return nullptr;
    auto* control = new IGradientRamp(window, ramp, editor);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    return control;
}

IGradientRamp* RampFromWindow(HWND window) {
    return reinterpret_cast<IGradientRamp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

RECT RampClientRect(HWND window, int markerSize) {
    RECT r{};
    GetClientRect(window, &r);
    r.left += markerSize / 2;
    r.right -= markerSize / 2;
    return r;
}

LRESULT GradientRampWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    IGradientRamp* control = RampFromWindow(hwnd);
    // Messages sent during window creation arrive before BindGradientRamp has stored a control, so
    // they end here. The check also lets Edits dereference the ramp.
    if (!control || !control->ramp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    GradientRamp& ramp = *control->ramp;
    Edits edits(*control);
    switch (msg) {
    case WM_LBUTTONDOWN:
        LeftButtonDown(hwnd, ramp, edits, lParam);
        return 0;
    // A drag stopped by a key or another button keeps its MarkerDragging flag, so it goes on once
    // the left button is held alone again.
    case WM_MOUSEMOVE:
        // The left button alone: Shift, Control or another button stop the drag.
        if (wParam == MK_LBUTTON) DragTo(hwnd, ramp, edits, lParam, kRampMarkerMoved, false);
        return 0;
    case WM_LBUTTONUP:
        DragTo(hwnd, ramp, edits, lParam, kRampMarkerChosen, true);
        ReleaseCapture();
        return 0;
    case WM_RBUTTONUP:
        // Neither mirrored nor held in range, unlike a left press: with markerSize 8 and W 193, x
        // 0 gives -4 / 193, still within 8 / 193 of a marker at 0.
        edits.DeleteMarkerAt(MousePosition(hwnd, ramp.markerSize, lParam),
                             HitTolerance(hwnd, ramp.markerSize));
        PaintGradientRamp(hwnd);
        PostToParent(hwnd, kRampMarkerChosen, ramp);
        return 0;
    // WM_PAINT has no case of its own: default processing calls BeginPaint, which sends
    // WM_ERASEBKGND when the background is due for erasing, and the drawing happens then.
    case WM_ERASEBKGND:
    case kRampRepaint:
        PaintGradientRamp(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void PaintGradientRamp(HWND window) {
    IGradientRamp* control = RampFromWindow(window);
    if (!control || !control->ramp) return;
    GradientRamp& ramp = *control->ramp;
    const int markerSize = ramp.markerSize;
    HDC dc = GetDC(window);
    const RECT band = RampClientRect(window, markerSize);
    const float width = static_cast<float>(BandWidth(band));
    RECT client{};
    GetClientRect(window, &client);
    const float columns = static_cast<float>(std::abs(client.right - client.left) + 1);
    const float half = static_cast<float>(markerSize) / 2.0f;
    // With markerSize 8, x 0 gives xs -4, t -3.5 / 193 and client column 0. With an odd size,
    // truncation toward zero draws one column twice (size 7: xs -0.5 and 0.5 both give column 3),
    // and the extra step from the + 1 in columns then reaches the last pixel.
    for (float x = 0.0f; x < columns; x += 1.0f) {
        const float xs = x - half;
        const float t = (xs + 0.5f) / width;
        HPEN pen = CreatePen(PS_SOLID, 1, ColorRefOf(ramp.PlainColorAt(t)));
        HGDIOBJ old = SelectObject(dc, pen);
        const int column = band.left + static_cast<int>(xs);
        MoveToEx(dc, column, band.bottom, nullptr);
        // LineTo leaves out its end point, so the line aims one row above band.top to colour that
        // row too.
        LineTo(dc, column, band.top - 1);
        // A pen must not be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    // Drawn after the band, so the triangles lie on top; a later marker covers an earlier one
    // where they overlap.
    for (int i = 0; i < ramp.MarkerCount(); ++i)
        PaintMarker(*ramp.MutableMarker(i), window, dc, markerSize);
    ReleaseDC(window, dc);
}

namespace {

void FillTriangle(HDC dc, const POINT (&points)[4], COLORREF colour) {
    HRGN region = CreatePolygonRgn(points, 4, ALTERNATE);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRgn(dc, region, brush);
    DeleteObject(region);
    DeleteObject(brush);
}

} // namespace

void PaintMarker(RampMarker& marker, HWND window, HDC dc, int markerSize) {
    const RECT band = RampClientRect(window, markerSize);
    const float width = static_cast<float>(BandWidth(band));
    if (marker.position < 0.0f) marker.position = 0.0f;
    if (marker.position > 1.0f) marker.position = 1.0f;
    const float px = width * marker.position;
    const int h = markerSize / 2;
    const COLORREF colour =
        ColorRefOf((marker.flags & MarkerSelected) ? marker.activeColor : marker.inactiveColor);
    // With band.left 4, W 193, h 4 and position 0.5, px is 96.5 and the corners truncate to 96,
    // 104 and 100. The lower triangle stands on the bottom edge and the upper one hangs from the
    // top, tips pointing inward.
    const LONG xLeft = static_cast<LONG>(static_cast<float>(band.left - h) + px);
    const LONG xRight = static_cast<LONG>(static_cast<float>(band.left + h) + px);
    const LONG xTip = static_cast<LONG>(static_cast<float>(band.left) + px);
    const POINT lower[4] = {{xLeft, band.bottom},
                            {xRight, band.bottom},
                            {xTip, band.bottom - markerSize},
                            {xLeft, band.bottom}};
    FillTriangle(dc, lower, colour);
    const POINT upper[4] = {
        {xLeft, band.top}, {xRight, band.top}, {xTip, band.top + markerSize}, {xLeft, band.top}};
    FillTriangle(dc, upper, colour);
}
