// The host's user-interface colours by index: a fixed table of the colours the
// viewports use for selections, gizmos and helpers. Channels are 0..1. An index
// outside the table answers black.
//
//   gw->setColor(LINE_COLOR, GetUIColor(UI_COLOR_SELECTION));
#pragma once

#include "platform/geom/Point3.h"

constexpr int UI_COLOR_SELECTION = 0;       // selected objects: white
constexpr int UI_COLOR_SUBSELECTION = 1;    // selected sub-objects: red
constexpr int UI_COLOR_FROZEN = 2;          // frozen objects: grey
constexpr int UI_COLOR_GRID = 3;            // the home grid
constexpr int UI_COLOR_SELECTED_GIZMO = 25; // gizmos and helpers of a selected object: amber
constexpr int UI_COLOR_COUNT = 32;

Point3 GetUIColor(int which);
