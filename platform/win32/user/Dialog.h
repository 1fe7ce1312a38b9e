// Dialogs created from the module's templates (Resources.h), and the dialog item
// helpers.
//
// CreateDialogParamW reads the template through FindDialogResource(instance, id)
// (templates are named by MAKEINTRESOURCEW(id)), creates the dialog window and
// one child per item of the named class ("Button", "Static", "ComboBox" or any
// registered class, custom controls included), gives every item the dialog's
// font (WM_SETFONT), then sends WM_INITDIALOG to the dialog procedure with the
// init parameter. Items are visible children; the dialog is visible when its
// template says WS_VISIBLE. When an item names a class that is not registered
// the dialog is not created (null) and the call log says "CreateDialog" with the
// dialog and the class.
//
// Dialog units become pixels with the base units of the host's 8-point dialog
// font, 6 by 13 pixels: x * 6 / 4 and y * 13 / 8, rounded (MapDialogRect). A
// drop-down list's template height is its dropped height; its window is one line
// high (kComboClosedHeight).
//
// The dialog procedure gets every message from WM_INITDIALOG on (WM_SETFONT
// before it); a message it answers FALSE for gets the default handling, which
// erases the background in the panel grey (COLOR_BTNFACE). The dialog window has
// the Win32 slots DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER.
//
//   HWND dlg = CreateDialogParamW(module, MAKEINTRESOURCEW(125), panel, Proc, 0);
//   SetDlgItemTextW(dlg, 2983, u"Version: 1.37");
//   CheckDlgButton(dlg, 1124, BST_CHECKED);
#pragma once

#include "Resources.h"
#include "platform/base/Win32Types.h"

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogResource* dialog, HWND parent,
                                DLGPROC proc, LPARAM initParam);
// Dialog units to pixels in place.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// One dialog unit value to pixels (horizontal or vertical).
int DialogUnitsToPixelsX(int dlu);
int DialogUnitsToPixelsY(int dlu);

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears the other buttons with ids first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
