#include "BuildCheck.h"

#include <cmath>
#include <sstream>

#include "engine/GeometryHelpers.h"
#include "engine/HeightQuery.h"
#include "engine/LandParams.h"
#include "engine/Mapping.h"
#include "engine/TerrainBuilder.h"
#include "host/ObjIO.h"
#include "host/SceneFile.h"
#include "land/LandParamBlock.h"
#include "platform/base/CallLog.h"
#include "platform/core/Interface.h"
#include "platform/params/ParamBlock2.h"

namespace {

// What the land object's "Generate Surface" makes, run on the engine directly
// with the scene description's own block, step for step as the land object runs
// it (land/LandObjectBuild.cpp): the host's road through the module gives the same
// files, and this one lets the caller's limits (memory budget, Triangle's limits)
// hold.
struct BuildOutput {
    bool built = false;
    std::string failure;
    bool triangulated = false;
    std::string triangleFallback;
    Mesh mesh;
    PolyShape outline;
    HeightQuery heightQuery;
};

void GenerateSurface(const LoadedScene& scene, int threads, BuildOutput& out) {
    TerrainBuilder builder;
    builder.threads = threads;
    out.built = builder.BuildSurface(scene.landBlock);
    if (!out.built) {
        out.failure = builder.failureNote;
        return;
    }
    const Matrix3 tm = scene.landNode ? scene.landNode->GetObjectTM(0) : Matrix3();
    builder.CollectInserts(scene.landBlock);
    builder.BuildFinalMesh(out.mesh, tm);
    out.triangulated = builder.finalMeshOutcome == FinalMeshOutcome::Triangulated;
    if (builder.finalMeshOutcome == FinalMeshOutcome::Fallback)
        out.triangleFallback = builder.finalMeshNote;
    if (builder.finalMeshOutcome == FinalMeshOutcome::NotWritten) {
        out.built = false;
        out.failure = builder.finalMeshNote;
        return;
    }
    ApplyMapping(out.mesh, scene.landBlock, tm, out.outline);
    out.mesh.buildNormals();
    builder.ReleaseArrays();
    out.heightQuery.Build(out.mesh);
}

// Every problem of a built mesh, outline and height query.
void CheckOutputs(BuildOutput& out, int mapCh, std::vector<std::string>& problems) {
    auto note = [&](const std::string& what) {
        if (problems.size() < 8) problems.push_back(what);
    };
    const Mesh& m = out.mesh;
    for (int i = 0; i < m.numVerts; ++i)
        if (!IsFinite(m.verts[i])) {
            note("vertex " + std::to_string(i) + " is not finite");
            break;
        }
    for (int f = 0; f < m.numFaces; ++f)
        for (int k = 0; k < 3; ++k)
            if (m.faces[f].v[k] >= static_cast<DWORD>(m.numVerts)) {
                note("face " + std::to_string(f) + " names a vertex that does not exist");
                f = m.numFaces;
                break;
            }
    if (m.normalsBuilt())
        for (int i = 0; i < m.numVerts; ++i)
            if (!IsFinite(m.getNormal(i))) {
                note("the normal of vertex " + std::to_string(i) + " is not finite");
                break;
            }
    for (int ch = 0; ch < m.getNumMaps(); ++ch) {
        if (!m.mapSupport(ch)) continue;
        for (const UVVert& t : m.Map(ch).tv)
            if (!IsFinite(t)) {
                note("a texture coordinate of channel " + std::to_string(ch) + " is not finite");
                break;
            }
    }
    const bool outlineFinite = [&] {
        for (const PolyLine& line : out.outline.lines)
            for (const PolyPt& pt : line.pts)
                if (!IsFinite(pt.p)) return false;
        return true;
    }();
    if (!outlineFinite) note("an outline point is not finite");
    // Heights at up to kHeightProbes vertices spread over the mesh (a query on a
    // degenerate mesh can be slow; the answers' range is what is checked).
    constexpr int kHeightProbes = 4096;
    const int every = m.numVerts / kHeightProbes + 1;
    for (int i = 0; i < m.numVerts; i += every) {
        float h = 0.0f;
        out.heightQuery.Query(Point2(m.verts[i].x, m.verts[i].y), h);
        if (!std::isfinite(h)) {
            note("the height under vertex " + std::to_string(i) + " is not finite");
            break;
        }
    }
    // The text the host writes: "nan" and "inf" are what printf makes of them.
    std::ostringstream terrain, outline;
    WriteObjMesh(terrain, m, mapCh);
    WriteObjShape(outline, out.outline);
    for (const std::string& text : {terrain.str(), outline.str()})
        if (text.find("nan") != std::string::npos || text.find("inf") != std::string::npos)
            note("the OBJ text holds nan or inf");
}

} // namespace

BuildVerdict CheckScene(const std::string& text, const std::filesystem::path& path, int threads) {
    BuildVerdict v;
    Interface* ip = GetCOREInterface();
    ip->Reset();
    CallLog::SetEnabled(false);
    LoadedScene scene;
    try {
        scene = ReadScene(text, path, ip->GetScene(), landParamBlockDesc);
    } catch (const SceneError& e) {
        v.kind = BuildVerdict::Refused;
        v.message = e.what();
        ip->Reset();
        return v;
    }
    BuildOutput out;
    GenerateSurface(scene, threads, out);
    v.kind = out.built ? BuildVerdict::Built : BuildVerdict::Failed;
    v.message = out.failure;
    v.triangulated = out.triangulated;
    v.triangleFallback = out.triangleFallback;
    v.vertices = out.mesh.numVerts;
    v.faces = out.mesh.numFaces;
    if (out.built) {
        CheckOutputs(out, scene.landBlock->GetInt(kGlobalMapCh, 0), v.problems);
    } else {
        if (out.failure.empty()) v.problems.push_back("the build answered false without a cause");
        if (out.mesh.numVerts != 0) v.problems.push_back("a failed build left a mesh");
    }
    scene.landBlock->DeleteThis();
    ip->Reset();
    return v;
}
