// The window manager's own records: window classes, windows, their pixels and
// scroll bars, found by handle. Used by the user part of the stand-in (windows,
// messages, GDI, dialogs, input); modules and tests use the Win32 entry points.
//
// Windows belong to the user-interface thread: every call that reaches these
// records runs on it. Only the lookup tables are locked, so a handle can be
// checked from any thread (PostMessageW).
//
// Handles are never reused: a handle of a destroyed window finds no record, and
// every entry point answers its neutral value for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/MString.h"
#include "platform/base/Win32Types.h"

namespace win32 {

struct WindowClassRecord {
    MSTR name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
    bool system = false; // predefined classes ("Button", ...) cannot be unregistered
};

struct ScrollBarState {
    bool shown = false;
    int min = 0, max = 0, pos = 0;
};

// Width of a vertical scroll bar (and height of a horizontal one), pixels.
constexpr int kScrollBarSize = 17;

struct WindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<WindowClassRecord> cls;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children; // creation order: later ones are drawn on top
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    MSTR text;
    HINSTANCE instance = nullptr;
    // Window rectangle: position in the parent's client area (screen for top-level
    // windows), size in pixels.
    int x = 0, y = 0, width = 0, height = 0;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra; // cbWndExtra, in pointer-sized slots
    bool paintPending = false;
    bool erasePending = false;
    bool destroying = false;
    HFONT font = nullptr;
    HDC ownDC = nullptr; // CS_OWNDC: the one persistent device context
    ScrollBarState vscroll, hscroll;
    // The window's pixels, width * height, row order, y * width + x, each
    // 0xAABBGGRR (a COLORREF with alpha above it). Alpha 0: never drawn.
    std::vector<std::uint32_t> pixels;

    int ClientWidth() const { return width - (vscroll.shown ? kScrollBarSize : 0); }
    int ClientHeight() const { return height - (hscroll.shown ? kScrollBarSize : 0); }
    bool Enabled() const { return (style & WS_DISABLED) == 0; }
    bool Visible() const { return (style & WS_VISIBLE) != 0; }
};

using WindowPtr = std::shared_ptr<WindowRecord>;

// Null for a handle that names no live window.
WindowPtr FindWindowRecord(HWND hwnd);
// A new record with a fresh handle, kept until ForgetWindow.
WindowPtr NewWindowRecord();
void ForgetWindow(HWND hwnd);
// Every live window, in creation order.
std::vector<HWND> AllWindows();

std::shared_ptr<WindowClassRecord> FindClassRecord(const MCHAR* name);
// FALSE when a class of that name exists (names compare without ASCII case).
ATOM AddClassRecord(const WindowClassRecord& cls);
BOOL RemoveClassRecord(const MCHAR* name);

// Resizes the pixel store to the window's size; the old content is dropped (a
// resized window is repainted).
void ResizePixels(WindowRecord& w);
// Draws the window's scroll bars into its pixels (outside the client area).
void PaintScrollBars(WindowRecord& w);
// The scroll code a click at client-relative y on the vertical bar sends, or -1
// on the thumb.
int VerticalBarPart(const WindowRecord& w, int y);

// The mouse capture and the keyboard focus (null when none).
struct InputWindows {
    HWND capture = nullptr;
    HWND focus = nullptr;
};
InputWindows& Input();

// Frees the window's own device context (CS_OWNDC) when it is destroyed.
void DropOwnDC(WindowRecord& w);

// The predefined classes ("Button", "Static", "ComboBox" and the dialog class) are
// registered on first use of the class table.
void RegisterStandardClasses();

} // namespace win32
