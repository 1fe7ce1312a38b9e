// Records of the advancing-front mesh generator.
#pragma once

#include "platform/geom/Point2.h"

// One vertex of the generator.
struct GenVertex {
    Point2 pos;          // world XY
    int tris[32];        // triangles that use this vertex, in registration order
    int triCount = 0;    // used entries of tris
    bool active = true;  // on the front, not yet taken or merged away
    float priority = 0;  // world XY distance from the generator's centre

    GenVertex() = default;
    GenVertex(float x, float y) : pos(x, y) {}
    // Appends t while triCount is below 17, else does nothing.
    void AddTriangleRef(int t);
};

// One triangle of the generator: v0, v1, v2 counter-clockwise, id 1-based.
struct GenTriangle {
    int v0 = 0, v1 = 0, v2 = 0;
    int id = 0;

    void Set(int a, int b, int c, int mtlId) { v0 = a; v1 = b; v2 = c; id = mtlId; }
    int NextVertex(int v) const { return v == v0 ? v1 : v == v1 ? v2 : v == v2 ? v0 : -1; }
    int PrevVertex(int v) const { return v == v0 ? v2 : v == v1 ? v0 : v == v2 ? v1 : -1; }
    void ReplaceVertex(int oldV, int newV) {
        if (v0 == oldV) v0 = newV;
        else if (v1 == oldV) v1 = newV;
        else if (v2 == oldV) v2 = newV;
    }
};
