// The edge-gradient map's parameter block: its description (block id 0, the map's
// reference 1, 17 parameters on one rollout, map 0 on dialog 101 titled with
// string 4), the parameter ids, the ids of dialog 101's controls that the
// automatic rollout binds, and the string-table ids of the map's texts.
//
// Radio parameters hold the index of the button in their list: "smooth_eq" and
// "matid_eq" 0 Equals, 1 Difference; "conditions" 0 And, 1 Or. "coords", "output"
// and "marker_map" are the map's own references 0, 2 and 3, 4, ... (the map keeps
// "marker_map" at twice its marker count).
#pragma once

#include "platform/base/MaxTypes.h"

class ParamBlockDesc2;

enum GradientEdgeParamId : ParamID {
    kEdgeDistance = 0,      // "Distance", float, world units
    kEdgeAngle = 1,         // "Angle", float, degrees
    kEdgeSelectionOnly = 2, // "Selection_only", bool
    kEdgeSmooth = 3,        // "smooth", bool
    kEdgeSmoothEq = 4,      // "smooth_eq", radio
    kEdgeComplanar = 5,     // "complanar", bool
    kEdgeConditions = 6,    // "conditions", radio
    kEdgeOpenEdges = 7,     // "open edges", bool
    kEdgeCoords = 8,        // "coords", the map's reference 0
    kEdgeMarkerMap = 9,     // "marker_map", the map's references 3, 4, ...
    kEdgeOutput = 10,       // "output", the map's reference 2
    kEdgeMatId = 11,        // "matid", bool
    kEdgeMatIdEq = 12,      // "matid_eq", radio
    kEdgeCellMult = 13,     // "c_mult", int
    kEdgeMatIdRange = 14,   // "matId_range", bool
    kEdgeMatId1 = 15,       // "MatId1", int (1-based)
    kEdgeMatId2 = 16,       // "MatId2", int (1-based)
};

constexpr BlockID kGradientEdgeBlockId = 0;
constexpr MapID kGradientEdgeMapId = 0;
constexpr int kGradientEdgeDialog = 101;

// Controls of dialog 101 that carry parameters.
enum GradientEdgeControlId : int {
    kIdcSelectedEdges = 238,
    kIdcSmooth = 239,
    kIdcSmoothEquals = 240,
    kIdcComplanar = 241,
    kIdcSmoothDifference = 242,
    kIdcAnd = 243,
    kIdcOr = 244,
    kIdcOpenEdges = 246,
    kIdcMatId = 257,
    kIdcMatIdEquals = 258,
    kIdcMatIdDifference = 262,
    kIdcMatIdRange = 267,
    kIdcDistanceEdit = 295,
    kIdcAngleEdit = 296,
    kIdcCellMultEdit = 297,
    kIdcMatId1Edit = 298,
    kIdcMatId2Edit = 299,
    kIdcDistanceSpin = 302,
    kIdcAngleSpin = 304,
    kIdcCellMultSpin = 306,
    kIdcMatId1Spin = 307,
    kIdcMatId2Spin = 308,
};

// The map's texts in the module's string table.
enum GradientEdgeStringId : int {
    kStrCategory = 2,   // "Standard Primitives"
    kStrParameters = 4, // "Parameters"
    kStrClassName = 10, // "OrveltBorder"
    kStrOutput = 200,
    kStrCoordinates = 201,
    kStrDistance = 203,
    kStrAngle = 204,
    kStrSelectedOnly = 205,
    kStrSmoothGroup = 206,
    kStrSmoothType = 207,
    kStrMaterialId = 208,
    kStrMaterialIdEq = 209,
    kStrComplanarFaces = 210,
    kStrConditions = 211,
    kStrOpenEdges = 212,
    kStrShapeLinear = 213, // the ramp-shape names, 213 to 217 in RampShape order
    kStrShapeExponential = 214,
    kStrShapeGamma = 215,
    kStrShapeSolid = 216,
    kStrShapeNo = 217,
    kStrMarkerColor = 222,
    kStrMarkerMap = 225,
    kStrCellMult = 226,
    kStrMaterialIdRange = 228,
    kStrMaterialId1 = 230,
    kStrMaterialId2 = 231,
};

ParamBlockDesc2* GetGradientEdgeBlockDesc();
