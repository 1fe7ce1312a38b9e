// Plumbing shared by the custom controls of this library: a control window keeps
// its state object in its first extra slot; the handle classes find it from the
// window, checking the window's class first.
#pragma once

#include "platform/base/MString.h"
#include "platform/base/Win32Types.h"
#include "platform/win32/user/Window.h"

namespace ui {

bool IsWindowOfClass(HWND hwnd, const MCHAR* className);

template <class State> State* ControlState(HWND hwnd, const MCHAR* className) {
    return IsWindowOfClass(hwnd, className) ? reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0))
                                            : nullptr;
}

// Registers a control class with one pointer-sized extra slot and no background.
void RegisterControlClass(const MCHAR* name, WNDPROC proc);

MSTR WindowText(HWND hwnd);
// One line of text in the window's font, placed by format (DT_*), transparent.
void DrawWindowText(HDC dc, HWND hwnd, RECT rect, UINT format, COLORREF color);
// The text colour of a window by its enabled state.
COLORREF TextColorOf(HWND hwnd);

// Counting of handles made by Get... and freed by Release....
void CountHandle(int delta);
int CountedHandles();

// Get...: a new counted handle on the control window, null when the window has no
// state of this control (not one of its windows). Release...: frees a handle (null
// is ignored).
template <class Handle, class State> Handle* NewCountedHandle(HWND hwnd, const State* state) {
    if (!state) return nullptr;
    CountHandle(+1);
    return new Handle(hwnd);
}
template <class Interface> void DeleteCountedHandle(Interface* handle) {
    if (!handle) return;
    CountHandle(-1);
    delete handle;
}

// A float shown in an edit: EDITTYPE_FLOAT with three decimals; world units with
// up to four, trailing zeros dropped (at least one decimal kept).
MSTR FormatValue(float v, int editType);

} // namespace ui
