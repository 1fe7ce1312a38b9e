/*
 * Converts between OBJ text and the platform's meshes and shapes. ReadObjMesh gathers vertices and
 * triangles in local lists and fills the mesh only after the whole text has parsed, so an error
 * thrown on the way leaves the caller's mesh untouched. The two writers stream text and number
 * their elements from 1, as OBJ requires, where the platform's arrays count from 0.
 */
#include "ObjIO.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/mesh/Mesh.h"
#include "platform/mesh/PolyShape.h"

namespace {

[[noreturn]] void fail(const std::string& name, int line, const std::string& what) {
    throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what);
}

// Parses the vertex index of one "f" token ("7", "7/2", "7//3", "-1").
long parseIndex(const std::string& tok, long vertexCount, const std::string& name, int line) {
    // Only the part before the first slash is used; texture and normal indices are dropped
    // unchecked.
    std::string head = tok.substr(0, tok.find('/'));
    char* end = nullptr;
    long v = std::strtol(head.c_str(), &end, 10);
    if (head.empty() || *end != '\0' || v == 0) fail(name, line, "bad face index '" + tok + "'");
    // Positive indices count from 1 and negative ones back from the latest vertex: with 8 vertices
    // read, "7" gives 6 and "-1" gives 7.
    long idx = v > 0 ? v - 1 : vertexCount + v;
    // Also catches numbers too large for long, which strtol clamps to its limits.
    if (idx < 0 || idx >= vertexCount) fail(name, line, "face index " + tok + " out of range");
    return idx;
}

// The statements of the OBJ format; any other word opens no line of an OBJ file.
bool KnownStatement(const std::string& tag) {
    // The list lets ReadObjMesh skip valid statements it has no use for, yet reject text that is
    // not OBJ at all.
    static const std::set<std::string> known = {
        "v",         "vt",    "vn",     "vp",     "f",        "l",        "p",    "g",
        "o",         "s",     "usemtl", "mtllib", "cstype",   "deg",      "bmat", "step",
        "curv",      "curv2", "surf",   "parm",   "trim",     "hole",     "scrv", "sp",
        "end",       "con",   "mg",     "bevel",  "c_interp", "d_interp", "lod",  "shadow_obj",
        "trace_obj", "ctech", "stech",  "maplib", "usemap",   "call",     "csh"};
    return known.count(tag) != 0;
}

}  // namespace

void ReadObjMesh(const std::string& text, const std::string& name, Mesh& mesh) {
    // A file with NUL bytes is no text, and no OBJ file.
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
        const auto at = static_cast<const char*>(nul) - text.data();
        // The line number is one more than the count of newlines before the NUL byte.
        const long line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + at, '\n'));
        fail(name, static_cast<int>(line), "binary data, not an OBJ file");
    }
    std::vector<Point3> verts;
    std::vector<std::array<long, 3>> tris;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // Files with CRLF line ends leave a '\r' that getline does not strip.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::istringstream ls(raw);
        std::string tag;
        if (!(ls >> tag) || tag[0] == '#') continue;
        if (tag == "v") {
            // Read as double so that a value such as 1e39, finite but beyond the largest float
            // (about 3.4e38), gets its own message below.
            double x, y, z;
            if (!(ls >> x >> y >> z)) fail(name, line, "expected three numbers after 'v'");
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                fail(name, line, "vertex is not finite");
            if (!std::isfinite(static_cast<float>(x)) || !std::isfinite(static_cast<float>(y)) ||
                !std::isfinite(static_cast<float>(z)))
                fail(name, line, "vertex is beyond float range");
            verts.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        } else if (tag == "f") {
            // Indices are resolved against the vertices read so far, so a face can use only
            // vertices that stand above it.
            std::vector<long> idx;
            std::string tok;
            while (ls >> tok) idx.push_back(parseIndex(tok, static_cast<long>(verts.size()), name, line));
            if (idx.size() < 3) fail(name, line, "a face needs at least three vertices");
            // Fans the polygon around its first corner: corners 0 1 2 3 give the triangles (0,1,2)
            // and (0,2,3), and n corners give n-2.
            for (size_t k = 1; k + 1 < idx.size(); ++k) tris.push_back({idx[0], idx[k], idx[k + 1]});
        } else if (!KnownStatement(tag)) {
            fail(name, line, "unknown statement '" + tag.substr(0, 32) + "'");
        }
        // The other statements (vt, vn, g, o, usemtl, s, l, ...) carry nothing the
        // scene needs.
    }
    // The sizes are set before the arrays are filled, since the loops write by index.
    mesh.setNumVerts(static_cast<int>(verts.size()));
    for (size_t i = 0; i < verts.size(); ++i) mesh.verts[i] = verts[i];
    mesh.setNumFaces(static_cast<int>(tris.size()));
    for (size_t f = 0; f < tris.size(); ++f) {
        mesh.faces[f].setVerts(static_cast<DWORD>(tris[f][0]), static_cast<DWORD>(tris[f][1]),
                               static_cast<DWORD>(tris[f][2]));
        mesh.faces[f].setEdgeVisFlags(1, 1, 1);
        mesh.faces[f].setSmGroup(1);
    }
    mesh.InvalidateGeomCache();
}

void WriteObjMesh(std::ostream& out, const Mesh& mesh, int mapCh) {
    char buf[160];
    out << "# Kestrum terrain: " << mesh.numVerts << " vertices, " << mesh.numFaces << " faces\n";
    for (int i = 0; i < mesh.numVerts; ++i) {
        const Point3& p = mesh.verts[i];
        // Nine significant digits are enough to read back the same float.
        std::snprintf(buf, sizeof buf, "v %.9g %.9g %.9g\n", p.x, p.y, p.z);
        out << buf;
    }
    // The channel's face list is indexed by mesh face number below, so its coordinates are written
    // only when both face counts agree.
    const bool hasUV = mapCh >= 0 && mapCh < mesh.getNumMaps() && mesh.mapSupport(mapCh) &&
                       mesh.Map(mapCh).getNumFaces() == mesh.numFaces;
    if (hasUV) {
        for (const UVVert& t : mesh.Map(mapCh).tv) {
            std::snprintf(buf, sizeof buf, "vt %.9g %.9g %.9g\n", t.x, t.y, t.z);
            out << buf;
        }
    }
    const bool hasNormals = const_cast<Mesh&>(mesh).normalsBuilt();
    if (hasNormals) {
        for (int i = 0; i < mesh.numVerts; ++i) {
            // One normal is written per vertex, in vertex order, which is why a corner's normal
            // index below equals its vertex index.
            const Point3& n = mesh.getNormal(i);
            std::snprintf(buf, sizeof buf, "vn %.7g %.7g %.7g\n", n.x, n.y, n.z);
            out << buf;
        }
    }
    // Faces grouped by material id, ids in ascending order, faces in mesh order.
    std::map<int, std::vector<int>> byId;
    for (int f = 0; f < mesh.numFaces; ++f) byId[mesh.faces[f].getMatID()].push_back(f);
    for (const auto& [id, faces] : byId) {
        out << "usemtl mtl_" << id + 1 << "\n";
        for (int f : faces) {
            out << "f";
            for (int k = 0; k < 3; ++k) {
                const long v = static_cast<long>(mesh.faces[f].v[k]) + 1;
                out << ' ' << v;
                // Corners come out as "3/5/3" with both, "3/5" with coordinates only, "3//3" with
                // normals only and "3" with neither.
                if (hasUV || hasNormals) {
                    out << '/';
                    if (hasUV) out << mesh.Map(mapCh).tf[f].t[k] + 1;
                    if (hasNormals) out << '/' << v;
                }
            }
            out << "\n";
        }
    }
}

void WriteObjShape(std::ostream& out, const PolyShape& shape) {
    char buf[160];
    // The OBJ index of the current line's first point; indices run on through the whole file, not
    // per line.
    long base = 1;
    out << "# Kestrum outline: " << shape.numLines << " polylines\n";
    for (const PolyLine& line : shape.lines) {
        // An empty line would give an "l" without any points.
        if (line.numPts == 0) continue;
        for (const PolyPt& pt : line.pts) {
            std::snprintf(buf, sizeof buf, "v %.9g %.9g %.9g\n", pt.p.x, pt.p.y, pt.p.z);
            out << buf;
        }
        out << "l";
        for (int k = 0; k < line.numPts; ++k) out << ' ' << base + k;
        // With two points, closing would only retrace the same segment. A closed line of four
        // points starting at index 4 gives "l 4 5 6 7 4".
        if (line.IsClosed() && line.numPts > 2) out << ' ' << base;
        out << "\n";
        // Advances by numPts, so the indices hold as long as pts has exactly that many entries.
        base += line.numPts;
    }
}
