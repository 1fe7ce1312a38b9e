/*
 * Turns the modifier lists of a scene description into modifiers on nodes, and writes the nodes
 * that carry modifiers as OBJ text. Data travels in a list of SceneModifier entries:
 * ReadSceneModifiers checks the JSON and fills it, ResolveSceneModifiers looks up the picked
 * nodes, and ApplyModifiers creates the modifiers and makes the picks through their rollouts. That
 * order matters, because a pick is checked against a target that only the resolving step sets. The
 * first two steps throw SceneError, while ApplyModifiers returns false with a message.
 * ModifiedNodeFiles works from the scene itself, not from that list.
 */
#include "ModifierScene.h"

#include <cctype>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ModuleHost.h"
#include "ObjIO.h"
#include "SceneFile.h"
#include "land/KestrumClassDesc.h"
#include "platform/base/MString.h"
#include "platform/core/Interface.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/DerivedObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/AutoRollouts.h"
#include "platform/viewport/Viewport.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"

using nlohmann::json;

namespace {

// The modifier classes a scene description names, with their node parameters.
struct ModifierClass {
    const char* name;
    SClass_ID superClass;
    Class_ID classID;
    // The JSON keys accepted beside "class"; BlockWith later looks up the same strings in the
    // modifier's parameter blocks, so they must match the names declared there.
    std::vector<std::string> nodeParameters;
};
const ModifierClass kModifierClasses[] = {
    {"conform", WSM_CLASS_ID, kKestrumClassID, {"Land_Object"}},
};

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// The block of the modifier that declares the parameter, and its definition.
IParamBlock2* BlockWith(Modifier* mod, const std::string& name, const ParamDef*& def) {
    const MSTR wanted = MStrFromUtf8(name);
    for (int i = 0; i < mod->NumParamBlocks(); ++i)
        if (IParamBlock2* pb = mod->GetParamBlock(i))
            if ((def = pb->GetDesc()->FindByName(wanted.c_str()))) return pb;
    def = nullptr;
    return nullptr;
}

// Presses the parameter's pick-node button in the open rollout and picks the
// target by name; an empty string when the block then holds the target.
std::string PickThroughRollout(Modifier* mod, const SceneModifier::Pick& pick) {
    const ParamDef* def = nullptr;
    IParamBlock2* pb = BlockWith(mod, pick.parameter, def);
    // BlockWith leaves both pb and def null when no block declares the name, so pb is tested
    // before def is read.
    if (!pb || BaseType(def->type) != TYPE_INODE || !def->ui.present ||
        def->ui.controlType != TYPE_PICKNODEBUTTON || def->ui.ctrlIds.empty())
        return "the modifier has no pick-node button for " + Quoted(pick.parameter);
    // The map is found only while the rollout is open, so this must run between BeginEditParams
    // and EndEditParams.
    IParamMap2* map = FindOpenParamMap(pb->GetDesc(), def->ui.mapId);
    HWND button = map ? GetDlgItem(map->GetHWnd(), def->ui.ctrlIds[0]) : nullptr;
    if (!button) return "the modifier's rollout did not open with its pick-node button";
    UserClickControl(button);
    UserPickByName(pick.target);
    // The click and the pick give no result here, so success is judged by reading the parameter
    // back from the block.
    if (pb->GetINode(def->id) != pick.target)
        return "picking " + Quoted(pick.nodeName) + " did not reach " + Quoted(pick.parameter);
    return std::string();
}

// A file name for the node: letters, digits, '-', '_' and '.' kept, one not yet taken.
std::string FileNameFor(const std::string& name, std::set<std::string>& taken) {
    std::string base;
    for (unsigned char c : name)
        base += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_';
    // A name of dots only, or an empty one, gets a '_' so that it cannot stand for a folder: ".."
    // becomes ".._".
    if (base.find_first_not_of('.') == std::string::npos) base += '_';
    std::string file = base;
    // insert reports false for a name already taken, so the suffix grows until one is free: nodes
    // "a b" and "a_b" give "a_b" and then "a_b_2".
    for (int k = 2; !taken.insert(file).second; ++k)
        file = base + "_" + std::to_string(k);
    return file;
}

} // namespace

void ReadSceneModifiers(const json& j, const std::string& where, INode* node,
                        std::vector<SceneModifier>& out) {
    auto fail = [](const std::string& at, const std::string& what) {
        throw SceneError(at + ": " + what);
    };
    if (!j.is_array()) fail(where, "expected a list of modifiers");
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const json& m = j[i];
        if (!m.is_object()) fail(at, "expected an object with \"class\"");
        if (!m.contains("class") || !m["class"].is_string())
            fail(at + ".class", "expected the name of a modifier class");
        const std::string name = m["class"].get<std::string>();
        const ModifierClass* cls = nullptr;
        for (const ModifierClass& c : kModifierClasses)
            if (name == c.name) cls = &c;
        if (!cls) fail(at + ".class", "unknown modifier class " + Quoted(name));
        SceneModifier entry;
        entry.node = node;
        entry.where = at;
        entry.className = name;
        entry.superClass = cls->superClass;
        entry.classID = cls->classID;
        // nlohmann's json keeps object keys sorted, so picks are stored, and later made, in key
        // order and not in the order they were written.
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (it.key() == "class") continue;
            bool known = false;
            for (const std::string& p : cls->nodeParameters)
                known |= p == it.key();
            if (!known) fail(at + "." + it.key(), "unknown key");
            if (!it.value().is_string()) fail(at + "." + it.key(), "expected a node name");
            // The target stays null until ResolveSceneModifiers, since the named node may not be
            // in the scene yet.
            entry.picks.push_back({it.key(), it.value().get<std::string>(), nullptr});
        }
        out.push_back(std::move(entry));
    }
}

void ResolveSceneModifiers(std::vector<SceneModifier>& entries, Scene& scene) {
    for (SceneModifier& entry : entries)
        for (SceneModifier::Pick& pick : entry.picks) {
            pick.target = scene.GetINodeByName(MStrFromUtf8(pick.nodeName).c_str());
            if (!pick.target)
                throw SceneError(entry.where + "." + pick.parameter + ": no node is named " +
                                 Quoted(pick.nodeName));
        }
}

bool ApplyModifiers(const std::vector<SceneModifier>& entries, const ModuleHost& module,
                    std::string& error) {
    IObjParam* ip = GetIObjParam();
    // The first failure ends the loop; modifiers added by earlier entries stay on their nodes.
    for (const SceneModifier& entry : entries) {
        const std::string what = entry.where + ": the " + Quoted(entry.className) + " modifier";
        ClassDesc2* cd = module.FindClass(entry.superClass, entry.classID);
        auto* mod =
            cd ? dynamic_cast<Modifier*>(static_cast<Animatable*>(cd->Create(FALSE))) : nullptr;
        // Covers a missing class, a Create that yields nothing and an object that is not a
        // Modifier.
        if (!mod) {
            error = what + ": the module makes no such modifier";
            return false;
        }
        // A refused modifier belongs to no node and is deleted here. Once added, it is left on the
        // node, even when one of its picks fails.
        if (!ip->AddModifier(*entry.node, *mod)) {
            mod->DeleteThis();
            error = what + " cannot be added to node " + Quoted(MStrToUtf8(entry.node->GetName()));
            return false;
        }
        if (entry.picks.empty()) continue;
        // The user's way: the modifier's rollout, its buttons, a pick by name each.
        mod->BeginEditParams(ip, 0, nullptr);
        // After a failed pick the remaining ones are skipped, but the loop runs out instead of
        // returning, so that EndEditParams still closes the rollout opened above.
        std::string why;
        for (const SceneModifier::Pick& pick : entry.picks)
            if (why.empty()) why = PickThroughRollout(mod, pick);
        mod->EndEditParams(ip, 0, nullptr);
        if (!why.empty()) {
            error = what + ": " + why;
            return false;
        }
    }
    return true;
}

std::vector<INode*> NodesWithModifiers(INode* root) {
    std::vector<INode*> out;
    ForEachNode(root, [&](INode* n) {
        // The cast gives null for a node whose object has no object-space stack; world-space
        // modifiers sit in a separate derived object, so both are asked.
        auto* stack = dynamic_cast<IDerivedObject*>(n->GetObjectRef());
        IDerivedObject* wsm = n->GetWSMDerivedObject();
        if ((stack && stack->NumModifiers() > 0) || (wsm && wsm->NumModifiers() > 0))
            out.push_back(n);
    });
    return out;
}

std::vector<std::pair<std::string, std::string>>
ModifiedNodeFiles(INode* root, std::vector<ModifiedNodeStats>& stats) {
    std::vector<std::pair<std::string, std::string>> files;
    std::set<std::string> taken;
    for (INode* node : NodesWithModifiers(root)) {
        Mesh world;
        Object* obj = node->EvalWorldState(0).obj;
        Object* tri = obj && obj->CanConvertToType(triObjectClassID)
                          ? obj->ConvertToType(0, triObjectClassID)
                          : nullptr;
        // The mesh is copied out first, because the object it comes from may be deleted on the
        // next line.
        if (auto* t = dynamic_cast<TriObject*>(tri)) world = t->GetMesh();
        // ConvertToType may answer obj itself, which belongs to the node's pipeline; only a
        // separate conversion result is ours to delete.
        if (tri && tri != obj) tri->DeleteThis();
        const Matrix3 tm = node->GetObjectTM(0);
        for (Point3& v : world.verts)
            v = v * tm;
        // The vertices have just moved, so cached geometry is dropped before the normals are
        // built. WriteObjMesh writes normals only when they are built.
        world.InvalidateGeomCache();
        world.buildNormals();

        ModifiedNodeStats s;
        s.name = MStrToUtf8(node->GetName());
        s.file = "nodes/" + FileNameFor(s.name, taken) + ".obj";
        s.vertices = world.numVerts;
        // These are the steps of the EvalWorldState call above, so they are read after it.
        for (const PipelineStep& step : node->LastPipelineSteps())
            s.modifierSeconds += step.seconds;
        std::ostringstream text;
        WriteObjMesh(text, world, 1);
        files.emplace_back(s.file, text.str());
        stats.push_back(s);
    }
    return files;
}
