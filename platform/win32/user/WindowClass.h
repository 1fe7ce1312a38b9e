// Window classes: RegisterClassW / RegisterClassExW, UnregisterClassW.
//
// Registering a name that already exists fails with 0 (names compare without
// ASCII case, as Win32's do). Unregistering leaves the windows of the class
// working with the procedure they were created with; a class registered by a
// module that is unloaded without unregistering keeps its stale procedure, so a
// second load's registration fails. The predefined classes ("Button", "Static",
// "ComboBox", the dialog class) always exist and cannot be unregistered.
//
//   WNDCLASSW wc{};  wc.lpfnWndProc = MyProc;  wc.lpszClassName = u"MyList";
//   ATOM a = RegisterClassW(&wc);            // 0 when "MyList" exists
//   HWND w = CreateWindowExW(0, u"MyList", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50,
//                            parent, (HMENU)1179, nullptr, nullptr);
#pragma once

#include "platform/base/Win32Types.h"

ATOM RegisterClassW(const WNDCLASSW* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// TRUE and the class's settings for a registered class.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out);

// The system arrow for LoadCursorW(nullptr, IDC_ARROW); other ids answer null.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
