/*
 * Applies random edits to a scene's JSON in place, drawing its choices from the one generator
 * seeded in the constructor, so the order of the draws decides the outcome. Mutate picks a kind of
 * edit and hands the scene on; number, point and list edits first walk the whole tree with Find,
 * while the others go to "nodes" and "land" by key. Targets are looked up anew for each edit,
 * because the one before may have moved, removed or retyped them. An edit that finds nothing
 * fitting gives up quietly, so the count passed in is an upper bound. The result is still JSON,
 * but need not be a scene the reader accepts.
 */
#include "SceneMutator.h"

#include <algorithm>
#include <cmath>
#include <limits>

using nlohmann::json;

namespace {

constexpr std::size_t kMostEntries = 4096; // lists are not grown past this

// Edge values of float and int arithmetic and of the build's own scales.
constexpr double kEdgeNumbers[] = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   1e-45,
                                   1.1754943508222875e-38,
                                   1e-30,
                                   1e-18,
                                   1e-6,
                                   0.5,
                                   45.0,
                                   90.0,
                                   1e6,
                                   1e12,
                                   1e18,
                                   1e20,
                                   1e30,
                                   3.4028234663852886e38,
                                   3.4028235677973366e38,
                                   1e39,
                                   2147483647.0,
                                   2147483648.0,
                                   4294967296.0,
                                   -2147483649.0};

// Every number, every array and every point list (arrays of three numbers under
// "points" or "vertices") of a scene, for picking.
struct Places {
    // These point into the scene itself, so writing through one edits the scene. They go stale
    // once an array around the target grows or shrinks, so a Places should not outlive one edit.
    std::vector<json*> numbers, arrays, pointLists, lines;
};

// `key` is the name the value has in its parent. Array elements get an empty key, except that
// those of "lines" get "line", which is how line objects are recognised. For {"points":
// [[0,0,0],[1,0,0]]} this records six numbers, three arrays and one point list.
void Collect(json& j, const std::string& key, Places& p) {
    if (j.is_number()) {
        p.numbers.push_back(&j);
    } else if (j.is_array()) {
        p.arrays.push_back(&j);
        // Chosen by key alone: the entries are not checked here, so users of the list must test
        // them with IsPoint. Leaving out empty lists lets MutatePoints index and take remainders
        // by the size.
        if ((key == "points" || key == "vertices") && !j.empty()) p.pointLists.push_back(&j);
        for (json& e : j)
            Collect(e, key == "lines" ? "line" : "", p);
    } else if (j.is_object()) {
        if (key == "line") p.lines.push_back(&j);
        for (auto it = j.begin(); it != j.end(); ++it)
            Collect(it.value(), it.key(), p);
    }
}

Places Find(json& scene) {
    Places p;
    Collect(scene, "", p);
    return p;
}

bool IsPoint(const json& j) {
    return j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() &&
           j[2].is_number();
}

// The names of the scene's nodes, those with a shape first in `shapes`.
void NodeNames(const json& scene, std::vector<std::string>& all, std::vector<std::string>& shapes) {
    // The tests come before the lookups because operator[] on a const object requires the key to
    // exist.
    if (!scene.contains("nodes") || !scene["nodes"].is_array()) return;
    for (const json& n : scene["nodes"]) {
        if (!n.is_object() || !n.contains("name") || !n["name"].is_string()) continue;
        all.push_back(n["name"].get<std::string>());
        // A node with a shape is in both lists; `all` also holds the nodes without one. Repeated
        // names are kept.
        if (n.contains("shape")) shapes.push_back(all.back());
    }
}

// Returns a reference into the scene, first putting an empty object there if "land" is absent or
// of another type, since a lookup by key throws on, say, a number or an array.
json& Land(json& scene) {
    if (!scene.contains("land") || !scene["land"].is_object()) scene["land"] = json::object();
    return scene["land"];
}

} // namespace

SceneMutator::SceneMutator(std::uint64_t seed) : rng_(seed) {}

// Gives 0 to n - 1. For n of 1 or less it answers 0 without drawing, which avoids a remainder by
// zero, but 0 is no valid index into an empty list, so callers test for that first.
int SceneMutator::Below(int n) {
    return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<std::uint64_t>(n));
}

bool SceneMutator::Chance(int percent) {
    // Below(100) gives 0 to 99, so 30 is true for the 30 values 0 to 29.
    return Below(100) < percent;
}

// The table's values are all finite as doubles, which matters because the JSON library writes NaN
// and infinity as null. 1e39 still lies beyond the largest float.
double SceneMutator::EdgeNumber() {
    const double v = kEdgeNumbers[Below(static_cast<int>(std::size(kEdgeNumbers)))];
    return Chance(30) ? -v : v;
}

// Of ten equally likely draws, numbers and points get two each and the six other kinds one each.
// The root is made an object first, as the edits look up keys in it, and none of them replaces it.
void SceneMutator::Mutate(json& scene, int count) {
    if (!scene.is_object()) scene = json::object();
    for (int i = 0; i < count; ++i) {
        switch (Below(10)) {
        case 0:
        case 1:
            MutateNumber(scene);
            break;
        case 2:
        case 3:
            MutatePoints(scene);
            break;
        case 4:
            MutateList(scene);
            break;
        case 5:
            MutateNode(scene);
            break;
        case 6:
            MutateTransform(scene);
            break;
        case 7:
            AddInsert(scene);
            break;
        case 8:
            MutateParameter(scene);
            break;
        default:
            AddListEntry(scene);
            break;
        }
    }
}

json* SceneMutator::Pick(const std::vector<json*>& places) {
    return places.empty() ? nullptr : places[Below(static_cast<int>(places.size()))];
}

void SceneMutator::MutateNumber(json& scene) {
    const Places p = Find(scene);
    json* picked = Pick(p.numbers);
    if (!picked) return;
    json& n = *picked;
    const double x = n.get<double>();
    // The remaining 20 percent of whole numbers go on to the edits below and may become fractions.
    if (n.is_number_integer() && Chance(80)) { // a whole number stays whole, mostly
        constexpr std::int64_t kWhole[] = {0,
                                           1,
                                           2,
                                           3,
                                           -1,
                                           16,
                                           17,
                                           255,
                                           256,
                                           257,
                                           2147483647,
                                           2147483648LL,
                                           -2147483648LL,
                                           4294967296LL};
        n = kWhole[Below(static_cast<int>(std::size(kWhole)))];
        return;
    }
    switch (Below(6)) {
    case 0:
    case 1:
        n = EdgeNumber();
        break;
    case 2:
        // From 1.0 the float step gives about 1.00000012, which a float can hold; the double step
        // gives 1 - 2^-53, which rounds back to 1.0 as a float.
        n = Chance(50) ? std::nextafter(static_cast<float>(x), 1e38f) : std::nextafter(x, -1e308);
        break;
    case 3:
        // The exponent runs from -6 to 6: a draw of 9 multiplies by 1000, turning 2.5 into 2500.
        n = x * std::pow(10.0, Below(13) - 6);
        break;
    case 4:
        n = -x;
        break;
    default:
        // Copies a number from anywhere in the scene, possibly itself, along with its integer or
        // floating type. The list holds at least `picked`, so Pick cannot return null here.
        n = *Pick(p.numbers);
        break;
    }
    // The clamp comes before the cast because converting a double outside the 64-bit range is
    // undefined; 9e18 lies just inside it. Fractions are cut toward zero.
    if (Chance(20)) n = static_cast<std::int64_t>(std::clamp(n.get<double>(), -9e18, 9e18));
    // This value does not fit a signed 64-bit integer, and it overrides whatever was chosen above.
    if (Chance(3)) n = std::numeric_limits<std::uint64_t>::max();
}

void SceneMutator::MutatePoints(json& scene) {
    const Places p = Find(scene);
    json* picked = Pick(p.pointLists);
    if (!picked) return;
    json& pts = *picked;
    const int n = static_cast<int>(pts.size());
    const int i = Below(n);
    if (!IsPoint(pts[i])) return;
    // Neighbours may be malformed after earlier edits; they count as 0 here instead of making the
    // access throw.
    auto coord = [&](int k, int c) { return IsPoint(pts[k]) ? pts[k][c].get<double>() : 0.0; };
    switch (Below(9)) {
    case 0: // a point given twice
        // The copy lands directly before the original, giving an edge of length zero.
        if (pts.size() < kMostEntries) pts.insert(pts.begin() + i, pts[i]);
        break;
    case 1: // onto its neighbour
        // The remainder wraps the last point to the first; in a list of one the point is its own
        // neighbour and stays.
        pts[i] = pts[(i + 1) % n];
        break;
    case 2: // on the line through its neighbours
        // With fewer than three points both neighbours would be the same point. For neighbours at
        // x = 0 and x = 10, t = 0.5 puts the point at 5, between them, and t = 2 at 20, on the
        // same line but beyond the second. The height is kept.
        if (n >= 3) {
            const int a = (i + n - 1) % n, b = (i + 1) % n;
            const double t = Chance(50) ? 0.5 : 2.0;
            for (int c = 0; c < 2; ++c)
                pts[i][c] = coord(a, c) + (coord(b, c) - coord(a, c)) * t;
        }
        break;
    case 3: { // snapped to a grid
        // Distinct points can fall together: on the grid of 10, both 11 and 14 become 10.
        const double g = Chance(50) ? 1.0 : 10.0;
        for (json& q : pts)
            if (IsPoint(q))
                for (int c = 0; c < 2; ++c)
                    q[c] = std::round(q[c].get<double>() / g) * g;
        break;
    }
    case 4: { // the whole list scaled about its first point
        constexpr double kFactors[] = {0.0, 1e-9, 1e-3, 1e3, 1e9};
        // A factor of 0 puts all the points onto the first in plan while their heights stay.
        const double f = kFactors[Below(5)];
        const double x0 = coord(0, 0), y0 = coord(0, 1);
        for (json& q : pts)
            if (IsPoint(q)) {
                q[0] = x0 + (q[0].get<double>() - x0) * f;
                q[1] = y0 + (q[1].get<double>() - y0) * f;
            }
        break;
    }
    case 5: // a point far away
        if (pts.size() < kMostEntries)
            pts.push_back(json::array({EdgeNumber(), EdgeNumber(), coord(i, 2)}));
        break;
    case 6: // nudged by a hair
        pts[i][Below(2)] = std::nextafter(static_cast<float>(coord(i, 0)), 1e38f);
        break;
    case 7: // the order turned round
        std::reverse(pts.begin(), pts.end());
        break;
    default: { // a line closed or opened
        // The line is picked from the whole scene, so it need not be the one holding `pts`. A
        // "closed" that is missing or not boolean counts as open and becomes true.
        json* line = Pick(p.lines);
        if (!line) break;
        (*line)["closed"] = !(line->contains("closed") && (*line)["closed"].is_boolean() &&
                              (*line)["closed"].get<bool>());
        break;
    }
    }
}

void SceneMutator::MutateList(json& scene) {
    const Places p = Find(scene);
    json* picked = Pick(p.arrays);
    if (!picked) return;
    json& list = *picked;
    // A point that loses a coordinate only tests the reader, which has its own tests.
    if (list.empty() || (IsPoint(list) && Chance(90))) return;
    const int i = Below(static_cast<int>(list.size()));
    switch (Below(4)) {
    case 0:
        if (list.size() < kMostEntries) list.insert(list.begin() + i, list[i]);
        break;
    case 1:
        list.erase(list.begin() + i);
        break;
    case 2:
        // Keeps the first entry or none.
        list.erase(list.begin() + std::min<std::size_t>(list.size(), Below(2)), list.end());
        break;
    default: {
        // Appending to `list` while looping over it would invalidate the loop, hence the copy. Two
        // rounds triple the list, within the cap: 10 entries become 30, but 1500 stop at 3000.
        const json copy = list;
        for (int k = 0; k < 2 && list.size() + copy.size() <= kMostEntries; ++k)
            for (const json& e : copy)
                list.push_back(e);
        break;
    }
    }
}

void SceneMutator::MutateNode(json& scene) {
    if (!scene.contains("nodes") || !scene["nodes"].is_array() || scene["nodes"].empty()) return;
    json& nodes = scene["nodes"];
    const int i = Below(static_cast<int>(nodes.size()));
    json& node = nodes[i];
    switch (Below(3)) {
    case 0: { // a copy under a new name, picked into a list
        // Copied by value, since the push_back below may reallocate the array and leave `node`
        // dangling.
        json copy = node;
        const std::string name =
            "Copy" + std::to_string(nodes.size()) + "_" + std::to_string(Below(1000));
        copy["name"] = name;
        nodes.push_back(copy);
        static const char* kLists[] = {"Spline_Node", "Platform_Node", "Insert_Node", "UVW_Node"};
        json& list = Land(scene)[kLists[Below(4)]];
        if (!list.is_array()) list = json::array();
        list.push_back(name);
        break;
    }
    case 1:
        // Names of the node in the lists under "land" stay behind and may then refer to nothing.
        nodes.erase(nodes.begin() + i);
        break;
    default: { // a shape turned into a mesh: a fan over its first line's points
        if (!node.is_object() || !node.contains("shape")) break;
        const json& shape = node["shape"];
        if (!shape.contains("lines") || !shape["lines"].is_array() || shape["lines"].empty()) break;
        const json& line = shape["lines"][0];
        if (!line.is_object() || !line.contains("points") || !line["points"].is_array()) break;
        json vertices = json::array(), faces = json::array();
        for (const json& q : line["points"])
            if (IsPoint(q) && vertices.size() < 64) vertices.push_back(q);
        // Five points give the faces 0-1-2, 0-2-3 and 0-3-4; fewer than three give a mesh without
        // faces.
        for (std::size_t k = 1; k + 1 < vertices.size(); ++k)
            faces.push_back(json::array({0, k, k + 1}));
        // `shape` and `line` refer into what is erased here, so the vertices must have been copied
        // out before.
        node.erase("shape");
        node["mesh"] = {{"vertices", vertices}, {"faces", faces}};
        break;
    }
    }
}

void SceneMutator::MutateTransform(json& scene) {
    // Land is the fallback target, and this call creates it even when a node is picked instead.
    json* target = &Land(scene);
    if (scene.contains("nodes") && scene["nodes"].is_array() && !scene["nodes"].empty() &&
        Chance(70))
        target = &scene["nodes"][Below(static_cast<int>(scene["nodes"].size()))];
    if (!target->is_object()) return;
    if (Chance(15)) {
        target->erase("transform");
        return;
    }
    constexpr double kScales[] = {1.0, 1.0, 2.0, -1.0, 1e-6, 1e6, 1e-20, 1e20};
    const double a = Below(360) * 3.14159265358979 / 180.0;
    // A negative `s` only turns the plane by half a circle; it is a negative `sz` that mirrors, as
    // the determinant is s * s * sz.
    const double s = kScales[Below(8)], sz = Chance(70) ? s : kScales[Below(8)];
    const double tx = Chance(80) ? Below(2001) - 1000.0 : EdgeNumber();
    const double ty = Chance(80) ? Below(2001) - 1000.0 : EdgeNumber();
    json tm = json::array({json::array({std::cos(a) * s, std::sin(a) * s, 0.0}),
                           json::array({-std::sin(a) * s, std::cos(a) * s, 0.0}),
                           json::array({0.0, 0.0, sz}), json::array({tx, ty, Below(101) - 50.0})});
    // One of the three axis rows is zeroed, which makes the determinant 0; the fourth row, the
    // offset, is left alone.
    if (Chance(15)) tm[Below(3)] = json::array({0.0, 0.0, 0.0}); // singular
    (*target)["transform"] = tm;
}

void SceneMutator::AddInsert(json& scene) {
    std::vector<std::string> all, shapes;
    NodeNames(scene, all, shapes);
    if (shapes.empty()) return;
    json& list = Land(scene)["Insert_Node"];
    if (!list.is_array()) list = json::array();
    if (list.size() >= 200) return;
    constexpr int kIds[] = {1, 2, 5, 256, 0, 300, -1};
    json entry = {{"node", shapes[Below(static_cast<int>(shapes.size()))]},
                  {"Insert_type", Chance(90) ? Below(3) : 3},
                  {"Insert_split", Below(2)}};
    // Left out half the time, so entries without the key occur too.
    if (Chance(50)) entry["Insert_ID"] = kIds[Below(7)];
    list.push_back(entry);
}

void SceneMutator::MutateParameter(json& scene) {
    json& land = Land(scene);
    if (!land.contains("params") || !land["params"].is_object()) land["params"] = json::object();
    json& params = land["params"];
    switch (Below(6)) {
    case 0: { // mostly small levels: one build stays short
        constexpr int kLevels[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 17, 100};
        // Nine times in ten the index is 0 to 6, a level from 1 to 7; otherwise it is 7 to 10,
        // giving 8, 0, 17 or 100. The fuzz program's main loop then lowers levels above its
        // --most-levels.
        params["Interations"] = kLevels[Chance(90) ? Below(7) : 7 + Below(4)];
        break;
    }
    case 1:
        params["Spline_ID"] = Chance(70) ? 1 + Below(256) : Below(1000) - 500;
        break;
    case 2:
        params["Width"] = Chance(50) ? 0.0 : EdgeNumber();
        break;
    case 3:
        params["MapCh"] = Below(100) - 2;
        break;
    case 4:
        params["globalangle"] = EdgeNumber();
        break;
    default: { // a per-entry value of a list
        static const std::pair<const char*, const char*> kEntries[] = {
            {"Platform_Node", "Slope_Up"},    {"Platform_Node", "Slope_Down"},
            {"Platform_Node", "Platform_ID"}, {"UVW_Node", "UVW_width"},
            {"UVW_Node", "UVW_zone"},         {"UVW_Node", "UVW_angle"},
            {"UVW_Node", "Map_ch"},           {"Insert_Node", "Insert_ID"}};
        const auto& [listName, value] = kEntries[Below(8)];
        if (!land.contains(listName) || !land[listName].is_array() || land[listName].empty()) break;
        json& entry = land[listName][Below(static_cast<int>(land[listName].size()))];
        // An entry may be a bare name, as AddListEntry writes it; it needs the object form to
        // carry a value of its own.
        if (entry.is_string()) entry = {{"node", entry}};
        if (!entry.is_object()) break;
        const bool whole =
            std::string(value).find("ID") != std::string::npos || std::string(value) == "Map_ch";
        // Whole values run from -100 to 499.
        entry[value] = whole ? json(Below(600) - 100) : json(EdgeNumber());
        break;
    }
    }
}

void SceneMutator::AddListEntry(json& scene) {
    std::vector<std::string> all, shapes;
    NodeNames(scene, all, shapes);
    if (all.empty()) return;
    static const char* kLists[] = {"Spline_Node", "Platform_Node", "UVW_Node"};
    json& list = Land(scene)[kLists[Below(3)]];
    if (!list.is_array()) list = json::array();
    // The name is drawn from all nodes, so a mesh can land in any of these lists and a node can be
    // listed twice.
    if (list.size() < 200) list.push_back(all[Below(static_cast<int>(all.size()))]);
}
