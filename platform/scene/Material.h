// A viewport material: the colour a shaded viewport gives a face, and the fixed
// palette by which a node shows its faces' material ids.
//
// A node's viewport materials (INode::Mtls) are one material of its wire colour,
// or, with the node's material-id palette on, the kMtlIdPaletteSize palette
// colours; a mesh face with material id m takes material m % count.
#pragma once

#include "../geom/Point3.h"

class Material {
  public:
    Point3 Kd; // diffuse colour, each channel 0..1
    Material() = default;
    explicit Material(const Point3& diffuse) : Kd(diffuse) {}
};

constexpr int kMtlIdPaletteSize = 16;

// The palette colour of material id m (m % kMtlIdPaletteSize).
Point3 MtlIdPaletteColor(int m);
