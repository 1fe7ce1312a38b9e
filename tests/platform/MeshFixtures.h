// Small meshes shared by the mesh tests.
#pragma once

#include "platform/mesh/Mesh.h"

namespace meshtest {

// A grid of cols x rows quads in the XY plane, vertex (x, y) at index y * (cols + 1) + x,
// each quad (x, y) split into the counter-clockwise triangles (a, b, c) and (a, c, d):
//
//   d ---- c        a = (x, y)      b = (x + 1, y)
//   |    / |        c = (x+1, y+1)  d = (x, y + 1)
//   |  /   |        face 2 * (y * cols + x)     = (a, b, c)
//   a ---- b        face 2 * (y * cols + x) + 1 = (a, c, d)
//
// Every edge visible, smoothing group 1, material id = quad row y.
inline Mesh Grid(int cols, int rows) {
    Mesh m;
    m.setNumVerts((cols + 1) * (rows + 1));
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x) m.setVert(y * (cols + 1) + x, float(x), float(y), 0.0f);
    m.setNumFaces(2 * cols * rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const DWORD a = y * (cols + 1) + x, b = a + 1, c = a + cols + 2, d = a + cols + 1;
            const int f = 2 * (y * cols + x);
            m.faces[f].setVerts(a, b, c);
            m.faces[f + 1].setVerts(a, c, d);
            for (int t = f; t <= f + 1; ++t) {
                m.faces[t].setEdgeVisFlags(1, 1, 1);
                m.faces[t].setSmGroup(1);
                m.faces[t].setMatID(static_cast<MtlID>(y));
            }
        }
    return m;
}

// f * 3 + k of the first face edge joining a and b, -1 when none.
inline int FindEdge(const Mesh& m, DWORD a, DWORD b) {
    for (int f = 0; f < m.numFaces; ++f)
        for (int k = 0; k < 3; ++k) {
            const DWORD p = m.faces[f].v[k], q = m.faces[f].v[(k + 1) % 3];
            if ((p == a && q == b) || (p == b && q == a)) return f * 3 + k;
        }
    return -1;
}

}  // namespace meshtest
