// Small helpers for engine tests: a fresh stand-in scene, spline nodes from point
// lists, triangle-mesh nodes from vertices and faces, and land parameter blocks.
//
// The engine tests do not link the land object's glue, so this header carries its
// own description of the land block with the same ids, internal names, types,
// 200-entry tables, defaults and ranges (no rollouts). The land tests compare the
// two descriptions parameter by parameter, so they cannot drift apart.
//
//   enginetest::SceneTest           gtest fixture: resets the core interface around each test
//   enginetest::MakeLandBlock(it)   a block with the defaults and "Interations" = it
//   enginetest::AddSplineNode(...)  a SplineShape node of polylines, world = tm
//   enginetest::AddTriObjectNode()  a TriObject node of a vertex / face list
//   enginetest::SetNodeList(...)    writes nodes into a node table from a slot on
//   enginetest::ShellScript         an executable shell script in a folder of its own
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/LandParams.h"
#include "platform/base/MString.h"
#include "platform/core/Interface.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace enginetest {

struct BlockDeleter {
    void operator()(IParamBlock2* pb) const {
        if (pb) pb->DeleteThis();
    }
};
using BlockPtr = std::unique_ptr<IParamBlock2, BlockDeleter>;

// The land block as the engine reads it: ids, names, types, tables, defaults and
// ranges of the land object's block, without rollouts or controls.
inline ParamBlockDesc2& LandDesc() {
    // clang-format off
    static ParamBlockDesc2 desc(
        0, _M("parameters"), 0, nullptr, P_AUTO_CONSTRUCT, 0,
        kSplineNode,   _M("Spline_Node"),   TYPE_INODE_TAB, kListSlots, P_COMPUTED_NAME, 0, p_end,
        kSplineId,     _M("Spline_ID"),     TYPE_INT, 0, 0, p_default, 1, p_range, 1, 256, p_end,
        kPlatformNode, _M("Platform_Node"), TYPE_INODE_TAB, kListSlots, P_COMPUTED_NAME, 0, p_end,
        kSlopeUp,      _M("Slope_Up"),      TYPE_FLOAT_TAB, kListSlots, 0, 0, p_default, 45.0, p_range, 5.0, 85.0, p_end,
        kSlopeDown,    _M("Slope_Down"),    TYPE_FLOAT_TAB, kListSlots, 0, 0, p_default, 45.0, p_range, 5.0, 85.0, p_end,
        kPlatformId,   _M("Platform_ID"),   TYPE_INT_TAB, kListSlots, 0, 0, p_default, 2, p_range, 1, 256, p_end,
        kSlopeUpId,    _M("SlopeUp_ID"),    TYPE_INT_TAB, kListSlots, 0, 0, p_default, 3, p_range, 1, 256, p_end,
        kSlopeDownId,  _M("SlopeDown_ID"),  TYPE_INT_TAB, kListSlots, 0, 0, p_default, 4, p_range, 1, 256, p_end,
        kInterations,  _M("Interations"),   TYPE_INT, 0, 0, p_default, 10, p_range, 1, 16, p_end,
        kDummySize,    _M("Dummy_Size"),    TYPE_FLOAT, 0, 0, p_default, 100.0, p_range, 0.0001f, 1e8, p_end,
        kInsertNode,   _M("Insert_Node"),   TYPE_INODE_TAB, kListSlots, P_COMPUTED_NAME, 0, p_end,
        kInsertId,     _M("Insert_ID"),     TYPE_INT_TAB, kListSlots, 0, 0, p_default, 2, p_range, 1, 256, p_end,
        kInsertType,   _M("Insert_type"),   TYPE_INT_TAB, kListSlots, 0, 0, p_default, 0, p_range, 0, 2, p_end,
        kInsertSplit,  _M("Insert_split"),  TYPE_INT_TAB, kListSlots, 0, 0, p_default, 0, p_range, 0, 1, p_end,
        kUvwNode,      _M("UVW_Node"),      TYPE_INODE_TAB, kListSlots, P_COMPUTED_NAME, 0, p_end,
        kMapCh,        _M("Map_ch"),        TYPE_INT_TAB, kListSlots, 0, 0, p_default, 2, p_range, 1, 99, p_end,
        kUvwWidth,     _M("UVW_width"),     TYPE_FLOAT_TAB, kListSlots, 0, 0, p_default, 1.0, p_range, 0.0, 1e7, p_end,
        kUvwZone,      _M("UVW_zone"),      TYPE_FLOAT_TAB, kListSlots, 0, 0, p_default, 1.0, p_range, 0.0, 1e7, p_end,
        kUvwAngle,     _M("UVW_angle"),     TYPE_FLOAT_TAB, kListSlots, 0, 0, p_default, 0.0, p_range, 0.0, 360.0, p_end,
        kGlobalWidth,  _M("Width"),         TYPE_FLOAT, P_ANIMATABLE, 240, p_default, 10.0, p_range, 0.0001f, 1e7, p_end,
        kGlobalMapCh,  _M("MapCh"),         TYPE_INT, P_ANIMATABLE, 241, p_default, 1, p_range, 1, 99, p_end,
        kGlobalAngle,  _M("globalangle"),   TYPE_FLOAT, P_ANIMATABLE, 242, p_default, 0.0, p_range, 0.0, 360.0, p_end,
        p_end);
    // clang-format on
    return desc;
}

// A new land block with the defaults; "Interations" set to `interations`.
inline BlockPtr MakeLandBlock(int interations = 10) {
    BlockPtr pb(CreateParameterBlock2(&LandDesc(), nullptr));
    pb->SetValue(kInterations, 0, interations);
    return pb;
}

// Writes nodes into a node table (kSplineNode, kPlatformNode, ...) from `firstSlot` on.
inline void SetNodeList(IParamBlock2* pb, ParamID table, const std::vector<INode*>& nodes,
                        int firstSlot = 0) {
    for (size_t i = 0; i < nodes.size(); ++i)
        pb->SetValue(table, 0, nodes[i], firstSlot + static_cast<int>(i));
}

inline Scene& TheScene() {
    return GetCOREInterface()->GetScene();
}

// One polyline of a spline shape, in the node's object space.
struct Polyline {
    std::vector<Point3> pts;
    bool closed = false;
};

// A SplineShape node holding the given polylines, with object transform tm.
inline INode* AddSplineNode(const std::vector<Polyline>& lines, const Matrix3& tm = Matrix3(),
                            const char* name = "Line") {
    auto* shape = new SplineShape();
    for (const Polyline& l : lines) {
        PolyLine& pl = shape->shape.NewLine();
        for (const Point3& p : l.pts)
            pl.Append(PolyPt(p));
        if (l.closed) pl.Close();
    }
    INode* node = TheScene().CreateObjectNode(shape, MStrFromUtf8(name).c_str());
    node->SetObjectTM(tm);
    return node;
}

// A SplineShape node of one polyline.
inline INode* AddPolylineNode(const std::vector<Point3>& pts, bool closed = false,
                              const Matrix3& tm = Matrix3(), const char* name = "Line") {
    return AddSplineNode({Polyline{pts, closed}}, tm, name);
}

// A TriObject node of the given vertices and faces (corner indices), with object
// transform tm; every face gets material index mtlIndex (0-based) and all edges
// visible.
inline INode* AddTriObjectNode(const std::vector<Point3>& verts,
                               const std::vector<std::array<int, 3>>& faces,
                               const Matrix3& tm = Matrix3(), const char* name = "Mesh",
                               MtlID mtlIndex = 0) {
    TriObject* tri = CreateNewTriObject();
    Mesh& m = tri->GetMesh();
    m.setNumVerts(static_cast<int>(verts.size()));
    for (size_t i = 0; i < verts.size(); ++i)
        m.setVert(static_cast<int>(i), verts[i]);
    m.setNumFaces(static_cast<int>(faces.size()));
    for (size_t f = 0; f < faces.size(); ++f) {
        m.faces[f].setVerts(faces[f][0], faces[f][1], faces[f][2]);
        m.faces[f].setEdgeVisFlags(1, 1, 1);
        m.faces[f].setMatID(mtlIndex);
    }
    m.InvalidateGeomCache();
    INode* node = TheScene().CreateObjectNode(tri, MStrFromUtf8(name).c_str());
    node->SetObjectTM(tm);
    return node;
}

inline Matrix3 Translation(float x, float y, float z) {
    Matrix3 tm;
    tm.SetTrans(Point3(x, y, z));
    return tm;
}

// Resets the core interface (scene, progress record, cancel state) around each test.
class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override { GetCOREInterface()->Reset(); }
    void TearDown() override { GetCOREInterface()->Reset(); }
};

// An executable shell script `name` with `body` in a temporary folder of its own;
// the folder goes with it.
struct ShellScript {
    std::filesystem::path dir, path;
    ShellScript(const std::string& body, const std::string& name) {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("kestrum-script-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        path = dir / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }
    ~ShellScript() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

} // namespace enginetest
