// The user dialog procedure of the land object's "Parameters" rollout (dialog 125):
// one module-level object shared by every land object, pointed at the object
// whose rollouts are open.
//
//   WM_INITDIALOG      writes the version line "Version: 1.37" into control 2983
//   WM_COMMAND 253     "Generate Surface": runs GenerateSurface on its land object,
//                      then notifies the object's dependents of a change (all
//                      parts, propagated) and redraws the viewports, whether or
//                      not the build succeeded
// Every message answers 0.
#pragma once

#include "platform/params/ParamBlock2.h"

class LandObject;

// Controls of dialog 125 that the procedure handles.
constexpr int kCtlVersionLine = 2983;
constexpr int kCtlGenerateSurface = 253;

class SplineObjectDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    // Module-level: the rollout's closing does not delete it.
    void DeleteThis() override {}
    // Stores the target as its land object (null when it is none).
    void SetThing(ReferenceTarget* m) override;

    LandObject* landObject = nullptr;
};

// The module's one "Parameters" dialog procedure.
SplineObjectDlgProc* GetSplineObjectDlgProc();
