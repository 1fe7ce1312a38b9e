// Free helpers of the size field phase (TerrainBuilder::BuildSizeField).
#pragma once

// Limits an n x n float grid S (row order, y * n + x) so that no value exceeds a
// neighbour's value plus the step to that neighbour: step along rows and columns,
// step * sqrt(2) (single precision) along diagonals. One pass of eight sweeps
// (+x, -x, +y, -y, +x+y, -x-y, -x+y, +x-y); each sweep carries a limit across the
// whole grid in its direction. Not repeated until nothing changes.
// threads > 1 runs the independent lines of a sweep in parallel; the result is
// bit-identical to the serial order.
void LimitGrowth(int n, float step, float* S, int threads = 1);
