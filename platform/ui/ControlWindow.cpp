// Shared plumbing of the custom controls.
#include "ControlWindow.h"

#include <atomic>
#include <cstdio>

#include "platform/params/ParamBlock2.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

namespace ui {
namespace {
// Registers the control window classes and gives the controls their shared text drawing, number
// formatting and handle count. The count goes up and down through CountHandle, called by the
// handle templates in the header, so CountedHandles tells how many handles are still unreleased.
std::atomic<int> g_handles{0};
}

bool IsWindowOfClass(HWND hwnd, const MCHAR* className) {
    MCHAR name[64];
    if (!GetClassNameW(hwnd, name, 64)) return false;
    return MSTR(name) == className;
}

void RegisterControlClass(const MCHAR* name, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    // Windows zeroes this slot, so state lookups give null until WM_CREATE has stored the pointer.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

MSTR WindowText(HWND hwnd) {
    // The extra character is room for the terminator, which the resize drops again.
    MSTR s(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, u'\0');
    s.resize(static_cast<size_t>(GetWindowTextW(hwnd, s.data(), static_cast<int>(s.size()))));
    return s;
}

void DrawWindowText(HDC dc, HWND hwnd, RECT rect, UINT format, COLORREF color) {
    MSTR text = WindowText(hwnd);
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              format | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
}

COLORREF TextColorOf(HWND hwnd) {
    return GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

void CountHandle(int delta) {
    g_handles += delta;
}
int CountedHandles() {
    return g_handles.load();
}

MSTR FormatValue(float v, int editType) {
    char buf[64];
    if (editType == EDITTYPE_UNIVERSE) {
        std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
        std::string s = buf;
        // 2 becomes "2.0000" and then "2.0"; 1.25 ends as "1.25". The first digit after the point
        // is kept even when it is zero.
        while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.')
            s.pop_back();
        return MStrFromUtf8(s);
    }
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return MStrFromUtf8(buf);
}

} // namespace ui
