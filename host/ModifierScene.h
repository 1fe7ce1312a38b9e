// The command-line host's modifiers: a scene description's node may carry
//
//   "modifiers": [{"class": "conform", "Land_Object": "Orvelt_01"}, ...]
//
// applied in list order, each on top of the ones before. "class" names a modifier
// class the host knows by name (kModifierClasses: "conform" is the module's conform
// modifier); the other keys are the class's node parameters, each naming the node
// to pick (any node of the scene, the land object's included); a parameter left
// out picks nothing.
//
// The host applies a modifier as its user does: it makes it through the module's
// class descriptor, adds it to the node from the modifier list, opens its rollout,
// presses the parameter's pick-node button and picks the named node by name, then
// closes the rollout. Saved scenes keep the modifiers (the pipeline's derived
// objects and the modifiers' blocks are scene items).
//
// Every node that carries modifiers is written as DIR/nodes/NAME.obj, its world
// state at time 0 taken to world space through the node's object transform, with
// normals; NAME is the node's name with every character other than letters,
// digits, '-', '_' and '.' replaced by '_' (a name of dots only, or one taken by an
// earlier node, gets "_2", "_3", ... appended).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/geom/ClassID.h"

class INode;
class ModuleHost;
class Scene;

struct SceneModifier {
    INode* node = nullptr; // the node it goes on
    std::string where;     // "file: nodes[2].modifiers[0]", for messages
    std::string className;
    SClass_ID superClass = 0;
    Class_ID classID;
    struct Pick {
        std::string parameter; // the node parameter's internal name
        std::string nodeName;
        INode* target = nullptr; // set by ResolveSceneModifiers
    };
    std::vector<Pick> picks;
};

// Reads one node's "modifiers" value (`where` is the file and the path up to it)
// into `out`; throws SceneError naming the place for anything but a list of objects
// with a known "class" and string values for its node parameters.
void ReadSceneModifiers(const nlohmann::json& j, const std::string& where, INode* node,
                        std::vector<SceneModifier>& out);
// Finds the nodes the picks name, once the scene holds every node; throws
// SceneError naming the place for a name no node has.
void ResolveSceneModifiers(std::vector<SceneModifier>& entries, Scene& scene);

// Applies the modifiers through the module's classes, the user's way. False, with
// a message naming the place, when the module lacks the class, the modifier cannot
// be added or its rollout, button or pick does not do its part.
bool ApplyModifiers(const std::vector<SceneModifier>& entries, const ModuleHost& module,
                    std::string& error);

// What the statistics say of one node that carries modifiers.
struct ModifiedNodeStats {
    std::string name;
    std::string file; // relative to the output folder: "nodes/NAME.obj"
    int vertices = 0;
    double modifierSeconds = 0.0; // in the modifiers' ModifyObject while evaluating it
};

// The scene's nodes that carry modifiers (world-space or object-space), depth first.
std::vector<INode*> NodesWithModifiers(INode* root);

// Evaluates every node that carries modifiers at time 0 and answers its OBJ file
// (path relative to the output folder, "nodes/NAME.obj", and content), one per
// node in depth-first order, with the node's statistics in `stats`. A node whose
// world state is no triangle mesh and does not convert to one gets an OBJ file
// without vertices.
std::vector<std::pair<std::string, std::string>>
ModifiedNodeFiles(INode* root, std::vector<ModifiedNodeStats>& stats);
