// The built-in example scene of `kestrum demo`.
#pragma once

#include <string>

// JSON text of a scene with rolling height lines, one platform with cut and fill
// slopes, one hole, and one split road that also carries a strip mapping; the
// terrain carries an edge-gradient map that draws its material borders and the
// road's, the hole's and the site's edges.
std::string DemoSceneJson();
