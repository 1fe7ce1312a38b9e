// The automatic rollouts of class descriptors: installed as the parameter
// blocks' rollout service (ClassDesc2.h) when this library loads.
//
// BeginEditParams opens, in the command panel (RolloutPanel.h), one parameter map
// (ParamMap2.h) per rollout of every description of the class that has
// P_AUTO_UI, in declaration order: the object's block of that description, the
// dialog and title (a string of the class's module, LoadStringW) of the rollout,
// and the user dialog procedure the description holds for that map then
// (SetUserDlgProc). A rollout whose dialog is missing is skipped and recorded in
// the call log ("CreateDialog"). Opening the rollouts of an object that has them
// open closes those first. EndEditParams destroys the object's maps in the same
// order (each procedure gets WM_DESTROY, then DeleteThis). InvalidateUI shows the
// current values in every open map of the description.
//
//   cd->BeginEditParams(GetIObjParam(), obj, 0, nullptr);
//   IParamMap2* map = FindOpenParamMap(desc, 3);
//   UserClickControl(GetDlgItem(map->GetHWnd(), 253));
//   cd->EndEditParams(GetIObjParam(), obj, 0, nullptr);
#pragma once

#include <vector>

#include "ParamMap2.h"

// Installs the service (done when the library loads; again does nothing).
void InstallAutoRollouts();

// obj's block of the description: its block by the description's id, else the
// first of its references that is a block of that description; null when none.
IParamBlock2* FindParamBlock(ReferenceMaker* obj, ParamBlockDesc2* desc);
// The open map of a description's rollout (null when it is not open).
IParamMap2* FindOpenParamMap(ParamBlockDesc2* desc, MapID mapId = 0);
// Every open automatic map, in the order they were opened.
std::vector<IParamMap2*> OpenParamMaps();
