// A world XY point in the cell of a square height grid, and the relaxation step
// that pulls the grid towards one height sample.
//
// Grids: n*n floats, row order, y*n + x; node (x, y) at origin + (x, y) * cell.
// Single precision in the textual order throughout: every caller of these helpers
// (the plain relaxation loop, the scheduled one, the grid height query) gets the
// same bits for the same point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/geom/Point2.h"
#include "platform/geom/Point3.h"

// Index of a computed grid coordinate, for truncation toward zero: clamped to
// [0, maxIndex] in floating point first, so that values that are not numbers or
// lie far outside the grid give a valid index instead of undefined behaviour.
// For coordinates in (-1, maxIndex + 1) the result equals the truncation clamped
// to [0, maxIndex].
inline int CellIndex(float g, float maxIndex) {
    if (!(g >= 0.0f)) return 0;
    if (g > maxIndex) g = maxIndex;
    return static_cast<int>(g);
}

// A world XY point in its grid cell: the cell's column and row, the offset of its
// lower-left node in the grid array and the point's bilinear weights, fx and fy
// towards the cell's right and upper nodes, ux = 1 - fx and uy = 1 - fy towards
// its left and lower ones. Not clamped: outside the domain the point lies in the
// nearest border cell, its weights beyond [0, 1], so that the cell's plane
// continues.
struct CellPoint {
    int ix, iy;
    size_t node;
    float fx, fy, ux, uy;

    // The bilinear height at the point; k is the cell's lower-left node of a grid
    // whose rows lie `row` floats apart.
    float Blend(const float* k, size_t row) const {
        return (k[0] * ux + k[1] * fx) * uy + (k[row] * ux + k[row + 1] * fx) * fy;
    }
};

// A height sample located in its cell once, for relaxing a grid with it many times:
// the offset of the cell's lower-left node, the weights towards the cell's right
// and upper nodes and the height (the grid's offsets must fit 32 bits).
struct PlacedSample {
    std::uint32_t node;
    float fx, fy, z;

    // Height z at point q, as GridFrame::Locate found it.
    static PlacedSample At(const CellPoint& q, float z) {
        return {static_cast<std::uint32_t>(q.node), q.fx, q.fy, z};
    }
};

// The placement of an n x n grid (n >= 2), for locating points in its cells.
struct GridFrame {
    float ox, oy, cell, maxIndex;
    size_t row;

    GridFrame(const Point2& origin, float c, int n)
        : ox(origin.x), oy(origin.y), cell(c), maxIndex(static_cast<float>(n - 2)),
          row(static_cast<size_t>(n)) {}

    CellPoint Locate(float x, float y) const {
        const float gx = (x - ox) / cell;
        const float gy = (y - oy) / cell;
        CellPoint q;
        q.ix = CellIndex(gx, maxIndex);
        q.iy = CellIndex(gy, maxIndex);
        q.fx = gx - static_cast<float>(q.ix);
        q.fy = gy - static_cast<float>(q.iy);
        q.ux = 1.0f - q.fx;
        q.uy = 1.0f - q.fy;
        q.node = static_cast<size_t>(q.iy) * row + static_cast<size_t>(q.ix);
        return q;
    }

    // One relaxation step: the misfit of sample p against the grid h, damped by
    // 0.3, goes back to the four nodes of p's cell by their bilinear weights.
    void Relax(float* h, const Point3& p) const { Pull(h, Locate(p.x, p.y), p.z); }
    // The same step for a sample located once, bit for bit.
    void Relax(float* h, const PlacedSample& s) const {
        CellPoint q;
        q.fx = s.fx;
        q.fy = s.fy;
        q.ux = 1.0f - q.fx;
        q.uy = 1.0f - q.fy;
        q.node = s.node;
        Pull(h, q, s.z);
    }

  private:
    void Pull(float* h, const CellPoint& q, float z) const {
        float* k = h + q.node;
        const float e = (z - q.Blend(k, row)) * 0.3f;
        k[0] += e * q.ux * q.uy;
        k[1] += e * q.fx * q.uy;
        k[row] += e * q.ux * q.fy;
        k[row + 1] += e * q.fx * q.fy;
    }
};
