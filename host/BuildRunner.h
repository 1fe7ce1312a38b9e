// Runs "Generate Surface" on a land object made by the module, the way its user
// does: the object's rollouts open (BeginEditParams), button 253 "Generate
// Surface" of its "Parameters" rollout is pressed, the rollouts close. Collects
// what the statistics report: the build's record kept by the land object, seconds
// per progress phase as the calls arrive, peak memory and the progress calls.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ModifierScene.h"
#include "platform/core/Interface.h"

class Object;

struct BuildStats {
    bool result = false;
    std::string failure; // why the build answered false ("" when it answered true)
    int vertexCount = 0, faceCount = 0;
    int generatorVertexCount = 0, generatorTriangleCount = 0;
    int contourCount = 0;
    bool triangleRan = false;     // Triangle's triangulation became the mesh
    std::string triangleFallback; // why the generator's mesh was kept although
                                  // contours had points ("" otherwise)
    int contoursSkipped = 0;      // contours left out (beyond the working range)
    // Seconds by progress-phase title (in first-seen order) and by step of the road.
    std::vector<std::pair<std::string, double>> phaseSeconds;
    std::vector<std::pair<std::string, double>> stepSeconds;
    long peakMemoryKB = 0;
    std::vector<ProgressCall> progress; // as the host received them
    std::vector<ModifiedNodeStats> modifiedNodes; // nodes carrying modifiers, depth first
};

// Records one build as the host sees it, from its construction (which clears the
// progress record) to its destruction: seconds per progress phase as the calls
// arrive (passed on to the listener installed before), and at Finish the land
// object's record of its last build, its counts, the progress calls and the peak
// memory.
class BuildRecorder {
  public:
    explicit BuildRecorder(BuildStats& stats);
    ~BuildRecorder();
    BuildRecorder(const BuildRecorder&) = delete;
    BuildRecorder& operator=(const BuildRecorder&) = delete;
    // Nothing for an object that is no land object.
    void Finish(Object* land);

  private:
    BuildStats& stats_;
    std::function<void(const ProgressCall&)> previous_;
    std::string openTitle_;
    std::chrono::steady_clock::time_point openAt_;
};

// Whether the button was pressed: false, with nothing run, for an object that is
// not a land object or whose "Parameters" rollout did not open. stats.result tells
// whether the build made a terrain.
bool RunGenerateSurface(Object* land, BuildStats& stats);

// The statistics as JSON text.
std::string StatsToJson(const BuildStats& stats);
