// Mouse capture, key state, and the user's mouse and keyboard as tests and the
// command-line host drive them.
//
// Key state: GetKeyState(vk) is negative while the key is held; GetAsyncKeyState(vk)
// has the high bit (0x8000) while held and the low bit when the key was pressed
// since the previous GetAsyncKeyState of that key (each query clears it). The
// generic VK_SHIFT, VK_CONTROL and VK_MENU are held while either side's key is.
// HoldKey / ReleaseKey are the test hook: holding VK_SHIFT holds VK_LSHIFT
// (likewise Ctrl and Alt).
//
// The user's mouse: coordinates are client coordinates of the window named. The
// message goes to the capture window when there is one (coordinates converted
// into its client area), otherwise to the deepest visible child under the point
// that does not answer HTTRANSPARENT to WM_NCHITTEST (group boxes do); a disabled
// or hidden window, or one inside such a window, gets nothing. lParam packs x and y as
// signed 16-bit values; wParam carries MK_LBUTTON / MK_RBUTTON / MK_MBUTTON for the
// buttons held after the event and MK_SHIFT / MK_CONTROL from the key state. A
// press on a window's vertical scroll bar sends it WM_VSCROLL (line up or down on
// the arrows, page up or down on the track) and SB_ENDSCROLL at the release.
// The wheel goes to the window under the point with the screen position in lParam.
// Keyboard messages go to the focus window.
//
// Every user action delivers its messages, then pumps (MessageQueue.h).
//
//   HoldKey(VK_SHIFT);
//   UserClick(list, 20, 40);                 // Shift+click on the list
//   ReleaseKey(VK_SHIFT);
//   UserMouseDown(ramp, 10, 5);  UserMouseMove(ramp, 60, 5);  UserMouseUp(ramp, 60, 5);
//   UserWheel(list, 120, 10, 10);            // one notch away from the user
//   UserClickControl(GetDlgItem(dialog, 253));
#pragma once

#include <vector>

#include "platform/base/Win32Types.h"

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);

// Test hook on the key state (no messages are sent).
void HoldKey(int vk);
void ReleaseKey(int vk);
void ReleaseAllKeys();

enum class MouseButton { Left, Right, Middle };

void UserMouseDown(HWND hwnd, int x, int y, MouseButton button = MouseButton::Left);
void UserMouseUp(HWND hwnd, int x, int y, MouseButton button = MouseButton::Left);
void UserMouseMove(HWND hwnd, int x, int y);
// Press and release at one point.
void UserClick(HWND hwnd, int x, int y, MouseButton button = MouseButton::Left);
void UserRightClick(HWND hwnd, int x, int y);
// A click in the middle of the window's client area.
void UserClickControl(HWND hwnd, MouseButton button = MouseButton::Left);
// Press at the first point, move through the others, release at the last.
void UserDrag(HWND hwnd, const std::vector<POINT>& path, MouseButton button = MouseButton::Left);
void UserWheel(HWND hwnd, int delta, int x, int y);
// Drags the vertical scroll bar's thumb to a position: WM_VSCROLL with
// SB_THUMBTRACK, then SB_THUMBPOSITION, then SB_ENDSCROLL.
void UserDragScrollThumb(HWND hwnd, int pos);

// WM_KEYDOWN then WM_KEYUP of the key to the focus window.
void UserKeyPress(int vk);
// One WM_CHAR per UTF-16 unit to the focus window.
void UserTypeText(const MCHAR* text);
