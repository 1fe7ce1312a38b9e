// The land object's build ("Generate Surface"), re-mapping and height answers.
#include <chrono>
#include <new>

#include "LandObject.h"
#include "engine/GeometryHelpers.h"
#include "engine/LandParams.h"
#include "engine/Mapping.h"
#include "engine/TerrainBuilder.h"
#include "platform/core/Interface.h"

namespace {

// A handle that names no node: the node-handle request leaves it when no node
// holds the object.
constexpr ULONG kNoNodeHandle = 0xFFFFFFFF;

// Why BuildSurface answered false, for a message: the builder's note, and for the
// memory budget the level and the budget.
std::string FailureText(const TerrainBuilder& builder, IParamBlock2* pb) {
    if (builder.failure != BuildFailure::MemoryBudget) return builder.failureNote;
    return "at \"Interations\" " + std::to_string(pb ? pb->GetInt(kInterations, 0) : 0) +
           " the build needs more memory than its budget of " +
           std::to_string(BuildMemoryBudget() >> 20) + " MB allows";
}

// Times one step of the build into the report.
template <class F> void step(TerrainBuildReport& report, const char* name, F&& f) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    f();
    report.stepSeconds.emplace_back(name, std::chrono::duration<double>(Clock::now() - t0).count());
}

} // namespace

float LandObject::HeightAt(const Point3& p) const {
    float h = 0.0f;
    heightQuery.Query(Point2(p.x, p.y), h);
    return h;
}

void LandObject::GenerateSurface() {
    TerrainBuildReport report;
    report.ran = true;
    try {
        ULONG handle = kNoNodeHandle;
        NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
        INode* node = GetCOREInterface()->GetINodeByHandle(handle);

        TerrainBuilder builder;
        step(report, "BuildSurface", [&] { report.built = builder.BuildSurface(pblock); });
        if (!report.built) report.failure = FailureText(builder, pblock);
        if (report.built) {
            const Matrix3 tm = node ? node->GetObjectTM(0) : Matrix3();
            step(report, "CollectInserts", [&] { builder.CollectInserts(pblock); });
            report.generatorVertexCount = builder.vertexCount;
            report.generatorTriangleCount = builder.triangleCount;
            report.contourCount = builder.contourCount;
            step(report, "BuildFinalMesh", [&] { builder.BuildFinalMesh(mesh, tm); });
            report.triangleRan = builder.finalMeshOutcome == FinalMeshOutcome::Triangulated;
            if (builder.finalMeshOutcome == FinalMeshOutcome::Fallback)
                report.triangleFallback = builder.finalMeshNote;
            report.contoursSkipped = builder.contoursSkipped;
            // A transform that cannot take the terrain into the object's space left
            // the mesh as it was: the object keeps its previous terrain.
            if (builder.finalMeshOutcome == FinalMeshOutcome::NotWritten) {
                report.built = false;
                report.failure = builder.finalMeshNote;
            }
        }
        if (report.built) {
            const Matrix3 tm = node ? node->GetObjectTM(0) : Matrix3();
            step(report, "ApplyMapping", [&] { ApplyMapping(mesh, pblock, tm, outline); });
            step(report, "buildNormals", [&] { mesh.buildNormals(); });
            step(report, "ReleaseArrays", [&] { builder.ReleaseArrays(); });
            step(report, "HeightQuery::Build", [&] { heightQuery.Build(mesh); });
        }
    } catch (const std::bad_alloc&) {
        // Out of memory after the build's own checks (normals, the record): the
        // height query answers for whatever mesh the object holds now.
        heightQuery.Build(mesh);
    }
    lastBuild = std::move(report);
}

void LandObject::ReapplyMapping(TimeValue t) {
    INode* node = FindSelectedNode(GetCOREInterface()->GetRootNode(), this);
    const Matrix3 tm = node ? node->GetObjectTM(t) : Matrix3();
    ApplyMapping(mesh, pblock, tm, outline);
    heightQuery.Build(mesh);
}

void LandObject::BuildOutlineShape() {
    ::BuildOutlineShape(pblock, outline, this);
}
