// Window scroll bars (SB_VERT, SB_HORZ). A shown bar takes kScrollBarSize pixels
// from the client area and is drawn by the window manager beside it.
//
// SetScrollRange keeps the position inside the new range; SetScrollPos clamps the
// position into the range and answers the previous one. The bar never moves by
// itself: a click on it sends WM_VSCROLL (WM_HSCROLL) to the window, which sets the
// new position (see Input.h for the user's clicks and thumb drags).
//
//   ShowScrollBar(list, SB_VERT, TRUE);
//   SetScrollRange(list, SB_VERT, 0, 12, FALSE);
//   SetScrollPos(list, SB_VERT, 20, TRUE);   // position 12
#pragma once

#include "platform/base/Win32Types.h"

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);

int GetSystemMetrics(int index);
