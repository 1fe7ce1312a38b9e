// Drag and drop between the host's controls: a control carries a DADMgr (for
// instance a custom button, ICustButton::SetDADMgr) that says what may be dropped
// on it and takes the drop.
//
// UserDropOnWindow is the user dropping a thing (a map, a material) of a super
// class on a window: the window's manager is asked OkToDrop, then Drop. Answers
// whether the drop was taken (FALSE for a window without a manager).
//
//   button->SetDADMgr(&texDadMgr);
//   UserDropOnWindow(GetDlgItem(rollout, 289), map, TEXMAP_CLASS_ID);
#pragma once

#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"
#include "platform/scene/Reference.h"

class DADMgr {
  public:
    virtual ~DADMgr() = default;
    // The super class of what a drag from this window carries (0: nothing).
    virtual SClass_ID GetDragType(HWND hwnd, POINT p) = 0;
    virtual BOOL OkToDrop(ReferenceTarget* dropThis, HWND hfrom, HWND hto, POINT p, SClass_ID type,
                          BOOL isNew = FALSE) = 0;
    virtual ReferenceTarget* GetInstance(HWND hwnd, POINT p, SClass_ID type) = 0;
    virtual void Drop(ReferenceTarget* dropThis, HWND hwnd, POINT p, SClass_ID type,
                      DADMgr* srcMgr = nullptr, BOOL bSrcClone = FALSE) = 0;
    virtual int SlotOwner() { return 0; }
    virtual BOOL AutoTooltip() { return FALSE; }
};

// The manager a window carries (null when none).
DADMgr* GetWindowDADMgr(HWND hwnd);
BOOL UserDropOnWindow(HWND target, ReferenceTarget* dropThis, SClass_ID type);
