// One insert polyline of a build: its points in world XY, 1-based material id,
// type (0 constrain only, 1 set id, 2 hole), closed and split flags. A value type
// that owns its points.
#pragma once

#include <vector>

#include "platform/geom/Point2.h"

class InsertContour {
public:
    std::vector<Point2> points;   // count points, polyline order
    int count = 0;
    int id = 0;
    int type = 0;
    bool closed = false;
    bool split = false;

    InsertContour() = default;
    InsertContour(int count_, int id_, bool closed_, int type_, bool split_)
        : points(count_ > 0 ? count_ : 0), count(count_ > 0 ? count_ : 0), id(id_), type(type_),
          closed(closed_), split(split_) {}
};
