#include "SplineObjectDlgProc.h"

#include "LandObject.h"
#include "module/ModuleInitOrder.h"
#include "platform/core/Interface.h"

namespace {
SplineObjectDlgProc splineObjectDlgProc KESTRUM_MODULE_OBJECT(kInitSplineObjectDlgProc);
}

SplineObjectDlgProc* GetSplineObjectDlgProc() {
    return &splineObjectDlgProc;
}

void SplineObjectDlgProc::SetThing(ReferenceTarget* m) {
    landObject = dynamic_cast<LandObject*>(m);
}

INT_PTR SplineObjectDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg,
                                     WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == kCtlGenerateSurface && landObject) {
        landObject->GenerateSurface();
        landObject->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
        GetCOREInterface()->RedrawViews(t, REDRAW_NORMAL);
    }
    return 0;
}
