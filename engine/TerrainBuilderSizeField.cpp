// The size field: wanted edge lengths of the terrain mesh per grid node and direction.
#include "SizeField.h"
#include "TerrainBuilder.h"

void LimitGrowth(int n, float step, float* S, int threads) {}

void TerrainBuilder::CurvatureMetric(int x, int y, Matrix2x2& out) const {
    out = Matrix2x2(Point2(0.0f, 0.0f), Point2(0.0f, 0.0f));
}

void TerrainBuilder::BuildSizeField() {
    float r = n * cell * 0.1f;
    sizeField.assign(static_cast<size_t>(n) * n, Matrix2x2(Point2(r, 0.0f), Point2(0.0f, r)));
}
