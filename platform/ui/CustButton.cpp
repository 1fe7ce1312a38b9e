// The custom button: state, painting, clicks, and its drag-and-drop slot.
#include "CustButton.h"

#include "ControlWindow.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"

namespace {

// Turns mouse messages on a button window into presses, check toggles and click notifications, and
// paints the result. ButtonProc moves tracking and pressed through a click: the press sets both,
// moves change pressed as the pointer leaves and returns, and the release or a lost capture clears
// them. ButtonHandle reads and writes the same state from outside, finding it through the window.
// The drag-and-drop manager is only stored, not owned: destroying the button does not delete it.
struct ButtonState {
    int type = CBT_PUSH;
    bool checked = false;
    bool pressed = false;
    bool tracking = false;
    COLORREF highlight = RGB(160, 200, 255);
    DADMgr* dad = nullptr;
};

ButtonState* StateOf(HWND hwnd) {
    return ui::ControlState<ButtonState>(hwnd, kCustButtonClass);
}

class ButtonHandle : public ICustButton {
  public:
    explicit ButtonHandle(HWND hwnd) : hwnd_(hwnd) {}
    HWND GetHwnd() override { return IsWindow(hwnd_) ? hwnd_ : nullptr; }
    void Enable(BOOL onOff) override { EnableWindow(hwnd_, onOff); }
    void Disable() override { EnableWindow(hwnd_, FALSE); }
    BOOL IsEnabled() override { return IsWindowEnabled(hwnd_); }
    void Enable2(BOOL onOff) override { Enable(onOff); }
    void GetText(MCHAR* text, int ct) override { GetWindowTextW(hwnd_, text, ct); }
    MSTR GetText() override { return ui::WindowText(hwnd_); }
    void SetText(const MCHAR* text) override { SetWindowTextW(hwnd_, text); }
    void SetType(int type) override {
        // Any value other than CBT_CHECK gives a push button. The checked flag is left as it is,
        // so a checked button stays drawn as checked.
        if (ButtonState* s = StateOf(hwnd_)) s->type = type == CBT_CHECK ? CBT_CHECK : CBT_PUSH;
    }
    int GetType() override {
        ButtonState* s = StateOf(hwnd_);
        return s ? s->type : CBT_PUSH;
    }
    void SetCheck(BOOL checked) override {
        // Both sides are compared as booleans, so SetCheck(5) on a checked button changes nothing
        // and causes no repaint.
        if (ButtonState* s = StateOf(hwnd_); s && s->checked != (checked != 0)) {
            s->checked = checked != 0;
            InvalidateRect(hwnd_, nullptr, TRUE);
        }
    }
    BOOL IsChecked() override {
        ButtonState* s = StateOf(hwnd_);
        return s && s->checked ? TRUE : FALSE;
    }
    void SetHighlightColor(COLORREF color) override {
        if (ButtonState* s = StateOf(hwnd_)) s->highlight = color;
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
    void SetDADMgr(DADMgr* mgr) override {
        if (ButtonState* s = StateOf(hwnd_)) s->dad = mgr;
    }
    DADMgr* GetDADMgr() override {
        ButtonState* s = StateOf(hwnd_);
        return s ? s->dad : nullptr;
    }

  private:
    HWND hwnd_;
};

void Paint(HWND hwnd, HDC dc, const ButtonState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    bool in = s.pressed || s.checked;
    if (s.checked) {
        HBRUSH face = CreateSolidBrush(s.highlight);
        FillRect(dc, &r, face);
        DeleteObject(face);
    } else {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    }
    DrawEdge(dc, &r, in ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT text = r;
    if (in) {
        text.left += 1;
        text.top += 1;
    }
    ui::DrawWindowText(dc, hwnd, text, DT_CENTER | DT_VCENTER, ui::TextColorOf(hwnd));
}

// Tests a mouse position in client coordinates. With capture the pointer can lie left of or above
// the window, so the signed macros are needed: x = -3 must not read as 65533. In a 60 by 20 client
// area, x may run from 0 to 59 and y from 0 to 19.
bool Inside(HWND hwnd, LPARAM lParam) {
    RECT r;
    GetClientRect(hwnd, &r);
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ButtonState* s = StateOf(hwnd);
    switch (msg) {
    case WM_CREATE:
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new ButtonState()));
        return 0;
    case WM_NCDESTROY:
        delete s;
        SetWindowLongPtrW(hwnd, 0, 0);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) {
            if (s) Paint(hwnd, dc, *s);
        });
    case WM_LBUTTONDOWN:
        if (!s) return 0;
        s->tracking = s->pressed = true;
        // Capture keeps moves and the release coming here after the pointer leaves the button.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (s && s->tracking && s->pressed != Inside(hwnd, lParam)) {
            s->pressed = !s->pressed;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s || !s->tracking) return 0;
        bool inside = Inside(hwnd, lParam);
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window; with
        // tracking already off, that case does nothing.
        s->tracking = s->pressed = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!inside) return 0;
        // The toggle comes before the message, so the parent's handler reads the new state from
        // IsChecked.
        if (s->type == CBT_CHECK) s->checked = !s->checked;
        // The state is not used after this call, as the parent's handler may destroy the button.
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the click: a later release finds tracking
        // off and sends nothing.
        if (s && s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            s->tracking = s->pressed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

ICustButton* GetICustButton(HWND hwnd) {
    return ui::NewCountedHandle<ButtonHandle>(hwnd, StateOf(hwnd));
}

void ReleaseICustButton(ICustButton* button) {
    ui::DeleteCountedHandle(button);
}

void RegisterCustButtonClass() {
    ui::RegisterControlClass(kCustButtonClass, ButtonProc);
}
