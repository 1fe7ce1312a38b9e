// "SpinnerControl": the host's spinner, a pair of arrows beside a "CustEdit" that
// shows its value.
//
// Value: an integer spinner (linked with EDITTYPE_INT) or a float one
// (EDITTYPE_FLOAT, EDITTYPE_UNIVERSE: world units). Every change by the user is
// clamped into the limits; SetValue clamps too. SetLimits with limitCurValue
// FALSE leaves a current value outside the new limits as it is. SetValue does
// not change the indeterminate state; an indeterminate spinner's edit is empty,
// and any change by the user ends the indeterminate state.
//
// The user:
//  - drags: a press on the arrows, then each mouse move with the left button
//    changes the value by the step per pixel moved up (down lowers it), ten steps
//    with Ctrl held, a tenth with Alt (float spinners); each move that changes the
//    value sends CC_SPINNER_CHANGE (high word 1), the release CC_SPINNER_BUTTONUP.
//  - clicks an arrow without moving: one step up (upper half) or down (lower
//    half) at the release, then the same two messages.
//  - right-clicks: the value becomes the reset value (SetResetValue; 0 held
//    within the limits when none was set), CC_SPINNER_CHANGE, CC_SPINNER_BUTTONUP.
//    A right click during a drag puts back the value the drag started from.
//  - types into the linked edit: a number is clamped and taken
//    (CC_SPINNER_CHANGE, then CC_SPINNER_BUTTONUP); anything else is refused and
//    the edit shows the value again, without messages. Integer spinners truncate
//    a typed fraction toward zero.
// The step: the scale (SetScale; 0.1 by default; at least 1 for integers), or
// with automatic scale (SetAutoScale) a hundredth of the value's magnitude, at
// least 0.01 (integers: at least 1). Edits show integers as "%d", EDITTYPE_FLOAT
// with three decimals, world units with up to four.
//
//   ISpinnerControl* s = GetISpinner(GetDlgItem(rollout, 1091));
//   s->LinkToEdit(GetDlgItem(rollout, 1090), EDITTYPE_UNIVERSE);
//   s->SetLimits(0.0001f, 1e8f, FALSE);
//   UserDragSpinner(s->GetHwnd(), {2, 3});   // two drag steps, then the release
#pragma once

#include <initializer_list>

#include "CustomControl.h"
#include "platform/base/MString.h"
#include "platform/params/ParamBlock2.h" // EDITTYPE_INT, EDITTYPE_FLOAT, EDITTYPE_UNIVERSE

class ISpinnerControl : public ICustomControl {
  public:
    virtual float GetFVal() = 0;
    virtual int GetIVal() = 0;
    virtual void SetAutoScale(BOOL on = TRUE) = 0;
    virtual void SetScale(float s) = 0;
    virtual void SetValue(float v, int notify) = 0;
    virtual void SetValue(int v, int notify) = 0;
    void SetValue(double v, int notify) { SetValue(static_cast<float>(v), notify); }
    virtual void SetLimits(int min, int max, int limitCurValue = TRUE) = 0;
    virtual void SetLimits(float min, float max, int limitCurValue = TRUE) = 0;
    void SetLimits(double min, double max, int limitCurValue = TRUE) {
        SetLimits(static_cast<float>(min), static_cast<float>(max), limitCurValue);
    }
    virtual void LinkToEdit(HWND hEdit, int editType) = 0;
    virtual void SetIndeterminate(BOOL on = TRUE) = 0;
    virtual BOOL IsIndeterminate() = 0;
    virtual void SetResetValue(float v) = 0;
    virtual void SetResetValue(int v) = 0;
    void SetResetValue(double v) { SetResetValue(static_cast<float>(v)); }
    virtual int GetEditType() = 0;
};

constexpr const MCHAR* kSpinnerClass = u"SpinnerControl";

ISpinnerControl* GetISpinner(HWND hwnd);
void ReleaseISpinner(ISpinnerControl* spinner);
void RegisterSpinnerClass();

// The user's actions on a spinner window (each pumps after).
// Press, one mouse move per entry of pixelsUp (that many pixels up; negative:
// down), release.
void UserDragSpinner(HWND spinner, std::initializer_list<int> pixelsUp);
void UserClickSpinnerArrow(HWND spinner, bool up);
void UserRightClickSpinner(HWND spinner);

namespace ui {
// A typed entry from the linked edit.
void SpinnerTypedEntry(HWND spinner, const MSTR& text);
} // namespace ui
