// The fixed table of user-interface colours.
#include "UIColors.h"

namespace {

constexpr float kColors[UI_COLOR_COUNT][3] = {
    {1.00f, 1.00f, 1.00f}, // 0  selection
    {1.00f, 0.00f, 0.00f}, // 1  sub-object selection
    {0.53f, 0.53f, 0.53f}, // 2  frozen
    {0.35f, 0.35f, 0.35f}, // 3  grid
    {0.20f, 0.20f, 0.20f}, // 4  grid major lines
    {0.90f, 0.90f, 0.90f}, // 5  viewport labels
    {0.60f, 0.60f, 0.60f}, // 6  inactive viewport labels
    {0.80f, 0.80f, 0.00f}, // 7  active axis
    {0.40f, 0.40f, 0.40f}, // 8  inactive axis
    {0.00f, 0.00f, 1.00f}, // 9  link lines
    {1.00f, 0.50f, 0.00f}, // 10 trajectory
    {0.00f, 0.80f, 1.00f}, // 11 space warps
    {0.60f, 0.80f, 0.00f}, // 12 dummy helpers
    {0.00f, 0.60f, 0.00f}, // 13 point helpers
    {0.60f, 0.00f, 0.60f}, // 14 tape helpers
    {0.80f, 0.60f, 0.40f}, // 15 bones
    {0.50f, 0.50f, 1.00f}, // 16 lights
    {0.30f, 0.60f, 0.90f}, // 17 cameras
    {0.90f, 0.30f, 0.30f}, // 18 end effectors
    {1.00f, 1.00f, 0.60f}, // 19 vertex ticks
    {0.00f, 0.00f, 0.00f}, // 20 selection boxes
    {0.75f, 0.75f, 0.75f}, // 21 safe frame
    {1.00f, 0.30f, 0.80f}, // 22 snap markers
    {0.20f, 0.90f, 0.20f}, // 23 gizmos
    {0.90f, 0.90f, 0.20f}, // 24 rectangle selection
    {1.00f, 0.75f, 0.15f}, // 25 gizmos of a selected object
    {0.00f, 0.50f, 0.50f}, // 26 normals
    {0.50f, 0.25f, 0.00f}, // 27 backface
    {0.70f, 0.70f, 1.00f}, // 28 viewport border
    {0.95f, 0.65f, 0.65f}, // 29 hilite
    {0.40f, 0.80f, 0.40f}, // 30 soft selection
    {0.10f, 0.10f, 0.40f}, // 31 background gradient
};

} // namespace

Point3 GetUIColor(int which) {
    if (which < 0 || which >= UI_COLOR_COUNT) return Point3(0.0f, 0.0f, 0.0f);
    return Point3(kColors[which][0], kColors[which][1], kColors[which][2]);
}
