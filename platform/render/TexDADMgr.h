// The drag-and-drop manager of a material dialog's map buttons: a texture map
// dropped on a button window goes into the sub-map slot that the dialog says the
// window stands for (ParamDlg::FindSubTexFromHWND), through the ISubMap side of
// the material the dialog shows (ParamDlg::GetThing). Windows that stand for no
// slot take nothing; only texture maps are taken.
//
//   dadManager.Init(this);                    // the dialog's ParamDlg side
//   button->SetDADMgr(&dadManager);
//   UserDropOnWindow(GetDlgItem(panel, 289), map, TEXMAP_CLASS_ID);
#pragma once

#include "platform/ui/DADMgr.h"

class ParamDlg;

class TexDADMgr : public DADMgr {
  public:
    TexDADMgr() = default;
    explicit TexDADMgr(ParamDlg* dlg) : dlg_(dlg) {}
    void Init(ParamDlg* dlg) { dlg_ = dlg; }

    SClass_ID GetDragType(HWND hwnd, POINT p) override;
    BOOL OkToDrop(ReferenceTarget* dropThis, HWND hfrom, HWND hto, POINT p, SClass_ID type,
                  BOOL isNew = FALSE) override;
    // The map in the window's slot (null when none).
    ReferenceTarget* GetInstance(HWND hwnd, POINT p, SClass_ID type) override;
    void Drop(ReferenceTarget* dropThis, HWND hwnd, POINT p, SClass_ID type,
              DADMgr* srcMgr = nullptr, BOOL bSrcClone = FALSE) override;

  private:
    int slotOf(HWND hwnd) const;
    ParamDlg* dlg_ = nullptr;
};
