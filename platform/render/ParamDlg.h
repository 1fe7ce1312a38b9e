// The material editor's dialogs: a ParamDlg shows one material (its "thing") in
// the editor's rollouts; the editor points it at another material of the same
// class (SetThing), moves it in time, reloads it and deletes it.
//
// IAutoMParamDlg is the dialog a class descriptor builds from its automatic
// parameter-block rollouts (ClassDesc2::CreateParamDlgs). It can carry secondary
// dialogs (AddDlg), such as a map's output-filter rollout: when the dialog is
// pointed at a new material, each secondary dialog is offered to the material's
// ISubMap::SetDlgThing first and pointed at the material itself only when that
// answers FALSE; reload, time and deletion reach the secondary dialogs too.
#pragma once

#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"
#include "platform/geom/ClassID.h"

class ReferenceTarget;

class ParamDlg {
  public:
    virtual ~ParamDlg() = default;
    virtual void* GetInterface(ULONG id) { return nullptr; }
    virtual Class_ID ClassID() = 0;
    virtual void SetThing(ReferenceTarget* m) = 0;
    virtual ReferenceTarget* GetThing() = 0;
    virtual void SetTime(TimeValue t) = 0;
    virtual void ReloadDialog() = 0;
    virtual void DeleteThis() = 0;
    virtual void ActivateDlg(BOOL onOff) = 0;
    // The sub-map (sub-material) index a control window of the dialog stands for,
    // -1 for none.
    virtual int FindSubTexFromHWND(HWND hwnd) { return -1; }
    virtual int FindSubMtlFromHWND(HWND hwnd) { return -1; }
    virtual INT_PTR Execute(int cmd, ULONG_PTR arg1 = 0, ULONG_PTR arg2 = 0, ULONG_PTR arg3 = 0) {
        return 0;
    }
};

class IAutoMParamDlg : public ParamDlg {
  public:
    // Adds a secondary dialog; the automatic dialog deletes it with itself.
    virtual void AddDlg(ParamDlg* dlg) = 0;
    virtual int NumDlgs() = 0;
    virtual ParamDlg* GetDlg(int i) = 0;
};
