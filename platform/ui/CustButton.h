// "CustButton": the host's custom button.
//
// A push button (CBT_PUSH) or a check button (CBT_CHECK, which stays pressed in
// while checked). A click (left press and release over the button) toggles a
// check button, then sends WM_COMMAND (MAKEWPARAM(id, BN_CLICKED), the button's
// window) to the parent. SetCheck shows the state without notifying. The caption
// is the window text (SetText; GetText reads it back). A button may carry a
// drag-and-drop manager (DADMgr.h). A disabled button takes no clicks.
//
//   ICustButton* b = GetICustButton(GetDlgItem(rollout, 1022));
//   b->SetType(CBT_CHECK);  b->SetCheck(TRUE);
//   UserClickControl(b->GetHwnd());          // the user clicks it
//   ReleaseICustButton(b);
#pragma once

#include "CustomControl.h"
#include "DADMgr.h"
#include "platform/base/MString.h"

constexpr int CBT_PUSH = 0;
constexpr int CBT_CHECK = 1;

class ICustButton : public ICustomControl {
  public:
    virtual void GetText(MCHAR* text, int ct) = 0;
    virtual MSTR GetText() = 0;
    virtual void SetText(const MCHAR* text) = 0;
    virtual void SetType(int type) = 0;
    virtual int GetType() = 0;
    virtual void SetCheck(BOOL checked) = 0;
    virtual BOOL IsChecked() = 0;
    // Colour of a checked button's face.
    virtual void SetHighlightColor(COLORREF color) = 0;
    virtual void SetDADMgr(DADMgr* mgr) = 0;
    virtual DADMgr* GetDADMgr() = 0;
};

constexpr const MCHAR* kCustButtonClass = u"CustButton";

ICustButton* GetICustButton(HWND hwnd);
void ReleaseICustButton(ICustButton* button);
void RegisterCustButtonClass();
