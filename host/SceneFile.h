// Reading a scene description (JSON) into the stand-in scene and a land
// parameter block.
//
// A scene file lists nodes (each with a polyline shape or a triangle mesh, inline
// or from an OBJ file beside the scene file, and optionally its modifiers,
// ModifierScene.h) and one land object: its node name and
// transform, its single parameters by internal name, and its four node lists with
// optional per-entry values; a node and the land object may carry a "material",
// which MaterialScene.h reads. Values go through the parameter block, so its ranges
// hold. Every problem is reported as "file: path.to[3].value: what is wrong"; a
// scene that fails to read builds nothing.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModifierScene.h"
#include "platform/geom/Matrix3.h"

class INode;
class IParamBlock2;
class ParamBlockDesc2;
class Scene;

// Raised by the reader for unusable input; the message names the place.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadedScene {
    std::vector<INode*> nodes;     // in file order
    INode* landNode = nullptr;     // the land object's node (its object transform)
    IParamBlock2* landBlock = nullptr;
    std::string landName;
    std::vector<SceneModifier> modifiers; // the nodes' "modifiers", in file order (ModifierScene.h)
};

// Reads `text` (the content of `path`, used for messages and to resolve OBJ paths)
// into `scene`, which must be empty, and a new land block of `landDesc` (the land
// object class's block description, as its module gives it) that the caller owns
// (delete with DeleteThis). On error throws SceneError and leaves the scene empty.
LoadedScene ReadScene(const std::string& text, const std::filesystem::path& path, Scene& scene,
                      ParamBlockDesc2& landDesc);
LoadedScene ReadSceneFile(const std::filesystem::path& path, Scene& scene, ParamBlockDesc2& landDesc);

// The host reads regular files of at most 512 MB, opened without blocking (a pipe
// or a device is refused, not waited for): false, with why not (naming the path),
// for anything else.
bool CheckInputFile(const std::filesystem::path& path, std::string& why);
