// The conform modifier's parameter block: one module-level description of its one
// parameter, the picked node "Land_Object", on the automatic rollout "Param".
//
// Identity: block id 0, internal name "parameters", no display name, the
// modifier's reference 0, flags automatic construction | automatic user interface
// (6). The rollout is dialog 124 titled with string 5 ("Param"), without a user
// dialog procedure; its control 1016 is the pick-node button of "Land_Object".
// The parameter has no default, range, validator, accessor or prompt: any node may
// be picked, and ModifyObject decides whether it shows a land object.
#pragma once

#include "platform/params/ParamBlock2.h"

constexpr BlockID kKestrumParamBlockId = 0;
constexpr int kKestrumParamBlockRef = 0;

// Parameter ids.
constexpr ParamID kLandObject = 0; // "Land_Object": the land object's node

// The rollout.
constexpr int kDlgConform = 124;
constexpr StringResID kStrConformRollout = 5; // "Param"
constexpr int kCtlLandObjectPick = 1016;      // pick-node button "OnRunDriving"

// The description, built at module load right after the modifier's class
// descriptor, which it names and registers with, and destroyed before it.
extern ParamBlockDesc2 kestrumParamBlockDesc;
