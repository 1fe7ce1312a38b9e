// Reading the scene description's materials into texture maps of the module.
#include "MaterialScene.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "ModuleHost.h"
#include "platform/base/ChunkStream.h"
#include "platform/params/ClassDesc2.h"
#include "platform/params/ParamBlock2.h"
#include "platform/render/Texmap.h"
#include "platform/scene/INode.h"

namespace {

using nlohmann::json;

// The marker chunk of the map's scene data: a count, then per marker its position,
// colour, transparency colour (4 floats each), both map switches (on), both shapes
// (linear), the display colours and its flags.
constexpr USHORT kMarkersChunk = 0x4001;
// Bit set in the flags word that ends a marker's record; markers() gives it to the first marker
// alone.
constexpr ULONG kMarkerSelected = 0x2;

// One marker as read from the description, kept until the whole list has been checked, so a bad
// entry throws before the map's ramp is touched.
struct MarkerSpec {
    float position;
    AColor color, transparency;
};

// Walks one description and builds the maps it asks for. It keeps a reference to the module host,
// which must outlive it. The `where` strings grow along the way down, so an error names the exact
// key.
class MaterialReader {
  public:
    MaterialReader(const std::filesystem::path& path, const ModuleHost& module)
        : path_(path), module_(module) {}

    // Pairs nodes[i] of the text with scene.nodes[i] by index alone, so the scene must have been
    // loaded from this same text with its order kept. The loop ends at the shorter of the two
    // lists.
    void Read(const std::string& text, const LoadedScene& scene) {
        const json root = json::parse(text, nullptr, false);
        if (root.is_discarded() || !root.is_object()) return; // the scene reader has said why
        if (root.contains("nodes") && root["nodes"].is_array()) {
            const json& nodes = root["nodes"];
            for (size_t i = 0; i < nodes.size() && i < scene.nodes.size(); ++i)
                if (nodes[i].is_object() && nodes[i].contains("material"))
                    material(nodes[i]["material"], "nodes[" + std::to_string(i) + "].material",
                             scene.nodes[i]);
        }
        if (root.contains("land") && root["land"].is_object() && root["land"].contains("material"))
            material(root["land"]["material"], "land.material", scene.landNode);
    }

  private:
    // Being noreturn, it lets callers go on as if the checked value were good, and lets mapClass
    // end without a return.
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw SceneError(path_.string() + ": " + where + ": " + what);
    }

    double number(const json& j, const std::string& where) const {
        if (!j.is_number()) fail(where, "expected a number");
        const double v = j.get<double>();
        // The bound lies just below the largest float (about 3.403e38), so the later casts to
        // float cannot overflow: 1e39 is refused here.
        if (!std::isfinite(v) || std::fabs(v) > 3.4e38) fail(where, "number out of range");
        return v;
    }

    // Components are not limited to 0..1; only the count and the float range are checked. Alpha is
    // always 1, which the transparency case in markers() changes afterwards.
    AColor colour(const json& j, const std::string& where) const {
        if (!j.is_array() || j.size() != 3)
            fail(where, "expected three numbers (red, green, blue)");
        return AColor(static_cast<float>(number(j[0], where)),
                      static_cast<float>(number(j[1], where)),
                      static_cast<float>(number(j[2], where)), 1.0f);
    }

    ClassDesc2* mapClass(const std::string& name, const std::string& where) const {
        PluginModule* m = module_.Module();
        // With no module loaded the loop body never runs, and the failure below reports the class
        // as missing.
        for (int i = 0; m && i < m->ClassCount(); ++i) {
            ClassDesc2* cd = m->ClassAt(i);
            if (cd && cd->SuperClassID() == TEXMAP_CLASS_ID && cd->ClassName() &&
                MStrToUtf8(cd->ClassName()) == name)
                return cd;
        }
        fail(where, "the module has no texture map class named \"" + name + "\"");
    }

    // Checks the keys and the class before anything is created, so a misspelt key leaves the
    // node's material as it was. Errors in params or markers come later, when the new map is
    // already in place.
    void material(const json& j, const std::string& where, INode* node) {
        if (!j.is_object()) fail(where, "expected an object");
        const std::set<std::string> keys = {"class", "params", "markers"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!keys.count(it.key())) fail(where + "." + it.key(), "unknown key");
        if (!j.contains("class") || !j["class"].is_string())
            fail(where + ".class", "expected a class name");
        ClassDesc2* cd = mapClass(j["class"].get<std::string>(), where + ".class");
        // The result passes through Animatable because dynamic_cast needs a polymorphic type to
        // start from.
        auto* map = dynamic_cast<Texmap*>(static_cast<Animatable*>(cd->Create(FALSE)));
        if (!map) fail(where + ".class", "the class made no texture map");
        node->SetMtl(map); // the node holds it from here on
        if (j.contains("params")) params(j["params"], where + ".params", map);
        if (j.contains("markers")) markers(j["markers"], where + ".markers", map);
    }

    // Sets values in the map's first block only. This json type keeps its keys sorted, so
    // parameters are set in name order, not in the order of the file: "Distance" comes before
    // "matid", capitals first. Values set before a bad one stay set.
    void params(const json& j, const std::string& where, Texmap* map) const {
        if (!j.is_object()) fail(where, "expected an object");
        IParamBlock2* pb = map->GetParamBlock(0);
        if (!pb) fail(where, "the map has no parameter block");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string w = where + "." + it.key();
            const ParamDef* d = pb->GetDesc()->FindByName(MStrFromUtf8(it.key()).c_str());
            // Tab parameters get the same answer as unknown names, since a single value is all
            // this reader can give.
            if (!d || IsTabType(d->type)) fail(w, "unknown parameter");
            const json& v = it.value();
            const int base = BaseType(d->type);
            if (base == TYPE_FLOAT) {
                pb->SetValue(d->id, 0, static_cast<float>(number(v, w)));
            } else if (base == TYPE_BOOL) {
                // Takes true, false and the integers 0 and 1. A value written 1.0 is a floating
                // number to the parser and is refused.
                if (v.is_boolean())
                    pb->SetValue(d->id, 0, v.get<bool>() ? 1 : 0);
                else if (v.is_number_integer() &&
                         (v.get<long long>() == 0 || v.get<long long>() == 1))
                    pb->SetValue(d->id, 0, static_cast<int>(v.get<long long>()));
                else
                    fail(w, "expected true or false");
            } else if (base == TYPE_INT) {
                // The same holds here: 9 is taken, 9.0 is not.
                if (!v.is_number_integer()) fail(w, "expected a whole number");
                const long long n = v.get<long long>();
                if (n < INT32_MIN || n > INT32_MAX) fail(w, "number out of range");
                pb->SetValue(d->id, 0, static_cast<int>(n));
            } else {
                fail(w, "not a value parameter");
            }
        }
    }

    // Works in two passes: first the whole list is read and checked into specs, then it is written
    // as a marker chunk in memory and given to the map's own Load. The order of the list is kept
    // as written; nothing is sorted here.
    void markers(const json& j, const std::string& where, Texmap* map) const {
        if (!j.is_array() || j.empty()) fail(where, "expected a list of markers");
        if (j.size() > 4096) fail(where, "at most 4096 markers");
        std::vector<MarkerSpec> specs;
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string w = where + "[" + std::to_string(i) + "]";
            const json& m = j[i];
            if (!m.is_object()) fail(w, "expected an object");
            for (auto it = m.begin(); it != m.end(); ++it)
                if (it.key() != "position" && it.key() != "color" && it.key() != "transparency")
                    fail(w + "." + it.key(), "unknown key");
            if (!m.contains("position")) fail(w, "missing \"position\"");
            if (!m.contains("color")) fail(w, "missing \"color\"");
            const double p = number(m["position"], w + ".position");
            // Tested as a double before the cast, and both ends are allowed.
            if (p < 0.0 || p > 1.0) fail(w + ".position", "expected a position from 0 to 1");
            MarkerSpec s{static_cast<float>(p), colour(m["color"], w + ".color"),
                         AColor(0.0f, 0.0f, 0.0f, 0.0f)};
            if (m.contains("transparency")) {
                s.transparency = colour(m["transparency"], w + ".transparency");
                // colour() returns alpha 1, while transparency is written with alpha 0, the same
                // as the black used when the key is absent.
                s.transparency.a = 0.0f;
            }
            specs.push_back(s);
        }
        ChunkSaveStream out;
        out.BeginChunk(kMarkersChunk);
        // Each field is written by itself as raw bytes, so no struct padding gets into the chunk.
        // The order and sizes of these calls are the format and must match what the map's Load
        // reads.
        auto put = [&](const void* p, ULONG n) { out.Write(p, n, nullptr); };
        auto putColour = [&](const AColor& c) {
            const float f[4] = {c.r, c.g, c.b, c.a};
            put(f, sizeof f);
        };
        // After this 4-byte count each marker takes 82 bytes: 4 for the position, 32 for two
        // colours, 2 for the switches, 8 for the shapes, 32 for the display colours and 4 for the
        // flags. Two markers thus make 4 + 2 * 82 = 168 bytes.
        const ULONG count = static_cast<ULONG>(specs.size());
        put(&count, 4);
        for (size_t i = 0; i < specs.size(); ++i) {
            const BYTE on = 1;
            const LONG linear = 0;
            // Exactly one marker is selected, and the list is known to be non-empty, so index 0
            // exists.
            const ULONG flags = i == 0 ? kMarkerSelected : 0;
            put(&specs[i].position, 4);
            putColour(specs[i].color);
            putColour(specs[i].transparency);
            put(&on, 1);
            put(&on, 1);
            put(&linear, 4);
            put(&linear, 4);
            putColour(AColor(1.0f, 0.0f, 0.0f, 0.0f));
            putColour(AColor(0.0f, 1.0f, 0.0f, 0.0f));
            put(&flags, 4);
        }
        // Ends the chunk before its data is read back; the load stream works on the finished
        // bytes.
        out.EndChunk();
        ChunkLoadStream in(out.Data());
        if (map->Load(&in) != IO_OK) fail(where, "the map did not take the markers");
    }

    std::filesystem::path path_;
    const ModuleHost& module_;
};

} // namespace

// The path is used only in error messages; the text is what gets parsed.
void ReadSceneMaterials(const std::string& text, const std::filesystem::path& path,
                        const LoadedScene& scene, const ModuleHost& module) {
    MaterialReader(path, module).Read(text, scene);
}

void ReadSceneMaterialsFile(const std::filesystem::path& path, const LoadedScene& scene,
                            const ModuleHost& module) {
    // Opened as binary so that the parser gets the file's bytes unchanged, without line-end
    // translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneError(path.string() + ": cannot read the file");
    std::stringstream ss;
    ss << in.rdbuf();
    ReadSceneMaterials(ss.str(), path, scene, module);
}
