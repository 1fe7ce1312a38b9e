// The materials of a scene description: a node (or the land object) may carry
//
//   "material": {"class": "OrveltBorder",
//                "params": {"Distance": 2.5, "matid": true, "conditions": 1, ...},
//                "markers": [{"position": 0, "color": [r, g, b]},
//                            {"position": 1, "color": [r, g, b], "transparency": [r, g, b]}, ...]}
//
// "class" names a texture-map class of the module (by its class name); the map is
// made through the module's descriptor and becomes the node's material. "params"
// sets the map's block by internal name (floats and whole numbers; booleans as
// true / false or 0 / 1; values go through the block, so its ranges hold).
// "markers", when given, replaces the ramp: positions in [0, 1], colours and
// transparency colours of three finite numbers (alpha 1); the first marker is
// selected. They reach the map as its marker chunk (0x4001), read by its own Load.
// Every problem throws SceneError "file: nodes[3].material.params.Distance: what
// is wrong"; the maps made so far are already the nodes' materials, so emptying
// the scene frees them.
#pragma once

#include <filesystem>
#include <string>

#include "SceneFile.h"

class ModuleHost;

void ReadSceneMaterials(const std::string& text, const std::filesystem::path& path,
                        const LoadedScene& scene, const ModuleHost& module);
void ReadSceneMaterialsFile(const std::filesystem::path& path, const LoadedScene& scene,
                            const ModuleHost& module);
