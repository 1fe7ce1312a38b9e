// Window classes held by the window manager's class table.
#include "WindowClass.h"

#include "WindowState.h"

namespace {
// The one cursor the stand-in knows; a distinct, never dereferenced handle.
HCURSOR const kArrowCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F00));
} // namespace

// The fields are checked before the class table is touched, so a refused class leaves no trace. A
// name already in the table passes these checks and is turned down by AddClassRecord, again with
// 0.
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpszClassName[0] || !wc->lpfnWndProc) return 0;
    if (wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || wc->cbWndExtra > 4096) return 0;
    win32::WindowClassRecord r;
    r.name = wc->lpszClassName;
    r.style = wc->style;
    r.proc = wc->lpfnWndProc;
    r.clsExtra = wc->cbClsExtra;
    r.wndExtra = wc->cbWndExtra;
    r.instance = wc->hInstance;
    r.cursor = wc->hCursor;
    r.background = wc->hbrBackground;
    return win32::AddClassRecord(r);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    // The null check has to come here because the fields are read before RegisterClassExW can test
    // them; it checks all the rest.
    if (!wc) return 0;
    WNDCLASSEXW ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    // The name alone selects the class, whatever the instance; null, unknown and predefined names
    // answer FALSE.
    return win32::RemoveClassRecord(className);
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out) {
    auto c = win32::FindClassRecord(className);
    if (!c || !out) return FALSE;
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtra;
    out->cbWndExtra = c->wndExtra;
    out->hInstance = c->instance;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    // This pointer leads into the record's own string, so it stays good only while the table or a
    // window still holds the record.
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    return !instance && name == IDC_ARROW ? kArrowCursor : nullptr;
}
