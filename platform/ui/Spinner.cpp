// The spinner: value, limits, steps, the drag, and its linked edit.
#include "Spinner.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ControlWindow.h"
#include "CustEdit.h"
#include "platform/params/ParamBlock2.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"

namespace {

// Turns drags, clicks, typed text and calls through a handle into one clamped value, shown in a
// linked edit and reported to the parent window. The state block is created in WM_CREATE, hangs
// from the window's extra slot and is freed in WM_NCDESTROY; handles keep just the window handle
// and look the state up on each call. New values pass through Store, which holds the float and
// integer forms in step. The value is stored and shown before the parent is notified, so its
// handler reads the new one.
struct SpinnerState {
    int editType = EDITTYPE_FLOAT;
    float fval = 0.0f;
    int ival = 0;
    float fmin = -1e30f, fmax = 1e30f;
    // Until SetLimits is called, an integer spinner stays between -1073741824 and 1073741823.
    int imin = INT_MIN / 2, imax = INT_MAX / 2;
    float scale = 0.1f;
    bool autoScale = false;
    bool hasReset = false;
    float resetF = 0.0f;
    int resetI = 0;
    bool indeterminate = false;
    HWND edit = nullptr;
    // The drag.
    bool tracking = false;
    // Tells a drag from a click: the release makes a single step only while this is false.
    bool moved = false;
    bool upperHalf = false;
    int lastY = 0;
    // Snapshot taken at the press, restored when a right click cancels the drag.
    float startF = 0.0f;
    int startI = 0;
    bool startIndeterminate = false;
    ISpinnerControl* self = nullptr; // passed in lParam
    bool IsInt() const { return editType == EDITTYPE_INT; }
};

SpinnerState* StateOf(HWND hwnd) {
    return ui::ControlState<SpinnerState>(hwnd, kSpinnerClass);
}

// Limits given in reverse order still work, as std::clamp needs the lower one first: with
// SetLimits(10, 0), 15 becomes 10. The wide parameter lets a value beyond int reach the limit
// instead of wrapping.
int ClampInt(const SpinnerState& s, long long v) {
    return static_cast<int>(
        std::clamp<long long>(v, std::min(s.imin, s.imax), std::max(s.imin, s.imax)));
}

float ClampFloat(const SpinnerState& s, float v) {
    float lo = std::min(s.fmin, s.fmax), hi = std::max(s.fmin, s.fmax);
    return v < lo ? lo : v > hi ? hi : v;
}

void ShowInEdit(const SpinnerState& s) {
    // Covers both a spinner with no edit linked and an edit that has been destroyed.
    if (!IsWindow(s.edit)) return;
    MSTR text = s.indeterminate ? MSTR()
                : s.IsInt()     ? MStrFromUtf8(std::to_string(s.ival))
                                : ui::FormatValue(s.fval, s.editType);
    SetWindowTextW(s.edit, text.c_str());
}

// Stores a value (clamped) for the spinner's kind; answers whether it changed.
bool Store(SpinnerState& s, double v) {
    // NaN has no place between the limits and cannot be converted to an integer, so the old value
    // stays.
    if (std::isnan(v)) return false;
    if (s.IsInt()) {
        // Bounded first because converting a double outside the range of long long is undefined.
        // The cast drops the fraction: 2.7 is stored as 2, and with limits 0 to 100, 1e20 ends as
        // 100.
        int n = ClampInt(s, static_cast<long long>(std::clamp(v, -9e18, 9e18)));
        bool changed = n != s.ival;
        s.ival = n;
        // Floats hold integers exactly only up to 16777216, so integer code reads ival and not
        // this copy.
        s.fval = static_cast<float>(n);
        return changed;
    }
    float f = ClampFloat(s, static_cast<float>(std::clamp(v, -3.0e38, 3.0e38)));
    bool changed = f != s.fval;
    s.fval = f;
    // The integer form of a float value is truncated, 2.9 giving 2, and bounded by the range of
    // int rather than by imin and imax.
    s.ival = static_cast<int>(std::clamp(static_cast<double>(f), -2147483648.0, 2147483647.0));
    return changed;
}

void Notify(HWND hwnd, UINT msg, WORD high) {
    // SendMessageW returns after the parent's handler has run, and that handler may destroy the
    // spinner. Looking the state up anew lets a following button-up notification stop here when no
    // state is found.
    SpinnerState* s = StateOf(hwnd);
    if (!s) return;
    SendMessageW(GetParent(hwnd), msg, MAKEWPARAM(GetDlgCtrlID(hwnd), high),
                 reinterpret_cast<LPARAM>(s->self));
}

// Puts a user's change in place: the value, the edit, the look; CC_SPINNER_CHANGE.
void UserChange(HWND hwnd, SpinnerState& s, double v, WORD high) {
    bool wasIndeterminate = s.indeterminate;
    bool changed = Store(s, v);
    s.indeterminate = false;
    // At an upper limit of 100 a further step up stores 100 again and sends nothing, unless it
    // ended the indeterminate state, which counts as a change by itself.
    if (changed || wasIndeterminate) {
        ShowInEdit(s);
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CC_SPINNER_CHANGE, high);
    }
}

// Worked out from the present value, so with automatic scale the step grows or shrinks during a
// drag. At 250 it is 2.5 for a float and 2 for an integer; at 50 an integer gets floor(0.5) raised
// to 1.
double Step(const SpinnerState& s) {
    double step;
    if (s.autoScale) {
        double mag =
            std::fabs(s.IsInt() ? static_cast<double>(s.ival) : static_cast<double>(s.fval));
        step = std::max(mag * 0.01, 0.01);
    } else {
        step = s.scale;
    }
    if (s.IsInt()) step = std::max(1.0, std::floor(step));
    // A negative result means the key is down. Ctrl wins when both are held, and Alt is skipped
    // for integers, where 5 + 0.1 would be truncated back to 5.
    if (GetKeyState(VK_CONTROL) < 0)
        step *= 10.0;
    else if (GetKeyState(VK_MENU) < 0 && !s.IsInt())
        step *= 0.1;
    return step;
}

double Current(const SpinnerState& s) {
    return s.IsInt() ? static_cast<double>(s.ival) : static_cast<double>(s.fval);
}

// Owns neither the window nor its state. Once the state is gone the getters answer defaults and
// the setters do nothing.
class SpinnerHandle : public ISpinnerControl {
  public:
    explicit SpinnerHandle(HWND hwnd) : hwnd_(hwnd) {}
    HWND GetHwnd() override { return IsWindow(hwnd_) ? hwnd_ : nullptr; }
    void Enable(BOOL onOff) override {
        EnableWindow(hwnd_, onOff);
        if (SpinnerState* s = StateOf(hwnd_)) EnableWindow(s->edit, onOff);
    }
    void Disable() override { Enable(FALSE); }
    BOOL IsEnabled() override { return IsWindowEnabled(hwnd_); }
    void Enable2(BOOL onOff) override { Enable(onOff); }
    float GetFVal() override {
        SpinnerState* s = StateOf(hwnd_);
        return s ? s->fval : 0.0f;
    }
    int GetIVal() override {
        SpinnerState* s = StateOf(hwnd_);
        return s ? s->ival : 0;
    }
    void SetAutoScale(BOOL on) override {
        if (SpinnerState* s = StateOf(hwnd_)) s->autoScale = on != 0;
    }
    void SetScale(float v) override {
        // Zero, negative, infinite and NaN scales are ignored, since the step must be positive to
        // keep up meaning up.
        if (SpinnerState* s = StateOf(hwnd_); s && std::isfinite(v) && v > 0.0f) {
            s->scale = v;
            // The later of SetScale and SetAutoScale(TRUE) decides how the step is found.
            s->autoScale = false;
        }
    }
    void SetValue(float v, int notify) override { Set(v, notify); }
    // A double holds any int exactly, so both overloads can share Set.
    void SetValue(int v, int notify) override { Set(v, notify); }
    void SetLimits(int min, int max, int limitCurValue) override {
        SpinnerState* s = StateOf(hwnd_);
        if (!s) return;
        // Both pairs are filled, so the limits still apply if LinkToEdit later switches the kind.
        s->imin = min;
        s->imax = max;
        s->fmin = static_cast<float>(min);
        s->fmax = static_cast<float>(max);
        Limit(*s, limitCurValue);
    }
    void SetLimits(float min, float max, int limitCurValue) override {
        SpinnerState* s = StateOf(hwnd_);
        if (!s || std::isnan(min) || std::isnan(max)) return;
        s->fmin = min;
        s->fmax = max;
        // Integer limits are cut toward zero and held within a billion, so the casts stay in
        // range: 0.0001 becomes 0 and 1e30 becomes 1000000000.
        s->imin = static_cast<int>(std::clamp(static_cast<double>(min), -1e9, 1e9));
        s->imax = static_cast<int>(std::clamp(static_cast<double>(max), -1e9, 1e9));
        Limit(*s, limitCurValue);
    }
    void LinkToEdit(HWND hEdit, int editType) override {
        SpinnerState* s = StateOf(hwnd_);
        // A window of another class leaves both the present link and the edit type untouched.
        if (!s || !ui::IsWindowOfClass(hEdit, kCustEditClass)) return;
        if (s->edit && s->edit != hEdit) ui::LinkEditToSpinner(s->edit, nullptr);
        bool wasInt = s->IsInt();
        s->editType =
            editType == EDITTYPE_INT || editType == EDITTYPE_UNIVERSE ? editType : EDITTYPE_FLOAT;
        // A change of kind stores the value again under the new rules: a float 2.7 becomes the
        // integer 2. The old kind has to be read before editType is overwritten.
        if (wasInt != s->IsInt())
            Store(*s, wasInt ? static_cast<double>(s->ival) : static_cast<double>(s->fval));
        s->edit = hEdit;
        ui::LinkEditToSpinner(hEdit, hwnd_);
        ShowInEdit(*s);
    }
    void SetIndeterminate(BOOL on) override {
        SpinnerState* s = StateOf(hwnd_);
        if (!s || s->indeterminate == (on != 0)) return;
        s->indeterminate = on != 0;
        ShowInEdit(*s);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
    BOOL IsIndeterminate() override {
        SpinnerState* s = StateOf(hwnd_);
        return s && s->indeterminate ? TRUE : FALSE;
    }
    void SetResetValue(float v) override {
        if (SpinnerState* s = StateOf(hwnd_); s && !std::isnan(v)) {
            s->hasReset = true;
            // Not clamped here; Store does that when the reset is used, against the limits of that
            // moment.
            s->resetF = v;
            s->resetI =
                static_cast<int>(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0));
        }
    }
    void SetResetValue(int v) override {
        if (SpinnerState* s = StateOf(hwnd_)) {
            s->hasReset = true;
            s->resetI = v;
            s->resetF = static_cast<float>(v);
        }
    }
    int GetEditType() override {
        SpinnerState* s = StateOf(hwnd_);
        return s ? s->editType : EDITTYPE_FLOAT;
    }

  private:
    void Set(double v, int notify) {
        SpinnerState* s = StateOf(hwnd_);
        if (!s) return;
        Store(*s, v);
        ShowInEdit(*s);
        InvalidateRect(hwnd_, nullptr, TRUE);
        // Sent even when the value did not change, unlike UserChange. A parent that calls SetValue
        // from its own CC_SPINNER_CHANGE handler must pass 0, or it re-enters that handler.
        if (notify) Notify(hwnd_, CC_SPINNER_CHANGE, 0);
    }
    void Limit(SpinnerState& s, int limitCurValue) {
        // Storing the current value again clamps it: 25 under new limits 0 to 10 becomes 10. The
        // edit is refreshed but the parent is not told.
        if (limitCurValue && Store(s, Current(s))) ShowInEdit(s);
    }
    HWND hwnd_;
};

void PaintArrow(HDC dc, const RECT& box, bool up, bool pressed, bool enabled) {
    RECT r = box;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0),
        cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    // Three rows of 1, 3 and 5 pixels form the triangle, the narrow one at cy - 1 for up and at cy
    // + 1 for down; the extra 1 is there because LineTo omits its end point.
    for (int k = 0; k < 3; ++k) {
        int y = up ? cy - 1 + k : cy + 1 - k;
        MoveToEx(dc, cx - k, y, nullptr);
        LineTo(dc, cx + k + 1, y);
    }
    SelectObject(dc, old);
}

void Paint(HWND hwnd, HDC dc, const SpinnerState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    // The same halving as the upperHalf test in WM_LBUTTONDOWN, so the arrow drawn pressed is the
    // one hit. An odd height gives the lower arrow the extra pixel.
    int mid = r.bottom / 2;
    bool enabled = IsWindowEnabled(hwnd) != 0;
    PaintArrow(dc, RECT{r.left, r.top, r.right, mid}, true, s.tracking && s.upperHalf, enabled);
    PaintArrow(dc, RECT{r.left, mid, r.right, r.bottom}, false, s.tracking && !s.upperHalf,
               enabled);
}

LRESULT SpinnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SpinnerState* s = StateOf(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* state = new SpinnerState();
        state->self = new SpinnerHandle(hwnd);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
        return 0;
    }
    case WM_NCDESTROY:
        if (s) {
            // Unlinked while the state still exists, so the edit is not left pointing at a
            // destroyed spinner.
            ui::LinkEditToSpinner(s->edit, nullptr);
            // The parent gets this pointer in lParam but does not own it; it ends with the window.
            delete s->self;
            delete s;
        }
        SetWindowLongPtrW(hwnd, 0, 0);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) {
            if (s) Paint(hwnd, dc, *s);
        });
    case WM_LBUTTONDOWN: {
        if (!s) return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        s->tracking = true;
        s->moved = false;
        s->upperHalf = GET_Y_LPARAM(lParam) < r.bottom / 2;
        s->lastY = GET_Y_LPARAM(lParam);
        s->startF = s->fval;
        s->startI = s->ival;
        s->startIndeterminate = s->indeterminate;
        // Keeps mouse moves coming after the pointer leaves the small window. The press itself
        // changes no value.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!s || !s->tracking || !(wParam & MK_LBUTTON)) return 0;
        // Client y grows downward, so moving from 50 to 47 gives dy = 3, and with a scale of 0.1
        // the value rises by 0.3.
        int y = GET_Y_LPARAM(lParam), dy = s->lastY - y;
        if (dy == 0) return 0;
        // Advances even when the value is stuck at a limit, so reversing direction takes effect at
        // once.
        s->lastY = y;
        s->moved = true;
        UserChange(hwnd, *s, Current(*s) + dy * Step(*s), 1);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!s || !s->tracking) return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight away, and before
        // the repaint that draws the arrow raised.
        s->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!s->moved) UserChange(hwnd, *s, Current(*s) + (s->upperHalf ? Step(*s) : -Step(*s)), 1);
        Notify(hwnd, CC_SPINNER_BUTTONUP, 1);
        return 0;
    }
    case WM_RBUTTONUP: {
        if (!s) return 0;
        if (s->tracking) {
            // Cancels the drag: the value it started from comes back.
            s->tracking = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            // Goes through Store, so limits narrowed during the drag still bind the restored
            // value.
            Store(*s, s->IsInt() ? static_cast<double>(s->startI) : static_cast<double>(s->startF));
            s->indeterminate = s->startIndeterminate;
            ShowInEdit(*s);
            InvalidateRect(hwnd, nullptr, TRUE);
            Notify(hwnd, CC_SPINNER_CHANGE, 0);
            // High word 0 marks the cancelled drag; a finished one sends 1.
            Notify(hwnd, CC_SPINNER_BUTTONUP, 0);
            return 0;
        }
        double reset = s->hasReset ? (s->IsInt() ? static_cast<double>(s->resetI)
                                                 : static_cast<double>(s->resetF))
                                   : 0.0;
        Store(*s, reset);
        s->indeterminate = false;
        ShowInEdit(*s);
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CC_SPINNER_CHANGE, 0);
        Notify(hwnd, CC_SPINNER_BUTTONUP, 1);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the drag ends and the value reached so far stays.
        if (s && s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) s->tracking = false;
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Quarter points of the height: 20 pixels give y = 5 for the upper arrow and y = 15 for the lower.
POINT Centre(HWND hwnd, bool upper) {
    RECT r;
    GetClientRect(hwnd, &r);
    return POINT{r.right / 2, upper ? r.bottom / 4 : r.bottom * 3 / 4};
}

} // namespace

namespace ui {

void SpinnerTypedEntry(HWND spinner, const MSTR& text) {
    SpinnerState* s = StateOf(spinner);
    if (!s || !IsWindowEnabled(spinner)) return;
    double v = 0;
    if (!ParseNumber(text, v)) {
        ShowInEdit(*s);
        return;
    }
    if (s->IsInt()) v = std::trunc(v);
    // Typing the number already held still sends both messages. With limits 0 to 10, a typed 25 is
    // stored and shown as 10.
    Store(*s, v);
    s->indeterminate = false;
    ShowInEdit(*s);
    InvalidateRect(spinner, nullptr, TRUE);
    Notify(spinner, CC_SPINNER_CHANGE, 0);
    Notify(spinner, CC_SPINNER_BUTTONUP, 1);
}

} // namespace ui

ISpinnerControl* GetISpinner(HWND hwnd) {
    return ui::NewCountedHandle<SpinnerHandle>(hwnd, StateOf(hwnd));
}

void ReleaseISpinner(ISpinnerControl* spinner) {
    ui::DeleteCountedHandle(spinner);
}

void RegisterSpinnerClass() {
    ui::RegisterControlClass(kSpinnerClass, SpinnerProc);
}

void UserDragSpinner(HWND spinner, std::initializer_list<int> pixelsUp) {
    POINT p = Centre(spinner, true);
    UserMouseDown(spinner, p.x, p.y);
    // Each entry is relative to the last position. An empty list, or one of zeros, never counts as
    // a move and so acts as a click on the upper arrow.
    for (int dy : pixelsUp) {
        p.y -= dy;
        UserMouseMove(spinner, p.x, p.y);
    }
    UserMouseUp(spinner, p.x, p.y);
}

void UserClickSpinnerArrow(HWND spinner, bool up) {
    POINT p = Centre(spinner, up);
    UserClick(spinner, p.x, p.y);
}

void UserRightClickSpinner(HWND spinner) {
    // Either half would do, as the right-button code does not look at the position.
    POINT p = Centre(spinner, true);
    UserRightClick(spinner, p.x, p.y);
}
