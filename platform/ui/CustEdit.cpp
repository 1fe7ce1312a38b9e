// The custom edit: text, focus, typing, and hand-over of entries to its spinner.
#include "CustEdit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ControlWindow.h"
#include "Spinner.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"

namespace {

// Runs a one-line entry field: it edits the window text key by key, paints it and passes a
// finished entry on. WM_CHAR changes the text without touching atFocus, so EditProc can tell a
// pending entry from one already handed over. Return, or leaving the field with changed text,
// calls Commit, which gives the text to the linked spinner or, with none, tells the parent. Text
// set through a handle replaces atFocus too. ParseNumber turns the text into a value for GetInt
// and GetFloat.
struct EditState {
    HWND spinner = nullptr;
    bool selectAll = false;
    MSTR atFocus; // the text when the field took the focus
};

EditState* StateOf(HWND hwnd) {
    return ui::ControlState<EditState>(hwnd, kCustEditClass);
}

void Commit(HWND hwnd) {
    EditState* s = StateOf(hwnd);
    if (!s) return;
    s->selectAll = true;
    // atFocus is updated before the hand-over: if the receiver moves the focus, WM_KILLFOCUS then
    // sees no difference and does not commit a second time.
    s->atFocus = ui::WindowText(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    // The test covers both an edit never linked and one whose spinner window has been destroyed.
    if (IsWindow(s->spinner))
        ui::SpinnerTypedEntry(s->spinner, ui::WindowText(hwnd));
    else
        SendMessageW(GetParent(hwnd), WM_CUSTEDIT_ENTER, MAKEWPARAM(GetDlgCtrlID(hwnd), 0),
                     reinterpret_cast<LPARAM>(hwnd));
}

class EditHandle : public ICustEdit {
  public:
    explicit EditHandle(HWND hwnd) : hwnd_(hwnd) {}
    HWND GetHwnd() override { return IsWindow(hwnd_) ? hwnd_ : nullptr; }
    void Enable(BOOL onOff) override { EnableWindow(hwnd_, onOff); }
    void Disable() override { EnableWindow(hwnd_, FALSE); }
    BOOL IsEnabled() override { return IsWindowEnabled(hwnd_); }
    void Enable2(BOOL onOff) override { Enable(onOff); }
    void GetText(MCHAR* text, int ct) override { GetWindowTextW(hwnd_, text, ct); }
    MSTR GetText() override { return ui::WindowText(hwnd_); }
    void SetText(const MCHAR* text) override { SetWindowTextW(hwnd_, text); }
    void SetText(int value) override { SetText(MStrFromUtf8(std::to_string(value)).c_str()); }
    void SetText(float value, int precision) override {
        // 64 characters hold the longest case: a sign, 39 digits, the point and nine decimals make
        // 50.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", std::clamp(precision, 0, 9),
                      static_cast<double>(value));
        SetText(MStrFromUtf8(buf).c_str());
    }
    int GetInt(BOOL* valid) override {
        double v = 0;
        // The range is tested before the cast, since converting a double outside int's range is
        // undefined. "3.9" gives 3; "3000000000" gives 0 with valid set to FALSE.
        bool ok = ui::ParseNumber(GetText(), v) && v > -2147483648.0 && v < 2147483648.0;
        if (valid) *valid = ok ? TRUE : FALSE;
        return ok ? static_cast<int>(v) : 0;
    }
    float GetFloat(BOOL* valid) override {
        double v = 0;
        // A number can fit a double and still overflow a float: "1e39" is rejected here.
        bool ok = ui::ParseNumber(GetText(), v) && std::isfinite(static_cast<float>(v));
        if (valid) *valid = ok ? TRUE : FALSE;
        return ok ? static_cast<float>(v) : 0.0f;
    }
    BOOL HasFocus() override { return GetFocus() == hwnd_ ? TRUE : FALSE; }
    void GiveFocus() override { SetFocus(hwnd_); }

  private:
    HWND hwnd_;
};

void Paint(HWND hwnd, HDC dc, const EditState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd) != 0;
    FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    RECT text{r.left + 3, r.top, r.right - 2, r.bottom};
    MSTR t = ui::WindowText(hwnd);
    if (GetFocus() == hwnd && s.selectAll && !t.empty()) {
        SIZE ext{};
        GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &ext);
        // The bar covers the text plus a pixel on each side and is cut off at the field's right
        // border. With the client area starting at 0 and text 40 wide, it runs from 2 to 44.
        RECT sel{text.left - 1, r.top + 2, std::min<LONG>(text.left + ext.cx + 1, r.right - 2),
                 r.bottom - 2};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        ui::DrawWindowText(dc, hwnd, text, DT_LEFT | DT_VCENTER, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        ui::DrawWindowText(dc, hwnd, text, DT_LEFT | DT_VCENTER,
                           enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    }
}

// Calls DefWindowProcW directly, past EditProc's WM_SETTEXT case, which would reset atFocus and
// make typed text look already committed.
void SetTextQuietly(HWND hwnd, const MSTR& text) {
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditState* s = StateOf(hwnd);
    switch (msg) {
    case WM_CREATE:
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new EditState()));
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
        SetFocus(hwnd);
        // SetFocus sends no WM_SETFOCUS when the field already has the focus, so a click there has
        // to select the text itself.
        if (s) s->selectAll = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        if (s) {
            s->atFocus = ui::WindowText(hwnd);
            s->selectAll = true;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        if (s && ui::WindowText(hwnd) != s->atFocus) Commit(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) Commit(hwnd);
        return 0;
    case WM_CHAR: {
        if (!s) return 0;
        MSTR t = ui::WindowText(hwnd);
        MCHAR c = static_cast<MCHAR>(wParam);
        if (c == 0x1B) {
            // Escape brings back the text from the last focus, commit or change by program.
            t = s->atFocus;
            s->selectAll = true;
        } else if (c == 0x08) {
            if (s->selectAll)
                t.clear();
            else if (!t.empty())
                t.pop_back();
            s->selectAll = false;
        } else if (c >= 0x20) {
            // The first character after a select-all replaces the text and later ones are
            // appended: on a selected "7", typing 1 and 2 gives "12". Once the text has 256
            // characters, further ones are dropped.
            if (s->selectAll) t.clear();
            if (t.size() < 256) t.push_back(c);
            s->selectAll = false;
        } else {
            return 0; // Enter arrives as WM_KEYDOWN
        }
        SetTextQuietly(hwnd, t);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_SETTEXT: {
        // Text set by a program (typing does not come this way) is no entry of the user's.
        LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
        if (s) s->atFocus = ui::WindowText(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace ui {

void LinkEditToSpinner(HWND edit, HWND spinner) {
    if (EditState* s = StateOf(edit)) s->spinner = spinner;
}

// Accepts one finite decimal number, with spaces or tabs around it allowed, and leaves out
// unchanged on failure. " 12.5 " gives 12.5; "12abc" fails because strtod stops early, "1e400"
// because it overflows to infinity.
bool ParseNumber(const MSTR& text, double& out) {
    std::string s = MStrToUtf8(text);
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    if (a == std::string::npos) return false;
    s = s.substr(a, b - a + 1);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    // strtod also reads hexadecimal and "inf"/"nan" words; a typed number is decimal.
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return false;
    out = v;
    return true;
}

} // namespace ui

ICustEdit* GetICustEdit(HWND hwnd) {
    return ui::NewCountedHandle<EditHandle>(hwnd, StateOf(hwnd));
}

void ReleaseICustEdit(ICustEdit* edit) {
    ui::DeleteCountedHandle(edit);
}

void RegisterCustEditClass() {
    ui::RegisterControlClass(kCustEditClass, EditProc);
}

void UserTypeInEdit(HWND edit, const MCHAR* text) {
    // The click gives the field the focus and selects its text, so what is typed replaces the old
    // content.
    UserClickControl(edit);
    if (GetFocus() != edit) return; // disabled or hidden: the user cannot type there
    UserTypeText(text);
    UserKeyPress(VK_RETURN);
}
