// Windows and their messages: creation and destruction, the parent/child tree,
// ids, geometry, text, enabling, user data, SendMessageW and DefWindowProcW,
// invalidation and painting, keyboard focus.
//
// Geometry is in pixels; a child's position is in its parent's client area, a
// top-level window's on the screen. The client area is the window less its scroll
// bars (no borders or captions: those are drawn by the controls themselves).
//
// Messages: SendMessageW calls the window procedure at once (the answer is 0 for a
// handle that names no window). DefWindowProcW handles painting (WM_PAINT begins and
// ends the paint, which sends WM_ERASEBKGND while an erase is pending; the default
// erase fills the client area with the class's background brush unless it is
// null or hollow), text (WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH), fonts
// (WM_SETFONT / WM_GETFONT), hit testing (HTCLIENT), WM_CLOSE (destroys) and
// WM_MOUSEWHEEL (passed to the parent); everything else answers 0.
//
// Window user data is pointer-sized: SetWindowLongPtrW / GetWindowLongPtrW with
// GWLP_USERDATA keep a whole address. The 32-bit SetWindowLongW / GetWindowLongW
// are not offered: an address stored through them would be cut on a 64-bit build. Positive indices reach the class's extra
// window bytes in pointer-sized slots (index 0, 8, ...).
//
// Invalidation marks a paint as pending (with an erase when asked); UpdateWindow
// sends WM_PAINT at once, PumpMessages (MessageQueue.h) paints every pending window.
#pragma once

#include <vector>

#include "platform/base/Win32Types.h"

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param);
// Sends WM_DESTROY to the window, then destroys its children (each gets its own
// WM_DESTROY), then WM_NCDESTROY; the handle is dead afterwards.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

HWND GetParent(HWND hwnd);
// The first direct child with the id (null when none).
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount);
// Calls fn for every descendant (depth first, creation order) until it answers FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam);
// The direct children in creation order (drawing order).
std::vector<HWND> GetChildWindows(HWND parent);

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Answers the previous value (0 for a dead handle or an index the window lacks).
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

// Answers nonzero when the window was disabled before; sends WM_ENABLE on a change.
// A disabled window gets no mouse input.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
// TRUE when the window and all its ancestors are visible.
BOOL IsWindowVisible(HWND hwnd);

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// Screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount);
int GetWindowTextLengthW(HWND hwnd);

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The rectangle is ignored: the whole client area becomes pending.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);
// TRUE while a paint is pending.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);

// Sends WM_KILLFOCUS to the old and WM_SETFOCUS to the new focus; answers the old.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
