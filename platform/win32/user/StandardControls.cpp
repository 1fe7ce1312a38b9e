// Button, Static and ComboBox: state, painting and notifications.
#include "StandardControls.h"

#include <algorithm>
#include <vector>

#include "Gdi.h"
#include "Input.h"
#include "MessageQueue.h"
#include "Window.h"
#include "WindowState.h"

namespace win32 {
void RegisterDialogClass();
}

namespace {

struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pressed = false;  // shown pushed in (press held over the button)
    bool tracking = false; // the press started on this button
};

struct ComboState {
    std::vector<MSTR> items;
    int cursel = -1;
    int droppedHeight = 0;
};

template <class T> T* StateOf(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}

template <class T> void Create(HWND hwnd) {
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new T()));
}

template <class T> void Destroy(HWND hwnd) {
    delete StateOf<T>(hwnd);
    SetWindowLongPtrW(hwnd, 0, 0);
}

DWORD Type(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}
MSTR TextOf(HWND hwnd) {
    MSTR s(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, u'\0');
    s.resize(static_cast<size_t>(GetWindowTextW(hwnd, s.data(), static_cast<int>(s.size()))));
    return s;
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void Frame3D(HDC dc, RECT r, bool sunken) {
    DrawEdge(dc, &r, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void Caption(HDC dc, HWND hwnd, RECT r, UINT format) {
    MSTR text = TextOf(hwnd);
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc,
                 IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              format | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
}

void PaintButton(HWND hwnd, HDC dc, const ButtonState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD type = Type(hwnd);
    if (type == BS_GROUPBOX) {
        SIZE ext{0, 14};
        MSTR text = TextOf(hwnd);
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &ext);
        RECT frame{r.left, r.top + ext.cy / 2, r.right, r.bottom};
        HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
        SetDCPenColor(dc, GetSysColor(COLOR_BTNSHADOW));
        Line(dc, frame.left, frame.top, frame.right - 1, frame.top);
        LineTo(dc, frame.right - 1, frame.bottom - 1);
        LineTo(dc, frame.left, frame.bottom - 1);
        LineTo(dc, frame.left, frame.top);
        SelectObject(dc, old);
        if (!text.empty()) {
            RECT label{r.left + 6, r.top, r.left + 10 + ext.cx, r.top + ext.cy};
            FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
            label.left += 2;
            Caption(dc, hwnd, label, DT_LEFT);
        }
        return;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type > BS_AUTORADIOBUTTON) {
        Frame3D(dc, r, s.pressed);
        RECT text = r;
        if (s.pressed) {
            text.left += 1;
            text.top += 1;
        }
        Caption(dc, hwnd, text, DT_CENTER | DT_VCENTER);
        return;
    }
    bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const int box = 13;
    int top = r.top + (r.bottom - r.top - box) / 2;
    RECT b{r.left, top, r.left + box, top + box};
    HBRUSH field =
        GetSysColorBrush(s.pressed || !IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_WINDOW);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    if (radio) {
        // A round field: a polygon of 16 points around the box's centre.
        POINT pts[16];
        const int cx2 = b.left * 2 + box, cy2 = b.top * 2 + box;
        static const int ring[16][2] = {{0, -13}, {5, -12},  {9, -9},  {12, -5}, {13, 0}, {12, 5},
                                        {9, 9},   {5, 12},   {0, 13},  {-5, 12}, {-9, 9}, {-12, 5},
                                        {-13, 0}, {-12, -5}, {-9, -9}, {-5, -12}};
        for (int k = 0; k < 16; ++k)
            pts[k] = POINT{(cx2 + ring[k][0]) / 2, (cy2 + ring[k][1]) / 2};
        HRGN outer = CreatePolygonRgn(pts, 16, ALTERNATE);
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        FillRgn(dc, outer, frame);
        for (int k = 0; k < 16; ++k)
            pts[k] = POINT{(cx2 + ring[k][0] * 10 / 13) / 2, (cy2 + ring[k][1] * 10 / 13) / 2};
        HRGN inner = CreatePolygonRgn(pts, 16, ALTERNATE);
        FillRgn(dc, inner, field);
        if (s.check == BST_CHECKED) {
            RECT dot{b.left + 4, b.top + 4, b.left + box - 4, b.top + box - 4};
            FillRect(dc, &dot, GetSysColorBrush(COLOR_BTNTEXT));
        }
        DeleteObject(inner);
        DeleteObject(outer);
        DeleteObject(frame);
    } else {
        FillRect(dc, &b, field);
        Frame3D(dc, b, true);
        if (s.check == BST_CHECKED || s.check == BST_INDETERMINATE) {
            SetDCPenColor(dc, s.check == BST_CHECKED ? GetSysColor(COLOR_BTNTEXT)
                                                     : GetSysColor(COLOR_BTNSHADOW));
            // The check mark: a short stroke down, then a long one up, two pixels thick.
            for (int k = 0; k < 2; ++k) {
                Line(dc, b.left + 3, b.top + 5 + k, b.left + 5, b.top + 7 + k);
                LineTo(dc, b.left + 10, b.top + 2 + k);
            }
        }
    }
    SelectObject(dc, oldPen);
    RECT text{b.right + 4, r.top, r.right, r.bottom};
    Caption(dc, hwnd, text, DT_LEFT | DT_VCENTER);
}

// The auto radio buttons that share a group with hwnd (Win32's WS_GROUP rule).
std::vector<HWND> GroupOf(HWND hwnd) {
    std::vector<HWND> sibs = GetChildWindows(GetParent(hwnd));
    auto at = std::find(sibs.begin(), sibs.end(), hwnd);
    if (at == sibs.end()) return {};
    auto grouped = [](HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP) != 0; };
    auto first = at;
    while (first != sibs.begin() && !grouped(*first))
        --first;
    auto last = at + 1;
    while (last != sibs.end() && !grouped(*last))
        ++last;
    return std::vector<HWND>(first, last);
}

bool IsButton(HWND hwnd) {
    MCHAR name[16];
    GetClassNameW(hwnd, name, 16);
    return MSTR(name) == u"Button";
}

void Click(HWND hwnd) {
    ButtonState* s = StateOf<ButtonState>(hwnd);
    if (!s) return;
    switch (Type(hwnd)) {
    case BS_AUTOCHECKBOX:
        s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        s->check = (s->check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        for (HWND other : GroupOf(hwnd))
            if (other != hwnd && IsButton(other) && Type(other) == BS_AUTORADIOBUTTON)
                SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
        s->check = BST_CHECKED;
        break;
    default:
        break;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT r;
    GetClientRect(hwnd, &r);
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        Create<ButtonState>(hwnd);
        return 0;
    case WM_NCDESTROY:
        Destroy<ButtonState>(hwnd);
        return 0;
    case WM_NCHITTEST:
        return Type(hwnd) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT (a group box keeps its inside)
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) {
            if (ButtonState* s = StateOf<ButtonState>(hwnd)) PaintButton(hwnd, dc, *s);
        });
    case WM_LBUTTONDOWN: {
        ButtonState* s = StateOf<ButtonState>(hwnd);
        if (!s) return 0;
        s->tracking = s->pressed = true;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE: {
        ButtonState* s = StateOf<ButtonState>(hwnd);
        if (s && s->tracking && s->pressed != Inside(hwnd, lParam)) {
            s->pressed = !s->pressed;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        ButtonState* s = StateOf<ButtonState>(hwnd);
        if (!s || !s->tracking) return 0;
        bool inside = Inside(hwnd, lParam);
        s->tracking = s->pressed = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (inside) Click(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (ButtonState* s = StateOf<ButtonState>(hwnd);
            s && s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            s->tracking = s->pressed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case BM_GETCHECK: {
        ButtonState* s = StateOf<ButtonState>(hwnd);
        return s ? s->check : 0;
    }
    case BM_SETCHECK: {
        ButtonState* s = StateOf<ButtonState>(hwnd);
        if (s && wParam <= BST_INDETERMINATE && s->check != wParam) {
            s->check = static_cast<UINT>(wParam);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd)) Click(hwnd);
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

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            DWORD align = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & 0x3;
            Caption(dc, hwnd, r,
                    align == SS_RIGHT    ? DT_RIGHT
                    : align == SS_CENTER ? DT_CENTER
                                         : DT_LEFT);
        });
    case WM_SETTEXT: {
        LRESULT res = DefWindowProcW(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return res;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void PaintCombo(HWND hwnd, HDC dc, const ComboState& s) {
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd) != 0;
    FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    Frame3D(dc, r, true);
    int arrowW = 16;
    RECT button{r.right - arrowW - 2, r.top + 2, r.right - 2, r.bottom - 2};
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    Frame3D(dc, button, false);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    for (int k = 0; k < 4; ++k)
        Line(dc, cx - 3 + k, cy + k, cx + 4 - k, cy + k);
    SelectObject(dc, old);
    if (s.cursel >= 0 && s.cursel < static_cast<int>(s.items.size())) {
        RECT text{r.left + 4, r.top, button.left - 2, r.bottom};
        HGDIOBJ oldFont =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        const MSTR& t = s.items[s.cursel];
        DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (oldFont) SelectObject(dc, oldFont);
    }
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ComboState* s = StateOf<ComboState>(hwnd);
    switch (msg) {
    case WM_CREATE: {
        Create<ComboState>(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        StateOf<ComboState>(hwnd)->droppedHeight = cs ? cs->cy : 0;
        RECT r;
        GetClientRect(hwnd, &r);
        SetWindowPos(hwnd, nullptr, 0, 0, r.right, kComboClosedHeight, SWP_NOMOVE | SWP_NOZORDER);
        return 0;
    }
    case WM_NCDESTROY:
        Destroy<ComboState>(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) {
            if (s) PaintCombo(hwnd, dc, *s);
        });
    case CB_RESETCONTENT:
        if (s) {
            s->items.clear();
            s->cursel = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case CB_ADDSTRING: {
        if (!s || !lParam) return CB_ERR;
        MSTR text = reinterpret_cast<const MCHAR*>(lParam);
        auto at = s->items.end();
        if (GetWindowLongPtrW(hwnd, GWL_STYLE) & CBS_SORT)
            at = std::upper_bound(s->items.begin(), s->items.end(), text);
        int index = static_cast<int>(at - s->items.begin());
        s->items.insert(at, text);
        if (s->cursel >= index) ++s->cursel;
        return index;
    }
    case CB_GETCOUNT:
        return s ? static_cast<LRESULT>(s->items.size()) : CB_ERR;
    case CB_GETCURSEL:
        return s ? s->cursel : CB_ERR;
    case CB_SETCURSEL: {
        if (!s) return CB_ERR;
        auto i = static_cast<std::intptr_t>(static_cast<int>(wParam));
        bool valid = i >= 0 && i < static_cast<std::intptr_t>(s->items.size());
        s->cursel = valid ? static_cast<int>(i) : -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return valid ? s->cursel : CB_ERR;
    }
    case CB_GETLBTEXT: {
        int i = static_cast<int>(wParam);
        if (!s || i < 0 || i >= static_cast<int>(s->items.size()) || !lParam) return CB_ERR;
        auto* out = reinterpret_cast<MCHAR*>(lParam);
        std::copy(s->items[i].begin(), s->items[i].end(), out);
        out[s->items[i].size()] = 0;
        return static_cast<LRESULT>(s->items[i].size());
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void AddSystemClass(const MCHAR* name, WNDPROC proc, int extra) {
    win32::WindowClassRecord r;
    r.name = name;
    r.proc = proc;
    r.wndExtra = extra;
    r.system = true;
    win32::AddClassRecord(r);
}

} // namespace

namespace win32 {
void RegisterStandardClasses() {
    AddSystemClass(u"Button", ButtonProc, sizeof(LONG_PTR));
    AddSystemClass(u"Static", StaticProc, 0);
    AddSystemClass(u"ComboBox", ComboProc, sizeof(LONG_PTR));
    RegisterDialogClass();
}
} // namespace win32

void UserChooseComboItem(HWND combo, int index) {
    MCHAR name[16];
    if (!GetClassNameW(combo, name, 16) || MSTR(name) != u"ComboBox") return;
    ComboState* s = StateOf<ComboState>(combo);
    if (!s || !IsWindowEnabled(combo) || !IsWindowVisible(combo)) return;
    if (index < 0 || index >= static_cast<int>(s->items.size())) return;
    s->cursel = index;
    InvalidateRect(combo, nullptr, TRUE);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    PumpMessages();
}
