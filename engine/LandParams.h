// Parameter ids of the land object's parameter block, shared by the build engine
// (which reads them at time 0) and the land object (which declares the block).
#pragma once

enum LandParamId : short {
    kSplineNode = 0,     // "Spline_Node"   node table (200)
    kSplineId = 1,       // "Spline_ID"     int, base material id (1-based)
    kPlatformNode = 2,   // "Platform_Node" node table (200)
    kSlopeUp = 3,        // "Slope_Up"      float table, degrees
    kSlopeDown = 4,      // "Slope_Down"    float table, degrees
    kPlatformId = 5,     // "Platform_ID"   int table (1-based)
    kSlopeUpId = 6,      // "SlopeUp_ID"    int table (1-based)
    kSlopeDownId = 7,    // "SlopeDown_ID"  int table (1-based)
    kInterations = 8,    // "Interations"   int, heightfield levels
    kDummySize = 9,      // "Dummy_Size"    float, icon half-size
    kInsertNode = 10,    // "Insert_Node"   node table (200)
    kInsertId = 11,      // "Insert_ID"     int table (1-based)
    kInsertType = 12,    // "Insert_type"   int table: 0 constrain, 1 set id, 2 hole
    kInsertSplit = 13,   // "Insert_split"  int table: 1 split the surface
    kUvwNode = 14,       // "UVW_Node"      node table (200)
    kMapCh = 15,         // "Map_ch"        int table, strip map channel
    kUvwWidth = 16,      // "UVW_width"     float table
    kUvwAngle = 17,      // "UVW_angle"     float table, degrees
    kGlobalMapCh = 18,   // "MapCh"         int, global projection channel
    kGlobalWidth = 19,   // "Width"         float, global tile size
    kGlobalAngle = 20,   // "globalangle"   float, degrees
    kUvwZone = 21,       // "UVW_zone"      float table
};

// Every node list and its per-entry tables hold this many slots.
constexpr int kListSlots = 200;
