// The edge-gradient map's block description, one parameter per paragraph in
// declaration order. Floats in the stream are doubles (0.1f travels as the double
// of the single 0.1f and is stored back as that single).
#include "GradientEdgeBlock.h"

#include "module/ModuleInitOrder.h"
#include "platform/params/ParamBlock2.h"
#include "texmap/GradientEdgeClassDesc.h"

namespace {

// clang-format off
ParamBlockDesc2 gradientEdgeBlockDesc KESTRUM_MODULE_OBJECT(kInitGradientEdgeBlockDesc) (
    kGradientEdgeBlockId, u"Parameters", 0, GetGradientEdgeDesc(),
    P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP, /* reference */ 1,
    /* rollouts */ 1,
        kGradientEdgeMapId, kGradientEdgeDialog, kStrParameters, 0, 0, static_cast<ParamMap2UserDlgProc*>(nullptr),

    kEdgeDistance, u"Distance", TYPE_FLOAT, P_ANIMATABLE, kStrDistance,
        p_default, 0.1f, p_range, 0.0f, 1e7f,
        p_ui, kGradientEdgeMapId, TYPE_SPINNER, EDITTYPE_UNIVERSE, kIdcDistanceEdit, kIdcDistanceSpin, 0.01f,
        p_end,
    kEdgeAngle, u"Angle", TYPE_FLOAT, P_ANIMATABLE, kStrAngle,
        p_default, 0.1f, p_range, 0.0f, 360.0f,
        p_ui, kGradientEdgeMapId, TYPE_SPINNER, EDITTYPE_FLOAT, kIdcAngleEdit, kIdcAngleSpin, 0.01f,
        p_end,
    kEdgeSelectionOnly, u"Selection_only", TYPE_BOOL, P_ANIMATABLE, kStrSelectedOnly,
        p_default, 0,
        p_ui, kGradientEdgeMapId, TYPE_SINGLECHEKBOX, kIdcSelectedEdges,
        p_end,
    kEdgeSmooth, u"smooth", TYPE_BOOL, P_ANIMATABLE, kStrSmoothGroup,
        p_default, 0,
        p_ui, kGradientEdgeMapId, TYPE_SINGLECHEKBOX, kIdcSmooth,
        p_end,
    kEdgeSmoothEq, u"smooth_eq", TYPE_INT, 0, kStrSmoothType,
        p_default, 1, p_range, 0, 1,
        p_ui, kGradientEdgeMapId, TYPE_RADIO, 2, kIdcSmoothEquals, kIdcSmoothDifference,
        p_end,
    kEdgeMatId, u"matid", TYPE_BOOL, P_ANIMATABLE, kStrMaterialId,
        p_default, 0,
        p_ui, kGradientEdgeMapId, TYPE_SINGLECHEKBOX, kIdcMatId,
        p_end,
    kEdgeMatIdEq, u"matid_eq", TYPE_INT, 0, kStrMaterialIdEq,
        p_default, 1, p_range, 0, 1,
        p_ui, kGradientEdgeMapId, TYPE_RADIO, 2, kIdcMatIdEquals, kIdcMatIdDifference,
        p_end,
    kEdgeComplanar, u"complanar", TYPE_BOOL, P_ANIMATABLE, kStrComplanarFaces,
        p_default, 0,
        p_ui, kGradientEdgeMapId, TYPE_SINGLECHEKBOX, kIdcComplanar,
        p_end,
    kEdgeConditions, u"conditions", TYPE_INT, 0, kStrConditions,
        p_default, 1, p_range, 0, 1,
        p_ui, kGradientEdgeMapId, TYPE_RADIO, 2, kIdcAnd, kIdcOr,
        p_end,
    kEdgeOpenEdges, u"open edges", TYPE_BOOL, P_ANIMATABLE, kStrOpenEdges,
        p_default, 0,
        p_ui, kGradientEdgeMapId, TYPE_SINGLECHEKBOX, kIdcOpenEdges,
        p_end,
    kEdgeCoords, u"coords", TYPE_REFTARG, P_OWNERS_REF, kStrCoordinates,
        p_refno, 0,
        p_end,
    kEdgeMarkerMap, u"marker_map", TYPE_TEXMAP_TAB, 2, P_OWNERS_REF | P_VARIABLE_SIZE, kStrMarkerMap,
        p_refno, 3,
        p_end,
    kEdgeOutput, u"output", TYPE_REFTARG, P_OWNERS_REF, kStrOutput,
        p_refno, 2,
        p_end,
    kEdgeCellMult, u"c_mult", TYPE_INT, P_ANIMATABLE, kStrCellMult,
        p_default, 2, p_range, 1, 1000000,
        p_ui, kGradientEdgeMapId, TYPE_SPINNER, EDITTYPE_INT, kIdcCellMultEdit, kIdcCellMultSpin, 1.0f,
        p_end,
    kEdgeMatIdRange, u"matId_range", TYPE_BOOL, P_ANIMATABLE, kStrMaterialIdRange,
        p_default, 0,
        p_ui, kGradientEdgeMapId, TYPE_SINGLECHEKBOX, kIdcMatIdRange,
        p_end,
    kEdgeMatId1, u"MatId1", TYPE_INT, P_ANIMATABLE, kStrMaterialId1,
        p_default, 1, p_range, 1, 1000,
        p_ui, kGradientEdgeMapId, TYPE_SPINNER, EDITTYPE_INT, kIdcMatId1Edit, kIdcMatId1Spin, 1.0f,
        p_end,
    kEdgeMatId2, u"MatId2", TYPE_INT, P_ANIMATABLE, kStrMaterialId2,
        p_default, 1, p_range, 1, 1000,
        p_ui, kGradientEdgeMapId, TYPE_SPINNER, EDITTYPE_INT, kIdcMatId2Edit, kIdcMatId2Spin, 1.0f,
        p_end,
    p_end);
// clang-format on

} // namespace

// Gives out the one description behind the parameter block of the edge-gradient map. It is a
// module-wide object, so callers must not delete it, and it is not const because
// GradientEdge::CreateParamDlg installs the rollout's procedure through it; the description itself
// starts with a null procedure. Whatever is changed through the pointer holds for the whole class
// of maps, not for one map. Its reference numbers must agree with those GradientEdge switches on:
// the block is 1, "coords" 0, "output" 2, and "marker_map" starts at 3.
ParamBlockDesc2* GetGradientEdgeBlockDesc() {
    // The defaults in this object match those of EdgeParams, so a new block and fresh parameter
    // copies agree: "Distance" is 0.1 in both, an "Angle" of 0.1 degrees equals 0.1 * 0.017453292
    // radians, and a "MatId1" of 1 becomes rangeId1 = 0. Change both sides together. Update copies
    // "c_mult" without a clamp of its own, so the lower limit of 1 is stated in p_range.
    // "marker_map" is declared with 2 entries but variable in size, because the map keeps it at 2
    // x markers, 6 for three markers.
    return &gradientEdgeBlockDesc;
}
