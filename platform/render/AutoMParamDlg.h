// The material editor's automatic dialogs (IAutoMParamDlg, ParamDlg.h), made by
// ClassDesc2::CreateParamDlgs once this library is loaded.
//
// The dialog opens, in the editor's rollout panel (IMtlParams::GetRolloutPanel),
// one parameter map (platform/ui/ParamMap2.h) per rollout of every P_AUTO_UI
// description of the class, in declaration order, each with the material's block
// of that description, the rollout's dialog and title (a string of the class's
// module) and the user dialog procedure the description holds for that map when
// the dialog is made. A rollout whose dialog template is missing is skipped (the
// dialog then simply has fewer maps). SetThing rebinds every map to the new
// material's block and passes the material to each user procedure
// (ParamMap2UserDlgProc::SetThing) and to the secondary dialogs (see ParamDlg.h);
// SetTime passes the time to the user procedures (Update) and the secondary
// dialogs; ReloadDialog shows the blocks' values again; DeleteThis destroys the
// maps (each user procedure gets WM_DESTROY, then DeleteThis) and deletes the
// secondary dialogs. FindSubTexFromHWND asks the secondary dialogs.
#pragma once

#include "platform/render/ParamDlg.h"

class IParamMap2;

// The parameter maps of an automatic dialog, in the order they were opened (for
// tests and the material editor).
int AutoMParamDlgMapCount(IAutoMParamDlg* dlg);
IParamMap2* AutoMParamDlgMap(IAutoMParamDlg* dlg, int i);
