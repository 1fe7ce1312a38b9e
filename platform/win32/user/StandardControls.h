// The predefined control classes that the module's dialogs use.
//
// "Button", by its style's type (BS_TYPEMASK):
//  - BS_PUSHBUTTON / BS_DEFPUSHBUTTON: a raised button with its caption centred.
//  - BS_CHECKBOX / BS_AUTOCHECKBOX: a box with a check mark; the auto kind toggles
//    when clicked. BS_3STATE / BS_AUTO3STATE add the indeterminate state.
//  - BS_RADIOBUTTON / BS_AUTORADIOBUTTON: the auto kind checks itself when clicked
//    and clears the other auto radio buttons of its group. A group is Win32's:
//    the sibling controls in creation order from one with WS_GROUP up to the next
//    with WS_GROUP (the first control starts a group), so radio groups of one
//    dialog must be separated by WS_GROUP on the control that starts each.
//    BM_SETCHECK never clears other buttons.
//  - BS_GROUPBOX: a frame with its caption; transparent to the mouse.
// A click is a left press and release over the button (the press captures the
// mouse); it sends WM_COMMAND (MAKEWPARAM(id, BN_CLICKED), the button's window) to
// the parent. BM_SETCHECK, BM_GETCHECK, BM_CLICK.
//
// "Static": its text on the panel grey (SS_LEFT, SS_CENTER, SS_RIGHT), one line,
// clipped; transparent to the mouse.
//
// "ComboBox" with CBS_DROPDOWNLIST: CB_RESETCONTENT, CB_ADDSTRING (appends, or
// sorted with CBS_SORT; answers the index), CB_GETCOUNT, CB_SETCURSEL (-1 clears;
// an index out of range clears and answers CB_ERR), CB_GETCURSEL (-1 when none),
// CB_GETLBTEXT. Only a user's choice notifies: WM_COMMAND with
// MAKEWPARAM(id, CBN_SELCHANGE) and the list's window.
#pragma once

#include "platform/base/Win32Types.h"

// The dialog window class.
constexpr const MCHAR* kDialogClassName = u"#32770";
// Height of a closed drop-down list, pixels.
constexpr int kComboClosedHeight = 20;

// The user opens the drop-down list and chooses entry index (then the pump runs).
// Nothing happens for a disabled list or an index out of range.
void UserChooseComboItem(HWND combo, int index);
