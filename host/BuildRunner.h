// Runs a terrain build the way the land object's "Generate Surface" does:
// BuildSurface, then (when it succeeds) CollectInserts and BuildFinalMesh with the
// land node's object transform at time 0, ApplyMapping, the normal rebuild,
// ReleaseArrays and the height query's Build. Collects what the statistics report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/HeightQuery.h"
#include "engine/TerrainBuilder.h"
#include "platform/core/Interface.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/PolyShape.h"

struct LoadedScene;

struct BuildStats {
    bool result = false;
    // Why the build answered false ("" when it answered true): the builder's cause,
    // or that the land transform cannot take the terrain into object space.
    std::string failure;
    BuildFailure failureCause = BuildFailure::None; // the builder's, when it answered false
    int vertexCount = 0, faceCount = 0;
    int generatorVertexCount = 0, generatorTriangleCount = 0;
    int contourCount = 0;
    bool triangleRan = false; // Triangle's triangulation became the mesh
    // When contours had points but the generator's mesh was kept: why.
    std::string triangleFallback;
    int contoursSkipped = 0; // contours left out (beyond float range)
    // Seconds by progress-phase title (in first-seen order) and by step of the road.
    std::vector<std::pair<std::string, double>> phaseSeconds;
    std::vector<std::pair<std::string, double>> stepSeconds;
    long peakMemoryKB = 0;
    std::vector<ProgressCall> progress;   // as the host received them
};

struct BuildOutput {
    Mesh mesh;
    PolyShape outline;
    HeightQuery heightQuery;
    BuildStats stats;
};

// threads: the build's thread count (1 = serial). Returns stats.result.
bool RunBuild(const LoadedScene& scene, BuildOutput& out, int threads);

// The statistics as JSON text.
std::string StatsToJson(const BuildStats& stats);
