/*
 * Turns scene JSON into the nodes of a scene and a filled land parameter block. The scene file,
 * the OBJ files and CheckInputFile share OpenInputFile, which decides what may be read at all. A
 * Reader parses the text, makes the nodes and records them in byName_, then fills the land block,
 * whose lists find their nodes through that map, and resolves the modifiers last. Failures travel
 * as exceptions: the functions on the way delete the objects they still own and rethrow, and
 * ReadScene finally resets the scene.
 */
#include "SceneFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "ObjIO.h"
#include "engine/GeometryHelpers.h"
#include "engine/LandParams.h"
#include "land/LandParamBlock.h"
#include "platform/base/MString.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

using nlohmann::json;

namespace {

// Largest scene or OBJ file read: far beyond any real scene, well within memory.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t(512) << 20;

// What a file that is not a regular file is, for the message.
const char* KindOfFile(mode_t mode) {
    // A symbolic link never shows up here, since open follows it and fstat describes its target.
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// Opens `path` for reading without blocking (so that a pipe or a device is
// refused rather than waited for) and checks that it is a regular file of at most
// kMaxFileBytes; the descriptor, or a SceneError with `where` and the reason.
int OpenInputFile(const std::filesystem::path& path, const std::string& where) {
    // This helper always throws, so the code after a call to it runs only when the check passed.
    auto fail = [&](const std::string& what) { throw SceneError(where + what); };
    if (path.empty()) fail("expected a file path, got an empty one");
    // O_NONBLOCK lets the open of a pipe without a writer return at once; it makes no difference
    // to reading a regular file. O_NOCTTY keeps a terminal device from becoming the program's
    // controlling terminal.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) fail("cannot read " + path.string() + ": " + std::strerror(errno));
    // The checks ask the open descriptor and not the path, so they hold for the very file that
    // will be read, even if the path is replaced meanwhile.
    struct stat st {};
    std::string refusal;
    if (fstat(fd, &st) != 0)
        refusal = "cannot read " + path.string() + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        refusal = path.string() + " is " + KindOfFile(st.st_mode) + ", not a file to read";
    else if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes)
        refusal = path.string() + " is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
    // Refusals are collected as text first because the descriptor has no owner yet: it must be
    // closed before the throw, and errno must be read before close can change it.
    if (!refusal.empty()) {
        close(fd);
        fail(refusal);
    }
    return fd;
}

// The content of an input file (OpenInputFile); SceneError otherwise.
std::string ReadRegularFile(const std::filesystem::path& path, const std::string& where) {
    // From here on the local Close object owns the descriptor and closes it on the normal return
    // and on every throw below.
    const int fd = OpenInputFile(path, where);
    struct Close {
        int fd;
        ~Close() { close(fd); }
    } closer{fd};
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before any data came is no failure; the read is simply
        // tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw SceneError(where + "cannot read " + path.string() + ": " + std::strerror(errno));
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // The size check at opening saw only the size at that moment. This one bounds memory to
        // the limit plus at most one 64 KB buffer.
        if (text.size() > kMaxFileBytes) // it grew while being read
            throw SceneError(where + path.string() + " is larger than " +
                             std::to_string(kMaxFileBytes >> 20) + " MB");
    }
    return text;
}

// Per-entry tables of each node list, by internal name.
const std::map<std::string, std::vector<std::string>> kListEntries = {
    {"Spline_Node", {}},
    {"Platform_Node", {"Slope_Up", "Slope_Down", "Platform_ID", "SlopeUp_ID", "SlopeDown_ID"}},
    {"Insert_Node", {"Insert_ID", "Insert_type", "Insert_split"}},
    {"UVW_Node", {"Map_ch", "UVW_width", "UVW_zone", "UVW_angle"}},
};

// Reads one scene. The methods take the JSON value together with its path in the file (`where`),
// which serves only for messages. The order inside Read matters: nodes fill byName_ and
// modifiers_, and the land object and the modifiers are handled after them.
class Reader {
public:
    Reader(std::filesystem::path path, Scene& scene, ParamBlockDesc2& landDesc)
        : path_(std::move(path)), scene_(scene), landDesc_(landDesc) {}

    LoadedScene Read(const std::string& text) {
        json root;
        try {
            root = json::parse(text);
        } catch (const json::parse_error& e) {
            // A syntax error is caught first, as parse_error is itself a json::exception and the
            // handler below would otherwise take it.
            throw SceneError(path_.string() + ": not valid JSON (byte " + std::to_string(e.byte) + ")");
        } catch (const json::exception& e) {
            // The parser refuses numbers beyond double range ("1e999"); name the
            // number and the line it stands on.
            const std::string what = e.what();
            const size_t q0 = what.find('\''), q1 = what.rfind('\'');
            std::string where = "not valid JSON";
            if (q0 != std::string::npos && q1 > q0) {
                const std::string token = what.substr(q0 + 1, q1 - q0 - 1);
                const size_t at = text.find(token);
                const long line = at == std::string::npos ? 0 : 1 + std::count(text.begin(), text.begin() + at, '\n');
                where = "line " + std::to_string(line) + ": number " + token + " is not finite";
            }
            throw SceneError(path_.string() + ": " + where);
        }
        expectObject(root, "", {"nodes", "land"});
        LoadedScene out;
        if (root.contains("nodes")) {
            const json& nodes = root["nodes"];
            if (!nodes.is_array()) fail("nodes", "expected a list of nodes");
            for (size_t i = 0; i < nodes.size(); ++i) out.nodes.push_back(readNode(nodes[i], at("nodes", i)));
        }
        // Nodes are optional, the land object is not. It is read after the nodes wherever it
        // stands in the file, because its lists refer to them by name.
        if (!root.contains("land")) fail("", "missing \"land\"");
        readLand(root["land"], out);
        out.modifiers = std::move(modifiers_);
        // Modifiers are resolved once all nodes, the land object's included, are in the scene.
        try {
            ResolveSceneModifiers(out.modifiers, scene_);
        } catch (...) {
            // readLand has returned, so its own cleanup no longer covers the block; it must be
            // deleted here or it would leak.
            out.landBlock->DeleteThis();
            throw;
        }
        return out;
    }

private:
    // Puts the file path before every message. An empty `where` stands for the root object and is
    // left out together with its colon.
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw SceneError(path_.string() + ": " + (where.empty() ? "" : where + ": ") + what);
    }
    static std::string at(const std::string& base, size_t i) { return base + "[" + std::to_string(i) + "]"; }
    // Together with `at` this builds the places in messages: at("nodes", 3) gives nodes[3], and
    // dot on that with "name" gives nodes[3].name. At the root the key stands alone, without a
    // leading dot.
    static std::string dot(const std::string& base, const std::string& key) {
        return base.empty() ? key : base + "." + key;
    }

    // Unknown keys are errors, so a misspelt optional key is reported and not silently ignored.
    // Required keys are not checked here; callers test for them with `contains`.
    void expectObject(const json& j, const std::string& where, std::initializer_list<const char*> keys) const {
        if (!j.is_object()) fail(where, "expected an object");
        std::set<std::string> allowed(keys.begin(), keys.end());
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!allowed.count(it.key())) fail(dot(where, it.key()), "unknown key");
    }

    double number(const json& j, const std::string& where) const {
        if (!j.is_number()) fail(where, "expected a number");
        double v = j.get<double>();
        if (!std::isfinite(v)) fail(where, "number is not finite");
        return v;
    }

    // A number the build holds as a float: finite as a float too.
    float floatNumber(const json& j, const std::string& where) const {
        // A finite double can still overflow a float: 1e39 passes `number` but becomes infinite
        // here and is refused. Tiny values such as 1e-50 become 0 and are accepted.
        const float v = static_cast<float>(number(j, where));
        if (!std::isfinite(v)) fail(where, "number " + j.dump() + " is beyond float range");
        return v;
    }

    // A whole number of int32 range. Values beyond it are refused, never wrapped
    // (the parser keeps those above INT64_MAX as unsigned).
    int integer(const json& j, const std::string& where) const {
        // The JSON type decides, not the value: 2 is accepted, while 2.0 is a floating-point
        // number for the parser and is refused, as is true.
        if (!j.is_number_integer()) fail(where, "expected a whole number");
        // The parser stores whole numbers without a minus sign as unsigned, so 2147483647 passes
        // here and 2147483648 is refused. Negative ones go on to the signed check below, which
        // accepts down to -2147483648.
        if (j.is_number_unsigned()) {
            const std::uint64_t v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(INT32_MAX))
                fail(where, "number " + j.dump() + " is out of range");
            return static_cast<int>(v);
        }
        const std::int64_t v = j.get<std::int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) fail(where, "number " + j.dump() + " is out of range");
        return static_cast<int>(v);
    }

    Point3 point(const json& j, const std::string& where) const {
        if (!j.is_array() || j.size() != 3) fail(where, "expected three numbers");
        // All three types are checked before any conversion, so a triple with a wrong element is
        // reported as a whole.
        for (size_t k = 0; k < 3; ++k)
            if (!j[k].is_number()) fail(where, "expected three numbers");
        return Point3(floatNumber(j[0], where), floatNumber(j[1], where), floatNumber(j[2], where));
    }

    // A node's or the land object's transform: finite floats, and invertible, as
    // the build inverts the land object's and the host expects of every node.
    Matrix3 transform(const json& j, const std::string& where) const {
        // Exactly four rows are required. A bad number is reported with its row, as in
        // transform[2], while a matrix without an inverse is reported for the whole transform.
        if (!j.is_array() || j.size() != 4) fail(where, "expected four rows of three numbers");
        Matrix3 m;
        for (int r = 0; r < 4; ++r) m.SetRow(r, point(j[r], at(where, r)));
        if (!HasFiniteInverse(m))
            fail(where, "the transform cannot be inverted in float arithmetic");
        return m;
    }

    INode* readNode(const json& j, const std::string& where) {
        // "material" is read by the material reader (MaterialScene.h).
        expectObject(j, where, {"name", "transform", "hidden", "shape", "mesh", "material", "modifiers"});
        // `contains` has to come first: operator[] on a constant JSON object requires the key to
        // exist.
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            fail(dot(where, "name"), "expected a non-empty name");
        const std::string name = j["name"].get<std::string>();
        // Names are how lists refer to nodes, so a second node of the same name would make such a
        // reference ambiguous.
        if (byName_.count(name)) fail(dot(where, "name"), "duplicate node name \"" + name + "\"");
        const bool hasShape = j.contains("shape"), hasMesh = j.contains("mesh");
        // Equal flags mean both or neither, and both cases are refused.
        if (hasShape == hasMesh) fail(where, "a node needs exactly one of \"shape\" and \"mesh\"");

        Object* obj = hasShape ? readShape(j["shape"], dot(where, "shape"))
                               : readMesh(j["mesh"], dot(where, "mesh"));
        // From here the node belongs to the scene. If a later key of it is bad, ReadScene's reset
        // clears it, so nothing is deleted here.
        INode* node = scene_.CreateObjectNode(obj, MStrFromUtf8(name).c_str());
        if (j.contains("transform")) node->SetObjectTM(transform(j["transform"], dot(where, "transform")));
        if (j.contains("hidden")) {
            if (!j["hidden"].is_boolean()) fail(dot(where, "hidden"), "expected true or false");
            node->Hide(j["hidden"].get<bool>());
        }
        byName_[name] = node;
        if (j.contains("modifiers"))
            ReadSceneModifiers(j["modifiers"], path_.string() + ": " + dot(where, "modifiers"), node,
                              modifiers_);
        return node;
    }

    Object* readShape(const json& j, const std::string& where) {
        expectObject(j, where, {"lines"});
        if (!j.contains("lines") || !j["lines"].is_array()) fail(dot(where, "lines"), "expected a list of lines");
        // The shape has no other owner until it is returned, so the handler below deletes it when
        // any line or point is bad.
        auto* shape = new SplineShape();
        try {
            const json& lines = j["lines"];
            for (size_t l = 0; l < lines.size(); ++l) {
                const std::string lw = at(dot(where, "lines"), l);
                expectObject(lines[l], lw, {"closed", "points"});
                PolyLine line;
                if (lines[l].contains("closed")) {
                    if (!lines[l]["closed"].is_boolean()) fail(dot(lw, "closed"), "expected true or false");
                    if (lines[l]["closed"].get<bool>()) line.Close();
                }
                // "points" is required but may be an empty list, while "closed" may be missing and
                // then leaves the line as PolyLine creates it.
                if (!lines[l].contains("points") || !lines[l]["points"].is_array())
                    fail(dot(lw, "points"), "expected a list of points");
                const json& pts = lines[l]["points"];
                for (size_t k = 0; k < pts.size(); ++k) line.Append(PolyPt(point(pts[k], at(dot(lw, "points"), k))));
                shape->shape.Append(line);
            }
        } catch (...) {
            shape->DeleteThis();
            throw;
        }
        return shape;
    }

    Object* readMesh(const json& j, const std::string& where) {
        TriObject* tri = CreateNewTriObject();
        try {
            if (j.is_object() && j.contains("obj")) {
                // "obj" excludes every other key, so a mesh cannot mix a file with inline vertices
                // or faces.
                expectObject(j, where, {"obj"});
                if (!j["obj"].is_string()) fail(dot(where, "obj"), "expected a file path");
                std::filesystem::path file = j["obj"].get<std::string>();
                // Relative paths count from the scene file's folder, not the working directory:
                // "parts/a.obj" in scenes/s.json is read from scenes/parts/a.obj. An empty path is
                // left empty so that OpenInputFile reports it as such instead of naming the
                // folder.
                if (!file.empty() && file.is_relative()) file = path_.parent_path() / file;
                const std::string text =
                    ReadRegularFile(file, path_.string() + ": " + dot(where, "obj") + ": ");
                // Only the OBJ parser stands in this inner try. ReadRegularFile's errors already
                // carry the place in the scene file and would get it twice if they were caught
                // here too.
                try {
                    ReadObjMesh(text, file.string(), tri->mesh);
                } catch (const std::runtime_error& e) {
                    fail(dot(where, "obj"), e.what());
                }
            } else {
                // A value that is no object at all also ends up in this branch, where expectObject
                // reports it.
                expectObject(j, where, {"vertices", "faces"});
                if (!j.contains("vertices") || !j["vertices"].is_array())
                    fail(dot(where, "vertices"), "expected a list of points");
                if (!j.contains("faces") || !j["faces"].is_array())
                    fail(dot(where, "faces"), "expected a list of faces");
                const json& vs = j["vertices"];
                const json& fs = j["faces"];
                Mesh& m = tri->mesh;
                // Vertices come before faces because the index check below compares with
                // m.numVerts.
                m.setNumVerts(static_cast<int>(vs.size()));
                for (size_t i = 0; i < vs.size(); ++i) m.verts[i] = point(vs[i], at(dot(where, "vertices"), i));
                m.setNumFaces(static_cast<int>(fs.size()));
                for (size_t f = 0; f < fs.size(); ++f) {
                    const std::string fw = at(dot(where, "faces"), f);
                    if (!fs[f].is_array() || fs[f].size() != 3) fail(fw, "expected three vertex indices");
                    int v[3];
                    for (int k = 0; k < 3; ++k) {
                        v[k] = integer(fs[f][k], fw);
                        // Indices count from 0: with 4 vertices, 0 to 3 are valid and 4 is
                        // refused. The check is what keeps a stored face from pointing outside the
                        // vertex array.
                        if (v[k] < 0 || v[k] >= m.numVerts) fail(fw, "vertex index out of range");
                    }
                    m.faces[f].setVerts(v);
                    // Inline faces carry only indices, so each one gets the same settings: all
                    // three edges visible and the same smoothing value.
                    m.faces[f].setEdgeVisFlags(1, 1, 1);
                    m.faces[f].setSmGroup(1);
                }
            }
        } catch (...) {
            tri->DeleteThis();
            throw;
        }
        return tri;
    }

    INode* nodeNamed(const json& j, const std::string& where) const {
        if (!j.is_string()) fail(where, "expected a node name");
        // Only entries of "nodes" are in byName_; the land object's own node is never added to it.
        auto it = byName_.find(j.get<std::string>());
        if (it == byName_.end()) fail(where, "no node is named \"" + j.get<std::string>() + "\"");
        return it->second;
    }

    void setParam(IParamBlock2* pb, const std::string& name, const json& v, const std::string& where,
                  int tabIndex, bool table) const {
        const ParamBlockDesc2* desc = pb->GetDesc();
        const MSTR wname = MStrFromUtf8(name);
        const ParamDef* def = desc->FindByName(wname.c_str());
        // Single and table parameters are kept apart by `table`: "params" reaches only single
        // ones, list entries only tables. Node parameters are refused in both cases, as nodes are
        // set by readLand through their list.
        if (!def || IsTabType(def->type) != table || BaseType(def->type) == TYPE_INODE)
            fail(where, "unknown parameter");
        const int base = BaseType(def->type);
        // On/off parameters take whole numbers too, so a file writes 1 or 0 and not true or false.
        // All other types are set as floats.
        if (base == TYPE_INT || base == TYPE_BOOL) pb->SetValue(def->id, 0, integer(v, where), tabIndex);
        else
            pb->SetValue(def->id, 0, floatNumber(v, where), tabIndex);
    }

    void readLand(const json& j, LoadedScene& out) {
        const std::string where = "land";
        expectObject(j, where, {"name", "transform", "params", "Spline_Node", "Platform_Node", "Insert_Node", "UVW_Node",
                                "material"});
        out.landName = "Orvelt_01";
        if (j.contains("name")) {
            if (!j["name"].is_string() || j["name"].get<std::string>().empty())
                fail(dot(where, "name"), "expected a non-empty name");
            out.landName = j["name"].get<std::string>();
        }
        IParamBlock2* pb = CreateParameterBlock2(&landDesc_, nullptr);
        // The block is handed to `out` at once, but stays this method's to delete until it
        // returns.
        out.landBlock = pb;
        try {
            // The node starts without an object; MakeSceneLandObject attaches one later.
            out.landNode = scene_.CreateObjectNode(nullptr, MStrFromUtf8(out.landName).c_str());
            if (j.contains("transform")) out.landNode->SetObjectTM(transform(j["transform"], dot(where, "transform")));
            if (j.contains("params")) {
                const json& params = j["params"];
                if (!params.is_object()) fail(dot(where, "params"), "expected an object");
                for (auto it = params.begin(); it != params.end(); ++it)
                    setParam(pb, it.key(), it.value(), dot(dot(where, "params"), it.key()), 0, false);
            }
            for (const auto& [list, perEntry] : kListEntries) {
                if (!j.contains(list)) continue;
                const std::string lw = dot(where, list);
                const json& entries = j[list];
                if (!entries.is_array()) fail(lw, "expected a list");
                // The size is checked before anything of the list is stored, as the entry's
                // position i becomes the table index.
                if (entries.size() > static_cast<size_t>(kListSlots))
                    fail(lw, "a list holds at most " + std::to_string(kListSlots) + " entries");
                const ParamDef* nodeDef = landDesc_.FindByName(MStrFromUtf8(list).c_str());
                for (size_t i = 0; i < entries.size(); ++i) {
                    const std::string ew = at(lw, i);
                    const json& e = entries[i];
                    INode* node = nullptr;
                    // A plain name is the short form of an entry with no values of its own. In
                    // ["A", {"node": "B", "Platform_ID": 2}] under Platform_Node, A takes index 0
                    // of the node list, and B and its Platform_ID both take index 1.
                    if (e.is_string()) {
                        node = nodeNamed(e, ew);
                    } else if (e.is_object()) {
                        if (!e.contains("node")) fail(ew, "missing \"node\"");
                        node = nodeNamed(e["node"], dot(ew, "node"));
                        for (auto it = e.begin(); it != e.end(); ++it) {
                            if (it.key() == "node") continue;
                            bool known = false;
                            // Each list accepts only its own tables: Map_ch is known in UVW_Node
                            // but refused in Platform_Node, although the block may hold a
                            // parameter of that name.
                            for (const auto& name : perEntry) known |= name == it.key();
                            if (!known) fail(dot(ew, it.key()), "unknown key");
                            setParam(pb, it.key(), it.value(), dot(ew, it.key()), static_cast<int>(i), true);
                        }
                    } else {
                        fail(ew, "expected a node name or an object with \"node\"");
                    }
                    pb->SetValue(nodeDef->id, 0, node, static_cast<int>(i));
                }
            }
        } catch (...) {
            // The pointer is cleared along with the deletion so that `out` does not keep one to a
            // deleted block.
            pb->DeleteThis();
            out.landBlock = nullptr;
            throw;
        }
    }

    std::filesystem::path path_;
    Scene& scene_;
    ParamBlockDesc2& landDesc_;
    std::map<std::string, INode*> byName_;
    std::vector<SceneModifier> modifiers_;
};

}  // namespace

LoadedScene ReadScene(const std::string& text, const std::filesystem::path& path, Scene& scene,
                      ParamBlockDesc2& landDesc) {
    try {
        return Reader(path, scene, landDesc).Read(text);
    } catch (...) {
        // The reader has deleted its unattached objects and the land block by now; the reset
        // clears the nodes already made, whatever kind of exception passes through.
        scene.Reset();
        throw;
    }
}

bool CheckInputFile(const std::filesystem::path& path, std::string& why) {
    try {
        // The file is opened and closed again without being read, so a true answer says nothing
        // about its content. The empty prefix makes the reason start with the message itself.
        close(OpenInputFile(path, ""));
        return true;
    } catch (const SceneError& e) {
        why = e.what();
        return false;
    }
}

LoadedScene ReadSceneFile(const std::filesystem::path& path, Scene& scene, ParamBlockDesc2& landDesc) {
    // The path is used twice: as the prefix for read errors, and for the Reader's messages and
    // relative OBJ paths.
    return ReadScene(ReadRegularFile(path, path.string() + ": "), path, scene, landDesc);
}
