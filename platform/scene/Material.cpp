// The fixed material-id palette: sixteen colours that stay apart when shaded, in
// an order where neighbouring ids differ strongly (earth tones first, as a terrain
// shows them most).
#include "Material.h"

namespace {

constexpr float kPalette[kMtlIdPaletteSize][3] = {
    {0.62f, 0.74f, 0.42f}, // 0  meadow green
    {0.80f, 0.64f, 0.44f}, // 1  sand
    {0.55f, 0.55f, 0.58f}, // 2  rock grey
    {0.36f, 0.56f, 0.80f}, // 3  water blue
    {0.86f, 0.42f, 0.32f}, // 4  brick red
    {0.92f, 0.84f, 0.40f}, // 5  yellow
    {0.50f, 0.38f, 0.66f}, // 6  violet
    {0.30f, 0.62f, 0.58f}, // 7  teal
    {0.90f, 0.58f, 0.20f}, // 8  orange
    {0.40f, 0.46f, 0.28f}, // 9  olive
    {0.86f, 0.56f, 0.70f}, // 10 pink
    {0.62f, 0.46f, 0.34f}, // 11 brown
    {0.70f, 0.86f, 0.88f}, // 12 ice
    {0.78f, 0.30f, 0.52f}, // 13 magenta
    {0.46f, 0.70f, 0.30f}, // 14 grass
    {0.84f, 0.84f, 0.80f}, // 15 white stone
};

} // namespace

Point3 MtlIdPaletteColor(int m) {
    int i = m % kMtlIdPaletteSize;
    if (i < 0) i += kMtlIdPaletteSize;
    return Point3(kPalette[i][0], kPalette[i][1], kPalette[i][2]);
}
