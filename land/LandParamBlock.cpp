// The land object's block description, as data: the block, its five rollouts,
// then one parameter per line group, each named in a comment.
//
// Each rollout names its user dialog procedure, a module-level object built
// before the description.
//
// Float values are written as the single-precision values the block stores
// (0.0001f, 0.01f); they travel through the tag stream as doubles.
#include "LandParamBlock.h"

#include "LandObjectClassDesc.h"
#include "ListRollouts.h"
#include "SplineObjectDlgProc.h"
#include "UVWMapListDlgProc.h"
#include "module/ModuleInitOrder.h"

namespace {
ParamMap2UserDlgProc* UserDlgProc(ParamMap2UserDlgProc* proc) {
    return proc;
}
} // namespace

// clang-format off
ParamBlockDesc2 landParamBlockDesc KESTRUM_MODULE_OBJECT(kInitLandParamBlockDesc) (
    kLandParamBlockId, _M("parameters"), 0, GetLandObjectDesc(),
    P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP,
    kLandParamBlockRef,
    // rollouts: map id, dialog, title, condition flags, rollup flags, user dialog procedure
    5,
    kMapSplines,    kDlgSplines,    kStrSplines,    0, 0, UserDlgProc(GetSplineListDlgProc()),
    kMapPlatforms,  kDlgPlatforms,  kStrPlatforms,  0, 0, UserDlgProc(GetPlatformListDlgProc()),
    kMapInsert,     kDlgInsert,     kStrInsert,     0, 0, UserDlgProc(GetInsertListDlgProc()),
    kMapUvwMap,     kDlgUvwMap,     kStrUvwMap,     0, 0, UserDlgProc(GetUVWMapListDlgProc()),
    kMapParameters, kDlgParameters, kStrParameters, 0, 0, UserDlgProc(GetSplineObjectDlgProc()),

    // "Spline_Node": height lines, edited by the Splines list
    kSplineNode, _M("Spline_Node"), TYPE_INODE_TAB, kListSlots, P_COMPUTED_NAME, 0,
        p_end,
    // "Spline_ID": base material id of the whole surface (1-based)
    kSplineId, _M("Spline_ID"), TYPE_INT, 0, 0,
        p_default, 1,
        p_range, 1, 256,
        p_ui, kMapSplines, TYPE_SPINNER, EDITTYPE_INT, kEditBaseId, kSpinBaseId, SPIN_AUTOSCALE,
        p_end,
    // "Platform_Node": platform meshes, edited by the Platforms list
    kPlatformNode, _M("Platform_Node"), TYPE_INODE_TAB, kListSlots, P_COMPUTED_NAME, 0,
        p_end,
    // "Slope_Up": cut slope angle per platform, degrees
    kSlopeUp, _M("Slope_Up"), TYPE_FLOAT_TAB, kListSlots, 0, 0,
        p_default, 45.0,
        p_range, 5.0, 85.0,
        p_end,
    // "Slope_Down": fill slope angle per platform, degrees
    kSlopeDown, _M("Slope_Down"), TYPE_FLOAT_TAB, kListSlots, 0, 0,
        p_default, 45.0,
        p_range, 5.0, 85.0,
        p_end,
    // "Platform_ID": material id of the platform (1-based)
    kPlatformId, _M("Platform_ID"), TYPE_INT_TAB, kListSlots, 0, 0,
        p_default, 2,
        p_range, 1, 256,
        p_end,
    // "SlopeUp_ID": material id of the platform's up slopes (1-based)
    kSlopeUpId, _M("SlopeUp_ID"), TYPE_INT_TAB, kListSlots, 0, 0,
        p_default, 3,
        p_range, 1, 256,
        p_end,
    // "SlopeDown_ID": material id of the platform's down slopes (1-based)
    kSlopeDownId, _M("SlopeDown_ID"), TYPE_INT_TAB, kListSlots, 0, 0,
        p_default, 4,
        p_range, 1, 256,
        p_end,
    // "Interations" (spelled so: the stored and scripted name): heightfield levels
    kInterations, _M("Interations"), TYPE_INT, 0, 0,
        p_default, 10,
        p_range, 1, 16,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_INT, kEditIteration, kSpinIteration, SPIN_AUTOSCALE,
        p_end,
    // "Dummy_Size": half-size of the land object's icon, world units
    kDummySize, _M("Dummy_Size"), TYPE_FLOAT, 0, 0,
        p_default, 100.0,
        p_range, 0.0001f, 1e8,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_UNIVERSE, kEditDummySize, kSpinDummySize, SPIN_AUTOSCALE,
        p_end,
    // "Insert_Node": insert shapes, edited by the Insert list
    kInsertNode, _M("Insert_Node"), TYPE_INODE_TAB, kListSlots, P_COMPUTED_NAME, 0,
        p_end,
    // "Insert_ID": material id of a type-1 insert (1-based)
    kInsertId, _M("Insert_ID"), TYPE_INT_TAB, kListSlots, 0, 0,
        p_default, 2,
        p_range, 1, 256,
        p_end,
    // "Insert_type": 0 constrain only, 1 set id, 2 hole
    kInsertType, _M("Insert_type"), TYPE_INT_TAB, kListSlots, 0, 0,
        p_default, 0,
        p_range, 0, 2,
        p_end,
    // "Insert_split": 1 splits the surface along the contour
    kInsertSplit, _M("Insert_split"), TYPE_INT_TAB, kListSlots, 0, 0,
        p_default, 0,
        p_range, 0, 1,
        p_end,
    // "UVW_Node": mapping strips, edited by the UVWMap list
    kUvwNode, _M("UVW_Node"), TYPE_INODE_TAB, kListSlots, P_COMPUTED_NAME, 0,
        p_end,
    // "Map_ch": map channel of the strip
    kMapCh, _M("Map_ch"), TYPE_INT_TAB, kListSlots, 0, 0,
        p_default, 2,
        p_range, 1, 99,
        p_end,
    // "UVW_width": texture width across the strip, world units
    kUvwWidth, _M("UVW_width"), TYPE_FLOAT_TAB, kListSlots, 0, 0,
        p_default, 1.0,
        p_range, 0.0, 1e7,
        p_end,
    // "UVW_zone": width of the zone the strip maps, world units
    kUvwZone, _M("UVW_zone"), TYPE_FLOAT_TAB, kListSlots, 0, 0,
        p_default, 1.0,
        p_range, 0.0, 1e7,
        p_end,
    // "UVW_angle": rotation of the strip's mapping, degrees
    kUvwAngle, _M("UVW_angle"), TYPE_FLOAT_TAB, kListSlots, 0, 0,
        p_default, 0.0,
        p_range, 0.0, 360.0,
        p_end,
    // "Width": tile size of the global planar mapping, world units
    kGlobalWidth, _M("Width"), TYPE_FLOAT, P_ANIMATABLE, kStrWidthName,
        p_default, 10.0,
        p_range, 0.0001f, 1e7,
        p_ui, kMapUvwMap, TYPE_SPINNER, EDITTYPE_UNIVERSE, kEditWidth, kSpinWidth, 0.01f,
        p_end,
    // "MapCh": map channel of the global planar mapping
    kGlobalMapCh, _M("MapCh"), TYPE_INT, P_ANIMATABLE, kStrMapChName,
        p_default, 1,
        p_range, 1, 99,
        p_ui, kMapUvwMap, TYPE_SPINNER, EDITTYPE_INT, kEditMapCh, kSpinMapCh, 1.0,
        p_end,
    // "globalangle": rotation of the global planar mapping about local z, degrees
    // (a world-unit edit field, as for "Width")
    kGlobalAngle, _M("globalangle"), TYPE_FLOAT, P_ANIMATABLE, kStrGlobalAngleName,
        p_default, 0.0,
        p_range, 0.0, 360.0,
        p_ui, kMapUvwMap, TYPE_SPINNER, EDITTYPE_UNIVERSE, kEditAngle, kSpinAngle, 0.01f,
        p_end,
    p_end);
// clang-format on
