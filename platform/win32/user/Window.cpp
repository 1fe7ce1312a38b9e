// Windows: the tree, geometry, data slots, text, message dispatch and painting.
#include "Window.h"

#include <algorithm>

#include "Gdi.h"
#include "WindowState.h"

using win32::FindWindowRecord;
using win32::WindowPtr;

namespace {

// Deeper recursion than this means a message loop between windows: the send is
// refused (answers 0) instead of running out of stack.
constexpr int kMaxSendDepth = 200;
thread_local int g_sendDepth = 0;

int ExtraSlot(const win32::WindowRecord& w, int index) {
    if (index < 0 || index % static_cast<int>(sizeof(LONG_PTR)) != 0) return -1;
    int slot = index / static_cast<int>(sizeof(LONG_PTR));
    return slot < static_cast<int>(w.extra.size()) ? slot : -1;
}

void SendSize(HWND hwnd) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return;
    SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(w->ClientWidth(), w->ClientHeight()));
}

} // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param) {
    auto cls = win32::FindClassRecord(className);
    if (!cls) return nullptr;
    if ((style & WS_CHILD) && !FindWindowRecord(parent)) return nullptr;
    if (parent && !FindWindowRecord(parent)) return nullptr;

    WindowPtr w = win32::NewWindowRecord();
    HWND h = w->handle;
    w->cls = cls;
    w->proc = cls->proc;
    w->parent = parent;
    w->style = style;
    w->exStyle = exStyle;
    w->text = windowName ? windowName : u"";
    w->instance = instance;
    w->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<std::intptr_t>(menuOrId)) : 0;
    w->x = x == CW_USEDEFAULT ? 0 : x;
    w->y = y == CW_USEDEFAULT ? 0 : y;
    w->width = width == CW_USEDEFAULT ? 0 : std::max(width, 0);
    w->height = height == CW_USEDEFAULT ? 0 : std::max(height, 0);
    w->extra.assign((cls->wndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
    w->paintPending = true;
    w->erasePending = true;
    w->font = GetStockObject(DEFAULT_GUI_FONT);
    win32::ResizePixels(*w);
    if (auto p = FindWindowRecord(parent)) p->children.push_back(h);

    CREATESTRUCTW cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = w->width;
    cs.cy = w->height;
    cs.x = w->x;
    cs.y = w->y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = w->text.c_str();
    cs.lpszClass = cls->name.c_str();
    cs.dwExStyle = exStyle;
    w.reset();
    if (SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!IsWindow(h)) return nullptr;
    SendSize(h);
    return IsWindow(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    auto& input = win32::Input();
    if (input.capture == hwnd) input.capture = nullptr;
    if (input.focus == hwnd) input.focus = nullptr;
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        DestroyWindow(c);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    if (auto p = FindWindowRecord(w->parent)) {
        auto& cs = p->children;
        cs.erase(std::remove(cs.begin(), cs.end(), hwnd), cs.end());
    }
    win32::DropOwnDC(*w);
    win32::ForgetWindow(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return FindWindowRecord(hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    WindowPtr w = FindWindowRecord(hwnd);
    return w && FindWindowRecord(w->parent) ? w->parent : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowPtr w = FindWindowRecord(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (auto cw = FindWindowRecord(c); cw && cw->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    WindowPtr w = FindWindowRecord(hwnd);
    return w ? w->id : 0;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w || !buffer || maxCount <= 0) return 0;
    size_t n = std::min(w->cls->name.size(), static_cast<size_t>(maxCount - 1));
    std::copy(w->cls->name.begin(), w->cls->name.begin() + n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::vector<HWND> GetChildWindows(HWND parent) {
    WindowPtr w = FindWindowRecord(parent);
    return w ? w->children : std::vector<HWND>();
}

static bool EnumDescendants(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
    for (HWND c : GetChildWindows(parent)) {
        if (!IsWindow(c)) continue;
        if (!fn(c, lParam)) return false;
        if (!EnumDescendants(c, fn, lParam)) return false;
    }
    return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
    if (!fn || !IsWindow(parent)) return FALSE;
    EnumDescendants(parent, fn, lParam);
    return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    default: {
        int slot = ExtraSlot(*w, index);
        return slot < 0 ? 0 : w->extra[slot];
    }
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWLP_WNDPROC:
        if (value) w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID:
        w->id = static_cast<int>(value);
        break;
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        break;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    default: {
        int slot = ExtraSlot(*w, index);
        if (slot < 0) return 0;
        w->extra[slot] = value;
    }
    }
    return old;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = w->Enabled() ? FALSE : TRUE;
    if ((enable != 0) == w->Enabled()) return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    auto& input = win32::Input();
    if (!enable && input.capture == hwnd) input.capture = nullptr;
    w.reset();
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowPtr w = FindWindowRecord(hwnd);
    return w && w->Enabled() ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = w->Visible() ? TRUE : FALSE;
    bool show = cmd != SW_HIDE;
    if (show == w->Visible()) return wasVisible;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    w.reset();
    SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (show) InvalidateRect(hwnd, nullptr, TRUE);
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    for (WindowPtr w = FindWindowRecord(hwnd); w; w = FindWindowRecord(w->parent))
        if (!w->Visible()) return FALSE;
    return IsWindow(hwnd);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        w->x = x;
        w->y = y;
    }
    bool resized = false;
    if (!(flags & SWP_NOSIZE)) {
        width = std::max(width, 0);
        height = std::max(height, 0);
        resized = width != w->width || height != w->height;
        w->width = width;
        w->height = height;
        if (resized) {
            win32::ResizePixels(*w);
            win32::PaintScrollBars(*w);
        }
    }
    w.reset();
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    if (resized) {
        SendSize(hwnd);
        if (!(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, std::max(w->ClientWidth(), 0), std::max(w->ClientHeight(), 0)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
    if (!p || !IsWindow(hwnd)) return FALSE;
    for (WindowPtr w = FindWindowRecord(hwnd); w; w = FindWindowRecord(w->parent)) {
        p->x += w->x;
        p->y += w->y;
    }
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
    if (!p) return FALSE;
    POINT origin;
    if (!ClientToScreen(hwnd, &origin)) return FALSE;
    p->x -= origin.x;
    p->y -= origin.y;
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w || !rect) return FALSE;
    POINT origin;
    ClientToScreen(hwnd, &origin);
    *rect = RECT{origin.x, origin.y, origin.x + w->width, origin.y + w->height};
    return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!IsWindow(hwnd)) return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE
                                                                                          : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    buffer[0] = 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w || !w->proc || g_sendDepth >= kMaxSendDepth) return 0;
    WNDPROC proc = w->proc;
    ++g_sendDepth;
    LRESULT r = proc(hwnd, msg, wParam, lParam); // w keeps the record alive meanwhile
    --g_sendDepth;
    return r;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH b = w->cls->background;
        if (!b || b == GetStockObject(HOLLOW_BRUSH)) return 0;
        // Win32's convention: a system colour index + 1 stands for that colour's brush.
        auto index = reinterpret_cast<std::uintptr_t>(b);
        if (index > 0 && index <= 31) b = GetSysColorBrush(static_cast<int>(index) - 1);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        return 1;
    }
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const MCHAR*>(lParam) : u"";
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<MCHAR*>(lParam);
        if (!buffer || wParam == 0) return 0;
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
        std::copy(w->text.begin(), w->text.begin() + n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_MOUSEWHEEL: {
        HWND parent = w->parent;
        w.reset();
        return parent ? SendMessageW(parent, msg, wParam, lParam) : 0;
    }
    default:
        return 0;
    }
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    w->paintPending = true;
    if (erase) w->erasePending = true;
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    w->paintPending = false;
    w->erasePending = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    if (w->paintPending && IsWindowVisible(hwnd)) {
        w.reset();
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    WindowPtr w = FindWindowRecord(hwnd);
    if (!w || !w->paintPending) return FALSE;
    if (rect) GetClientRect(hwnd, rect);
    return TRUE;
}

HWND SetFocus(HWND hwnd) {
    auto& input = win32::Input();
    HWND old = input.focus;
    if (hwnd && !IsWindow(hwnd)) return nullptr;
    if (old == hwnd) return old;
    input.focus = hwnd;
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && input.focus == hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    HWND f = win32::Input().focus;
    return IsWindow(f) ? f : nullptr;
}
