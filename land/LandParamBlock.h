// The land object's parameter block: one module-level description of the 22
// parameters (four node lists of 200 slots with their per-entry tables, the base
// material id, the heightfield levels, the icon size and the global planar
// mapping) on five rollouts.
//
// Identity: block id 0, internal name "parameters", the land object's reference 0,
// flags automatic construction | automatic user interface | several rollouts
// (0x26). Parameter ids are those of engine/LandParams.h, which the build reads at
// time 0.
//
// Every table holds exactly kListSlots entries for the block's whole life; a new
// block has null nodes and per-entry values at their defaults. Readers walk all
// slots in order and skip null nodes.
//
// A block is made by the host from the description: MakeAutoParamBlocks on the
// land object's descriptor, or CreateParameterBlock2(&landParamBlockDesc, owner).
#pragma once

#include "engine/LandParams.h"
#include "platform/params/ParamBlock2.h"

// Block identity.
constexpr BlockID kLandParamBlockId = 0;
constexpr int kLandParamBlockRef = 0;

// Rollouts by map id. The "Parameters" rollout has map id 3 but is declared last.
enum LandMapId : int {
    kMapSplines = 0,
    kMapPlatforms = 1,
    kMapInsert = 2,
    kMapParameters = 3,
    kMapUvwMap = 4,
};

// Dialog resources of the five rollouts.
constexpr int kDlgParameters = 125;
constexpr int kDlgSplines = 148;
constexpr int kDlgPlatforms = 149;
constexpr int kDlgInsert = 150;
constexpr int kDlgUvwMap = 151;

// String-table ids of the rollout titles and of the three display names.
constexpr StringResID kStrParameters = 4; // "Parameters"
constexpr StringResID kStrSplines = 6;    // "Splines"
constexpr StringResID kStrPlatforms = 7;  // "Platforms"
constexpr StringResID kStrInsert = 8;     // "Insert"
constexpr StringResID kStrUvwMap = 9;     // "UVWMap"
// The module's string table must hold these three entries; 11 stays free.
constexpr StringResID kStrWidthName = 240;       // "Width"
constexpr StringResID kStrMapChName = 241;       // "MapCh"
constexpr StringResID kStrGlobalAngleName = 242; // "globalangle"

// Spinner controls of the automatic rollouts: edit field, spinner button.
constexpr int kEditBaseId = 1119, kSpinBaseId = 1120;       // "Base ID:" (Splines)
constexpr int kEditIteration = 1088, kSpinIteration = 1089; // "Iteration:" (Parameters)
constexpr int kEditDummySize = 1090, kSpinDummySize = 1091; // "Dummy Size:" (Parameters)
constexpr int kEditMapCh = 1131, kSpinMapCh = 1132;         // "Map channel" (UVWMap, Global)
constexpr int kEditWidth = 1133, kSpinWidth = 1134;         // "Width" (UVWMap, Global)
constexpr int kEditAngle = 1135, kSpinAngle = 1136;         // "Angle" (UVWMap, Global)

// The description, built at module load after the land object's class descriptor,
// which it names and registers with.
extern ParamBlockDesc2 landParamBlockDesc;
