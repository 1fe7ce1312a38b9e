// The host's custom controls: the base interface, the messages they send, and
// the handle rules shared by "CustButton", "CustEdit", "SpinnerControl" and
// "ColorSwatch" (CustButton.h, CustEdit.h, Spinner.h, ColorSwatch.h).
//
// The window classes are registered when this library loads, before any module
// dialog is created. A control keeps its state with its window; a handle from
// GetICustButton / GetICustEdit / GetISpinner / GetIColorSwatch (null for a window
// of another class) refers to the window, and every call through it does nothing
// (or answers a neutral value) once the window is destroyed. Each Get makes a
// handle that its Release frees; LiveCustomControlHandles counts those not yet
// released. The handle that a control passes in lParam of its messages is its
// own and lives with the window.
//
// Messages to the parent (wParam's low word is the control's id):
//  - CC_SPINNER_CHANGE (0x65A): the spinner's value changed (every drag step, a
//    typed entry, a right-click reset, SetValue with notify); high word 1 while
//    the spinner's button is held. lParam: the ISpinnerControl*.
//  - CC_SPINNER_BUTTONUP (0x6AD): once when the spinner's button is released,
//    and once after a typed entry. lParam: the ISpinnerControl*. 0x658 is never
//    sent.
//  - WM_CUSTEDIT_ENTER (0x6AD): Enter in a custom edit linked to no spinner.
//    lParam: the edit's window.
//  - CC_COLOR_CHANGE (0x65B) and CC_COLOR_CLOSE (0x660): a swatch's colour
//    changed; its colour dialog closed. lParam: the IColorSwatch*.
//  - WM_COMMAND (id, BN_CLICKED), lParam the window: a custom button was clicked.
#pragma once

#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"

constexpr UINT CC_SPINNER_CHANGE = 0x65A;
constexpr UINT CC_SPINNER_BUTTONUP = 0x6AD;
constexpr UINT WM_CUSTEDIT_ENTER = 0x6AD;
constexpr UINT CC_COLOR_CHANGE = 0x65B;
constexpr UINT CC_COLOR_CLOSE = 0x660;

// The base of the host's controls, and of controls a module makes (its virtual
// operations in this order).
class ICustomControl {
  public:
    virtual ~ICustomControl() = default;
    virtual void* GetInterface(ULONG id) { return nullptr; }
    virtual HWND GetHwnd() = 0;
    virtual void Enable(BOOL onOff = TRUE) = 0;
    virtual void Disable() = 0;
    virtual BOOL IsEnabled() = 0;
    // Enables the control's drawing without its input (the stand-in's controls
    // treat it as Enable).
    virtual void Enable2(BOOL onOff = TRUE) = 0;
    virtual INT_PTR Execute(int cmd, ULONG_PTR arg1 = 0, ULONG_PTR arg2 = 0, ULONG_PTR arg3 = 0) {
        return 0;
    }
    virtual void SetTooltip(bool enable, const MCHAR* text) {}
    virtual void SetTooltipText(bool enable, const MCHAR* text) {}
};

int LiveCustomControlHandles();

// Sets up the host's user interface; runs when this library loads, and again
// does nothing: registers "CustButton", "CustEdit", "SpinnerControl" and
// "ColorSwatch", installs the automatic rollouts (AutoRollouts.h) as the
// parameter blocks' rollout service, and gives the core interface its
// application font (the dialog font).
void InitCustomControls(HINSTANCE instance = nullptr);
