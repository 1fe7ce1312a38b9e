// The order in which the module builds its module-level objects when it is loaded
// (before its entry point runs, so none of them may need the module handle, a
// string or the core interface while it is built). Each object is defined with
// KESTRUM_MODULE_OBJECT(its entry), which places it in this order across the
// module's files; the C runtime destroys them in the reverse order at unload.
// Every object with a destructor registers it right after its construction.
//
// Objects without dynamic construction (constant tables) and the eight unit
// directions of the principal-direction clamp, which depend on nothing and have
// nothing to destroy, are not placed here.
#pragma once

enum ModuleInitOrder : int {
    // the edge-gradient texture map: descriptor, block description, other values
    kInitGradientEdgeClassDesc = 1000,
    kInitGradientEdgeBlockDesc = 1010,
    kInitGradientEdgeValues = 1020,
    // the pick mode of the Insert list
    kInitPickInsertObjectNode = 1100,
    // the conform modifier: descriptor, then its block description
    kInitKestrumClassDesc = 1200,
    kInitKestrumBlockDesc = 1210,
    // the land object: descriptor, the five dialog procedures of its rollouts, its
    // block description, its creation callback
    kInitLandObjectClassDesc = 1300,
    kInitSplineListDlgProc = 1310,
    kInitPlatformListDlgProc = 1320,
    kInitInsertListDlgProc = 1330,
    kInitUVWMapListDlgProc = 1340,
    kInitSplineObjectDlgProc = 1350,
    kInitLandParamBlockDesc = 1400,
    kInitLandObjectCreateCallBack = 1500,
    // the pick modes of the Platforms and Splines lists
    kInitPickPlatformObjectNode = 1600,
    kInitPickSplineObjectNode = 1610,
    // the pick mode of the UVWMap list
    kInitPickUVWMapObjectNode = 1800,
};

#define KESTRUM_MODULE_OBJECT(order) __attribute__((init_priority(order)))
