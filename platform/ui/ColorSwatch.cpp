// The colour swatch: colour, title, painting, and the dialog it opens.
#include "ColorSwatch.h"

#include "ControlWindow.h"
#include "HSVDlg.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"

namespace {

// Keeps a swatch's colour and title in a state object behind its window, paints the colour and
// runs the colour dialog on a click. Handles store just the window and look the state up when
// called, so several handles on one swatch see the same colour, and a handle that outlives the
// window finds no state. Changes by program go through SetAColor, the user's through SwatchProc;
// both send their messages by Notify. The state lives from WM_CREATE to WM_NCDESTROY.
struct SwatchState {
    AColor colour{0.0f, 0.0f, 0.0f, 1.0f};
    MSTR title;
    bool tracking = false;
    IColorSwatch* self = nullptr;
};

SwatchState* StateOf(HWND hwnd) {
    return ui::ControlState<SwatchState>(hwnd, kColorSwatchClass);
}

// lParam carries the swatch's own handle. The parent may use it during the message but must not
// release it, since WM_NCDESTROY deletes it with the state.
void Notify(HWND hwnd, UINT msg) {
    SwatchState* s = StateOf(hwnd);
    if (!s) return;
    SendMessageW(GetParent(hwnd), msg, MAKEWPARAM(GetDlgCtrlID(hwnd), 1),
                 reinterpret_cast<LPARAM>(s->self));
}

class SwatchHandle : public IColorSwatch {
  public:
    explicit SwatchHandle(HWND hwnd) : hwnd_(hwnd) {}
    HWND GetHwnd() override { return IsWindow(hwnd_) ? hwnd_ : nullptr; }
    void Enable(BOOL onOff) override { EnableWindow(hwnd_, onOff); }
    void Disable() override { EnableWindow(hwnd_, FALSE); }
    BOOL IsEnabled() override { return IsWindowEnabled(hwnd_); }
    void Enable2(BOOL onOff) override { Enable(onOff); }
    COLORREF SetColor(COLORREF c, int notify) override {
        SwatchState* s = StateOf(hwnd_);
        // A COLORREF has no alpha, so the current one is carried over: a swatch at alpha 0.5 stays
        // at 0.5 whatever c is.
        float alpha = s ? s->colour.a : 1.0f;
        return ColorRefOf(SetAColor(AColorOf(c, alpha), notify));
    }
    COLORREF GetColor() override { return ColorRefOf(GetAColor()); }
    AColor SetAColor(AColor c, int notify) override {
        SwatchState* s = StateOf(hwnd_);
        if (!s) return AColor();
        AColor old = s->colour;
        s->colour = c;
        InvalidateRect(hwnd_, nullptr, TRUE);
        if (notify) Notify(hwnd_, CC_COLOR_CHANGE);
        return old;
    }
    AColor GetAColor() override {
        SwatchState* s = StateOf(hwnd_);
        return s ? s->colour : AColor();
    }
    void SetTitle(const MCHAR* title) override {
        if (SwatchState* s = StateOf(hwnd_)) s->title = title ? title : u"";
    }
    MSTR GetTitle() override {
        SwatchState* s = StateOf(hwnd_);
        return s ? s->title : MSTR();
    }

  private:
    HWND hwnd_;
};

void Paint(HWND hwnd, HDC dc, const SwatchState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    if (IsWindowEnabled(hwnd)) {
        HBRUSH b = CreateSolidBrush(ColorRefOf(s.colour));
        FillRect(dc, &inner, b);
        // The solid brush is made for this one paint and has to be deleted; the system brush below
        // must not be.
        DeleteObject(b);
    } else {
        FillRect(dc, &inner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

LRESULT SwatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SwatchState* s = StateOf(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* state = new SwatchState();
        // Made directly rather than by GetIColorSwatch, so CountedHandles does not include it.
        state->self = new SwatchHandle(hwnd);
        if (auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam); cs && cs->lpszName)
            state->title = cs->lpszName;
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
        return 0;
    }
    case WM_NCDESTROY:
        if (s) {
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
    case WM_LBUTTONDOWN:
        if (s) s->tracking = true;
        return 0;
    case WM_LBUTTONUP: {
        // A release counts as a click only if the press also landed here.
        if (!s || !s->tracking) return 0;
        s->tracking = false;
        // The dialog works on copies, and the state is looked up again afterwards, because the
        // swatch may be destroyed while the dialog runs and s would then dangle.
        AColor c = s->colour;
        MSTR title = s->title;
        if (ui::RunColorDialog(hwnd, c, title.c_str())) {
            if (SwatchState* now = StateOf(hwnd)) {
                now->colour = c;
                InvalidateRect(hwnd, nullptr, TRUE);
                Notify(hwnd, CC_COLOR_CHANGE);
            }
        }
        Notify(hwnd, CC_COLOR_CLOSE);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

IColorSwatch* GetIColorSwatch(HWND hwnd) {
    return ui::NewCountedHandle<SwatchHandle>(hwnd, StateOf(hwnd));
}

IColorSwatch* GetIColorSwatch(HWND hwnd, COLORREF initial, const MCHAR* title) {
    IColorSwatch* h = GetIColorSwatch(hwnd);
    if (h) {
        h->SetColor(initial, FALSE);
        h->SetTitle(title);
    }
    return h;
}

void ReleaseIColorSwatch(IColorSwatch* swatch) {
    ui::DeleteCountedHandle(swatch);
}

void RegisterColorSwatchClass() {
    ui::RegisterControlClass(kColorSwatchClass, SwatchProc);
}

void UserPickSwatchColor(HWND swatch, const AColor& colour) {
    // The answer must be in place before the click, since the dialog opens while the button
    // release is being handled.
    ScriptColorDialog(colour, IDOK);
    UserClickControl(swatch);
    // A click that did not reach the swatch (disabled, hidden) leaves no answer behind.
    ClearColorDialogScript();
}
