// The built-in example scene of `kestrum demo`.
#pragma once

#include <string>

// JSON text of a scene with rolling height lines, one platform with cut and fill
// slopes, one hole, and one split road that also carries a strip mapping.
std::string DemoSceneJson();
