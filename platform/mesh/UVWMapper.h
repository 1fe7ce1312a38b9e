// The host's mapping record. Only the planar projection (type MAP_PLANAR) is
// implemented: a point p is taken through tm, p' = p * tm, and gives
//   u = p'.x * utile, v = p'.y * vtile, w = p'.z * wtile,
// each negated when its flip is set. `cap` is stored and has no effect on a planar
// projection.
#pragma once

#include "../base/MaxTypes.h"
#include "../geom/Matrix3.h"
#include "../geom/Point3.h"

constexpr int MAP_PLANAR = 0;
constexpr int MAP_CYLINDRICAL = 1;
constexpr int MAP_SPHERICAL = 2;
constexpr int MAP_BOX = 4;

class UVWMapper {
public:
    int type = MAP_PLANAR;
    int cap = 0;
    float utile = 1.0f, vtile = 1.0f, wtile = 1.0f;
    int uflip = 0, vflip = 0, wflip = 0;
    Matrix3 tm;

    UVWMapper() = default;
    UVVert MapPoint(const Point3& p) const {
        Point3 q = p * tm;
        UVVert uvw(q.x * utile, q.y * vtile, q.z * wtile);
        if (uflip) uvw.x = -uvw.x;
        if (vflip) uvw.y = -uvw.y;
        if (wflip) uvw.z = -uvw.z;
        return uvw;
    }
};
