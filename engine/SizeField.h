// Free helpers of the size field phase (TerrainBuilder::BuildSizeField).
#pragma once

// Limits an n x n float grid S (row order, y * n + x) so that no value exceeds a
// neighbour's value plus the step to that neighbour: `step` along rows and
// columns, step * sqrt(2) (sqrt(2) in double, the product stored as a float)
// along diagonals. One pass of eight sweeps, in this order: +x, -x, +y, -y,
// +x+y, -x-y, -x+y, +x-y; within a sweep a destination keeps source + step when
// that is strictly smaller, and later pairs see the values written by earlier
// ones, so each sweep carries a limit across the whole grid in its direction. The
// pass is not repeated until nothing changes. Infinite values are allowed (they
// stay infinite unless a finite neighbour limits them); n < 2 changes nothing.
//
// threads > 1 shares the work among that many threads (strips of rows, with the
// lines that cross strips carried block by block); the result is the serial
// pass's, bit for bit, whatever the thread count.
void LimitGrowth(int n, float step, float* S, int threads = 1);
