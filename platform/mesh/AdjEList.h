// The adjacent-edge list of a triangle mesh: each edge once, with the faces on
// its two sides and its two vertices.
//
// Order: faces 0.. are scanned, corners 0..2 of each; an edge is listed when first
// met, with v[0] -> v[1] as in that face (corner k to corner (k+1) % 3) and that face
// as f[0]; the next face over the same two vertices becomes f[1]. A third face over
// them (a non-manifold edge) starts an edge of its own. A face naming a vertex that
// does not exist is left out. UNDEFINED marks a side with no face.
#pragma once

#include <vector>

#include "Mesh.h"

constexpr DWORD UNDEFINED = 0xFFFFFFFF;

class MEdge {
  public:
    DWORD f[2] = {UNDEFINED, UNDEFINED};
    DWORD v[2] = {0, 0};

    // The corner k (0..2) of face f[side] that starts this edge; -1 when the side
    // has no face or the face does not hold the edge.
    int EdgeIndex(const Face* faces, int side) const;
    // Non-zero when the edge is visible in any face that holds it.
    int Visible(const Face* faces) const;
    // Non-zero when the edge is selected (edgeSel bit f*3 + k) in any face that holds
    // it; bits beyond the selection's size count as unselected.
    DWORD Selected(const Face* faces, const BitArray& edgeSel) const;
};

class AdjEList {
  public:
    explicit AdjEList(const Mesh& mesh);
    std::vector<MEdge> edges;
    int nume = 0;
};
