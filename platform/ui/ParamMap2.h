// Parameter maps: a rollout whose automatic controls show and edit a parameter
// block, and which passes every dialog message on to the user dialog procedure.
//
// The automatic controls are the parameters of the block's description whose
// p_ui names this map (every p_ui without P_MULTIMAP):
//  - TYPE_SPINNER: the spinner (its control id) linked to the edit with the
//    description's edit type; limits from the parameter's range (the current
//    value not clamped); scale from the description (SPIN_AUTOSCALE: automatic);
//    reset value the parameter's default. Each CC_SPINNER_CHANGE writes the
//    spinner's value (integer or float by the parameter's type) into the block at
//    the core interface's current time.
//  - TYPE_SINGLECHEKBOX: a check box; a click writes 1 or 0.
//  - TYPE_RADIO: radio buttons; a click writes the button's index in the list.
//  - TYPE_PICKNODEBUTTON: a "CustButton" made a check button; a click sets (or,
//    clicked again, ends) a pick mode whose filter accepts any node; the picked
//    node is written into the block, the mode ends, and the button shows the
//    node's name (the template's caption while the parameter holds no node). A
//    right click in the viewport ends the mode.
// Controls missing from the dialog are skipped.
//
// Messages: WM_INITDIALOG sets the controls up and shows the block's values,
// then reaches the user procedure; the automatic controls' writes happen before
// the user procedure sees the message that caused them; WM_DESTROY reaches the
// user procedure, then the map ends its pick mode and releases its controls.
// DlgProc gets the core interface's current time. Invalidate shows the block's
// current values again (spinners lose their indeterminate state).
//
// The block must outlive the map.
//
//   IParamMap2* map = CreateParamMap2(GetCommandPanel(), 3, pblock, module, 125, u"Parameters",
//   &proc); UserDragSpinner(GetDlgItem(map->GetHWnd(), 1091), {4});   // writes "Dummy_Size"
//   DestroyParamMap2(map);
#pragma once

#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"
#include "platform/params/ParamBlock2.h"

class RolloutPanel;
class IObjParam;

class IParamMap2 {
  public:
    virtual ~IParamMap2() = default;
    virtual HWND GetHWnd() = 0;
    virtual IParamBlock2* GetParamBlock() = 0;
    virtual ParamBlockDesc2* GetDesc() = 0;
    virtual MapID GetMapID() = 0;
    // Binds the controls to another block of the same description and shows it.
    virtual void SetParamBlock(IParamBlock2* pb) = 0;
    virtual void Invalidate() = 0;
    virtual void Invalidate(ParamID id, int tabIndex = 0) = 0;
    virtual void SetUserDlgProc(ParamMap2UserDlgProc* proc) = 0;
    virtual ParamMap2UserDlgProc* GetUserDlgProc() = 0;
    // Enables or disables the automatic controls of a parameter.
    virtual void Enable(ParamID id, BOOL onOff) = 0;
    virtual RolloutPanel* GetPanel() = 0;
};

// Null (and nothing left open) when the dialog cannot be created or pb is null.
IParamMap2* CreateParamMap2(RolloutPanel* panel, MapID mapId, IParamBlock2* pb, HINSTANCE instance,
                            int dialogId, const MCHAR* title, ParamMap2UserDlgProc* proc);
// Destroys the rollout, then tells the user procedure (DeleteThis).
void DestroyParamMap2(IParamMap2* map);

// The host's forms for the command panel.
IParamMap2* CreateCPParamMap2(MapID mapId, IParamBlock2* pb, IObjParam* ip, HINSTANCE instance,
                              int dialogId, const MCHAR* title, DWORD flags,
                              ParamMap2UserDlgProc* proc = nullptr);
void DestroyCPParamMap2(IParamMap2* map);
