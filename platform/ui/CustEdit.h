// "CustEdit": the host's one-line text field, usually linked to a spinner
// (ISpinnerControl::LinkToEdit), which then shows its value there and takes what
// the user types.
//
// The user clicks the field (it takes the focus and selects its whole text, so
// typing replaces it), types, and presses Enter (or moves the focus away): a
// linked spinner reads the text as a typed entry (Spinner.h); a field without
// a spinner sends WM_CUSTEDIT_ENTER to its parent. Escape puts back the text the
// field had when it took the focus. Backspace removes the last character.
//
//   UserTypeInEdit(GetDlgItem(rollout, 1090), u"25");   // click, type, Enter
#pragma once

#include "CustomControl.h"
#include "platform/base/MString.h"

class ICustEdit : public ICustomControl {
  public:
    virtual void GetText(MCHAR* text, int ct) = 0;
    virtual MSTR GetText() = 0;
    virtual void SetText(const MCHAR* text) = 0;
    virtual void SetText(int value) = 0;
    virtual void SetText(float value, int precision = 3) = 0;
    // The text as a number; *valid (when given) says whether it was one.
    virtual int GetInt(BOOL* valid = nullptr) = 0;
    virtual float GetFloat(BOOL* valid = nullptr) = 0;
    virtual BOOL HasFocus() = 0;
    virtual void GiveFocus() = 0;
};

constexpr const MCHAR* kCustEditClass = u"CustEdit";

ICustEdit* GetICustEdit(HWND hwnd);
void ReleaseICustEdit(ICustEdit* edit);
void RegisterCustEditClass();

// The user clicks the field, types the text and presses Enter (pumping after).
void UserTypeInEdit(HWND edit, const MCHAR* text);

namespace ui {
// The spinner that takes the field's entries (null: none).
void LinkEditToSpinner(HWND edit, HWND spinner);
// Parses a typed number: leading and trailing blanks allowed, nothing else; false
// for anything else, infinities and NaN.
bool ParseNumber(const MSTR& text, double& out);
} // namespace ui
