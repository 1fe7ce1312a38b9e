/*
 * Fills in the version line of the "Parameters" rollout and runs the surface build behind its
 * button. SetThing chooses the land object the button acts on; while that is null, a press falls
 * through and does nothing.
 */
#include "SplineObjectDlgProc.h"

#include "LandObject.h"
#include "module/ModuleInitOrder.h"
#include "platform/base/MString.h"
#include "platform/core/Interface.h"
#include "platform/win32/user/Dialog.h"

namespace {

SplineObjectDlgProc splineObjectDlgProc KESTRUM_MODULE_OBJECT(kInitSplineObjectDlgProc);

// The module's version, as 8-bit text.
constexpr const char* kVersionText = "1.37";

} // namespace

SplineObjectDlgProc* GetSplineObjectDlgProc() {
    return &splineObjectDlgProc;
}

void SplineObjectDlgProc::SetThing(ReferenceTarget* m) {
    // The cast also gives null for a null target, which detaches the procedure from its last
    // object.
    landObject = dynamic_cast<LandObject*>(m);
}

INT_PTR SplineObjectDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg,
                                     WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        MCHAR line[256];
        const MSTR version = MStrFromUtf8(kVersionText);
        MStrFormat(line, 256, u"Version: %s", version.c_str());
        SetDlgItemTextW(hWnd, kCtlVersionLine, line);
    } else if (msg == WM_COMMAND && LOWORD(wParam) == kCtlGenerateSurface && landObject) {
        landObject->GenerateSurface();
        // Notifying before the redraw lets dependents drop what they derived from the old surface
        // first.
        landObject->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
        GetCOREInterface()->RedrawViews(t, REDRAW_NORMAL);
    }
    return 0;
}
