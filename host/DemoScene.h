// The built-in example scene of `kestrum demo`.
#pragma once

#include <string>

// JSON text of a scene with rolling height lines, one platform with cut and fill
// slopes, one hole, one split road that also carries a strip mapping, and a path
// of stepping stones beside the road that the conform modifier drapes onto the
// terrain; the terrain carries an edge-gradient map that draws its material
// borders and the road's, the hole's and the site's edges.
std::string DemoSceneJson();
